// The AC1021 container: the real drawings give their named sections with the contents their
// own sentinels and CRCs vouch for; Reed-Solomon words are mended up to what the code allows
// and refused beyond it; the decompressor puts literal runs back in order and refuses streams
// that overrun; hand-built containers with one field out of range each fail with their reason.
#include "cadkit/tests/CadTestSupport.h"

#include "cadkit/dwg/Dwg2007Decompress.h"
#include "cadkit/dwg/Dwg2007Pages.h"
#include "cadkit/dwg/Dwg2007ReedSolomon.h"
#include "cadkit/dwg/DwgFile.h"
#include "cadkit/dwg/DwgSections.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <tuple>
#include <string>
#include <vector>

namespace cadkit {
namespace {

std::string readFixture(const std::string& name) {
    std::ifstream in(test::fixtureDir() + "/dwg/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

constexpr std::uint8_t kHeaderSentinel[16] = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                                              0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
constexpr std::uint8_t kClassesSentinel[16] = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                                               0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};

// A section framed by a start sentinel, its size (RL), the data, a CRC (seed 0xC0C1) of size
// and data, and the end sentinel (the start one's complement). Empty when all holds, else
// what does not.
std::string checkFramed(std::string_view s, const std::uint8_t* sentinel) {
    if (s.size() < 16 + 4 + 2 + 16 || std::memcmp(s.data(), sentinel, 16) != 0) {
        return "no start sentinel";
    }
    std::uint32_t size = 0;
    std::memcpy(&size, s.data() + 16, 4);
    if (size > s.size() - (16 + 4 + 2 + 16)) {
        return "size " + std::to_string(size) + " past the section";
    }
    const auto* b = reinterpret_cast<const std::uint8_t*>(s.data());
    const std::uint16_t crc = DwgFile::crc(b + 16, 4 + size, 0xC0C1);
    if (crc != (b[20 + size] | (b[21 + size] << 8))) {
        return "CRC does not hold";
    }
    for (int i = 0; i < 16; ++i) {
        if (b[22 + size + i] != static_cast<std::uint8_t>(~sentinel[i])) {
            return "no end sentinel";
        }
    }
    return {};
}

struct FixtureCase {
    const char* file;
    std::size_t objectsBytes; // AcDb:AcDbObjects as the sections map states it
    std::size_t handles;      // entries of the object map
};

class Dwg2007Fixture : public testing::TestWithParam<FixtureCase> {};

TEST_P(Dwg2007Fixture, NamedSectionsHoldWhatTheirFramesVouchFor) {
    const FixtureCase& c = GetParam();
    const std::string file = readFixture(c.file);
    ASSERT_FALSE(file.empty());
    const DwgSections s = readDwg2007Sections(file);
    EXPECT_EQ(s.versionName, "AC1021");
    EXPECT_EQ(s.codePage, 30); // ANSI_1252
    for (const char* name : {"AcDb:Header", "AcDb:Classes", "AcDb:Handles", "AcDb:AcDbObjects",
                             "AcDb:SummaryInfo", "AcDb:Preview", "AcDb:AuxHeader"}) {
        EXPECT_NE(s.find(name), nullptr) << name;
    }
    // The CRCs inside these two sections hold only when every decompressed byte is right.
    EXPECT_EQ(checkFramed(*s.find("AcDb:Header"), kHeaderSentinel), "");
    EXPECT_EQ(checkFramed(*s.find("AcDb:Classes"), kClassesSentinel), "");

    const std::string_view objects = *s.find("AcDb:AcDbObjects");
    EXPECT_EQ(objects.size(), c.objectsBytes);
    // The object map, read by the R2000 reader's own routine, points inside the objects.
    const std::string_view handles = *s.find("AcDb:Handles");
    std::vector<DwgMapEntry> entries;
    DwgFile::readObjectMap(std::string(objects).append(handles), objects.size(), handles.size(),
                           entries);
    EXPECT_EQ(entries.size(), c.handles);
    for (const DwgMapEntry& e : entries) {
        ASSERT_LT(e.address, objects.size()) << "handle " << e.handle;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Drawings, Dwg2007Fixture,
    testing::Values(FixtureCase{"AC1021_libredwg_2007-Line.dwg", 197309, 211},
                    FixtureCase{"AC1021_libredwg_2007-circle.dwg", 199139, 211},
                    FixtureCase{"AC1021_libredwg_2007-Constraints.dwg", 222306, 219},
                    FixtureCase{"AC1021_libredwg_2007-Leader.dwg", 225695, 245},
                    FixtureCase{"AC1021_libredwg_example_2007.dwg", 417109, 540},
                    FixtureCase{"AC1021_acadsharp_sample.dwg", 1365372, 925}),
    [](const testing::TestParamInfo<FixtureCase>& info) {
        std::string n = info.param.file;
        n = n.substr(0, n.find('.'));
        for (char& ch : n) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return n;
    });

// ---- Reed-Solomon words ----

// `words` code words of the code with data bytes 0, 1, 2, ... (mod 251), interleaved.
std::string interleavedWords(Dwg2007Code code, std::size_t words, std::string& data) {
    const std::size_t n = dwg2007DataBytes(code);
    std::string out(words * kDwg2007WordBytes, '\0');
    data.clear();
    for (std::size_t i = 0; i < words; ++i) {
        std::uint8_t word[kDwg2007WordBytes] = {};
        for (std::size_t j = 0; j < n; ++j) {
            word[j] = static_cast<std::uint8_t>((i * 7 + j) % 251);
        }
        dwg2007EncodeWord(word, code);
        data.append(reinterpret_cast<const char*>(word), n);
        for (std::size_t j = 0; j < kDwg2007WordBytes; ++j) {
            out[i + j * words] = static_cast<char>(word[j]);
        }
    }
    return out;
}

struct RsCase {
    const char* name;
    Dwg2007Code code;
    std::size_t words;
    std::vector<std::size_t> damaged; // byte offsets in the interleaved stretch
    const char* error;                // null: the data comes back whole
};

class Dwg2007Rs : public testing::TestWithParam<RsCase> {};

TEST_P(Dwg2007Rs, MendsWhatTheCodeAllowsAndRefusesMore) {
    const RsCase& c = GetParam();
    std::string data;
    std::string stretch = interleavedWords(c.code, c.words, data);
    for (std::size_t at : c.damaged) {
        stretch[at] = static_cast<char>(stretch[at] ^ 0x5A);
    }
    const auto* p = reinterpret_cast<const std::uint8_t*>(stretch.data());
    if (c.error == nullptr) {
        EXPECT_EQ(dwg2007Deinterleave(p, c.words, c.code, "the stretch"), data);
    } else {
        try {
            dwg2007Deinterleave(p, c.words, c.code, "the stretch");
            ADD_FAILURE() << "no error";
        } catch (const DwgError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}

// With 3 words interleaved, offsets 0, 3, 6, ... are word 1's bytes 0, 1, 2, ...
INSTANTIATE_TEST_SUITE_P(
    Words, Dwg2007Rs,
    testing::Values(
        RsCase{"SystemClean", Dwg2007Code::System, 3, {}, nullptr},
        RsCase{"SystemEightDataBytesInOneWord",
               Dwg2007Code::System,
               3,
               {0, 3, 30, 300, 600, 711, 714, 3 * 243},
               nullptr},
        RsCase{"SystemParityBytesOnly", Dwg2007Code::System, 3, {3 * 239, 3 * 254 + 2}, nullptr},
        RsCase{"SystemEightInEachWord",
               Dwg2007Code::System,
               2,
               {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
               nullptr},
        RsCase{"SystemNineInOneWord",
               Dwg2007Code::System,
               3,
               {0, 3, 6, 9, 12, 15, 18, 21, 24},
               "the stretch is damaged beyond repair in its block 1 of 3"},
        RsCase{"DataOneByte", Dwg2007Code::Data, 1, {254}, nullptr},
        // 70 words: two groups of 32 checked side by side, then 6 word by word; with 70
        // words interleaved, word w's byte b lies at w + 70 b.
        RsCase{"DataCleanInGroups", Dwg2007Code::Data, 70, {}, nullptr},
        RsCase{"DataOneInAGroupedWordAndOneAfter", Dwg2007Code::Data, 70, {390, 69}, nullptr},
        RsCase{"DataTwoInAGroupedWord",
               Dwg2007Code::Data,
               70,
               {33, 733},
               "the stretch is damaged beyond repair in its block 34 of 70"},
        RsCase{"SystemThreeInAGroupsLastWord", Dwg2007Code::System, 64, {63, 127, 191}, nullptr},
        RsCase{"DataOneInEachWord", Dwg2007Code::Data, 4, {1, 4 * 100, 4 * 250 + 2, 7}, nullptr},
        RsCase{"DataTwoInOneWord",
               Dwg2007Code::Data,
               4,
               {1, 5 + 4 * 100},
               "the stretch is damaged beyond repair in its block 2 of 4"},
        RsCase{"DataThreeInOneWord",
               Dwg2007Code::Data,
               2,
               {1, 3, 5},
               "the stretch is damaged beyond repair in its block 2 of 2"}),
    [](const testing::TestParamInfo<RsCase>& info) { return std::string(info.param.name); });

// ---- Decompression ----

struct InflateCase {
    const char* name;
    std::vector<std::uint8_t> stream;
    std::size_t size;
    std::vector<std::uint8_t> expected; // when error is null
    const char* error;                  // a part of the message
};

std::vector<std::uint8_t> withRun(std::vector<std::uint8_t> head, int from, int count) {
    for (int i = 0; i < count; ++i) {
        head.push_back(static_cast<std::uint8_t>(from + i));
    }
    return head;
}

class Dwg2007Inflate : public testing::TestWithParam<InflateCase> {};

TEST_P(Dwg2007Inflate, GivesTheBytesOrTheReason) {
    const InflateCase& c = GetParam();
    const std::string_view src(reinterpret_cast<const char*>(c.stream.data()), c.stream.size());
    if (c.error == nullptr) {
        const std::string out = dwg2007Decompress(src, c.size, "the page");
        EXPECT_EQ(out, std::string(c.expected.begin(), c.expected.end()));
    } else {
        try {
            dwg2007Decompress(src, c.size, "the page");
            ADD_FAILURE() << "no error";
        } catch (const DwgError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, Dwg2007Inflate,
    testing::Values(
        // Opcode 0: a run of 8 literals, stored in order.
        InflateCase{"EightLiterals", withRun({0x00}, 1, 8), 8, {1, 2, 3, 4, 5, 6, 7, 8}, nullptr},
        // 0x2n start: two skipped bytes, then the run length in the low bits; 2 come reversed.
        InflateCase{"TwoLiteralsReversed", {0x20, 0, 0, 0x02, 'a', 'b'}, 2, {'b', 'a'}, nullptr},
        // 17 literals: bytes 9..16, then 8, then 0..7.
        InflateCase{"SeventeenLiterals",
                    withRun({0x09}, 0, 17),
                    17,
                    {9, 10, 11, 12, 13, 14, 15, 16, 8, 0, 1, 2, 3, 4, 5, 6, 7},
                    nullptr},
        // 0x0F: the length goes on in the next byte (0x17 + 9 = 32); a group of 32 comes as its
        // last 8, then the 8 before, and so on.
        InflateCase{"ThirtyTwoLiterals",
                    withRun({0x0F, 0x09}, 0, 32),
                    32,
                    {24, 25, 26, 27, 28, 29, 30, 31, 16, 17, 18, 19, 20, 21, 22, 23,
                     8,  9,  10, 11, 12, 13, 14, 15, 0,  1,  2,  3,  4,  5,  6,  7},
                    nullptr},
        // A copy of 6 from 1 back repeats the one byte before it.
        InflateCase{"OverlappingCopy",
                    {0x20, 0, 0, 0x01, 'x', 0x60, 0x00},
                    7,
                    {'x', 'x', 'x', 'x', 'x', 'x', 'x'},
                    nullptr},
        // After a copy, the low bits of its last byte give the next literal run.
        InflateCase{"CopyThenLiterals",
                    {0x20, 0, 0, 0x02, 'a', 'b', 0x31, 0x01, 'c'},
                    6,
                    {'b', 'a', 'b', 'a', 'b', 'c'},
                    nullptr},
        InflateCase{"CopyFromBeforeTheStart",
                    {0x20, 0, 0, 0x01, 'x', 0x60, 0x08},
                    7,
                    {},
                    "copies from before its start"},
        InflateCase{"EndsInAnInstruction",
                    {0x20, 0, 0, 0x01, 'x', 0x60},
                    7,
                    {},
                    "ends in the middle of an instruction"},
        InflateCase{"RunPastTheStream",
                    {0x00, 'A', 'B'},
                    8,
                    {},
                    "ends in the middle of a run of literal bytes"},
        InflateCase{"MoreThanStated", withRun({0x00}, 1, 8), 4, {}, "gives more than 4 bytes"},
        InflateCase{
            "FewerThanStated", withRun({0x00}, 1, 8), 10, {}, "gives 8 bytes instead of 10"},
        InflateCase{"CopyPastTheStatedSize",
                    {0x20, 0, 0, 0x01, 'x', 0x60, 0x00},
                    5,
                    {},
                    "gives more than 5 bytes"},
        InflateCase{"Empty", {}, 3, {}, "is empty"}),
    [](const testing::TestParamInfo<InflateCase>& info) { return std::string(info.param.name); });

// ---- Damaged real drawings ----

struct Damage {
    const char* name;
    std::function<void(std::string&)> apply;
    const char* error; // a part of the message; null: reads as the undamaged file does
};

void flip(std::string& f, std::size_t at) {
    f[at] = static_cast<char>(f[at] ^ 0xA5);
}

// Twelve bytes of the first of `words` interleaved words at `at`: more than any word mends.
void spoil(std::string& f, std::size_t at, std::size_t words) {
    for (std::size_t k = 0; k < 12; ++k) {
        flip(f, at + words * k);
    }
}

// Where the sections map, or its copy, lies in the file.
std::size_t systemPageOffset(const std::string& file, bool copy) {
    const Dwg2007FileHeader h = readDwg2007FileHeader(file);
    const auto pages = readDwg2007PagesMap(file, h);
    return pages.at(static_cast<std::int64_t>(copy ? h.sectionsMap2Id : h.sectionsMapId)).offset;
}

// Where the single page of AcDb:Header lies in the file.
std::size_t headerPageOffset(const std::string& file) {
    const Dwg2007FileHeader h = readDwg2007FileHeader(file);
    const auto pages = readDwg2007PagesMap(file, h);
    const Dwg2007Page& mapPage = pages.at(static_cast<std::int64_t>(h.sectionsMapId));
    const std::string map =
        readDwg2007SystemPage(file, mapPage.offset, h.sectionsMapSizeCompressed,
                              h.sectionsMapSizeUncompressed, h.sectionsMapCorrection, "map");
    for (const Dwg2007Section& s : parseDwg2007SectionsMap(map)) {
        if (s.name == "AcDb:Header") {
            return pages.at(s.pages.at(0).id).offset;
        }
    }
    return 0;
}

class Dwg2007Damaged : public testing::TestWithParam<Damage> {};

TEST_P(Dwg2007Damaged, FailsWithItsReasonOrReadsAsBefore) {
    const Damage& d = GetParam();
    const std::string clean = readFixture("AC1021_libredwg_2007-Line.dwg");
    ASSERT_FALSE(clean.empty());
    std::string file = clean;
    d.apply(file);
    if (d.error == nullptr) {
        const DwgSections got = readDwg2007Sections(file);
        EXPECT_EQ(got.byName, readDwg2007Sections(clean).byName);
        return;
    }
    try {
        readDwg2007Sections(file);
        ADD_FAILURE() << "no error";
    } catch (const DwgError& e) {
        EXPECT_NE(std::string(e.what()).find(d.error), std::string::npos) << e.what();
    }
}

// The file header's words are interleaved by three from 0x80 (0x80 + 3k is word 1's byte k),
// its copy's likewise from 0x400 bytes before the end.
// The pages map is the first page, at 0x480, in four words here, and its copy the second; the
// sections map is in sixteen words.
INSTANTIATE_TEST_SUITE_P(
    LineDrawing, Dwg2007Damaged,
    testing::Values(
        Damage{"CutInsideTheFileHeader", [](std::string& f) { f.resize(0x200); },
               "the file header is cut short"},
        Damage{"CutBeforeThePages", [](std::string& f) { f.resize(0x470); },
               "the file is cut short: it holds 1136 of its 74880 bytes"},
        Damage{"CutInThePages", [](std::string& f) { f.resize(0x3000); },
               "the file is cut short: it holds 12288 of its 74880 bytes"},
        Damage{"CutOneByteShort", [](std::string& f) { f.pop_back(); },
               "the file is cut short: it holds 74879 of its 74880 bytes"},
        Damage{"VersionTextChanged", [](std::string& f) { f[5] = '8'; },
               "the file's version text is not this container's"},
        // With the copy spoilt, only mending the first block can read it.
        Damage{"EightBytesOfOneHeaderWordMended",
               [](std::string& f) {
                   for (std::size_t k = 0; k < 8; ++k) {
                       flip(f, 0x80 + 3 * (10 * k));
                   }
                   spoil(f, f.size() - 0x400, 3);
               },
               nullptr},
        Damage{"HeaderDamagedItsCopyServes", [](std::string& f) { spoil(f, 0x80 + 1, 3); },
               nullptr},
        Damage{"HeaderAndItsCopyDamaged",
               [](std::string& f) {
                   spoil(f, 0x80 + 1, 3);
                   spoil(f, f.size() - 0x400 + 1, 3);
               },
               "the file header is damaged beyond repair in its block 2 of 3; the file "
               "header's copy is damaged beyond repair in its block 2 of 3"},
        Damage{"PagesMapDamagedItsCopyServes", [](std::string& f) { spoil(f, 0x480, 4); }, nullptr},
        Damage{"PagesMapAndItsCopyDamaged",
               [](std::string& f) {
                   spoil(f, 0x480, 4);
                   spoil(f, 0x480 + 0x400, 4);
               },
               "the pages map is damaged beyond repair in its block 1 of 4; the pages map's "
               "copy is damaged beyond repair in its block 1 of 4"},
        Damage{"SectionsMapDamagedItsCopyServes",
               [](std::string& f) { spoil(f, systemPageOffset(f, false), 16); }, nullptr},
        Damage{"SectionsMapAndItsCopyDamaged",
               [](std::string& f) {
                   const std::size_t first = systemPageOffset(f, false);
                   const std::size_t copy = systemPageOffset(f, true);
                   spoil(f, first, 16);
                   spoil(f, copy, 16);
               },
               "the sections map is damaged beyond repair in its block 1 of 16; the sections "
               "map's copy is damaged beyond repair in its block 1 of 16"},
        Damage{"OneByteOfADataPage", [](std::string& f) { flip(f, headerPageOffset(f) + 7); },
               nullptr},
        Damage{"TwoBytesOfADataWord",
               [](std::string& f) {
                   // AcDb:Header's page has three words: +0 and +3 are both word 1's.
                   const std::size_t at = headerPageOffset(f);
                   flip(f, at);
                   flip(f, at + 3);
               },
               "section AcDb:Header's page 1 is damaged beyond repair in its block 1 of 3"}),
    [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

// ---- Hand-built containers ----

// A container as its maps describe it; build() lays it out as a file, encoding the system
// pages and the data pages of encoding 4 with Reed-Solomon words. Cases change a field after
// the layout is made, so that field alone is wrong.
struct Model {
    struct Section {
        std::string name;
        std::string data;
        std::uint64_t encoding = kDwg2007EncodingReedSolomon;
        std::uint64_t dataSize = 0;
        std::uint64_t statedNameBytes = 0;
        std::uint64_t statedPages = 0;
        std::vector<Dwg2007SectionPage> pages;
    };
    Dwg2007FileHeader header;
    std::vector<std::pair<std::uint64_t, std::int64_t>> pagesMap; // (size, id) in file order
    std::vector<Section> sections;
    std::map<std::int64_t, std::string> pageBytes;
    std::size_t cut = 0; // bytes left off the end

    static constexpr std::int64_t kPagesMapId = 1;
    static constexpr std::int64_t kSectionsMapId = 2;
};

void put64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}

std::string utf16(const std::string& s) {
    std::string out;
    for (char ch : s) {
        out.push_back(ch);
        out.push_back('\0');
    }
    out.append(2, '\0');
    return out;
}

// data in interleaved words of the code, padded with zeros.
std::string encodeWords(const std::string& data, Dwg2007Code code, std::size_t words) {
    const std::size_t n = dwg2007DataBytes(code);
    std::string out(words * kDwg2007WordBytes, '\0');
    for (std::size_t i = 0; i < words; ++i) {
        std::uint8_t word[kDwg2007WordBytes] = {};
        for (std::size_t j = 0; j < n && i * n + j < data.size(); ++j) {
            word[j] = static_cast<std::uint8_t>(data[i * n + j]);
        }
        dwg2007EncodeWord(word, code);
        for (std::size_t j = 0; j < kDwg2007WordBytes; ++j) {
            out[i + j * words] = static_cast<char>(word[j]);
        }
    }
    return out;
}

std::size_t wordsFor(std::size_t bytes, Dwg2007Code code) {
    const std::size_t n = dwg2007DataBytes(code);
    return (((bytes + 7) & ~std::size_t{7}) + n - 1) / n;
}

std::string systemPage(const std::string& data) {
    return encodeWords(data, Dwg2007Code::System, wordsFor(data.size(), Dwg2007Code::System));
}

std::string pagesMapBytes(const Model& m) {
    std::string out;
    for (const auto& [size, id] : m.pagesMap) {
        put64(out, size);
        put64(out, static_cast<std::uint64_t>(id));
    }
    return out;
}

std::string sectionsMapBytes(const Model& m) {
    std::string out;
    for (const Model::Section& s : m.sections) {
        const std::string name = utf16(s.name);
        for (std::uint64_t v :
             {s.dataSize, std::uint64_t{0xF800}, std::uint64_t{0}, std::uint64_t{0},
              s.statedNameBytes, std::uint64_t{0}, s.encoding, s.statedPages}) {
            put64(out, v);
        }
        out += name;
        for (const Dwg2007SectionPage& p : s.pages) {
            for (std::uint64_t v : {p.offset, p.size, static_cast<std::uint64_t>(p.id),
                                    p.uncompressedSize, p.compressedSize, p.checksum, p.crc}) {
                put64(out, v);
            }
        }
    }
    return out;
}

// Two sections of one stored page each: "AcDb:Header" in Reed-Solomon words and "AcDb:Notes"
// as it is, plus a section of two pages, "AcDb:Long".
Model defaultModel() {
    Model m;
    const std::vector<std::tuple<std::string, std::uint64_t, std::vector<std::string>>> parts = {
        {"AcDb:Header", kDwg2007EncodingReedSolomon, {std::string(300, 'h')}},
        {"AcDb:Notes", kDwg2007EncodingStored, {"notes stored as they are"}},
        {"AcDb:Long", kDwg2007EncodingReedSolomon, {std::string(600, 'a'), std::string(40, 'b')}}};
    std::int64_t id = 3;
    for (const auto& [name, encoding, chunks] : parts) {
        Model::Section s;
        s.name = name;
        s.encoding = encoding;
        s.statedNameBytes = utf16(name).size();
        for (const std::string& chunk : chunks) {
            std::string page = encoding == kDwg2007EncodingStored
                                   ? chunk
                                   : encodeWords(chunk, Dwg2007Code::Data,
                                                 wordsFor(chunk.size(), Dwg2007Code::Data));
            page.resize((page.size() + 0x3F) & ~std::size_t{0x3F}, '\0');
            s.pages.push_back({s.data.size(), page.size(), id, chunk.size(), chunk.size(), 0, 0});
            m.pageBytes[id] = page;
            ++id;
            s.data += chunk;
        }
        s.dataSize = s.data.size();
        s.statedPages = s.pages.size();
        m.sections.push_back(s);
    }
    // The maps' own pages: their sizes follow from their lengths, known before their values.
    const std::size_t pageCount = 2 + m.pageBytes.size();
    m.header.pagesMapSizeCompressed = m.header.pagesMapSizeUncompressed = pageCount * 16;
    const std::string sections = sectionsMapBytes(m);
    m.header.sectionsMapSizeCompressed = m.header.sectionsMapSizeUncompressed = sections.size();
    m.header.pagesMapCorrection = m.header.sectionsMapCorrection = 1;
    m.header.pagesMapId = Model::kPagesMapId;
    m.header.sectionsMapId = Model::kSectionsMapId;
    m.pageBytes[Model::kPagesMapId] =
        std::string(systemPage(std::string(pageCount * 16, '\0')).size(), '\0');
    m.pageBytes[Model::kSectionsMapId] = systemPage(sections);
    for (auto& [pid, bytes] : m.pageBytes) {
        m.pagesMap.push_back({bytes.size(), pid});
    }
    return m;
}

std::string build(const Model& m) {
    std::string pages;
    for (const auto& [size, id] : m.pagesMap) {
        std::string bytes;
        if (id == Model::kPagesMapId) {
            bytes = systemPage(pagesMapBytes(m));
        } else if (id == Model::kSectionsMapId) {
            bytes = systemPage(sectionsMapBytes(m));
        } else if (m.pageBytes.count(id) != 0) {
            bytes = m.pageBytes.at(id);
        }
        bytes.resize(std::min<std::uint64_t>(size, 1u << 20), '\0');
        pages += bytes;
    }
    Dwg2007FileHeader h = m.header;
    if (h.fileSize == 0) {
        h.fileSize = kDwg2007PagesStart + pages.size();
    }
    std::string fields;
    for (std::uint64_t v : {h.headerSize,
                            h.fileSize,
                            h.pagesMapCrcCompressed,
                            h.pagesMapCorrection,
                            h.pagesMapCrcSeed,
                            h.pagesMap2Offset,
                            h.pagesMap2Id,
                            h.pagesMapOffset,
                            h.pagesMapId,
                            h.header2Offset,
                            h.pagesMapSizeCompressed,
                            h.pagesMapSizeUncompressed,
                            h.pagesAmount,
                            h.pagesMaxId,
                            h.unknown20,
                            h.unknown40,
                            h.pagesMapCrcUncompressed,
                            h.unknownF800,
                            h.unknown4,
                            h.unknown1,
                            h.sectionsAmount,
                            h.sectionsMapCrcUncompressed,
                            h.sectionsMapSizeCompressed,
                            h.sectionsMap2Id,
                            h.sectionsMapId,
                            h.sectionsMapSizeUncompressed,
                            h.sectionsMapCrcCompressed,
                            h.sectionsMapCorrection,
                            h.sectionsMapCrcSeed,
                            h.streamVersion,
                            h.crcSeed,
                            h.crcSeedEncoded,
                            h.randomSeed,
                            h.headerCrc}) {
        put64(fields, v);
    }
    std::string block(0x18, '\0');
    const std::int32_t stored = -static_cast<std::int32_t>(fields.size());
    block.append(reinterpret_cast<const char*>(&stored), 4);
    block.append(4, '\0');
    block += fields;
    std::string file = "AC1021";
    file.resize(0x80, '\0');
    file[0x13] = 30;
    file += encodeWords(block, Dwg2007Code::System, 3);
    file.resize(kDwg2007PagesStart, '\0');
    file += pages;
    file.resize(file.size() - std::min(m.cut, file.size()));
    return file;
}

TEST(Dwg2007Built, GivesEverySectionWhole) {
    const DwgSections s = readDwg2007Sections(build(defaultModel()));
    EXPECT_EQ(s.codePage, 30);
    ASSERT_EQ(s.byName.size(), 3u);
    EXPECT_EQ(*s.find("AcDb:Header"), std::string(300, 'h'));
    EXPECT_EQ(*s.find("AcDb:Notes"), "notes stored as they are");
    EXPECT_EQ(*s.find("AcDb:Long"), std::string(600, 'a') + std::string(40, 'b'));
}

struct BuiltCase {
    const char* name;
    std::function<void(Model&)> change;
    const char* error; // a part of the message
};

class Dwg2007BuiltDamaged : public testing::TestWithParam<BuiltCase> {};

TEST_P(Dwg2007BuiltDamaged, FailsWithItsReason) {
    const BuiltCase& c = GetParam();
    Model m = defaultModel();
    c.change(m);
    try {
        readDwg2007Sections(build(m));
        ADD_FAILURE() << "no error";
    } catch (const DwgError& e) {
        EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
}

constexpr std::uint64_t kHuge = std::uint64_t{1} << 40;

Model::Section& section(Model& m, const char* name) {
    for (Model::Section& s : m.sections) {
        if (s.name == name) {
            return s;
        }
    }
    throw std::logic_error("no such section");
}

INSTANTIATE_TEST_SUITE_P(
    Fields, Dwg2007BuiltDamaged,
    testing::Values(
        BuiltCase{"PagesMapOffsetPastTheEnd", [](Model& m) { m.header.pagesMapOffset = kHuge; },
                  "the pages map lies past the end of the file"},
        BuiltCase{"PagesMapLargerThanAPage",
                  [](Model& m) { m.header.pagesMapSizeUncompressed = kHuge; },
                  "the pages map states 1099511627776 bytes, more than a page can hold"},
        BuiltCase{"PagesMapOfNoBytes", [](Model& m) { m.header.pagesMapSizeCompressed = 0; },
                  "the pages map states no bytes"},
        BuiltCase{"CorrectionFactorZero", [](Model& m) { m.header.pagesMapCorrection = 0; },
                  "the pages map has a correction factor of 0"},
        BuiltCase{"CorrectionFactorHuge", [](Model& m) { m.header.sectionsMapCorrection = kHuge; },
                  "the sections map has a correction factor of 1099511627776"},
        BuiltCase{"SystemPageRunsPastTheEnd", [](Model& m) { m.header.sectionsMapCorrection = 7; },
                  "the sections map lies past the end of the file"},
        BuiltCase{"PageSizePastTheEnd",
                  [](Model& m) {
                      m.pagesMap.back().first = kHuge;
                      m.header.fileSize = 1;
                  },
                  "lies past the end of the file"},
        BuiltCase{"PageOfSizeZero", [](Model& m) { m.pagesMap[3].first = 0; },
                  "the pages map's page 4 has no bytes"},
        BuiltCase{"PageListedTwice", [](Model& m) { m.pagesMap[4].second = 3; },
                  "the pages map lists page 3 twice"},
        BuiltCase{"SectionsMapPageMissing", [](Model& m) { m.header.sectionsMapId = 99; },
                  "the sections map's page 99 is not in the pages map"},
        BuiltCase{"NameLongerThanTheMap",
                  [](Model& m) { section(m, "AcDb:Long").statedNameBytes = kHuge; },
                  "the sections map's entry 3 has a name longer than the map"},
        BuiltCase{"MorePagesThanTheMapHolds",
                  [](Model& m) { section(m, "AcDb:Notes").statedPages = kHuge; },
                  "section AcDb:Notes lists 1099511627776 pages, more than the map holds"},
        BuiltCase{"SectionLargerThanTheFileCanGive",
                  [](Model& m) { section(m, "AcDb:Header").dataSize = kHuge; },
                  "the sections state more bytes than a file of"},
        BuiltCase{"PageLargerThanAPage",
                  [](Model& m) { section(m, "AcDb:Header").pages[0].uncompressedSize = 1u << 25; },
                  "section AcDb:Header's page 1 states 33554432 bytes, more than a page can hold"},
        BuiltCase{"CompressedLargerThanThePage",
                  [](Model& m) { section(m, "AcDb:Notes").pages[0].compressedSize = 4096; },
                  "section AcDb:Notes's page 1 states 4096 compressed bytes in a page of 64"},
        BuiltCase{"PageUsedTwice", [](Model& m) { section(m, "AcDb:Long").pages[1].id = 3; },
                  "the sections map uses page 3 twice"},
        BuiltCase{"PageNotInThePagesMap",
                  [](Model& m) { section(m, "AcDb:Long").pages[1].id = 77; },
                  "section AcDb:Long's page 2 (77) is not in the pages map"},
        BuiltCase{"UnknownEncoding", [](Model& m) { section(m, "AcDb:Notes").encoding = 3; },
                  "section AcDb:Notes's page 1 has the unknown encoding 3"},
        BuiltCase{"PagesOverlap", [](Model& m) { section(m, "AcDb:Long").pages[1].offset = 100; },
                  "section AcDb:Long's page 2 starts at 100, outside its section"},
        BuiltCase{"SectionShorterThanStated",
                  [](Model& m) { section(m, "AcDb:Long").dataSize = 700; },
                  "section AcDb:Long holds 640 of the 700 bytes it states"},
        BuiltCase{"SectionNamedTwice",
                  [](Model& m) {
                      Model::Section& s = section(m, "AcDb:Notes");
                      s.name = "AcDb:Header";
                      s.statedNameBytes = utf16(s.name).size();
                      m.header.sectionsMapSizeCompressed = m.header.sectionsMapSizeUncompressed =
                          sectionsMapBytes(m).size();
                  },
                  "the sections map names AcDb:Header twice"},
        BuiltCase{"FileCutInAPage", [](Model& m) { m.cut = 100; }, "the file is cut short"}),
    [](const testing::TestParamInfo<BuiltCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace cadkit
