// The AC1021 container: file header, pages map, sections map, data pages, named sections.
// Every size, offset and count from the file is checked against what the file or map still
// holds before it is used; the decompressed total is held to a multiple of the file's size.
#include "cadkit/dwg/Dwg2007Pages.h"

#include "cadkit/dwg/Dwg2007Decompress.h"
#include "cadkit/dwg/Dwg2007ReedSolomon.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>

namespace cadkit {

namespace {

// The header's block starts at 0x80 and spans kFileHeaderBytes. readDwg2007FileHeader makes sure
// the file holds all of it before decoding.
constexpr std::size_t kFileHeaderAt = 0x80;
constexpr std::size_t kFileHeaderBytes = 0x3D8;
constexpr std::size_t kFileHeaderWords = 3;
constexpr std::size_t kFileHeaderDataAt = 0x20;     // after its CRCs, key and lengths
constexpr std::size_t kFileHeaderCopyBytes = 0x400; // the copy's stretch at the file's end
constexpr std::size_t kFileHeaderFields = 34;
// The decompressed header is 34 little-endian 64-bit fields. Field i sits at byte i * 8, in the
// order given by decodeFileHeader's table.
constexpr std::size_t kFileHeaderSize = kFileHeaderFields * 8; // 0x110 decompressed
// A sections map entry starts with 8 fields of 8 bytes, followed by its name. Each of its page
// records is 7 fields of 8 bytes.
constexpr std::size_t kSectionFields = 8;
constexpr std::size_t kPageFields = 7;
// No page of a real drawing comes near this; a larger stated size is damage.
constexpr std::uint64_t kMaxPageBytes = 1u << 24;
// Decompressed sections may hold at most this many times the file's bytes.
constexpr std::uint64_t kMaxExpansion = 256;

// memcpy reads the value whatever the alignment of p.
std::uint64_t le64(const char* p) {
    std::uint64_t v = 0;
    std::memcpy(&v, p, 8);
    return v; // the targets are little-endian, as the file is
}

std::string num(std::uint64_t v) {
    return std::to_string(v);
}

// The words of a Reed-Solomon stretch that holds `bytes` data bytes.
std::uint64_t wordsFor(std::uint64_t bytes, Dwg2007Code code) {
    // This is a ceiling division. Zero bytes take no words, and one byte more than a word's data
    // bytes takes two words.
    const std::uint64_t data = dwg2007DataBytes(code);
    return (bytes + data - 1) / data;
}

// Rounds up to the next multiple of 8: 13 becomes 16, and 16 stays 16.
std::uint64_t roundUp8(std::uint64_t v) {
    return (v + 7) & ~std::uint64_t{7};
}

// Section names are UTF-16 in the file and plain ASCII in practice; anything else becomes '?'.
std::string nameFromUtf16(std::string_view bytes) {
    // Reads little-endian 16-bit units and stops at the first zero unit. An odd trailing byte is
    // ignored. For example, the bytes 'A',0,'B',0,0,0 give "AB".
    std::string name;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const unsigned unit =
            static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        if (unit == 0) {
            break;
        }
        name.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    }
    return name;
}

// Data stored as it is or compressed, by its two sizes, into out (room for uncompressed bytes).
void unpackInto(std::string_view data, std::uint64_t compressed, std::uint64_t uncompressed,
                std::string_view what, char* out) {
    // A compressed size below the uncompressed one marks compressed data. Otherwise the data is
    // stored as it is, and only its first uncompressed bytes are copied.
    if (compressed < uncompressed) {
        dwg2007DecompressInto(data.substr(0, compressed), out, uncompressed, what);
        return;
    }
    if (uncompressed > data.size()) {
        throw DwgError(std::string(what) + " holds fewer bytes than it states");
    }
    std::memcpy(out, data.data(), uncompressed);
}

std::string unpack(std::string_view data, std::uint64_t compressed, std::uint64_t uncompressed,
                   std::string_view what) {
    std::string out(uncompressed, '\0');
    unpackInto(data, compressed, uncompressed, what, out.data());
    return out;
}

// A system page the file keeps twice (the pages map and the sections map): the copy at copyAt,
// when there is one, serves when the first cannot be read.
std::string systemPageOrCopy(std::string_view file, std::uint64_t at,
                             std::optional<std::uint64_t> copyAt, std::uint64_t compressed,
                             std::uint64_t uncompressed, std::uint64_t correction,
                             const std::string& what) {
    // The copy is tried only when it exists and lies somewhere else. If both fail, the error
    // carries both messages, the first one first.
    try {
        return readDwg2007SystemPage(file, at, compressed, uncompressed, correction, what);
    } catch (const DwgError& first) {
        if (!copyAt || *copyAt == at) {
            throw;
        }
        try {
            return readDwg2007SystemPage(file, *copyAt, compressed, uncompressed, correction,
                                         what + "'s copy");
        } catch (const DwgError& second) {
            throw DwgError(std::string(first.what()) + "; " + second.what());
        }
    }
}

// The file header's fields from its block of words at `at` (inside the file).
Dwg2007FileHeader decodeFileHeader(std::string_view file, std::size_t at, const std::string& what) {
    // The signed 32-bit value at 0x18 tells how the fields are held. A negative value means they
    // are stored as they are, with -length stored bytes, which must lie between kFileHeaderSize
    // and the room after the lengths. A positive value is a compressed length within that room.
    // Zero is rejected. For example, -0x110 gives 0x110 stored bytes, which is exactly
    // kFileHeaderSize, so it is accepted.
    const std::string block =
        dwg2007Deinterleave(reinterpret_cast<const std::uint8_t*>(file.data()) + at,
                            kFileHeaderWords, Dwg2007Code::System, what);
    std::int32_t length = 0;
    std::memcpy(&length, block.data() + 0x18, 4);
    const std::size_t room = block.size() - kFileHeaderDataAt;
    const std::string_view data(block.data() + kFileHeaderDataAt, room);
    std::string fields;
    if (length < 0) {
        const std::uint64_t stored = -static_cast<std::int64_t>(length);
        if (stored > room || stored < kFileHeaderSize) {
            throw DwgError(what + " states " + num(stored) + " stored bytes");
        }
        fields.assign(data.substr(0, kFileHeaderSize));
    } else {
        if (length == 0 || static_cast<std::size_t>(length) > room) {
            throw DwgError(what + " states " + num(static_cast<std::uint64_t>(length)) +
                           " compressed bytes");
        }
        fields = dwg2007Decompress(data.substr(0, static_cast<std::size_t>(length)),
                                   kFileHeaderSize, what);
    }
    Dwg2007FileHeader h;
    // Field i of the decompressed block goes to order[i].
    std::uint64_t* const order[kFileHeaderFields] = {&h.headerSize,
                                                     &h.fileSize,
                                                     &h.pagesMapCrcCompressed,
                                                     &h.pagesMapCorrection,
                                                     &h.pagesMapCrcSeed,
                                                     &h.pagesMap2Offset,
                                                     &h.pagesMap2Id,
                                                     &h.pagesMapOffset,
                                                     &h.pagesMapId,
                                                     &h.header2Offset,
                                                     &h.pagesMapSizeCompressed,
                                                     &h.pagesMapSizeUncompressed,
                                                     &h.pagesAmount,
                                                     &h.pagesMaxId,
                                                     &h.unknown20,
                                                     &h.unknown40,
                                                     &h.pagesMapCrcUncompressed,
                                                     &h.unknownF800,
                                                     &h.unknown4,
                                                     &h.unknown1,
                                                     &h.sectionsAmount,
                                                     &h.sectionsMapCrcUncompressed,
                                                     &h.sectionsMapSizeCompressed,
                                                     &h.sectionsMap2Id,
                                                     &h.sectionsMapId,
                                                     &h.sectionsMapSizeUncompressed,
                                                     &h.sectionsMapCrcCompressed,
                                                     &h.sectionsMapCorrection,
                                                     &h.sectionsMapCrcSeed,
                                                     &h.streamVersion,
                                                     &h.crcSeed,
                                                     &h.crcSeedEncoded,
                                                     &h.randomSeed,
                                                     &h.headerCrc};
    for (std::size_t i = 0; i < kFileHeaderFields; ++i) {
        *order[i] = le64(fields.data() + i * 8);
    }
    return h;
}

} // namespace

