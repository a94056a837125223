// The paged container of AC1018 to AC1032 files: the encrypted file header, the page map, the
// section map, the data pages and their decompression.
#include "cadkit/dwg/DwgSectionPages.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cadkit {

namespace {

constexpr std::size_t kEncryptedHeaderAt = 0x80;
constexpr std::size_t kEncryptedHeaderBytes = 0x6C;
constexpr std::size_t kPagesStart = 0x100;
constexpr std::size_t kSystemPageHeader = 20;
constexpr std::size_t kDataPageHeader = 32;
constexpr std::uint32_t kPageMapType = 0x41630E3B;
constexpr std::uint32_t kSectionMapType = 0x4163003B;
constexpr std::uint32_t kDataPageType = 0x4163043B;
constexpr std::uint32_t kDataPageMask = 0x4164536B;
constexpr std::size_t kSectionEntryBytes = 8 + 6 * 4 + 64;
constexpr std::size_t kSectionPageEntryBytes = 16;
// Writers use pages of 0x7400 bytes; a larger claim is damage, and this bounds what a page
// may make the reader allocate.
constexpr std::size_t kMaxPageSize = std::size_t{1} << 20;
// The maps are small; this bounds a damaged size before it is allocated.
constexpr std::size_t kMaxSystemPageSize = std::size_t{1} << 26;
// Decompressed sections may hold at most this many times the file's bytes.
constexpr std::uint64_t kMaxExpansion = 256;

std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint64_t le64(const std::uint8_t* p) {
    return le32(p) | (static_cast<std::uint64_t>(le32(p + 4)) << 32);
}

// Adds run (at most one reduction's worth of bytes) to the checksum's two sums, without
// reducing them: low gains each byte, high gains low after each byte. All of it is arithmetic
// modulo 2^32, so taking sixteen bytes at a time (high gains 16 low plus each byte weighted by
// the bytes from it to the block's end) gives exactly the sums of one byte at a time.
void addToSums(const std::uint8_t* p, std::size_t n, std::uint32_t& low, std::uint32_t& high) {
#if defined(__SSE2__)
    const std::size_t blocks = n / 16;
    if (blocks > 0) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i firstWeights = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
        const __m128i lastWeights = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
        __m128i lows = zero;       // the bytes' sum so far
        __m128i lowsBefore = zero; // the sum of lows before each block
        __m128i weighted = zero;   // each block's bytes weighted as above
        for (std::size_t b = 0; b < blocks; ++b, p += 16) {
            // The page is read straight from the file's bytes, seldom in the cache yet.
            __builtin_prefetch(p + 1024);
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            lowsBefore = _mm_add_epi32(lowsBefore, lows);
            lows = _mm_add_epi32(lows, _mm_sad_epu8(bytes, zero));
            weighted = _mm_add_epi32(weighted,
                                     _mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), firstWeights));
            weighted = _mm_add_epi32(weighted,
                                     _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), lastWeights));
        }
        auto lanes = [](__m128i v) {
            std::uint32_t l[4];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(l), v);
            return l[0] + l[1] + l[2] + l[3];
        };
        high += static_cast<std::uint32_t>(blocks * 16) * low + 16 * lanes(lowsBefore) +
                lanes(weighted);
        low += lanes(lows);
        n -= blocks * 16;
    }
#endif
    for (std::size_t i = 0; i < n; ++i) {
        low += p[i];
        high += low;
    }
}

// The checksum of a data page's compressed bytes: two running sums modulo 0xFFF1, reduced
// every 0x15B0 bytes.
std::uint32_t pageChecksum(std::uint32_t seed, std::string_view data) {
    std::uint32_t low = seed & 0xFFFF;
    std::uint32_t high = seed >> 16;
    const auto* p = reinterpret_cast<const std::uint8_t*>(data.data());
    for (std::size_t left = data.size(); left > 0;) {
        const std::size_t chunk = std::min<std::size_t>(left, 0x15B0);
        addToSums(p, chunk, low, high);
        p += chunk;
        low %= 0xFFF1;
        high %= 0xFFF1;
        left -= chunk;
    }
    return (high << 16) | low;
}

