// The AC1021 decompressor. Every read of the source and every write or back-reference of the
// output is checked before it is made.
#include "cadkit/dwg/Dwg2007Decompress.h"

#include "cadkit/dwg/DwgBitReader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace cadkit {

namespace {

constexpr std::size_t kGroup = 32;

// For a literal run of n (< 32) bytes, order[n][i] is the source byte that becomes output
// byte i. Runs are stored in pieces of 1, 2, 3, 4 and 8 bytes whose order is reversed, and
// pieces of 2 and 3 bytes are themselves reversed.
using LiteralOrders = std::array<std::array<std::uint8_t, kGroup>, kGroup>;

// Fills one row per run length n from 0 to 31. w is the next output position in the row. ahead
// writes source indices at, at+1 and so on, and back writes the same indices in descending order.
// For example, n = 5 runs one(4) then four(0), giving the row {4, 0, 1, 2, 3}: output byte 0 comes
// from source byte 4, and output bytes 1 to 4 come from source bytes 0 to 3.
LiteralOrders makeLiteralOrders() {
    LiteralOrders orders{};
    for (std::size_t n = 0; n < kGroup; ++n) {
        std::uint8_t* o = orders[n].data();
        std::size_t w = 0;
        auto ahead = [&](int at, int count) {
            for (int i = 0; i < count; ++i) {
                o[w++] = static_cast<std::uint8_t>(at + i);
            }
        };
        auto back = [&](int at, int count) {
            for (int i = count - 1; i >= 0; --i) {
                o[w++] = static_cast<std::uint8_t>(at + i);
            }
        };
        auto one = [&](int at) { ahead(at, 1); };
        auto two = [&](int at) { back(at, 2); };
        auto three = [&](int at) { back(at, 3); };
        auto four = [&](int at) { ahead(at, 4); };
        auto eight = [&](int at) { ahead(at, 8); };
        // Writes the upper eight source bytes first. Output bytes 0 to 7 come from at+8 to at+15,
        // then output bytes 8 to 15 come from at to at+7.
        auto sixteen = [&](int at) { eight(at + 8), eight(at); };
        // clang-format off
        switch (n) {
        case 1: one(0); break;
        case 2: two(0); break;
        case 3: three(0); break;
        case 4: four(0); break;
        case 5: one(4), four(0); break;
        case 6: one(5), four(1), one(0); break;
        case 7: two(5), four(1), one(0); break;
        case 8: eight(0); break;
        case 9: one(8), eight(0); break;
        case 10: one(9), eight(1), one(0); break;
        case 11: two(9), eight(1), one(0); break;
        case 12: four(8), eight(0); break;
        case 13: one(12), four(8), eight(0); break;
        case 14: one(13), four(9), eight(1), one(0); break;
        case 15: two(13), four(9), eight(1), one(0); break;
        case 16: sixteen(0); break;
        case 17: eight(9), one(8), eight(0); break;
        case 18: one(17), sixteen(1), one(0); break;
        case 19: three(16), sixteen(0); break;
        case 20: four(16), sixteen(0); break;
        case 21: one(20), four(16), sixteen(0); break;
        case 22: two(20), four(16), sixteen(0); break;
        case 23: three(20), four(16), sixteen(0); break;
        case 24: eight(16), sixteen(0); break;
        case 25: eight(17), one(16), sixteen(0); break;
        case 26: one(25), eight(17), one(16), sixteen(0); break;
        case 27: two(25), eight(17), one(16), sixteen(0); break;
        case 28: four(24), eight(16), eight(8), eight(0); break;
        case 29: one(28), four(24), eight(16), eight(8), eight(0); break;
        case 30: two(28), four(24), eight(16), eight(8), eight(0); break;
        case 31: one(30), four(26), eight(18), eight(10), eight(2), two(0); break;
        // Row 0, and any row no case reaches, stays all zeros. This is harmless because
        // copyLiterals reads only as many entries of a row as its length.
        default: break;
        }
        // clang-format on
    }
    return orders;
}

// Decodes one stream into a caller's buffer of exactly size_ bytes. at_ only moves forward through
// the source, and made_ only grows, never beyond size_. Every byte copied back is read from out_
// below made_.
class Decompressor {
public:
    Decompressor(std::string_view src, char* out, std::size_t size, std::string_view what)
        : src_(reinterpret_cast<const std::uint8_t*>(src.data())), end_(src.size()), size_(size),
          what_(what), out_(out) {}

