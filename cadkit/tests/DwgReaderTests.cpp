// The DWG reader on hand-made bit streams and on damaged copies of a real drawing: each bit
// type decodes as the format defines it, and every kind of damage fails with its message and
// leaves the default drawing; versions before R13 are refused by name.
#include "cadkit/tests/CadTestSupport.h"

#include "cadkit/draw/Vectorizer.h"
#include "cadkit/dwg/DwgBitReader.h"
#include "cadkit/dwg/DwgCurveRecords.h"
#include "cadkit/dwg/DwgFile.h"
#include "cadkit/dwg/DwgReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace cadkit {
namespace {

// Bits written most significant first, as the format stores them.
class BitWriter {
public:
    BitWriter& bits(std::uint64_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            if (size_ % 8 == 0) {
                bytes_.push_back(0);
            }
            if ((value >> i) & 1) {
                bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (0x80 >> (size_ % 8)));
            }
            ++size_;
        }
        return *this;
    }
    // A raw little-endian value of count bytes.
    BitWriter& raw(std::uint64_t value, int count) {
        for (int i = 0; i < count; ++i) {
            bits((value >> (8 * i)) & 0xFF, 8);
        }
        return *this;
    }
    BitWriter& rd(double d) {
        std::uint64_t v;
        std::memcpy(&v, &d, 8);
        return raw(v, 8);
    }
    // The bit-coded forms, each in its longest coding.
    BitWriter& bd(double d) { return bits(0, 2).rd(d); }
    BitWriter& point(double x, double y, double z) { return bd(x).bd(y).bd(z); }
    BitWriter& bl(std::uint32_t v) { return bits(0, 2).raw(v, 4); }
    BitWriter& bs(std::uint16_t v) { return bits(0, 2).raw(v, 2); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t size_ = 0;
};

struct BitCase {
    const char* name;
    DwgVersion version;
    BitWriter input;
    std::function<double(DwgBitReader&)> read;
    double want;
};

