// The containers and bit forms of R2004 and later: the page decompressor on hand-made
// pages, the string stream and the R2010 object type on hand-made bit streams, and damaged
// copies of real R2004 and R2018 drawings, each failing with a message that names the release
// and what could not be read.
#include "cadkit/tests/CadTestSupport.h"

#include "cadkit/dwg/DwgBitReader.h"
#include "cadkit/dwg/DwgReader.h"
#include "cadkit/dwg/DwgSectionPages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace cadkit {
namespace {

std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) {
        s.push_back(static_cast<char>(b));
    }
    return s;
}

TEST(DwgPageDecompressor, DecodesEachOpcodeForm) {
    struct Case {
        const char* name;
        std::string page;
        std::size_t size;
        std::string want;
    };
    const Case cases[] = {
        // 0x02: a literal run of 2 + 3 bytes; 0x11 ends the page.
        {"a literal run", bytes({0x02, 'a', 'b', 'c', 'd', 'e', 0x11}), 5, "abcde"},
        {"a page that stops short leaves zeros", bytes({0x02, 'a', 'b', 'c', 'd', 'e', 0x11}), 8,
         std::string("abcde\0\0\0", 8)},
        // 0x00 then 0x05: a run of 0x0F + 5 + 3 bytes.
        {"a long literal run", bytes({0x00, 0x05}) + "ABCDEFGHIJKLMNOPQRSTUVW" + bytes({0x11}), 23,
         "ABCDEFGHIJKLMNOPQRSTUVW"},
        // 0x74 0x00: copy (7 - 1) bytes from 2 back, over the bytes it makes.
        {"a short copy that overlaps itself", bytes({0x01, 'a', 'b', 'c', 'd', 0x74, 0x00, 0x11}),
         10, "abcdcdcdcd"},
        // 0x31 0x0E 0x00: copy 0x31 - 0x1E bytes from 4 back, then 2 literal bytes.
        {"a medium copy with literals after it",
         bytes({0x01, 'w', 'x', 'y', 'z', 0x31, 0x0E, 0x00, 'A', 'B', 0x11}), 25,
         "wxyzwxyzwxyzwxyzwxyzwxyAB"},
        // 0xBC 0x03: copy (0xB - 1) bytes from 16 back, eight at a time; the page's end
        // after it leaves zeros, not what the last step wrote past the copy.
        {"a far copy before the page's end",
         bytes({0x0D}) + "abcdefghijklmnop" + bytes({0xBC, 0x03, 0x11}), 40,
         "abcdefghijklmnop"
         "abcdefghij" +
             std::string(14, '\0')},
        // 0x20 0x01 0x04 0x00: copy 1 + 0x21 bytes from 2 back.
        {"a long copy",
         bytes({0x00, 0x01}) + std::string(19, 'q') + bytes({0x20, 0x01, 0x04, 0x00, 0x11}),
         19 + 34, std::string(53, 'q')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string got;
        ASSERT_NO_THROW(got = decompressDwgPage(c.page, c.size));
        EXPECT_EQ(got, c.want);
    }
}

TEST(DwgPageDecompressor, RefusesWhatReachesOutsideItsBuffers) {
    struct Case {
        const char* name;
        std::string page;
        std::size_t size;
        const char* message;
    };
    const Case cases[] = {
        {"a copy from before the start", bytes({0x01, 'a', 'b', 'c', 'd', 0x70, 0x10, 0x11}), 64,
         "copies from before its start"},
        {"a copy past the page's size", bytes({0x01, 'a', 'b', 'c', 'd', 0x74, 0x00, 0x11}), 8,
         "more bytes than its page holds"},
        {"a literal past the page's size", bytes({0x02, 'a', 'b', 'c', 'd', 'e', 0x11}), 4,
         "more bytes than its page holds"},
        {"cut inside an opcode", bytes({0x01, 'a', 'b', 'c', 'd', 0x74}), 10,
         "ends inside an opcode"},
        {"a literal run past the input", bytes({0x05, 'a'}), 10, "literal runs past its end"},
        {"a run of zero lengths to the end", std::string(40, '\0'), 10, "ends inside an opcode"},
        {"a literal length where a copy belongs", bytes({0x01, 'a', 'b', 'c', 'd', 0x05}), 64,
         "opcode 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            decompressDwgPage(c.page, c.size);
            ADD_FAILURE() << "no error";
        } catch (const DwgError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// Bytes 3, 10, 17, ... (each 7 more than the last, modulo 256).
std::string steppedBytes(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        s[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    }
    return s;
}

// The sums are taken many bytes at a time; these lengths reach the short tail, one block, a
// whole reduction's run of 0x15B0 bytes and runs past it, with seeds whose halves are not yet
// reduced and sums that wrap.
TEST(DwgPageChecksum, GivesTheSumsOfOneByteAtATime) {
    struct Case {
        const char* name;
        std::uint32_t seed;
        std::string data;
        std::uint32_t want;
    };
    const Case cases[] = {
        {"no bytes keep the seed", 0x12345678, "", 0x12345678},
        {"one byte", 0, std::string(1, '\xFF'), 0x00FF00FF},
        {"a tail shorter than a block", 0x00010002, steppedBytes(15), 0x10D7030E},
        {"one block", 0, steppedBytes(16), 0x14300378},
        {"one reduction's run", 0, steppedBytes(0x15B0), 0x042FCB3E},
        {"a run and a ragged part from a large seed", 0xFFF0FFF0, steppedBytes(0x15B0 + 17),
         0xCBB9D2F8},
        {"three runs of 0xFF from the largest seed", 0xFFFFFFFF,
         std::string(3 * 0x15B0 + 5, '\xFF'), 0xA48ED7B9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dwgPageChecksum(c.seed, c.data), c.want);
    }
}

// Bits written most significant first.
struct Bits {
    std::vector<std::uint8_t> data;
    std::size_t size = 0;
    Bits& put(std::uint64_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            if (size % 8 == 0) {
                data.push_back(0);
            }
            if ((value >> i) & 1) {
                data.back() = static_cast<std::uint8_t>(data.back() | (0x80 >> (size % 8)));
            }
            ++size;
        }
        return *this;
    }
    Bits& raw(std::uint64_t value, int count) {
        for (int i = 0; i < count; ++i) {
            put((value >> (8 * i)) & 0xFF, 8);
        }
        return *this;
    }
};

TEST(DwgBitReader, ReadsTheFormsOfLaterReleases) {
    struct Case {
        const char* name;
        Bits input;
        int (*read)(DwgBitReader&);
        long want;
    };
    const Case cases[] = {
        {"object type from one byte", Bits().put(0, 2).raw(0x13, 1),
         [](DwgBitReader& r) { return r.OT(); }, 19},
        {"object type of a class from one byte", Bits().put(1, 2).raw(0x10, 1),
         [](DwgBitReader& r) { return r.OT(); }, 0x200},
        {"object type from a raw short", Bits().put(2, 2).raw(0x01F4, 2),
         [](DwgBitReader& r) { return r.OT(); }, 500},
        {"BLL of three bytes", Bits().put(3, 3).raw(0x030201, 3),
         [](DwgBitReader& r) { return static_cast<int>(r.BLL()); }, 0x030201},
        {"BLL of no bytes", Bits().put(0, 3),
         [](DwgBitReader& r) { return static_cast<int>(r.BLL()); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DwgBitReader r(c.input.data.data(), c.input.data.size(), DwgVersion::R2010);
        EXPECT_EQ(c.read(r), c.want);
        EXPECT_EQ(r.position(), c.input.size);
    }
}

TEST(DwgBitReader, TextsComeFromTheStringStreamFromR2007On) {
    // Data: a BS of 7; then the string stream: "hé" as BS 2 and two UTF-16 units, and an
    // empty text; then the stream's size in bits (RS) and the flag that it is there.
    Bits b;
    b.put(1, 2).raw(7, 1);
    const std::size_t streamStart = b.size;
    b.put(1, 2).raw(2, 1).raw('h', 2).raw(0xE9, 2);
    b.put(2, 2);
    const std::size_t streamBits = b.size - streamStart;
    b.raw(streamBits, 2).put(1, 1);
    const std::size_t end = b.size;
    b.put(0, 7); // padding to the byte
    for (DwgVersion v : {DwgVersion::R2007, DwgVersion::R2018}) {
        DwgBitReader r(b.data.data(), b.data.size(), v);
        r.locateStrings(end);
        EXPECT_EQ(r.BS(), 7);
        EXPECT_EQ(r.T(), "h\xC3\xA9");
        EXPECT_EQ(r.T(), "");
        EXPECT_EQ(r.position(), streamStart);
        EXPECT_THROW(r.T(), DwgError); // past the stream's end
    }
    // Without the flag the data hold no texts.
    Bits none;
    none.put(1, 2).raw(7, 1).put(0, 1);
    DwgBitReader r(none.data.data(), none.data.size(), DwgVersion::R2010);
    r.locateStrings(none.size);
    EXPECT_EQ(r.BS(), 7);
    EXPECT_EQ(r.T(), "");
    // A size that reaches before the data's start.
    Bits bad;
    bad.raw(0x7000, 2).put(1, 1);
    DwgBitReader q(bad.data.data(), bad.data.size(), DwgVersion::R2010);
    EXPECT_THROW(q.locateStrings(bad.size), DwgError);
}

// The file header's encrypted part is XOR-ed with a fixed stream: flipping a bit of the
// stored byte flips the same bit of the decrypted one.
std::string flip(std::string d, std::size_t at, std::uint8_t mask) {
    if (at < d.size()) {
        d[at] = static_cast<char>(d[at] ^ mask);
    }
    return d;
}

TEST(DwgSectionPages, DamagedFilesFailNamingTheRelease) {
    const std::string dir = test::fixtureDir() + "/dwg/";
    // In this file the page map lies at 0xF180, the section map at 0xEDC0 and the first page
    // of the objects at 0x77E0 (its compressed bytes from 0x7800).
    const std::string r2004 = test::readFile(dir + "AC1018_libredwg_2004-Line.dwg");
    const std::string r2018 = test::readFile(dir + "AC1032_libredwg_2018-Line.dwg");
    ASSERT_EQ(r2004.size(), 0xF2A6u);
    struct Case {
        const char* name;
        std::string data;
        const char* release;
        const char* message;
    };
    const Case cases[] = {
        {"cut inside the file header", r2004.substr(0, 0x90),
         "DWG R2004 (AC1018) drawing: ", "file header is cut short"},
        {"encrypted header", flip(r2004, 0x80, 0x01),
         "DWG R2004 (AC1018) drawing: ", "encrypted part does not decrypt"},
        // The decrypted header's CRC-32 catches any change of its fields.
        {"page map address", flip(r2004, 0x80 + 0x57, 0x10),
         "DWG R2004 (AC1018) drawing: ", "file header's CRC does not match"},
        {"file header's CRC", flip(r2004, 0x80 + 0x68, 0x01),
         "DWG R2004 (AC1018) drawing: ", "file header's CRC does not match"},
        {"page map's entries", flip(r2004, 0xF180 + 24, 0x01),
         "DWG R2004 (AC1018) drawing: ", "page map fails its checksum"},
        {"section map's size", flip(r2004, 0xEDC0 + 4, 0x01),
         "DWG R2004 (AC1018) drawing: ", "section map fails its checksum"},
        {"cut before the page map", r2004.substr(0, 0xF180 + 10),
         "DWG R2004 (AC1018) drawing: ", "page map lies past the end of the file"},
        {"cut inside the page map", r2004.substr(0, 0xF180 + 40),
         "DWG R2004 (AC1018) drawing: ", "page map runs past the end of the file"},
        {"section map page type", flip(r2004, 0xEDC0, 0x01),
         "DWG R2004 (AC1018) drawing: ", "section map does not start with its page type"},
        {"data page header", flip(r2004, 0x77E0, 0x01), "DWG R2004 (AC1018) drawing: ",
         "a page of the section AcDb:AcDbObjects has a damaged header"},
        {"compressed objects", flip(r2004, 0x8000, 0x55), "DWG R2004 (AC1018) drawing: ",
         "a page of the section AcDb:AcDbObjects fails its checksum"},
        {"cut in the middle", r2018.substr(0, r2018.size() / 2),
         "DWG R2018 (AC1032) drawing: ", "past the end of the file"},
        {"a later release", "AC1040" + r2004.substr(6), "",
         "AC1040 (later than R2018) is not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Database db;
        ReadResult r = DwgReader::readBuffer(c.data, db);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error.rfind(c.release, 0), 0u) << r.error;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
        EXPECT_TRUE(db.blockRecords()[Database::kModelSpace].entities.empty());
        EXPECT_EQ(db.layers().size(), 1u);
    }
}

TEST(DwgSectionPages, AFileThatFailsIsNamedWithItsRelease) {
    const std::string good =
        test::readFile(test::fixtureDir() + "/dwg/AC1032_libredwg_2018-Line.dwg");
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "kalvex-cut-r2018-line.dwg";
    {
        std::ofstream out(path, std::ios::binary);
        out << good.substr(0, good.size() / 3);
    }
    Database db;
    ReadResult r = DwgReader::readFile(path.string(), db);
    std::filesystem::remove(path);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.rfind("cannot read " + path.string() + ": DWG R2018 (AC1032) drawing: ", 0),
              0u)
        << r.error;
}

} // namespace
} // namespace cadkit