    // A first opcode whose high nibble is 0x20 is followed by two skipped bytes, and the low three
    // bits of the next byte give the opening literal run. Any other first opcode has its run
    // length worked out by literalLength on the first pass.
    void run() {
        std::uint8_t opcode = next();
        std::size_t literals = 0;
        if ((opcode & 0xF0) == 0x20) {
            at_ += 2;
            literals = next() & 0x07;
        }
        // Each pass copies one literal run, then one or more copies back. The copies are chained
        // for as long as each copy leaves an opcode whose low three bits are zero.
        while (at_ < end_) {
            if (literals == 0) {
                literals = literalLength(opcode);
            }
            copyLiterals(literals);
            if (at_ >= end_) {
                break;
            }
            opcode = next();
            copyBack(opcode);
            while (true) {
                // The low three bits of the byte that copyBack leaves behind give the next run of
                // 1 to 7 literals. A nonzero value ends the chain of copies.
                literals = opcode & 0x07;
                if (literals != 0 || at_ >= end_) {
                    break;
                }
                opcode = next();
                // literals is zero here, so the next outer pass reads this opcode's run length
                // through literalLength as opcode + 8.
                if ((opcode >> 4) == 0) {
                    break; // a literal run follows, its length in this opcode
                }
                // Masking to the low nibble sends the opcode to copyBack's first case. For
                // example, 0xF3 becomes 0x03, which gives a base count of 0x03 + 0x13 = 22.
                if ((opcode >> 4) == 0x0F) {
                    opcode &= 0x0F;
                }
                copyBack(opcode);
            }
        }
        // The stream is allowed to end only once it has filled the output exactly. A short result
        // fails here, and an overlong one has already failed during the copy.
        if (made_ != size_) {
            fail("gives " + std::to_string(made_) + " bytes instead of " + std::to_string(size_));
        }
    }

private:
    [[noreturn]] void fail(const std::string& why) const {
        throw DwgError("the compressed data of " + std::string(what_) + " " + why);
    }

    // Every source byte is read through next, so a truncated stream throws instead of reading past
    // end_.
    std::uint8_t next() {
        if (at_ >= end_) {
            fail("ends in the middle of an instruction");
        }
        return src_[at_++];
    }

    // Only an opcode of 0x0F, whose sum is 0x17, reads an extension byte. For example, opcode 3
    // gives 11 bytes, and opcode 0x0F followed by 0x10 gives 0x17 + 0x10 = 39. An extension byte
    // of 0xFF is followed by 16-bit little-endian additions, which repeat for as long as each one
    // is 0xFFFF.
    std::size_t literalLength(std::uint8_t opcode) {
        std::size_t length = opcode + 8u;
        if (length == 0x17) {
            std::size_t more = next();
            length += more;
            if (more == 0xFF) {
                do {
                    more = next();
                    more |= static_cast<std::size_t>(next()) << 8;
                    length += more;
                    if (length > size_) {
                        fail("states a run longer than the data");
                    }
                } while (more == 0xFFFF);
            }
        }
        return length;
    }

    // Both checks are written as subtractions from the remaining room, relying on at_ <= end_ and
    // made_ <= size_. Both are made before any byte moves.
    void copyLiterals(std::size_t length) {
        static const LiteralOrders orders = makeLiteralOrders();
        if (length > end_ - at_) {
            fail("ends in the middle of a run of literal bytes");
        }
        if (length > size_ - made_) {
            fail("gives more than " + std::to_string(size_) + " bytes");
        }
        const std::uint8_t* p = src_ + at_;
        at_ += length;
        char* o = out_ + made_;
        made_ += length;
        // In each whole group of 32, the four 8-byte pieces are stored in reverse order. Output
        // bytes 0 to 7 come from source bytes 24 to 31, and output bytes 24 to 31 come from source
        // bytes 0 to 7.
        for (; length >= kGroup; length -= kGroup, p += kGroup, o += kGroup) {
            for (std::size_t piece = 0; piece < kGroup; piece += 8) {
                std::memcpy(o + piece, p + kGroup - 8 - piece, 8);
            }
        }
        // What is left after the whole groups, from 0 to 31 bytes, goes through that length's row
        // of the table.
        const std::uint8_t* order = orders[length].data();
        for (std::size_t i = 0; i < length; ++i) {
            o[i] = static_cast<char>(p[order[i]]);
        }
    }