// Checks the version text and that the file holds the header block, then decodes the block. If
// decoding fails, it tries the copy in the file's last kFileHeaderCopyBytes.
Dwg2007FileHeader readDwg2007FileHeader(std::string_view file) {
    if (file.size() < 6 || file.substr(0, 6) != "AC1021") {
        throw DwgError("the file's version text is not this container's");
    }
    if (file.size() < kFileHeaderAt + kFileHeaderBytes) {
        throw DwgError("the file header is cut short");
    }
    Dwg2007FileHeader h;
    try {
        h = decodeFileHeader(file, kFileHeaderAt, "the file header");
    } catch (const DwgError& first) {
        // Writers keep a copy of the header's block in the file's last bytes.
        if (file.size() < kDwg2007PagesStart + kFileHeaderCopyBytes) {
            // Rethrows the first error when the file is too short to hold a copy beyond the start
            // of the pages.
            throw;
        }
        try {
            h = decodeFileHeader(file, file.size() - kFileHeaderCopyBytes,
                                 "the file header's copy");
        } catch (const DwgError& second) {
            throw DwgError(std::string(first.what()) + "; " + second.what());
        }
    }
    // Only a file shorter than its stated size fails. Bytes beyond the stated size are allowed.
    if (h.fileSize > file.size()) {
        throw DwgError("the file is cut short: it holds " + num(file.size()) + " of its " +
                       num(h.fileSize) + " bytes");
    }
    return h;
}