TEST(DwgBitReader, DecodesEachType) {
    const std::uint64_t own = 0x10;
    BitCase cases[] = {
        {"BS 0 by its code", DwgVersion::R2000, BitWriter().bits(2, 2),
         [](auto& r) { return r.BS(); }, 0},
        {"BS 256 by its code", DwgVersion::R2000, BitWriter().bits(3, 2),
         [](auto& r) { return r.BS(); }, 256},
        {"BS from one byte", DwgVersion::R2000, BitWriter().bits(1, 2).raw(200, 1),
         [](auto& r) { return r.BS(); }, 200},
        {"BS from a raw short", DwgVersion::R2000, BitWriter().bits(0, 2).raw(0xFFFE, 2),
         [](auto& r) { return r.BS(); }, -2},
        {"BL from a raw long", DwgVersion::R2000, BitWriter().bits(0, 2).raw(70000, 4),
         [](auto& r) { return r.BL(); }, 70000},
        {"BD 1.0 by its code", DwgVersion::R2000, BitWriter().bits(1, 2),
         [](auto& r) { return r.BD(); }, 1.0},
        {"BD from a raw double", DwgVersion::R2000, BitWriter().bits(0, 2).rd(-2.5),
         [](auto& r) { return r.BD(); }, -2.5},
        {"DD keeps its default", DwgVersion::R2000, BitWriter().bits(0, 2),
         [](auto& r) { return r.DD(7.25); }, 7.25},
        {"DD patches the low four bytes", DwgVersion::R2000, BitWriter().bits(1, 2).raw(1, 4),
         [](auto& r) { return r.DD(1.0); }, std::nextafter(1.0, 2.0)},
        {"DD from a raw double", DwgVersion::R2000, BitWriter().bits(3, 2).rd(3.5),
         [](auto& r) { return r.DD(1.0); }, 3.5},
        {"BT zero by one bit (R2000)", DwgVersion::R2000, BitWriter().bits(1, 1),
         [](auto& r) { return r.BT(); }, 0.0},
        {"BT is a plain BD (R14)", DwgVersion::R14, BitWriter().bits(1, 2),
         [](auto& r) { return r.BT(); }, 1.0},
        {"BE default by one bit (R2000)", DwgVersion::R2000, BitWriter().bits(1, 1),
         [](auto& r) { return r.BE().z; }, 1.0},
        {"BE as three BD (R13)", DwgVersion::R13,
         BitWriter().bits(2, 2).bits(2, 2).bits(0, 2).rd(-1.0), [](auto& r) { return r.BE().z; },
         -1.0},
        {"MC over two bytes", DwgVersion::R2000, BitWriter().raw(0x82, 1).raw(0x01, 1),
         [](auto& r) { return r.MC(); }, 130},
        {"signed MC negative", DwgVersion::R2000, BitWriter().raw(0x41, 1),
         [](auto& r) { return r.signedMC(); }, -1},
        {"signed MC over two bytes", DwgVersion::R2000, BitWriter().raw(0x85, 1).raw(0x02, 1),
         [](auto& r) { return r.signedMC(); }, 261},
        {"MS over two words", DwgVersion::R2000, BitWriter().raw(0x8001, 2).raw(0x0002, 2),
         [](auto& r) { return r.MS(); }, 65537},
        {"H absolute", DwgVersion::R2000, BitWriter().raw(0x52, 1).raw(0x01, 1).raw(0x2A, 1),
         [&](auto& r) { return r.H().resolve(own); }, 0x12A},
        {"H own plus one", DwgVersion::R2000, BitWriter().raw(0x60, 1),
         [&](auto& r) { return r.H().resolve(own); }, 0x11},
        {"H own minus value", DwgVersion::R2000, BitWriter().raw(0xC1, 1).raw(0x03, 1),
         [&](auto& r) { return r.H().resolve(own); }, 0x0D},
        {"T length and bytes", DwgVersion::R2000,
         BitWriter().bits(1, 2).raw(2, 1).raw('A', 1).raw('b', 1),
         [](auto& r) { return r.T() == "Ab" ? 1.0 : 0.0; }, 1.0},
        {"unaligned RS", DwgVersion::R2000, BitWriter().bits(1, 3).raw(0x1234, 2),
         [](auto& r) {
             r.seek(3);
             return r.RS();
         },
         0x1234},
    };
    for (BitCase& c : cases) {
        SCOPED_TRACE(c.name);
        DwgBitReader r(c.input.bytes().data(), c.input.bytes().size(), c.version);
        EXPECT_EQ(c.read(r), c.want);
    }
}

TEST(DwgBitReader, FailsPastItsEnd) {
    struct Case {
        const char* name;
        BitWriter input;
        std::function<void(DwgBitReader&)> read;
    };
    Case cases[] = {
        {"long past the data", BitWriter().raw(1, 2), [](auto& r) { r.RL(); }},
        {"BL with the unused code", BitWriter().bits(3, 2), [](auto& r) { r.BL(); }},
        {"BD with the unused code", BitWriter().bits(3, 2), [](auto& r) { r.BD(); }},
        {"text longer than the data", BitWriter().bits(1, 2).raw(9, 1).raw('A', 1),
         [](auto& r) { r.T(); }},
        {"handle longer than eight bytes", BitWriter().raw(0x59, 1), [](auto& r) { r.H(); }},
        {"modular char that never ends", BitWriter().raw(0xFFFFFFFFFFull, 5),
         [](auto& r) { r.MC(); }},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        DwgBitReader r(c.input.bytes().data(), c.input.bytes().size(), DwgVersion::R2000);
        EXPECT_THROW(c.read(r), DwgError);
    }
}

// R2004 on a colour carries its method in the top byte: a true colour (0xC2) reads as the
// nearest entry of the colour table, as DXF writers give it, white as 7 rather than 255.
TEST(DwgBitReader, TrueColoursGiveTheNearestIndex) {
    struct Case {
        const char* name;
        std::uint32_t color;
        int want;
    };
    const Case cases[] = {
        {"a blue", 0xC21192EE, 150},      {"a colour book's light orange", 0xC2FCC187, 31},
        {"a dark pink", 0xC27D214F, 247}, {"white", 0xC2FFFFFF, 7},
        {"pure red", 0xC2FF0000, 1},      {"an index colour", 0xC3000050, 80},
        {"by layer", 0xC0000000, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // BS index 0, BL colour, RC flags without names.
        BitWriter w = BitWriter().bits(2, 2).bits(0, 2).raw(c.color, 4).raw(0, 1);
        DwgBitReader r(w.bytes().data(), w.bytes().size(), DwgVersion::R2004);
        EXPECT_EQ(r.CMC(), c.want);
    }
}

std::uint32_t le32(const std::string& d, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, d.data() + at, 4);
    return v;
}