    // Reads a copy's distance and count from opcode and the bytes after it, leaves in opcode
    // the byte whose low three bits give the literal run that follows, and makes the copy.
    void copyBack(std::uint8_t& opcode) {
        // The high nibble of the opcode picks the layout of distance and count. Whatever layout is
        // used, the last byte read stays in opcode, so that its low three bits give the next
        // literal run.
        std::size_t count = 0;
        std::size_t distance = 0;
        switch (opcode >> 4) {
        case 0:
            count = (opcode & 0x0Fu) + 0x13;
            distance = next();
            opcode = next();
            // Bit 7 of the second byte adds 16 to the count. Bits 3 to 6 become bits 8 to 11 of
            // the distance.
            count += (opcode >> 3) & 0x10u;
            distance += ((opcode & 0x78u) << 5) + 1;
            break;
        case 1:
            count = (opcode & 0x0Fu) + 3;
            distance = next();
            opcode = next();
            distance += ((opcode & 0xF8u) << 5) + 1;
            break;
        case 2: {
            distance = next();
            distance |= static_cast<std::size_t>(next()) << 8;
            count = opcode & 0x07u;
            // When bit 3 is clear, the count adds the upper five bits of the third byte. When bit
            // 3 is set, the count is built from two further bytes plus 0x100.
            if ((opcode & 0x08) == 0) {
                opcode = next();
                count += opcode & 0xF8u;
            } else {
                ++distance;
                count += static_cast<std::size_t>(next()) << 3;
                opcode = next();
                count += (static_cast<std::size_t>(opcode & 0xF8u) << 8) + 0x100;
            }
            break;
        }
        default:
            // Opcodes with a high nibble from 3 up copy that many bytes. For example, 0x45
            // followed by 0x18 gives a count of 4 and a distance of 5 + (0x18 << 1) + 1 = 54. The
            // low bits of 0x18 are zero, so the chain of copies continues.
            count = opcode >> 4;
            distance = opcode & 0x0Fu;
            opcode = next();
            distance += ((opcode & 0xF8u) << 1) + 1;
            break;
        }
        // Both bounds are checked before made_ moves. The reserved range is then filled from bytes
        // below it.
        if (distance > made_) {
            fail("copies from before its start");
        }
        if (count > size_ - made_) {
            fail("gives more than " + std::to_string(size_) + " bytes");
        }
        const std::size_t at = made_;
        made_ += count;
        char* p = out_;
        if (distance >= 8 && size_ - made_ >= 8) {
            // Eight bytes at a time, each read from bytes already made; the last step may write
            // up to seven bytes past the copy, inside the output, which the stream must go on to
            // fill (it fails unless it gives every byte).
            for (std::size_t i = 0; i < count; i += 8) {
                // With a distance of at least 8, each word is read entirely from bytes written
                // before it, including words written earlier in this same copy. An overlapping
                // copy therefore repeats its pattern just as the byte-by-byte loop does.
                std::uint64_t word;
                std::memcpy(&word, p + at + i - distance, 8);
                std::memcpy(p + at + i, &word, 8);
            }
        } else if (distance >= count) {
            std::memcpy(p + at, p + at - distance, count);
        } else {
            // Byte by byte: the copy overlaps what it writes, repeating its last bytes.
            for (std::size_t i = 0; i < count; ++i) {
                // For example, a distance of 1 and a count of 4 after an 'a' give 'aaaa'.
                p[at + i] = p[at - distance + i];
            }
        }
    }

    const std::uint8_t* src_;
    std::size_t end_;
    std::size_t at_ = 0;
    std::size_t size_;
    std::string_view what_;
    char* out_;
    std::size_t made_ = 0; // bytes of out_ written
};

} // namespace

// The string starts zero-filled at its full size. The decoder then writes into it in place.
std::string dwg2007Decompress(std::string_view src, std::size_t size, std::string_view what) {
    std::string out(size, '\0');
    dwg2007DecompressInto(src, out.data(), size, what);
    return out;
}

void dwg2007DecompressInto(std::string_view src, char* out, std::size_t size,
                           std::string_view what) {
    // An empty source is accepted only when nothing is expected. Otherwise the first call to next
    // would fail with a less clear message.
    if (src.empty()) {
        if (size == 0) {
            return;
        }
        throw DwgError("the compressed data of " + std::string(what) + " is empty");
    }
    Decompressor(src, out, size, what).run();
}

} // namespace cadkit
