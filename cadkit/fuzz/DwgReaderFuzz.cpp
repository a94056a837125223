// Fuzz target: whole DWG files through the reader and the vectoriser. Before reading, every
// CRC the file carries (file header, header variables and classes sections, object map pages,
// object records; in the paged container of R2004 and later the file header's CRC-32 and the
// system pages' checksums) is made to match what the mutated bytes hold, so mutations reach the
// decoding of sections, tables and entities instead of stopping at the first CRC; the reader
// must still fail cleanly or give a drawing the vectoriser can draw (FuzzDrawing.h).
#include "cadkit/dwg/DwgFile.h"
#include "cadkit/dwg/DwgReader.h"
#include "cadkit/dwg/DwgSectionPages.h"
#include "cadkit/fuzz/FuzzDrawing.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr std::uint16_t kSeed = 0xC0C1;

std::uint32_t le32(const std::string& d, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, d.data() + at, 4);
    return v;
}

std::uint16_t crcOf(const std::string& d, std::size_t at, std::size_t size) {
    return cadkit::DwgFile::crc(reinterpret_cast<const std::uint8_t*>(d.data()) + at, size, kSeed);
}

void putLe16(std::string& d, std::size_t at, std::uint16_t v) {
    d[at] = static_cast<char>(v & 0xFF);
    d[at + 1] = static_cast<char>(v >> 8);
}

void putLe32(std::string& d, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        d[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

// The paged container of R2004 and later (not R2007's): the encrypted file header's CRC-32 and
// the checksums of the system pages that lie where the page map's sizes put them.
void fixPagedChecks(std::string& d) {
    constexpr std::size_t kHeaderAt = 0x80;
    constexpr std::size_t kHeaderBytes = 0x6C;
    constexpr std::size_t kPagesStart = 0x100;
    if (d.size() < kPagesStart) {
        return;
    }
    std::string header(kHeaderBytes, '\0');
    std::uint32_t seed = 1;
    std::string stream(kHeaderBytes, '\0');
    for (std::size_t i = 0; i < kHeaderBytes; ++i) {
        seed = seed * 0x343FD + 0x269EC3;
        stream[i] = static_cast<char>(seed >> 16);
        header[i] = static_cast<char>(d[kHeaderAt + i] ^ stream[i]);
    }
    putLe32(header, kHeaderBytes - 4, cadkit::dwgFileHeaderCrc(header));
    for (std::size_t i = 0; i < kHeaderBytes; ++i) {
        d[kHeaderAt + i] = static_cast<char>(header[i] ^ stream[i]);
    }
    auto fixSystemPage = [&](std::size_t at) {
        if (at > d.size() || d.size() - at < 20) {
            return;
        }
        const std::uint32_t type = le32(d, at);
        const std::size_t compressed = le32(d, at + 8);
        if ((type != 0x41630E3B && type != 0x4163003B) || compressed > d.size() - at - 20) {
            return;
        }
        std::string head = d.substr(at, 20);
        putLe32(head, 16, 0);
        const std::uint32_t sum = cadkit::dwgPageChecksum(
            cadkit::dwgPageChecksum(0, head), std::string_view(d).substr(at + 20, compressed));
        putLe32(d, at + 16, sum);
    };
    std::uint64_t mapAt = 0;
    std::memcpy(&mapAt, header.data() + 0x54, 8);
    if (d.size() < kPagesStart + 20 || mapAt > d.size() - kPagesStart - 20) {
        return;
    }
    fixSystemPage(kPagesStart + mapAt);
    // The other system pages (the section map) at each page's start, as the map lists them.
    try {
        const std::size_t compressed = std::min<std::size_t>(le32(d, kPagesStart + mapAt + 8),
                                                             d.size() - kPagesStart - mapAt - 20);
        const std::string map = cadkit::decompressDwgPage(
            std::string_view(d).substr(kPagesStart + mapAt + 20, compressed),
            le32(d, kPagesStart + mapAt + 4) % (std::size_t{1} << 20));
        std::size_t address = kPagesStart;
        for (std::size_t i = 0; i + 8 <= map.size() && address < d.size(); i += 8) {
            const auto number = static_cast<std::int32_t>(le32(map, i));
            if (address != kPagesStart + mapAt) {
                fixSystemPage(address);
            }
            address += le32(map, i + 4);
            if (number < 0) {
                i += 16;
            }
        }
    } catch (const cadkit::DwgError&) {
    }
}

// Rewrites the CRCs the file's own sizes and addresses lead to; anything out of range is left
// for the reader to refuse.
void fixCrcs(std::string& d) {
    if (d.size() < 0x19) {
        return;
    }
    if (d.compare(0, 6, "AC1018") == 0 || d.compare(0, 6, "AC1024") == 0 ||
        d.compare(0, 6, "AC1027") == 0 || d.compare(0, 6, "AC1032") == 0) {
        fixPagedChecks(d);
        return;
    }
    const std::uint32_t count = le32(d, 0x15);
    if (count < 3 || count > 16 || d.size() < 0x19 + count * 9 + 2) {
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t loc = 0x19 + i * 9;
        const std::size_t at = le32(d, loc + 1);
        const std::size_t size = le32(d, loc + 5);
        const int number = d[loc];
        if (at > d.size() || size > d.size() - at) {
            continue;
        }
        if ((number == 0 || number == 1) && size >= 38) {
            std::size_t data = le32(d, at + 16);
            if (data <= size - 38) {
                putLe16(d, at + 20 + data, crcOf(d, at + 16, 4 + data));
            }
        } else if (number == 2) {
            for (std::size_t page = at; page + 2 <= at + size;) {
                std::size_t n = (static_cast<std::uint8_t>(d[page]) << 8) |
                                static_cast<std::uint8_t>(d[page + 1]);
                if (n <= 2 || page + n + 2 > at + size) {
                    break;
                }
                std::uint16_t crc = crcOf(d, page, n);
                d[page + n] = static_cast<char>(crc >> 8);
                d[page + n + 1] = static_cast<char>(crc & 0xFF);
                page += n + 2;
            }
        }
    }
    static constexpr std::uint16_t kMasks[] = {0xA598, 0x8101, 0x3CC4, 0x8461};
    const std::size_t crcAt = 0x19 + count * 9;
    std::uint16_t mask = count >= 3 && count <= 6 ? kMasks[count - 3] : 0;
    putLe16(d, crcAt,
            static_cast<std::uint16_t>(
                cadkit::DwgFile::crc(reinterpret_cast<const std::uint8_t*>(d.data()), crcAt, 0) ^
                mask));
    // The object records, found through the map as it now stands.
    try {
        cadkit::DwgFile file(d);
        for (const cadkit::DwgMapEntry& m : file.objects()) {
            cadkit::DwgBitReader r(reinterpret_cast<const std::uint8_t*>(d.data()), d.size(),
                                   file.version());
            r.seek(std::size_t{m.address} * 8);
            std::size_t size = r.MS();
            std::size_t covered = r.position() / 8 - m.address + size;
            if (covered + 2 <= d.size() - m.address) {
                putLe16(d, m.address + covered, crcOf(d, m.address, covered));
            }
        }
    } catch (const cadkit::DwgError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string file(reinterpret_cast<const char*>(data), size);
    fixCrcs(file);
    cadkit::Database db;
    if (cadkit::DwgReader::readBuffer(file, db)) {
        cadkit::fuzz::drawLayouts(db);
    }
    return 0;
}