// Replaces the object map (section 2) by one page that sends handle 1 past the end.
std::string mapPastTheEnd(std::string d) {
    std::size_t at = 0;
    for (std::uint32_t i = 0; i < le32(d, 0x15); ++i) {
        std::size_t loc = 0x19 + i * 9;
        if (d[loc] == 2) {
            at = le32(d, loc + 1);
        }
    }
    std::string page = {0x00, 0x07, 0x01, '\xFF', '\xFF', '\xFF', 0x3F};
    std::uint16_t crc =
        DwgFile::crc(reinterpret_cast<const std::uint8_t*>(page.data()), page.size(), 0xC0C1);
    page += static_cast<char>(crc >> 8);
    page += static_cast<char>(crc & 0xFF);
    page += std::string{0x00, 0x02};
    d.replace(at, page.size(), page);
    return d;
}

// Points the next-entity link of the entity of handle 0x18B (a LINE in block "bloko" whose
// references are owner, extension dictionary, previous, next) at itself, its CRC made good.
std::string entityLinkedToItself(std::string d) {
    DwgFile file(d);
    const DwgMapEntry* entry = file.find(0x18B);
    if (!entry) {
        return {};
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(d.data());
    DwgBitReader r(bytes, d.size(), DwgVersion::R2000);
    r.seek(std::size_t{entry->address} * 8);
    std::size_t size = r.MS();
    std::size_t start = r.position();
    r.BS();
    r.seek(start + r.RL());
    r.H();
    r.H();
    r.H();
    std::size_t next = r.position();
    if (r.H().code != 6) {
        return {};
    }
    // Code 6 (own + 1) becomes 0xA with no bytes: own + 0.
    for (int i = 0; i < 4; ++i) {
        std::size_t bit = next + i;
        char& byte = d[bit / 8];
        char mask = static_cast<char>(0x80 >> (bit % 8));
        byte = static_cast<char>(((0xA >> (3 - i)) & 1) ? (byte | mask) : (byte & ~mask));
    }
    std::size_t bytesCovered = start / 8 - entry->address + size;
    std::uint16_t crc = DwgFile::crc(bytes + entry->address, bytesCovered, 0xC0C1);
    d[entry->address + bytesCovered] = static_cast<char>(crc & 0xFF);
    d[entry->address + bytesCovered + 1] = static_cast<char>(crc >> 8);
    return d;
}

// The CRC is taken many bytes at a time; these lengths reach the byte-wise tail, one step and
// steps with a tail, against values worked out one bit at a time.
TEST(DwgFileCrc, GivesTheBitwiseCrc) {
    struct Case {
        const char* name;
        std::string data;
        std::uint16_t seed;
        std::uint16_t want;
    };
    std::string stepped(40, '\0');
    for (std::size_t i = 0; i < stepped.size(); ++i) {
        stepped[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    }
    const Case cases[] = {
        {"the check string", "123456789", 0, 0xBB3D},
        {"one step", stepped.substr(0, 16), 0xC0C1, 0x7089},
        {"two steps and a tail", stepped, 0xC0C1, 0xDB77},
        {"0xFF bytes from the largest seed", std::string(33, '\xFF'), 0xFFFF, 0x4070},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DwgFile::crc(reinterpret_cast<const std::uint8_t*>(c.data.data()), c.data.size(),
                               c.seed),
                  c.want);
    }
}

TEST(DwgReader, DamagedFilesFailCleanly) {
    std::string dir = test::fixtureDir();
    const std::string good = test::readFile(dir + "/dwg/AC1015_libredwg_example_2000.dwg");
    ASSERT_GT(good.size(), 1000u);
    std::string badHeaderCrc = good;
    badHeaderCrc[0x1A] ^= 0x01; // a locator byte under the file header's CRC
    std::string badSectionCrc = good;
    badSectionCrc[le32(good, 0x19 + 1) + 30] ^= 0x01; // a header variable
    struct Case {
        const char* name;
        std::string data;
        const char* message;
    };
    Case cases[] = {
        {"empty", "", "not a DWG file"},
        {"cut inside the file header", good.substr(0, 40), "cut short"},
        {"cut in the middle", good.substr(0, good.size() / 2), "past the end of the file"},
        {"cut by one byte", good.substr(0, good.size() - 1), "past the end of the file"},
        {"file header CRC", badHeaderCrc, "file header's CRC"},
        {"header variables CRC", badSectionCrc, "header section's CRC"},
        {"object map past the end", mapPastTheEnd(good), "object map points past the end"},
        {"entity list in a loop", entityLinkedToItself(good), "runs in a loop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Database db;
        ReadResult r = DwgReader::readBuffer(c.data, db);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
        EXPECT_TRUE(db.blockRecords()[Database::kModelSpace].entities.empty());
        EXPECT_EQ(db.layers().size(), 1u);
    }
}

TEST(DwgReader, KeepsTheDrawingSummaryRecord) {
    std::string dir = test::fixtureDir();
    // The record's bytes as the file holds them, and a text item of it ("" for a file
    // without a record).
    const std::map<std::string, std::string> cases = {
        {"AC1015_libredwg_example_2000", std::string("\x08\x00\x06\x00\x1erurban", 10)},
        {"AC1014_libredwg_example_r14", std::string("DWGPROPS COOKIE\x02\x00", 17)},
        {"AC1012_libredwg_example_r13", std::string("DWGPROPS COOKIE\x02\x00", 17)},
        {"AC1015_libredwg_2000-entities-3d", ""},
        {"AC1015_libredwg_sample_2000", ""},
    };
    for (const auto& [file, text] : cases) {
        SCOPED_TRACE(file);
        Database db;
        ASSERT_TRUE(DwgReader::readFile(dir + "/dwg/" + file + ".dwg", db).ok);
        if (text.empty()) {
            EXPECT_TRUE(db.summaryRecord.empty());
            continue;
        }
        EXPECT_EQ(db.summaryRecord.rfind("DWGPROPS COOKIE", 0), 0u);
        EXPECT_NE(db.summaryRecord.find(text), std::string::npos);
        std::string all = test::readFile(dir + "/dwg/" + file + ".dwg");
        EXPECT_NE(all.find(db.summaryRecord), std::string::npos);
    }
}

TEST(DwgReader, OtherVersionsAreRefusedByName) {
    std::string dir = test::fixtureDir();
    const std::map<std::string, std::string> cases = {
        {"AC1006_libredwg_r10-entities", "AC1006 (R12 or earlier)"},
        {"AC1009_libredwg_r11-entities-3d", "AC1009 (R12 or earlier)"},
    };
    for (const auto& [file, message] : cases) {
        SCOPED_TRACE(file);
        Database db;
        ReadResult r = DwgReader::readFile(dir + "/dwg/" + file + ".dwg", db);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(message), std::string::npos) << r.error;
    }
}

TEST(DwgReader, FilesWithoutTwinOpenWithAtLeastTheIndependentCounts) {
    std::string dir = test::fixtureDir();
    // Model-space counts by type that GDAL's reader gives for the R2000 files (a lower bound:
    // it drops solids, inserts, dimensions and more); the R14 files, which it cannot read,
    // with the entities their drawings are known to hold.
    const std::map<std::string, long> acadSharp = {{"ARC", 1},    {"CIRCLE", 1},     {"ELLIPSE", 1},
                                                   {"3DFACE", 1}, {"LWPOLYLINE", 4}, {"LINE", 2},
                                                   {"POINT", 6}};
    const std::map<std::string, std::map<std::string, long>> cases = {
        {"AC1015_libredwg_sample_2000",
         {{"CIRCLE", 1}, {"LWPOLYLINE", 1}, {"LINE", 3}, {"TEXT", 1}}},
        {"AC1015_libredwg_2000-Cone", {}},
        {"AC1015_libredwg_2000-Donut", {{"LWPOLYLINE", 1}}},
        {"AC1015_libredwg_2000-Spline", {{"SPLINE", 1}}},
        {"AC1015_acadsharp_sample", acadSharp},
        {"AC1014_acadsharp_sample", acadSharp}, // the same drawing saved as R14
        {"AC1014_ixmilia_R14", {{"LINE", 1}}},
        {"AC1014_libredwg_r14-v", {{"LINE", 16}, {"TEXT", 1}}},
        {"AC1018_libredwg_2004-Line", {{"LINE", 1}}},
        {"AC1024_libredwg_2010-Line", {{"LINE", 1}}},
        {"AC1027_libredwg_2013-Line", {{"LINE", 1}}},
        {"AC1032_libredwg_2018-Line", {{"LINE", 1}}},
    };
    for (const auto& [file, least] : cases) {
        SCOPED_TRACE(file);
        Database db;
        ReadResult r = DwgReader::readFile(dir + "/dwg/" + file + ".dwg", db);
        ASSERT_TRUE(r.ok) << r.error;
        std::map<std::string, long> got;
        test::addRecordCounts(db, db.blockRecords()[Database::kModelSpace], got);
        for (const auto& [type, n] : least) {
            EXPECT_GE(got[type], n) << type;
        }
        EXPECT_GT(db.approxNumObjects(), 1);
    }
}

// The hatches, text styles and attributes of a drawing's model space, saved as R14 and as
// R2000.
TEST(DwgReader, HatchesStylesAndAttributes) {
    struct HatchWant {
        const char* pattern;
        bool solid;
        std::size_t loops, sides, lines; // sides: edges or polyline vertices of loop 0
    };
    const std::vector<HatchWant> hatches = {
        {"ANSI31", false, 1, 4, 1},     {"AR-PARQ1", false, 1, 4, 14},
        {"SOLID,_O", true, 1, 4, 0},    {"SOLID,_O", true, 1, 4, 0},
        {"HSBDR3E0", false, 1, 4, 78}, // a polyline loop made by the program (flag 4)
        {"HSHP21E0", false, 1, 4, 69},  {"HSHP31E0", false, 1, 4, 55},
        {"HVEGE100", false, 1, 4, 232},
    };
    for (const char* file : {"AC1014_acadsharp_sample", "AC1015_acadsharp_sample"}) {
        SCOPED_TRACE(file);
        Database db;
        ReadResult r = DwgReader::readFile(test::fixtureDir() + "/dwg/" + file + ".dwg", db);
        ASSERT_TRUE(r.ok) << r.error;
        std::vector<const Entity*> got;
        std::vector<std::string> attribs;
        std::map<std::string, int> styleUse;
        {
            for (const Entity& e : db.blockRecords()[Database::kModelSpace].entities) {
                if (e.kind == EntityKind::Hatch) {
                    got.push_back(&e);
                }
                if (e.kind == EntityKind::Text || e.kind == EntityKind::MText) {
                    ASSERT_GE(e.extra->style, 0);
                    ++styleUse[db.textStyles()[e.extra->style].fontFile];
                }
                if (e.extra) {
                    for (const Entity& a : e.extra->attribs) {
                        attribs.push_back(a.extra->text);
                    }
                }
            }
        }
        ASSERT_EQ(got.size(), hatches.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            const Hatch& h = got[i]->extra->hatch;
            EXPECT_EQ(h.patternName, hatches[i].pattern);
            EXPECT_EQ(h.solidFill, hatches[i].solid);
            ASSERT_EQ(h.loops.size(), hatches[i].loops);
            EXPECT_EQ(h.loops[0].edges.size() + h.loops[0].vertices.size(), hatches[i].sides);
            EXPECT_EQ(h.pattern.size(), hatches[i].lines);
        }
        // AR-PARQ1's first line: vertical, 12 apart, dashes 12 and -12.
        const HatchPatternLine& parquet = got[1]->extra->hatch.pattern[0];
        EXPECT_NEAR(parquet.angle, std::numbers::pi / 2, 1e-12);
        EXPECT_NEAR(parquet.offset.x, -12, 1e-9);
        EXPECT_NEAR(parquet.offset.y, 12, 1e-9);
        EXPECT_EQ(parquet.dashes, (std::vector<double>{12, -12}));
        EXPECT_EQ(attribs, (std::vector<std::string>{"17", "my multi line text for the attrrib",
                                                     "hello", "bla bla"}));
        EXPECT_EQ(styleUse, (std::map<std::string, int>{{"arial.ttf", 22}, {"consola.ttf", 12}}));
    }
}

// A HELIX record (a SPLINE's record of control points, then the helix's own fields) is read
// as its curve and drawn along it: every drawn point lies at the radius from the axis the
// record gives, and the curve passes the quarter turns and ends where its turns and turn
// height put it.
TEST(DwgHelixRecord, IsDrawnAlongTheHelixItDefines) {
    struct Case {
        const char* name;
        Point3 base, start, axis;
        double topRadius, turns, turnHeight;
        bool rightHanded;
        std::vector<Point3> points; // each quarter of the first turn, then the end
    };
    const Case cases[] = {
        {"right-handed about +z",
         {0, 0, 0},
         {5, 0, 0},
         {0, 0, 1},
         5,
         2,
         4,
         true,
         {{5, 0, 0}, {0, 5, 1}, {-5, 0, 2}, {0, -5, 3}, {5, 0, 4}, {5, 0, 8}}},
        // The axis given at length 2 is a direction: the height comes from the turn height.
        {"left-handed, moved, half a turn more",
         {10, 20, 30},
         {10, 17, 30},
         {0, 0, 2},
         3,
         1.5,
         2,
         false,
         {{10, 17, 30}, {7, 20, 30.5}, {10, 23, 31}, {13, 20, 31.5}, {10, 17, 32}, {10, 23, 33}}},
        {"about +x",
         {0, 0, 0},
         {0, 2, 0},
         {1, 0, 0},
         2,
         1,
         10,
         true,
         {{0, 2, 0}, {2.5, 0, 2}, {5, -2, 0}, {7.5, 0, -2}, {10, 2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitWriter w;
        // The spline: control points kind, degree 3, not rational, closed or periodic, two
        // tolerances, no knots, no control points, no weights.
        w.bs(1).bs(3).bits(0, 3).bd(0).bd(0).bl(0).bl(0).bits(0, 1);
        w.bl(29).bl(63);
        w.point(c.base.x, c.base.y, c.base.z).point(c.start.x, c.start.y, c.start.z);
        w.point(c.axis.x, c.axis.y, c.axis.z);
        w.bd(c.topRadius).bd(c.turns).bd(c.turnHeight).bits(c.rightHanded ? 1 : 0, 1).raw(1, 1);
        DwgBitReader r(w.bytes().data(), w.bytes().size(), DwgVersion::R2000);
        Database db;
        Entity e;
        e.kind = EntityKind::Helix;
        readHelixRecord(e, r);
        db.blockRecords()[Database::kModelSpace].entities.push_back(std::move(e));

        test::LineTaker taker;
        Viewport viewport;
        Vectorizer v(db);
        v.draw(Database::kModelSpace, {v.addViewport(viewport, taker, 5)});
        ASSERT_EQ(taker.lines.size(), 1u);
        const std::vector<Point3>& line = taker.lines[0];
        ASSERT_GT(line.size(), 8u);
        EXPECT_LT(length(line.front() - c.points.front()), 1e-9);
        EXPECT_LT(length(line.back() - c.points.back()), 1e-9);
        for (const Point3& q : c.points)
            EXPECT_LT(test::distanceToPolyline(q, line), 1e-9) << q.x << " " << q.y << " " << q.z;
        const Point3 axis = c.axis * (1.0 / length(c.axis));
        for (const Point3& q : line) {
            const Point3 off = q - c.base;
            EXPECT_NEAR(length(off - axis * dot(off, axis)), c.topRadius, 1e-9);
        }
    }
}

} // namespace
} // namespace cadkit
