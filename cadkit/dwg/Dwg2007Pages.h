// The container of AC1021 files: its file header, pages map, sections map and data pages.
// readDwg2007Sections (declared in DwgSections.h) joins them into named sections; the steps are
// declared here so tests and the fuzzer reach each one.
//
// Layout (all numbers little-endian):
//  - 0x00..0x7F: the same leading fields as other releases (version text, maintenance release
//    at 11, code page at 19).
//  - 0x80: 0x3D8 bytes holding three interleaved System Reed-Solomon words. Their data: a
//    64-bit CRC, a 64-bit key, a 64-bit CRC of the compressed data, a 32-bit signed length of
//    that data (negative: stored uncompressed, that many bytes), a 32-bit second length, then
//    the data, which decompresses to the 0x110 bytes of Dwg2007FileHeader (34 64-bit fields).
//    The file's last 0x400 bytes begin with a copy of the block, read when the first fails.
//  - 0x480: the pages. The pages map lists (size, id) pairs; page i begins where page i-1 ends,
//    the first at 0x480. Ids below 0 are free space.
//  - System pages (the pages map at pagesMapOffset, the sections map in page sectionsMapId,
//    each kept a second time: at pagesMap2Offset, in page sectionsMap2Id; the copy serves when
//    the first cannot be read):
//    the compressed size rounded up to a multiple of 8, times the correction factor, is the
//    data the page's System words hold (the compressed bytes first); the page is compressed
//    when its compressed size is below its uncompressed size.
//  - Data pages of encoding 4: the compressed size rounded up to a multiple of 8 is the data
//    their Data words hold.
//  - The sections map: per section eight 64-bit fields (data size, largest page size,
//    encryption, hash, name length in bytes, unknown, encoding, page count), its UTF-16 name,
//    then per page seven 64-bit fields (offset in the section, size, page id, uncompressed size,
//    compressed size, checksum, CRC). Encoding 1: pages stored as they are; 4: pages in Data
//    Reed-Solomon words. A page is compressed when its compressed size is below the other.
#pragma once

#include "cadkit/dwg/DwgSections.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace cadkit {

// The decompressed file header, field by field in file order.
struct Dwg2007FileHeader {
    std::uint64_t headerSize = 0;
    std::uint64_t fileSize = 0;
    std::uint64_t pagesMapCrcCompressed = 0;
    std::uint64_t pagesMapCorrection = 0;
    std::uint64_t pagesMapCrcSeed = 0;
    std::uint64_t pagesMap2Offset = 0;
    std::uint64_t pagesMap2Id = 0;
    std::uint64_t pagesMapOffset = 0; // from 0x480
    std::uint64_t pagesMapId = 0;
    std::uint64_t header2Offset = 0;
    std::uint64_t pagesMapSizeCompressed = 0;
    std::uint64_t pagesMapSizeUncompressed = 0;
    std::uint64_t pagesAmount = 0;
    std::uint64_t pagesMaxId = 0;
    std::uint64_t unknown20 = 0;
    std::uint64_t unknown40 = 0;
    std::uint64_t pagesMapCrcUncompressed = 0;
    std::uint64_t unknownF800 = 0;
    std::uint64_t unknown4 = 0;
    std::uint64_t unknown1 = 0;
    std::uint64_t sectionsAmount = 0;
    std::uint64_t sectionsMapCrcUncompressed = 0;
    std::uint64_t sectionsMapSizeCompressed = 0;
    std::uint64_t sectionsMap2Id = 0;
    std::uint64_t sectionsMapId = 0;
    std::uint64_t sectionsMapSizeUncompressed = 0;
    std::uint64_t sectionsMapCrcCompressed = 0;
    std::uint64_t sectionsMapCorrection = 0;
    std::uint64_t sectionsMapCrcSeed = 0;
    std::uint64_t streamVersion = 0;
    std::uint64_t crcSeed = 0;
    std::uint64_t crcSeedEncoded = 0;
    std::uint64_t randomSeed = 0;
    std::uint64_t headerCrc = 0;
};

// Where a page lies: its file offset (0x480 and on) and its size in the file.
struct Dwg2007Page {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

struct Dwg2007SectionPage {
    std::uint64_t offset = 0; // where its bytes go in the section
    std::uint64_t size = 0;
    std::int64_t id = 0;
    std::uint64_t uncompressedSize = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t checksum = 0;
    std::uint64_t crc = 0;
};

struct Dwg2007Section {
    std::string name; // "AcDb:Header", ...; empty for the map's closing entry
    std::uint64_t dataSize = 0;
    std::uint64_t maxSize = 0;
    std::uint64_t encrypted = 0;
    std::uint64_t hash = 0;
    std::uint64_t encoding = 0;
    std::vector<Dwg2007SectionPage> pages;
};

constexpr std::size_t kDwg2007PagesStart = 0x480;
constexpr std::uint64_t kDwg2007EncodingStored = 1;
constexpr std::uint64_t kDwg2007EncodingReedSolomon = 4;

// The file header at 0x80. Throws DwgError.
Dwg2007FileHeader readDwg2007FileHeader(std::string_view file);

// The pages map: page id to where the page lies. Every page listed lies inside the file.
std::map<std::int64_t, Dwg2007Page> readDwg2007PagesMap(std::string_view file,
                                                        const Dwg2007FileHeader& header);

// A system page of `compressed` and `uncompressed` sizes with its correction factor, found at
// file offset `at`; `what` names it in errors.
std::string readDwg2007SystemPage(std::string_view file, std::uint64_t at, std::uint64_t compressed,
                                  std::uint64_t uncompressed, std::uint64_t correction,
                                  std::string_view what);

// Parses the decompressed sections map.
std::vector<Dwg2007Section> parseDwg2007SectionsMap(std::string_view map);

// One data page of a section, decoded and decompressed to its uncompressed size.
std::string readDwg2007DataPage(std::string_view file, const Dwg2007Page& where,
                                const Dwg2007SectionPage& page, std::uint64_t encoding,
                                std::string_view what);

} // namespace cadkit
