// Binary ACIS: the solids of newer drawings, kept in their ACDSDATA section, read into the same
// model as their SAT twins (the same drawing saved by an earlier release) and meshed with the
// same faces; the text made of tagged values; damaged data refused with a clear error.
#include "cadkit/tests/CadTestSupport.h"

#include "cadkit/dxf/DxfReader.h"
#include "cadkit/sat/SabReader.h"
#include "cadkit/sat/SatReader.h"
#include "cadkit/solid/SolidTessellator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace cadkit {
namespace {

// Checks the binary ACIS reader in three ways: solids inside fixture drawings must parse and mesh
// with the counts of their text twins, bytes built by hand with Sab must turn into the expected
// SAT text or fail at a stated byte offset, and the drawing reader must attach an ACDSDATA record
// to the solid whose handle it names. solidWithHandle finds that solid in the Database. Sab
// appends little-endian integers, single-byte tags, length-prefixed strings and doubles to a byte
// string, and headerOnly gives the shared 81-byte header that the damaged cases and the section
// test build on.
const Entity* solidWithHandle(const Database& db, std::uint64_t handle) {
    for (const BlockRecord& b : db.blockRecords()) {
        for (const Entity& e : b.entities) {
            // Entities without extra data are skipped before their handle is read; the first match
            // across all block records wins, and nullptr means none matched.
            if (e.kind == EntityKind::AcisSolid && e.extra && e.extra->handle == handle) {
                return &e;
            }
        }
    }
    return nullptr;
}

// The counts of each solid's twin are those of the fixtures' expected content (the SAT twin of
// the libredwg drawing is AC1015_libredwg_example_2000.dxf, of the acadsharp one
// AC1021_acadsharp_sample_ascii.dxf).
TEST(SabReader, SolidsMeshLikeTheirSatTwins) {
    struct Case {
        const char* file;
        std::uint64_t handle;
        const char* type;
        int version; // of the binary data's header
        std::size_t faces, edges, vertices;
    } cases[] = {
        {"AC1032_libredwg_example_2018.dxf", 0x176, "REGION", 22300, 1, 4, 4},
        {"AC1032_libredwg_example_2018.dxf", 0x2E1, "3DSOLID", 22300, 8, 18, 12},
        {"AC1032_libredwg_example_2018.dxf", 0x37D, "REGION", 22300, 1, 4, 4},
        {"AC1032_libredwg_example_2018_binary.dxf", 0x176, "REGION", 22300, 1, 4, 4},
        {"AC1032_acadsharp_sample_ascii.dxf", 0xD65, "3DSOLID", 22300, 6, 12, 8},
        {"AC1032_acadsharp_sample_ascii.dxf", 0xD69, "REGION", 21800, 1, 7, 7},
        {"AC1032_acadsharp_sample_ascii.dxf", 0xD6A, "3DSOLID", 22300, 7, 15, 10},
        {"AC1032_ezdxf_sphere_sab.dxf", 0x9C, "3DSOLID", 22300, 1, 0, 0},
    };
    // The Database is reloaded only when the file name changes, so the table keeps each file's
    // cases together.
    const std::string dir = test::fixtureDir() + "/dxf/";
    std::string lastFile;
    Database db;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.handle));
        if (lastFile != c.file) {
            ASSERT_TRUE(DxfReader::readFile(dir + c.file, db).ok);
            lastFile = c.file;
        }
        const Entity* e = solidWithHandle(db, c.handle);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(db.typeNames()[e->typeIndex], c.type);
        // The solid's stored data must be binary, and SatReader::read is given it unconverted.
        ASSERT_TRUE(SabReader::isSab(e->extra->satText));
        SatModel model;
        const ReadResult r = SatReader::read(e->extra->satText, model);
        ASSERT_TRUE(r.ok) << r.error;
        // The version comes from the binary header: 21800 for one region, 22300 for every other
        // solid.
        EXPECT_EQ(model.header.version, c.version);
        EXPECT_EQ(model.bodies.size(), 1u);
        EXPECT_EQ(model.lumps.size(), 1u);
        EXPECT_EQ(model.shells.size(), 1u);
        EXPECT_EQ(model.faces.size(), c.faces);
        EXPECT_EQ(model.edges.size(), c.edges);
        EXPECT_EQ(model.vertices.size(), c.vertices);
        SolidMesh mesh;
        // Meshing must succeed with every face meshed and none left as bare edges; mesh.note
        // carries the reason when it does not.
        ASSERT_TRUE(tessellateEntitySolid(*e, 48, false, mesh)) << mesh.note;
        EXPECT_EQ(mesh.facesMeshed, static_cast<int>(c.faces)) << mesh.note;
        EXPECT_EQ(mesh.facesAsEdges, 0);
    }
}