std::uint32_t headerCrc32(const std::uint8_t* header, std::size_t size, std::size_t fieldAt) {
    static constexpr auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = i >= fieldAt && i < fieldAt + 4 ? 0 : header[i];
        c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFu;
}

// The reader of a compressed page: every byte taken is checked against the input's end.
class PageInput {
public:
    explicit PageInput(std::string_view in)
        : p_(reinterpret_cast<const std::uint8_t*>(in.data())), end_(p_ + in.size()) {}
    bool atEnd() const { return p_ == end_; }
    std::uint8_t next() {
        if (p_ == end_) {
            throw DwgError("a compressed page ends inside an opcode");
        }
        return *p_++;
    }
    const std::uint8_t* take(std::size_t n) {
        if (n > static_cast<std::size_t>(end_ - p_)) {
            throw DwgError("a compressed page's literal runs past its end");
        }
        const std::uint8_t* at = p_;
        p_ += n;
        return at;
    }
    // A length continued over zero bytes, each adding 0xFF, up to a non-zero byte.
    std::size_t longLength() {
        std::size_t value = 0;
        for (std::uint8_t b = next(); b == 0; b = next()) {
            value += 0xFF;
        }
        return value + p_[-1];
    }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

// The length of a literal run whose first byte (0x00 to 0x0F) is given.
std::size_t literalLength(std::uint8_t first, PageInput& in) {
    if (first != 0) {
        return first + 3u;
    }
    return 0x0F + in.longLength() + 3;
}

} // namespace

namespace {

// Decompresses input into dst, which has room for outSize bytes; gives the bytes written.
std::size_t decompressInto(std::string_view input, std::uint8_t* dst, std::size_t outSize) {
    std::size_t at = 0;
    std::size_t written = 0; // how far the eight-byte copies may have written
    PageInput in(input);
    auto literal = [&](std::size_t n) {
        if (n > outSize - at) {
            throw DwgError("a compressed page gives more bytes than its page holds");
        }
        std::memcpy(dst + at, in.take(n), n);
        at += n;
    };
    if (in.atEnd()) {
        return 0;
    }
    std::uint8_t op = in.next();
    if ((op & 0xF0) == 0) {
        literal(literalLength(op, in));
        op = in.next();
    }
    while (true) {
        std::size_t length = 0;
        std::size_t offset = 0;
        unsigned literals = 0;
        if (op == 0x11) {
            break; // the end of the page's data
        }
        if (op >= 0x40) {
            length = (op >> 4) - 1u;
            const std::uint8_t second = in.next();
            offset = (std::size_t{second} << 2 | ((op & 0x0C) >> 2)) + 1;
            literals = op & 3;
        } else if (op >= 0x20) {
            length = op == 0x20 ? in.longLength() + 0x21 : op - 0x1Eu;
            const std::uint8_t a = in.next();
            const std::uint8_t b = in.next();
            offset = ((a >> 2) | (std::size_t{b} << 6)) + 1;
            literals = a & 3;
        } else if (op >= 0x10) {
            length = (op & 7) == 0 ? in.longLength() + 9 : (op & 7) + 2u;
            const std::uint8_t a = in.next();
            const std::uint8_t b = in.next();
            offset = (((op & 8u) << 11) | (a >> 2) | (std::size_t{b} << 6)) + 0x4000;
            literals = a & 3;
        } else {
            throw DwgError("a compressed page has the opcode " + std::to_string(op) +
                           " where a copy belongs");
        }
        if (offset > at) {
            throw DwgError("a compressed page copies from before its start");
        }
        if (length > outSize - at) {
            throw DwgError("a compressed page gives more bytes than its page holds");
        }
        if (offset >= 8 && outSize - at >= length + 8) {
            // Eight bytes at a time, each read from bytes already made; the last step may
            // write up to seven bytes past the copy, inside the page: later bytes overwrite
            // them, and what is left past the page's end is cleared below.
            for (std::size_t i = 0; i < length; i += 8) {
                std::uint64_t word;
                std::memcpy(&word, dst + at + i - offset, 8);
                std::memcpy(dst + at + i, &word, 8);
            }
            at += length;
            written = std::max(written, at + 8);
        } else if (offset >= length) {
            std::memcpy(dst + at, dst + at - offset, length);
            at += length;
        } else {
            // Byte by byte: the copy overlaps the bytes it makes.
            for (std::size_t i = 0; i < length; ++i, ++at) {
                dst[at] = dst[at - offset];
            }
        }
        if (literals == 0) {
            if (in.atEnd()) {
                break;
            }
            op = in.next();
            if ((op & 0xF0) == 0) {
                literal(literalLength(op, in));
                op = in.next();
            }
        } else {
            literal(literals);
            op = in.next();
        }
    }
    if (written > at) {
        std::memset(dst + at, 0, written - at);
    }
    return at;
}

} // namespace