// Checks every stated size against the page limit and the file, then de-interleaves the page's
// words and unpacks them. compressed is nonzero by the time it is used, so roundUp8(compressed) is
// never zero as a divisor.
std::string readDwg2007SystemPage(std::string_view file, std::uint64_t at, std::uint64_t compressed,
                                  std::uint64_t uncompressed, std::uint64_t correction,
                                  std::string_view what) {
    const std::string name(what);
    if (uncompressed == 0 || compressed == 0) {
        throw DwgError(name + " states no bytes");
    }
    if (uncompressed > kMaxPageBytes || compressed > file.size()) {
        throw DwgError(name + " states " + num(std::max(compressed, uncompressed)) +
                       " bytes, more than a page can hold");
    }
    // Bounded by the file before multiplying, so the product cannot wrap.
    if (correction == 0 || correction > file.size() / roundUp8(compressed)) {
        throw DwgError(name + " has a correction factor of " + num(correction));
    }
    // The stored stretch is the compressed size rounded up to 8, times the correction factor. For
    // example, 13 compressed bytes with a correction of 3 give 16 * 3 = 48 data bytes to cover
    // with words.
    const std::uint64_t words = wordsFor(roundUp8(compressed) * correction, Dwg2007Code::System);
    if (at > file.size() || words > (file.size() - at) / kDwg2007WordBytes) {
        throw DwgError(name + " lies past the end of the file");
    }
    const std::string data = dwg2007Deinterleave(
        reinterpret_cast<const std::uint8_t*>(file.data()) + at, words, Dwg2007Code::System, name);
    // The de-interleaved data can be longer than compressed. unpack uses only its first compressed
    // bytes.
    return unpack(data, compressed, uncompressed, name);
}

// The map is a list of 16-byte records, each a size followed by an id. Pages lie end to end from
// kDwg2007PagesStart, so each page's offset is the sum of the sizes before it. A record with an id
// of zero or below still moves the offset along but is not kept. Trailing bytes short of a full
// record are ignored.
std::map<std::int64_t, Dwg2007Page> readDwg2007PagesMap(std::string_view file,
                                                        const Dwg2007FileHeader& header) {
    // Written as a subtraction from the file size, so the check cannot wrap.
    if (file.size() < kDwg2007PagesStart ||
        header.pagesMapOffset > file.size() - kDwg2007PagesStart) {
        throw DwgError("the pages map lies past the end of the file");
    }
    std::optional<std::uint64_t> copyAt;
    // A copy offset outside the file is dropped, and the primary map is then read alone.
    if (header.pagesMap2Offset <= file.size() - kDwg2007PagesStart) {
        copyAt = kDwg2007PagesStart + header.pagesMap2Offset;
    }
    const std::string map = systemPageOrCopy(
        file, kDwg2007PagesStart + header.pagesMapOffset, copyAt, header.pagesMapSizeCompressed,
        header.pagesMapSizeUncompressed, header.pagesMapCorrection, "the pages map");
    std::map<std::int64_t, Dwg2007Page> pages;
    std::uint64_t offset = kDwg2007PagesStart;
    for (std::size_t at = 0; at + 16 <= map.size(); at += 16) {
        const std::uint64_t size = le64(map.data() + at);
        const auto id = static_cast<std::int64_t>(le64(map.data() + at + 8));
        if (size == 0) {
            throw DwgError("the pages map's page " + std::to_string(id) + " has no bytes");
        }
        // Each accepted size fits in what the file holds after offset. offset therefore never
        // passes file.size(), and adding size to it cannot wrap.
        if (offset > file.size() || size > file.size() - offset) {
            throw DwgError("the pages map's page " + std::to_string(id) +
                           " lies past the end of the file");
        }
        if (id > 0 && !pages.emplace(id, Dwg2007Page{offset, size}).second) {
            throw DwgError("the pages map lists page " + std::to_string(id) + " twice");
        }
        offset += size;
    }
    return pages;
}

