// The floor pass over a block and the recorded tokens it replays; see the header.
#include "scenegraph/nodes/ImplodeEncoderFloor.h"

#include "scenegraph/nodes/ImplodeEncoderCodes.h"

#include <memory>
#include <thread>

using namespace implode_codes;

namespace {

// The head table and ring the encoder keys its chains by; the hash is the encoder's.
constexpr unsigned kFloorHeadBits = 15;
// The chain is a ring of 4096 entries indexed by the position's low 12 bits, so a link for
// position i is overwritten by the link for i + 4096.
constexpr unsigned kRing = 4096;
// Keeps the low 48 bits of the loaded word, so the hash covers six bytes: the first six on a
// little-endian machine.
constexpr uint64_t kSixBytes = ~uint64_t{0} >> 16;

} // namespace

// Each piece holds its own head and chain, so pieces run on separate threads never write the same
// table.
struct ImplodeFloor::Tables {
    uint16_t head[size_t{1} << kFloorHeadBits] = {};
    uint16_t chain[kRing] = {};
};

ImplodeFloor::~ImplodeFloor() = default;

// Tokens are split evenly by count, not by bytes. Each piece's starting byte is the sum of the
// lengths of the tokens before it, with a literal counting as 1. For example, 10 tokens in 3
// pieces end at tokens 3, 6 and 10.
ImplodeFloor::ImplodeFloor(const uint8_t* data, size_t size, unsigned dictionarySize,
                           unsigned pieces)
    : m_data(data), m_size(size), m_dictionaryBits(dictionarySize == 1024   ? 4
                                                   : dictionarySize == 2048 ? 5
                                                                            : 6),
      m_tokens(ImplodeTokensOf(data, size, dictionarySize)) {
    pieces = pieces == 0 ? 1 : pieces;
    m_pieces.resize(pieces);
    size_t position = 0, token = 0;
    for (unsigned p = 0; p < pieces; ++p) {
        Piece& piece = m_pieces[p];
        piece.firstToken = token;
        piece.position = position;
        // The last piece takes whatever the integer division leaves, so every token falls in
        // exactly one piece.
        piece.endToken = p + 1 == pieces ? m_tokens.size() : m_tokens.size() * (p + 1) / pieces;
        for (; token < piece.endToken; ++token) {
            position += m_tokens[token].length == 0 ? 1 : m_tokens[token].length;
        }
        // A token costs at most 1 + 7 + 8 + 8 + 6 bits; written once here so that the timed
        // passes do not take the faults of fresh pages.
        piece.out.assign((piece.endToken - piece.firstToken) * 4 + 16, 0);
        piece.tables = std::make_unique<Tables>();
    }
}

// Replays the recorded tokens, updating the hash chains for each byte they cover as the encoder
// does. The chains are not searched, because the tokens already say what to write. Returns the
// piece's stream length with the last partial byte rounded up: 10 whole bytes and 3 bits give 11.
size_t ImplodeFloor::RunPiece(Piece& piece) {
    const implode_codes::Tables& tables = CodeTables();
    // Cleared as the encoder clears its own for each run.
    Tables* t = piece.tables.get();
    *t = Tables{};
    BitWriter w;
    w.bytes = piece.out.data();
    size_t i = piece.position;
    for (size_t k = piece.firstToken; k < piece.endToken; ++k) {
        const ImplodeToken token = m_tokens[k];
        const size_t end = i + (token.length == 0 ? 1 : token.length);
        for (; i < end; ++i) {
            // Positions within eight bytes of the end are skipped because Load64 reads eight
            // bytes.
            if (i + 8 <= m_size) [[likely]] {
                uint16_t& head = t->head[Hashed64(Load64(m_data + i) & kSixBytes, kFloorHeadBits)];
                t->chain[i & (kRing - 1)] = head;
                head = static_cast<uint16_t>(i);
            }
        }
        if (token.length == 0) {
            // A literal is its 0 flag in the low bit followed by the byte, 9 bits in one Put.
            w.Put(uint32_t{m_data[end - 1]} << 1, 9);
        } else {
            const Code& length = tables.length[token.length];
            w.Put(length.bits, length.count);
            // With a 4096-byte dictionary (6 low bits), distance 100 gives d = 99, so the code for
            // high part 1 is followed by the 6 bits of 35.
            const size_t d = token.distance - 1u;
            const unsigned low = token.length == 2 ? 2 : m_dictionaryBits;
            const Code& distance = tables.distance[d >> low];
            w.Put(distance.bits | (static_cast<uint32_t>(d & ((1u << low) - 1)) << distance.count),
                  distance.count + low);
        }
    }
    return w.written + (w.bitCount + 7) / 8;
}

size_t ImplodeFloor::Run(unsigned threads) {
    if (threads <= 1 || m_pieces.size() < 2) {
        size_t bytes = 0;
        for (Piece& piece : m_pieces) {
            bytes += RunPiece(piece);
        }
        return bytes;
    }
    std::vector<size_t> bytes(m_pieces.size());
    std::vector<std::thread> helpers;
    for (size_t p = 1; p < m_pieces.size(); ++p) {
        // Each helper writes only its own slot of bytes, and the slot is read only after that
        // helper is joined.
        helpers.emplace_back([this, p, &bytes] { bytes[p] = RunPiece(m_pieces[p]); });
    }
    bytes[0] = RunPiece(m_pieces[0]);
    size_t total = 0;
    for (size_t p = 0; p < m_pieces.size(); ++p) {
        if (p > 0) {
            helpers[p - 1].join();
        }
        total += bytes[p];
    }
    return total;
}