std::uint32_t dwgPageChecksum(std::uint32_t seed, std::string_view data) {
    return pageChecksum(seed, data);
}

std::uint32_t dwgFileHeaderCrc(std::string_view header) {
    return headerCrc32(reinterpret_cast<const std::uint8_t*>(header.data()), header.size(),
                       header.size() < 4 ? header.size() : header.size() - 4);
}

std::string decompressDwgPage(std::string_view input, std::size_t outSize) {
    std::string out(outSize, '\0');
    decompressInto(input, reinterpret_cast<std::uint8_t*>(out.data()), outSize);
    return out;
}

namespace {

struct Page {
    std::int32_t number = 0;
    std::size_t address = 0;
    std::size_t size = 0;
};

class Container {
public:
    Container(std::string_view file, std::initializer_list<std::string_view> only,
              DwgReadMemory* room)
        : file_(file), bytes_(reinterpret_cast<const std::uint8_t*>(file.data())), only_(only),
          room_(room) {}

    DwgSections read();

private:
    void readHeader();
    void readPageMap();
    // The decompressed bytes of a system page of the type at address.
    std::string systemPage(std::size_t address, std::uint32_t type, const char* what) const;
    const Page& page(std::int64_t number, const char* what) const;
    void readSections(DwgSections& out);