// Entries are read while a full 64-byte block of fields remains. Each block is followed by its
// name bytes and then pageCount records of 56 bytes. Any shorter tail ends the loop without an
// error.
std::vector<Dwg2007Section> parseDwg2007SectionsMap(std::string_view map) {
    std::vector<Dwg2007Section> sections;
    std::size_t at = 0;
    while (map.size() - at >= kSectionFields * 8) {
        const char* p = map.data() + at;
        Dwg2007Section s;
        s.dataSize = le64(p);
        s.maxSize = le64(p + 8);
        s.encrypted = le64(p + 16);
        s.hash = le64(p + 24);
        const std::uint64_t nameBytes = le64(p + 32);
        s.encoding = le64(p + 48);
        const std::uint64_t pageCount = le64(p + 56);
        at += kSectionFields * 8;
        const std::string entry = "the sections map's entry " + std::to_string(sections.size() + 1);
        if (nameBytes > map.size() - at) {
            throw DwgError(entry + " has a name longer than the map");
        }
        s.name = nameFromUtf16(map.substr(at, nameBytes));
        at += nameBytes;
        const std::string what = s.name.empty() ? entry : "section " + s.name;
        // Dividing the remaining bytes by the record size bounds pageCount, so the reserve call
        // that follows is limited by the map's own length.
        if (pageCount > (map.size() - at) / (kPageFields * 8)) {
            throw DwgError(what + " lists " + num(pageCount) + " pages, more than the map holds");
        }
        s.pages.reserve(pageCount);
        for (std::uint64_t i = 0; i < pageCount; ++i) {
            const char* q = map.data() + at;
            s.pages.push_back({le64(q), le64(q + 8), static_cast<std::int64_t>(le64(q + 16)),
                               le64(q + 24), le64(q + 32), le64(q + 40), le64(q + 48)});
            at += kPageFields * 8;
        }
        sections.push_back(std::move(s));
    }
    return sections;
}

namespace {

// Room for the stored bytes of a data page that lies at where, once de-interleaved.
std::size_t storedRoom(const Dwg2007Page& where) {
    // Only whole words count. A partial word at the end of the page adds nothing.
    return static_cast<std::size_t>(where.size / kDwg2007WordBytes *
                                    dwg2007DataBytes(Dwg2007Code::Data));
}

// The stored (compressed or not) bytes of a data page: the file's own, or de-interleaved into
// scratch (room for storedRoom(where) bytes); empty when the page holds nothing. Throws as
// readDwg2007DataPage does.
std::string_view storedBytes(std::string_view file, const Dwg2007Page& where,
                             const Dwg2007SectionPage& page, std::uint64_t encoding,
                             const std::string& name, char* scratch) {
    // Written as a subtraction, so offset plus size cannot wrap.
    if (where.offset > file.size() || where.size > file.size() - where.offset) {
        throw DwgError(name + " lies past the end of the file");
    }
    if (page.uncompressedSize > kMaxPageBytes) {
        throw DwgError(name + " states " + num(page.uncompressedSize) +
                       " bytes, more than a page can hold");
    }
    // An empty page returns before its compressed size is looked at.
    if (page.uncompressedSize == 0) {
        return {};
    }
    if (page.compressedSize == 0 || page.compressedSize > where.size) {
        throw DwgError(name + " states " + num(page.compressedSize) +
                       " compressed bytes in a page of " + num(where.size));
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data()) + where.offset;
    if (encoding == kDwg2007EncodingReedSolomon) {
        // words is at most where.size / kDwg2007WordBytes, so the de-interleaved bytes fit in
        // storedRoom(where). The view covers every word, and unpacking uses only the first
        // compressedSize bytes.
        const std::uint64_t words = wordsFor(roundUp8(page.compressedSize), Dwg2007Code::Data);
        if (words > where.size / kDwg2007WordBytes) {
            throw DwgError(name + " needs more bytes than its page has");
        }
        dwg2007DeinterleaveInto(bytes, words, Dwg2007Code::Data, name, scratch);
        return {scratch, static_cast<std::size_t>(words) * dwg2007DataBytes(Dwg2007Code::Data)};
    }
    if (encoding == kDwg2007EncodingStored) {
        // Stored pages are returned as a view of the file itself, so scratch is not used.
        return {reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(where.size)};
    }
    throw DwgError(name + " has the unknown encoding " + num(encoding));
}

} // namespace

