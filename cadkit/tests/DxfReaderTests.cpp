// The DXF reader on small drawings written here: ASCII line ends and blanks, binary code
// widths, header values and code pages, layers, block records and their names, sequences, and
// damaged input of every kind failing cleanly.
#include "cadkit/tests/CadTestSupport.h"

#include "cadkit/dxf/DxfReader.h"
#include "cadkit/dxf/DxfTokenizer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace cadkit {
namespace {

using test::Tags;

// A line with extended data after it: codes above 254 take the escape of 1-byte binary codes.
const Tags kLine = {{0, "LINE"},    {8, "WALLS"},  {62, "3"},   {10, "1.5"},       {20, "2"},
                    {30, "0"},      {11, "4"},     {21, "6"},   {31, "0"},         {1001, "APP"},
                    {1000, "note"}, {1040, "2.5"}, {1071, "7"}, {1004, "\x01\x02"}};

Database read(const std::string& data) {
    Database db;
    ReadResult r = DxfReader::readBuffer(data, db);
    EXPECT_TRUE(r.ok) << r.error;
    return db;
}

const Tags kStrayHeaderRecord = {{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"},
                                 {1, "AC1015"},  {0, "LINE"},   {0, "ENDSEC"}};

std::string readError(const std::string& data) {
    Database db;
    ReadResult r = DxfReader::readBuffer(data, db);
    EXPECT_FALSE(r.ok);
    // A failed read leaves the default drawing.
    EXPECT_EQ(db.layers().size(), 1u);
    EXPECT_EQ(db.blockRecords().size(), 2u);
    EXPECT_TRUE(db.blockRecords()[0].entities.empty());
    return r.error;
}

TEST(DxfReader, DefaultDrawing) {
    Database db;
    ASSERT_EQ(db.layers().size(), 1u);
    EXPECT_EQ(db.layers()[0].name, "0");
    EXPECT_EQ(db.layers()[0].color, 7);
    ASSERT_EQ(db.blockRecords().size(), 2u);
    EXPECT_EQ(db.blockRecords()[0].name, "*MODEL_SPACE");
    EXPECT_EQ(db.blockRecords()[1].name, "*PAPER_SPACE");
    EXPECT_EQ(db.approxNumObjects(), 1);
}

TEST(DxfReader, SameDrawingInEveryEncoding) {
    Tags tags = test::withEntities(kLine);
    struct Case {
        const char* name;
        std::string data;
    } cases[] = {
        {"LF", test::asciiDxf(tags)},
        {"CRLF", test::asciiDxf(tags, "\r\n")},
        {"binary 2-byte codes", test::binaryDxf(tags, true)},
        {"binary 1-byte codes", test::binaryDxf(tags, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Database db = read(c.data);
        const auto& ms = db.blockRecords()[Database::kModelSpace].entities;
        ASSERT_EQ(ms.size(), 1u);
        EXPECT_EQ(ms[0].kind, EntityKind::Line);
        EXPECT_EQ(db.layers()[ms[0].layer].name, "WALLS");
        EXPECT_EQ(ms[0].color, 3);
        EXPECT_EQ(ms[0].p[0], (Point3{1.5, 2, 0}));
        EXPECT_EQ(ms[0].p[1], (Point3{4, 6, 0}));
    }
}

TEST(DxfReader, BlanksAroundCodesAndNumbers) {
    std::string data = "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nLINE\r\n  8\r\n0\r\n 10\r\n"
                       " 1.25 \r\n 20\r\n\t-2\r\n 62\r\n  5 \r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    Database db = read(data);
    const Entity& e = db.blockRecords()[0].entities.at(0);
    EXPECT_EQ(e.p[0].x, 1.25);
    EXPECT_EQ(e.p[0].y, -2.0);
    EXPECT_EQ(e.color, 5);
}

TEST(DxfReader, HeaderValues) {
    Tags header = {{0, "SECTION"},      {2, "HEADER"},    {9, "$ACADVER"},     {1, "AC1015"},
                   {9, "$DWGCODEPAGE"}, {3, "ANSI_1252"}, {9, "$PROJECTNAME"}, {1, "Caf\xE9"},
                   {9, "$FILLMODE"},    {70, "0"},        {0, "ENDSEC"}};
    Database db = read(test::asciiDxf(test::withEntities({}, header)));
    EXPECT_EQ(db.version, "AC1015");
    EXPECT_EQ(db.codePage, "ANSI_1252");
    EXPECT_EQ(db.projectName, "Caf\xC3\xA9");
    EXPECT_FALSE(db.fillMode);
}

TEST(DxfReader, TextByCodePageAndVersion) {
    struct Case {
        const char* version;
        const char* codePage;
        const char* raw;
        const char* utf8;
    } cases[] = {
        {"AC1015", "ANSI_1252", "Caf\xE9", "Caf\xC3\xA9"},
        {"AC1015", "ANSI_1251", "\xC4\xE0", "\xD0\x94\xD0\xB0"},           // Cyrillic "Da"
        {"AC1012", "dos932", "\x83\x65", "\xE3\x83\x86"},                  // Katakana "te"
        {"AC1021", "ANSI_1252", "Caf\xC3\xA9", "Caf\xC3\xA9"},             // UTF-8 from R2007 on
        {"AC1021", "ANSI_1252", "bad\xE9", "bad\xEF\xBF\xBD"},             // malformed UTF-8
        {"AC1015", "ANSI_1252", "\\U+00E9t\\U+00E9", "\xC3\xA9t\xC3\xA9"}, // escapes
        {"AC1015", "", "Caf\xE9", "Caf\xC3\xA9"},                          // no code page: 1252
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        Tags header = {{0, "SECTION"},      {2, "HEADER"},   {9, "$ACADVER"}, {1, c.version},
                       {9, "$DWGCODEPAGE"}, {3, c.codePage}, {0, "ENDSEC"}};
        Tags line = {{0, "LINE"}, {8, c.raw}};
        Database db = read(test::asciiDxf(test::withEntities(line, header)));
        EXPECT_EQ(db.layers().back().name, c.utf8);
    }
}

TEST(DxfReader, LayerTable) {
    Tags tables = {{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"},  {70, "3"},
                   {0, "LAYER"},   {2, "0"},      {62, "2"},    {70, "0"},     {0, "LAYER"},
                   {2, "Off"},     {62, "-4"},    {0, "LAYER"}, {2, "Frozen"}, {62, "6"},
                   {70, "1"},      {0, "ENDTAB"}, {0, "ENDSEC"}};
    Tags entities = {{0, "LINE"}, {8, "frozen"}, {0, "LINE"}, {8, "NotInTable"}};
    Database db = read(test::asciiDxf(test::withEntities(entities, tables)));
    const auto& l = db.layers();
    ASSERT_EQ(l.size(), 4u);
    struct Want {
        const char* name;
        bool on, frozen;
        int color;
    } want[] = {{"0", true, false, 2},
                {"Off", false, false, 4},
                {"Frozen", true, true, 6},
                {"NotInTable", true, false, 7}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(l[i].name, want[i].name);
        EXPECT_EQ(l[i].id, i);
        EXPECT_EQ(l[i].on, want[i].on);
        EXPECT_EQ(l[i].frozen, want[i].frozen);
        EXPECT_EQ(l[i].color, want[i].color);
    }
    // Layer names are matched without regard to case.
    EXPECT_EQ(db.blockRecords()[0].entities[0].layer, 2);
}

TEST(DxfReader, LayoutBlockNamesInEveryCase) {
    struct Case {
        const char* inFile;
        const char* name;
    } cases[] = {{"*Model_Space", "*MODEL_SPACE"},     {"*model_space", "*MODEL_SPACE"},
                 {"$MODEL_SPACE", "*MODEL_SPACE"},     {"*Paper_Space", "*PAPER_SPACE"},
                 {"*Paper_Space12", "*PAPER_SPACE12"}, {"*Model_Space2", "*Model_Space2"},
                 {"Model_Space", "Model_Space"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inFile);
        Tags blocks = {{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"},  {2, c.inFile},
                       {10, "0"},      {0, "LINE"},   {0, "ENDBLK"}, {0, "ENDSEC"}};
        Database db = read(test::asciiDxf(test::withEntities({}, blocks)));
        int index = db.findBlock(c.name);
        ASSERT_GE(index, 0);
        EXPECT_EQ(db.blockRecords()[index].name, c.name);
        EXPECT_EQ(db.blockRecords()[index].entities.size(), 1u);
    }
}

TEST(DxfReader, BlockRecordOrder) {
    // The table names the blocks first; BLOCKS may list them in another order.
    Tags tables = {
        {0, "SECTION"},      {2, "TABLES"},       {0, "TABLE"},        {2, "BLOCK_RECORD"},
        {0, "BLOCK_RECORD"}, {2, "*Paper_Space"}, {0, "BLOCK_RECORD"}, {2, "Zeta"},
        {0, "BLOCK_RECORD"}, {2, "*Model_Space"}, {0, "BLOCK_RECORD"}, {2, "Alpha"},
        {0, "ENDTAB"},       {0, "ENDSEC"},       {0, "SECTION"},      {2, "BLOCKS"},
        {0, "BLOCK"},        {2, "Alpha"},        {10, "1"},           {20, "2"},
        {0, "ENDBLK"},       {0, "BLOCK"},        {2, "Extra"},        {0, "ENDBLK"},
        {0, "ENDSEC"}};
    Database db = read(test::asciiDxf(test::withEntities({}, tables)));
    std::vector<std::string> names;
    for (const auto& b : db.blockRecords()) {
        names.push_back(b.name);
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"*MODEL_SPACE", "*PAPER_SPACE", "Zeta", "Alpha", "Extra"}));
    EXPECT_EQ(db.blockRecords()[3].base, (Point3{1, 2, 0}));
}

TEST(DxfReader, SequencesAndPaperSpace) {
    Tags entities = {{0, "POLYLINE"}, {66, "1"},     {70, "1"},     {0, "VERTEX"}, {10, "1"},
                     {42, "0.5"},     {0, "VERTEX"}, {10, "2"},     {0, "SEQEND"}, {0, "INSERT"},
                     {2, "B"},        {66, "1"},     {0, "ATTRIB"}, {1, "x"},      {0, "SEQEND"},
                     {0, "CIRCLE"},   {67, "1"},     {40, "2"},     {0, "SEQEND"}};
    Database db = read(test::asciiDxf(test::withEntities(entities)));
    const auto& ms = db.blockRecords()[Database::kModelSpace].entities;
    const auto& ps = db.blockRecords()[Database::kPaperSpace].entities;
    ASSERT_EQ(ms.size(), 3u);
    EXPECT_EQ(ms[0].vertices.size(), 2u);
    EXPECT_EQ(ms[0].vertices[0].bulge, 0.5);
    EXPECT_TRUE(ms[0].seqEnd);
    EXPECT_EQ(ms[1].attribRecords, 1u);
    EXPECT_TRUE(ms[1].seqEnd);
    EXPECT_EQ(ms[1].extra->block, -1); // no block "B" in the file
    // A SEQEND with nothing before it is a record of its own.
    EXPECT_EQ(db.typeNames()[ms[2].typeIndex], "SEQEND");
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(ps[0].kind, EntityKind::Circle);
}

TEST(DxfReader, CountsBoundedByTheData) {
    // The stated vertex count is not trusted: the list holds what the file holds.
    Tags entities = {{0, "LWPOLYLINE"}, {90, "2000000000"}, {10, "1"},
                     {20, "2"},         {10, "3"},          {20, "4"}};
    for (bool binary : {false, true}) {
        Tags tags = test::withEntities(entities);
        Database db = read(binary ? test::binaryDxf(tags, true) : test::asciiDxf(tags));
        EXPECT_EQ(db.blockRecords()[0].entities.at(0).vertices.size(), 2u);
    }
}

TEST(DxfReader, DamagedInputFailsCleanly) {
    std::string good = test::asciiDxf(test::withEntities(kLine));
    std::string goodBinary = test::binaryDxf(test::withEntities(kLine), true);
    struct Case {
        const char* name;
        std::string data;
        const char* message;
    } cases[] = {
        {"empty file", "", "not a DXF file"},
        {"binary that is not a DXF", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "not a DXF"},
        {"text that is not a DXF", "hello\nworld\n", "not a DXF"},
        {"cut inside ENTITIES", good.substr(0, good.find("LINE") + 8), "ends inside"},
        {"cut after a code", "0\nSECTION\n2\nENTITIES\n0\n", "ends after group code"},
        {"binary cut inside a value", goodBinary.substr(0, goodBinary.size() - 30), "ends"},
        {"binary sentinel only", std::string(DxfTokenizer::kBinarySentinel), "not a DXF"},
        {"non-numeric group code", "0\nSECTION\n2\nENTITIES\nX1\nLINE\n", "is not a number"},
        {"wrong value type", test::asciiDxf(test::withEntities({{0, "LINE"}, {10, "abc"}})),
         "not a number"},
        {"integer that is text", test::asciiDxf(test::withEntities({{0, "LINE"}, {62, "red"}})),
         "not a number"},
        {"value not finite", test::asciiDxf(test::withEntities({{0, "LINE"}, {10, "nan"}})),
         "not a number"},
        {"group outside a section", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n8\nX\n",
         "outside a section"},
        // A record inside the header is named, with the variable before it, in both encodings;
        // one with an empty or unprintable name shows as such.
        {"record inside the header", test::asciiDxf(kStrayHeaderRecord),
         "record \"LINE\" after the variable \"$ACADVER\" inside the HEADER section at line"},
        {"binary record inside the header", test::binaryDxf(kStrayHeaderRecord, true),
         "record \"LINE\" after the variable \"$ACADVER\" inside the HEADER section at byte"},
        {"binary record without a name",
         test::binaryDxf({{0, "SECTION"}, {2, "HEADER"}, {0, ""}, {0, "ENDSEC"}}, false),
         "record \"\" inside the HEADER section at byte"},
        {"record of control bytes",
         test::binaryDxf({{0, "SECTION"}, {2, "HEADER"}, {0, "\x01\x7F"}}, true),
         "record \"\\x01\\x7F\" inside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string error = readError(c.data);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(DxfReader, TruncatedFixtureFails) {
    std::string dir = test::fixtureDir();
    for (const char* file : {"AC1009_libredwg_r11-entities-3d.dxf", "AC1012_ezdxf_bin_dxf_r13.dxf",
                             "AC1009_acadsharp_sample_binary.dxf"}) {
        SCOPED_TRACE(file);
        std::ifstream in(dir + "/dxf/" + file, std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), {});
        ASSERT_GT(data.size(), 1000u);
        for (std::size_t cut : {data.size() / 3, data.size() / 2, data.size() - 200}) {
            readError(data.substr(0, cut));
        }
    }
}

TEST(DxfReader, MissingFile) {
    Database db;
    ReadResult r = DxfReader::readFile("/nonexistent/drawing.dxf", db);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("cannot open"), std::string::npos);
}

} // namespace
} // namespace cadkit