// A SAB file of a few records, built value by value.
class Sab {
public:
    // Starts with the magic string as given, 15 characters by default.
    explicit Sab(std::string_view magic = "ASM BinaryFile4") : bytes_(magic) {}
    Sab& i32(std::int32_t v) {
        for (int i = 0; i < 4; ++i) {
            // Low byte first, taken through the unsigned value, so -1 is written as four 0xff
            // bytes.
            bytes_.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xff));
        }
        return *this;
    }
    Sab& tag(unsigned char t) {
        bytes_.push_back(static_cast<char>(t));
        return *this;
    }
    Sab& str(unsigned char t, std::string_view s) {
        // The length is a single byte, so a string written here must stay under 256 characters.
        tag(t).tag(static_cast<unsigned char>(s.size()));
        bytes_ += s;
        return *this;
    }
    Sab& f64(double v) {
        std::uint64_t bits = 0;
        // The double's bits are copied whole and written low byte first after tag 0x06, 9 bytes in
        // all.
        std::memcpy(&bits, &v, sizeof v);
        tag(0x06);
        for (int i = 0; i < 8; ++i) {
            bytes_.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
        }
        return *this;
    }
    Sab& raw(std::string_view s) {
        bytes_ += s;
        return *this;
    }
    // A pointer takes 5 bytes: tag 0x0C and a 4-byte value.
    Sab& ptr(std::int32_t v) { return tag(0x0C).i32(v); }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// Byte count: 15 of magic, 16 for the four integers, 7 + 9 + 7 for the three strings and 27 for
// the three doubles make 81, so anything appended begins at offset 81.
Sab headerOnly() {
    Sab s;
    s.i32(22300).i32(0).i32(1).i32(4);
    s.str(0x07, "Maker").str(0x07, "ASM 1.0").str(0x07, "today");
    s.f64(25.4).f64(1e-6).f64(1e-10);
    return s;
}

TEST(SabReader, TaggedValuesBecomeSatText) {
    Sab s = headerOnly();
    // Each value must appear in the text in the order written: pointers as $ and their index, the
    // three raw bytes after the count 3 verbatim, and the four names of the last record joined by
    // hyphens.
    s.str(0x0D, "body").ptr(-1).tag(0x04).i32(-1).ptr(-1).ptr(2).ptr(-1).ptr(-1).tag(0x11);
    s.str(0x0E, "plane").str(0x0D, "surface").ptr(-1).tag(0x0A).tag(0x0B).tag(0x0F).f64(0.5);
    s.tag(0x10).tag(0x12).i32(3).raw("x y").tag(0x11);
    s.str(0x0E, "End").str(0x0E, "of").str(0x0E, "ASM").str(0x0D, "data");
    const std::string bytes = s.bytes();
    std::string text;
    const ReadResult r = SabReader::toSatText(bytes, text);
    ASSERT_TRUE(r.ok) << r.error;
    // The header strings come out with their lengths in front, and 1e-6 is printed as 1e-06.
    EXPECT_EQ(text, "22300 0 1 4\n"
                    "5 Maker 7 ASM 1.0 5 today \n"
                    "25.4 1e-06 1e-10\n"
                    "body $-1 -1 $-1 $2 $-1 $-1 #\n"
                    "plane-surface $-1 true false { 0.5 } x y #\n"
                    "End-of-ASM-data\n");
}