    std::string_view file_;
    const std::uint8_t* bytes_;
    std::uint8_t header_[kEncryptedHeaderBytes] = {};
    std::vector<Page> pages_;
    std::initializer_list<std::string_view> only_;
    DwgReadMemory* room_;
};

void Container::readHeader() {
    if (file_.size() < kPagesStart) {
        throw DwgError("the file header is cut short");
    }
    std::uint32_t seed = 1;
    for (std::size_t i = 0; i < kEncryptedHeaderBytes; ++i) {
        seed = seed * 0x343FD + 0x269EC3;
        header_[i] = static_cast<std::uint8_t>(bytes_[kEncryptedHeaderAt + i] ^ (seed >> 16));
    }
    if (std::memcmp(header_, "AcFssFcAJMB", 12) != 0) {
        throw DwgError("the file header's encrypted part does not decrypt");
    }
    constexpr std::size_t kCrcAt = kEncryptedHeaderBytes - 4;
    if (headerCrc32(header_, kEncryptedHeaderBytes, kCrcAt) != le32(header_ + kCrcAt)) {
        throw DwgError("the file header's CRC does not match");
    }
}

const Page& Container::page(std::int64_t number, const char* what) const {
    for (const Page& p : pages_) {
        if (p.number == number) {
            return p;
        }
    }
    throw DwgError(std::string("the page map has no page ") + std::to_string(number) + " for " +
                   what);
}

std::string Container::systemPage(std::size_t address, std::uint32_t type, const char* what) const {
    if (address > file_.size() || file_.size() - address < kSystemPageHeader) {
        throw DwgError(std::string("the ") + what + " lies past the end of the file");
    }
    const std::uint8_t* p = bytes_ + address;
    if (le32(p) != type) {
        throw DwgError(std::string("the ") + what + " does not start with its page type");
    }
    const std::uint32_t size = le32(p + 4);
    const std::uint32_t compressed = le32(p + 8);
    if (size > kMaxSystemPageSize) {
        throw DwgError(std::string("the ") + what + " claims " + std::to_string(size) + " bytes");
    }
    if (compressed > file_.size() - address - kSystemPageHeader) {
        throw DwgError(std::string("the ") + what + " runs past the end of the file");
    }
    std::string_view data = file_.substr(address + kSystemPageHeader, compressed);
    // The checksum of its header (with the checksum's own field as zeros), then of its data.
    std::uint8_t head[kSystemPageHeader];
    std::memcpy(head, p, kSystemPageHeader);
    std::memset(head + 16, 0, 4);
    const std::uint32_t headSum =
        pageChecksum(0, std::string_view(reinterpret_cast<const char*>(head), sizeof head));
    if (pageChecksum(headSum, data) != le32(p + 16)) {
        throw DwgError(std::string("the ") + what + " fails its checksum");
    }
    if (le32(p + 12) != 2) {
        if (compressed < size) {
            throw DwgError(std::string("the ") + what + " is shorter than its size");
        }
        return std::string(data.substr(0, size));
    }
    return decompressDwgPage(data, size);
}

void Container::readPageMap() {
    const std::uint64_t mapAt = le64(header_ + 0x54);
    if (mapAt > file_.size()) {
        throw DwgError("the page map lies past the end of the file");
    }
    const std::string map = systemPage(kPagesStart + mapAt, kPageMapType, "page map");
    const auto* m = reinterpret_cast<const std::uint8_t*>(map.data());
    std::size_t address = kPagesStart;
    for (std::size_t i = 0; i + 8 <= map.size();) {
        Page p;
        p.number = static_cast<std::int32_t>(le32(m + i));
        p.size = le32(m + i + 4);
        p.address = address;
        i += 8;
        // The last page may claim more room than the file kept: each page is checked against
        // the file where it is read.
        address += p.size;
        if (p.number < 0) {
            i += 16; // a gap: its parent, left and right neighbours and a zero
            continue;
        }
        pages_.push_back(p);
    }
}

void Container::readSections(DwgSections& out) {
    const Page& mapPage = page(static_cast<std::int32_t>(le32(header_ + 0x5C)), "the section map");
    const std::string map = systemPage(mapPage.address, kSectionMapType, "section map");
    const auto* m = reinterpret_cast<const std::uint8_t*>(map.data());
    if (map.size() < 20) {
        throw DwgError("the section map is cut short");
    }
    // First the sections to read and the room they take, so that one block holds them all.
    struct Wanted {
        std::string name;
        std::uint64_t size = 0;
        std::uint32_t pageCount = 0;
        std::uint32_t maxPage = 0;
        std::uint32_t compression = 0;
        std::size_t pagesAt = 0; // where its page entries start in the map
        std::size_t room = 0;    // its bytes in the block
    };
    std::vector<Wanted> wanted;
    // The most a file's pages can decompress to (an LZ77 copy gives at most about 255 bytes for
    // a byte of input), so that a small damaged map cannot claim gigabytes.
    const std::uint64_t budget = kMaxExpansion * std::max<std::uint64_t>(file_.size(), 1);
    std::uint64_t total = 0;
    const std::uint32_t count = le32(m);
    std::size_t at = 20;
    for (std::uint32_t s = 0; s < count; ++s) {
        if (map.size() - at < kSectionEntryBytes) {
            throw DwgError("the section map lists more sections than it holds");
        }
        const std::uint8_t* e = m + at;
        Wanted w;
        w.size = le64(e);
        w.pageCount = le32(e + 8);
        w.maxPage = le32(e + 12);
        w.compression = le32(e + 20);
        const std::uint32_t encrypted = le32(e + 28);
        const char* nameAt = reinterpret_cast<const char*>(e + 32);
        w.name.assign(nameAt, strnlen(nameAt, 64));
        at += kSectionEntryBytes;
        if (w.pageCount > (map.size() - at) / kSectionPageEntryBytes) {
            throw DwgError("the section " + w.name + " lists more pages than the map holds");
        }
        w.pagesAt = at;
        at += std::size_t{w.pageCount} * kSectionPageEntryBytes;
        if (only_.size() && std::find(only_.begin(), only_.end(), w.name) == only_.end()) {
            continue;
        }
        if (w.pageCount == 0) {
            // Writers list some sections with a size and no pages: they hold nothing.
            wanted.push_back(std::move(w));
            continue;
        }
        if (w.maxPage > kMaxPageSize || w.size > std::uint64_t{w.pageCount} * w.maxPage) {
            throw DwgError("the section " + w.name + " claims more bytes than its pages hold");
        }
        if (encrypted == 1) {
            throw DwgError("the section " + w.name + " is encrypted");
        }
        // Room for a last page that decompresses past the section's size.
        total += w.size + w.maxPage;
        if (total > budget) {
            throw DwgError("the section " + w.name + " claims more bytes than a file of " +
                           std::to_string(file_.size()) + " bytes can hold");
        }
        w.room = static_cast<std::size_t>(w.size) + w.maxPage;
        wanted.push_back(std::move(w));
    }
    std::size_t room = 0;
    for (const Wanted& w : wanted) {
        room += w.room;
    }
    char* block = out.takeRoom(room, room_);
    for (Wanted& w : wanted) {
        const std::string& name = w.name;
        char* data = block;
        block += w.room;
        const std::uint64_t size = w.size;
        // The room is not cleared first: what no page gives (a gap, a page that stops short)
        // is cleared here, so it reads as zeros.
        std::size_t filled = 0; // bytes from the start that pages gave or that were cleared
        auto clearTo = [&](std::size_t to) {
            if (to > filled) {
                std::memset(data + filled, 0, to - filled);
                filled = to;
            }
        };
        at = w.pagesAt;
        for (std::uint32_t k = 0; k < w.pageCount; ++k, at += kSectionPageEntryBytes) {
            const std::uint8_t* pe = m + at;
            const Page& p = page(static_cast<std::int32_t>(le32(pe)), name.c_str());
            const std::uint64_t start = le64(pe + 8);
            if (p.size < kDataPageHeader || p.address > file_.size() ||
                file_.size() - p.address < kDataPageHeader) {
                throw DwgError("a page of the section " + name + " lies past the end of the file");
            }
            std::uint32_t head[8];
            for (int i = 0; i < 8; ++i) {
                head[i] = le32(bytes_ + p.address + 4 * i) ^
                          (kDataPageMask ^ static_cast<std::uint32_t>(p.address));
            }
            const std::uint32_t compressed = head[2];
            if (head[0] != kDataPageType || compressed > p.size - kDataPageHeader) {
                throw DwgError("a page of the section " + name + " has a damaged header");
            }
            if (compressed > file_.size() - p.address - kDataPageHeader) {
                throw DwgError("a page of the section " + name + " runs past the end of the file");
            }
            if (start > size) {
                throw DwgError("a page of the section " + name + " starts past its end");
            }
            const std::size_t pageRoom =
                static_cast<std::size_t>(std::min<std::uint64_t>(size - start, w.maxPage));
            std::string_view in = file_.substr(p.address + kDataPageHeader, compressed);
            if (pageChecksum(0, in) != head[7]) {
                throw DwgError("a page of the section " + name + " fails its checksum");
            }
            clearTo(static_cast<std::size_t>(start));
            std::size_t made = 0;
            if (w.compression == 2) {
                made = decompressInto(in, reinterpret_cast<std::uint8_t*>(data) + start, w.maxPage);
            } else {
                made = std::min(in.size(), pageRoom);
                std::memcpy(data + start, in.data(), made);
            }
            filled = std::max(filled, static_cast<std::size_t>(start) + made);
        }
        clearTo(static_cast<std::size_t>(size));
        DwgReadMemory::fence(data + size, w.room - static_cast<std::size_t>(size));
        const std::string_view bytes(data, static_cast<std::size_t>(size));
        out.byName[std::move(w.name)] = w.pageCount == 0 ? std::string_view() : bytes;
    }
}

DwgSections Container::read() {
    DwgSections out;
    out.versionName = std::string(file_.substr(0, 6));
    readHeader();
    out.maintenanceRelease = bytes_[11];
    out.codePage = bytes_[0x13] | (bytes_[0x14] << 8);
    readPageMap();
    readSections(out);
    return out;
}

} // namespace

DwgSections readDwg2004Sections(std::string_view file, std::initializer_list<std::string_view> only,
                                DwgReadMemory* room) {
    return Container(file, only, room).read();
}

} // namespace cadkit