std::string readDwg2007DataPage(std::string_view file, const Dwg2007Page& where,
                                const Dwg2007SectionPage& page, std::uint64_t encoding,
                                std::string_view what) {
    const std::string name(what);
    // scratch is sized only when the page size fits the file. If it does not, storedBytes throws
    // on its range check before touching scratch.
    std::string scratch(where.size <= file.size() ? storedRoom(where) : 0, '\0');
    const std::string_view data = storedBytes(file, where, page, encoding, name, scratch.data());
    if (page.uncompressedSize == 0) {
        return {};
    }
    return unpack(data, page.compressedSize, page.uncompressedSize, name);
}

// Reads the header and the pages map, then the sections map, through its copy if needed. It checks
// the total stated output against the budget, then decodes the chosen sections, in map order, into
// one block. Each section in byName views its own stretch of that block. An empty only reads every
// named section.
DwgSections readDwg2007Sections(std::string_view file, std::initializer_list<std::string_view> only,
                                DwgReadMemory* memory) {
    const Dwg2007FileHeader header = readDwg2007FileHeader(file);
    DwgSections result;
    result.versionName = std::string(file.substr(0, 6));
    // The header block already spans past 0x80, so these fixed indices lie inside the file.
    result.maintenanceRelease = static_cast<unsigned char>(file[11]);
    result.codePage =
        static_cast<unsigned char>(file[0x13]) | (static_cast<unsigned char>(file[0x14]) << 8);

    const auto pages = readDwg2007PagesMap(file, header);
    const auto mapPage = pages.find(static_cast<std::int64_t>(header.sectionsMapId));
    if (mapPage == pages.end()) {
        throw DwgError("the sections map's page " + num(header.sectionsMapId) +
                       " is not in the pages map");
    }
    std::optional<std::uint64_t> copyAt;
    const auto copyPage = pages.find(static_cast<std::int64_t>(header.sectionsMap2Id));
    if (copyPage != pages.end()) {
        copyAt = copyPage->second.offset;
    }
    const std::string map = systemPageOrCopy(
        file, mapPage->second.offset, copyAt, header.sectionsMapSizeCompressed,
        header.sectionsMapSizeUncompressed, header.sectionsMapCorrection, "the sections map");
    const std::vector<Dwg2007Section> sections = parseDwg2007SectionsMap(map);

    // The whole output is known before any page is decoded: hold it to the budget, and let no
    // page serve twice (a map that repeats one page could otherwise multiply it).
    const std::uint64_t budget = kMaxExpansion * file.size();
    std::uint64_t total = 0;
    std::set<std::int64_t> used;
    for (const Dwg2007Section& s : sections) {
        for (std::size_t i = 0; i < s.pages.size(); ++i) {
            const Dwg2007SectionPage& p = s.pages[i];
            if (p.uncompressedSize > kMaxPageBytes) {
                throw DwgError("section " + s.name + "'s page " + std::to_string(i + 1) +
                               " states " + num(p.uncompressedSize) +
                               " bytes, more than a page can hold");
            }
            // Page ids must be unique across every section, not just within one section.
            if (!used.insert(p.id).second) {
                throw DwgError("the sections map uses page " + std::to_string(p.id) + " twice");
            }
            // Each term is capped at budget + 1. A single oversized value then exceeds the budget
            // on its own, and the running sum stays far from wrapping. For example, a file of 1000
            // bytes has a budget of 256000.
            total += std::min(p.uncompressedSize, budget + 1);
        }
        total += std::min(s.dataSize, budget + 1);
        if (total > budget) {
            throw DwgError("the sections state more bytes than a file of " + num(file.size()) +
                           " bytes can hold");
        }
    }

    // The sections to decode, and one block for all of them and for a page's stored bytes.
    std::set<std::string, std::less<>> passed; // named, left undecoded
    std::set<std::string, std::less<>> taken;
    std::vector<const Dwg2007Section*> wanted;
    std::size_t room = 0;
    std::size_t scratchRoom = 0;
    for (const Dwg2007Section& s : sections) {
        // Sections without a name are neither decoded nor checked for duplicates.
        if (s.name.empty()) {
            continue; // the map's closing entry
        }
        const bool read = !only.size() || std::find(only.begin(), only.end(), s.name) != only.end();
        if (passed.count(s.name) || taken.count(s.name)) {
            throw DwgError("the sections map names " + s.name + " twice");
        }
        (read ? taken : passed).insert(s.name);
        if (read) {
            wanted.push_back(&s);
            room += static_cast<std::size_t>(s.dataSize); // held to the budget above
            for (const Dwg2007SectionPage& p : s.pages) {
                const auto where = pages.find(p.id);
                if (where != pages.end()) { // every page lies inside the file
                    // scratch is sized to the largest page of any section that will be read. A
                    // page missing from the map is skipped here and fails later, when it is
                    // decoded.
                    scratchRoom = std::max(scratchRoom, storedRoom(where->second));
                }
            }
        }
    }
    // The wanted sections lie one after another in map order at the front of the block, and
    // scratch follows them.
    char* block = result.takeRoom(room + scratchRoom, memory);
    char* const scratch = block + room;
    for (const Dwg2007Section* section : wanted) {
        const Dwg2007Section& s = *section;
        const std::string what = "section " + s.name;
        char* const out = block;
        const std::size_t size = static_cast<std::size_t>(s.dataSize);
        block += size;
        std::size_t filled = 0; // bytes given by the pages so far, gaps included
        for (std::size_t i = 0; i < s.pages.size(); ++i) {
            const Dwg2007SectionPage& p = s.pages[i];
            const std::string pageName = what + "'s page " + std::to_string(i + 1);
            // Pages must come in offset order and must not start inside what an earlier page gave.
            // For example, if page 1 at offset 0 gives 100 bytes and page 2 starts at 120, 20 zero
            // bytes fill the gap.
            if (p.offset < filled || p.offset > s.dataSize) {
                throw DwgError(pageName + " starts at " + num(p.offset) + ", outside its section");
            }
            const auto where = pages.find(p.id);
            if (where == pages.end()) {
                throw DwgError(pageName + " (" + std::to_string(p.id) +
                               ") is not in the pages map");
            }
            const std::string_view data =
                storedBytes(file, where->second, p, s.encoding, pageName, scratch);
            // A gap between pages reads as zeros; what a last page gives past the section's
            // size is dropped.
            const std::size_t offset = static_cast<std::size_t>(p.offset);
            std::memset(out + filled, 0, offset - filled);
            const std::size_t made = static_cast<std::size_t>(p.uncompressedSize);
            // A page that fits is unpacked straight into the section. One that runs past the
            // section's end is unpacked into a temporary string and cut off at the section's size.
            if (made <= size - offset) {
                if (made > 0) {
                    unpackInto(data, p.compressedSize, made, pageName, out + offset);
                }
            } else {
                const std::string page = unpack(data, p.compressedSize, made, pageName);
                std::memcpy(out + offset, page.data(), size - offset);
            }
            // After a page that overruns the section, filled is past size, so any later page fails
            // the offset check.
            filled = offset + made;
        }
        // The pages must cover the section up to its stated size. A missing tail is an error, not
        // zeros.
        if (filled < size) {
            throw DwgError(what + " holds " + num(filled) + " of the " + num(s.dataSize) +
                           " bytes it states");
        }
        // The view points into the block that result took its room from.
        result.byName.emplace(s.name, std::string_view(out, size));
    }
    DwgReadMemory::fence(scratch, scratchRoom); // done with: reading into it is a fault
    return result;
}

} // namespace cadkit