TEST(SabReader, DamagedDataIsRefusedWithItsPlace) {
    const std::string header = headerOnly().bytes();
    // Offsets count from 0. The 15-byte magic leaves 2 bytes where a 4-byte integer is needed at
    // 15. After the 81-byte header, a string tag and length at 81 and 82 put the missing text at
    // 83; a tag and 4-byte count end at 85, so the missing text starts at 86; a tag, a length and
    // body end at 86, so the stray 1 is at 87; a double's tag at 81 leaves its 8 bytes to start at
    // 82.
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"not binary", "700 0 1 0\n", "not binary ACIS data"},
        {"header cut short", std::string("ACIS BinaryFile\x01\x02", 17),
         "binary ACIS data: the data is cut short at byte 15"},
        {"string past the end",
         header + std::string("\x0d\x30"
                              "body",
                              6),
         "binary ACIS data: the data is cut short at byte 83"},
        {"literal past the end", header + std::string("\x12\xff\xff\xff\x7f", 5),
         "binary ACIS data: the data is cut short at byte 86"},
        {"unknown tag",
         header + std::string("\x0d\x04"
                              "body\x01",
                              7),
         "binary ACIS data: unknown tag 1 at byte 87"},
        {"double cut short", header + std::string("\x06\x01\x02", 3),
         "binary ACIS data: the data is cut short at byte 82"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The text starts non-empty so the check below proves that a failed conversion clears it.
        std::string text = "left over";
        const ReadResult r = SabReader::toSatText(c.bytes, text);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error);
        EXPECT_TRUE(text.empty());
        SatModel model;
        // SatReader::read must refuse the same bytes and add no body to the model.
        EXPECT_FALSE(SatReader::read(c.bytes, model).ok);
        EXPECT_TRUE(model.bodies.empty());
    }
}

// The ACDSDATA section: the record naming the solid's handle gives its data; a record whose
// chunks do not add up to its size, or hex that is not hex, leaves the solid without data and
// the drawing read.
TEST(SabReader, DrawingDataIsGivenToTheSolidItNames) {
    const std::string sab = headerOnly().bytes();
    std::string hex;
    // Each byte becomes two upper-case hex digits, high half first, so the 81 bytes give 162
    // digits.
    for (unsigned char c : sab) {
        static const char* digits = "0123456789ABCDEF";
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    // The recorded size counts bytes and must equal the decoded length of 81. Sizes 82 and 80 are
    // refused, as are a first pair ZZ, a trailing half byte and a size far beyond the file.
    struct Case {
        const char* name;
        std::string size;
        std::string chunk;
        bool found;
    } cases[] = {
        {"whole", std::to_string(sab.size()), hex, true},
        {"size larger than the chunks", std::to_string(sab.size() + 1), hex, false},
        {"size smaller than the chunks", std::to_string(sab.size() - 1), hex, false},
        {"not hex", std::to_string(sab.size()), "ZZ" + hex.substr(2), false},
        {"odd hex", std::to_string(sab.size()), hex + "0", false},
        {"size past the file", "999999999", hex, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::Tags solid = {
            {0, "3DSOLID"},       {5, "2A"}, {8, "0"}, {100, "AcDbModelerGeometry"}, {70, "1"},
            {100, "AcDb3dSolid"}, {350, "0"}};
        // The solid has handle 2A; the EOF tag is taken off so the ACDSDATA section can follow the
        // entities, and EOF is put back after the section.
        test::Tags tags = test::withEntities(solid);
        tags.pop_back(); // EOF
        // The record names handle 2A in its 320 value and carries the byte size under 94 and the
        // hex under 310.
        const test::Tags acds = {
            {0, "SECTION"}, {2, "ACDSDATA"},   {70, "2"},      {71, "6"},     {0, "ACDSRECORD"},
            {90, "1"},      {2, "AcDbDs::ID"}, {280, "10"},    {320, "2A"},   {2, "ASM_Data"},
            {280, "15"},    {94, c.size},      {310, c.chunk}, {0, "ENDSEC"}, {0, "EOF"}};
        tags.insert(tags.end(), acds.begin(), acds.end());
        Database db;
        const ReadResult r = DxfReader::readBuffer(test::asciiDxf(tags), db);
        // A bad record never fails the read; it only leaves the solid's data empty.
        ASSERT_TRUE(r.ok) << r.error;
        const Entity* e = solidWithHandle(db, 0x2A);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->extra->satText, c.found ? sab : std::string());
    }
}

} // namespace
} // namespace cadkit
