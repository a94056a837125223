// Solids in DXF files: their model data decoded to SAT text, ASCII and binary DXF alike, the
// decoding helpers the DWG reader shares, and binary model data of newer files found.
#include "cadkit/tests/CadTestSupport.h"

#include "cadkit/dxf/DxfReader.h"
#include "cadkit/sat/AcisText.h"
#include "cadkit/sat/SabReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cadkit {
namespace {

std::vector<const Entity*> solidsOf(const Database& db) {
    std::vector<const Entity*> out;
    for (const BlockRecord& b : db.blockRecords()) {
        for (const Entity& e : b.entities) {
            if (e.kind == EntityKind::AcisSolid) {
                out.push_back(&e);
            }
        }
    }
    return out;
}

std::string firstLines(const std::string& text, int count) {
    std::size_t end = 0;
    for (int i = 0; i < count && end != std::string::npos; ++i) {
        end = text.find('\n', end == 0 ? 0 : end + 1);
    }
    return text.substr(0, end);
}

TEST(AcisText, ObfuscationIsItsOwnInverse) {
    const std::string plain = "700 0 1 0 \n@33 Some modeller body $-1 -1 $2 #\n";
    EXPECT_EQ(decodeAcisBytes("noi nll n o"), "106 133 1 0");
    EXPECT_EQ(decodeAcisBytes(decodeAcisBytes(plain)), plain);
    EXPECT_EQ(acisTextFromDrawing(plain), plain);
    EXPECT_EQ(acisTextFromDrawing(decodeAcisBytes(plain)), plain);
}

TEST(AcisText, CaretEscapes) {
    struct Case {
        const char* line;
        const char* want;
    } cases[] = {
        {"^ 336>1<:", "^336>1<:"}, {"a^Jb", "a\nb"}, {"a^", "a^"}, {"^a", "^a"}, {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(undoDxfCaretEscapes(c.line), c.want) << c.line;
    }
}

TEST(AcisText, SolidsOfTheDxfFixtures) {
    const std::string dir = test::fixtureDir();
    struct Case {
        const char* file;
        std::size_t solids;
        const char*
            head; // the first solid's SAT text: its header line and the length that opens the next
    } cases[] = {
        {"AC1012_libredwg_example_r13.dxf", 3, "106 26 1 0\nbody $-1 $1 $-1 $-1 #"},
        {"AC1014_libredwg_example_r14.dxf", 3, "106 26 1 0\nbody $-1 $1 $-1 $-1 #"},
        {"AC1015_libredwg_example_2000.dxf", 3, "400 26 1 0\n16 "},
        {"AC1015_libredwg_example_2000_binary.dxf", 3, "400 26 1 0\n16 "},
        {"AC1015_ezdxf_torus_r2000.dxf", 1, "400 0 1 0\n33 "},
        {"AC1018_ezdxf_torus_r2004.dxf", 1, "20800 13 2 0\n@33 "},
        {"AC1021_ezdxf_torus_r2007.dxf", 1, "700 0 1 0\n@33 "},
        {"AC1024_ezdxf_3dsolids.dxf", 5, "700 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Database db;
        ReadResult r = DxfReader::readFile(dir + "/dxf/" + c.file, db);
        ASSERT_TRUE(r.ok) << r.error;
        auto solids = solidsOf(db);
        ASSERT_EQ(solids.size(), c.solids);
        for (const Entity* e : solids) {
            ASSERT_TRUE(e->extra);
            EXPECT_FALSE(e->extra->satBinary);
            EXPECT_FALSE(e->extra->satText.empty());
        }
        const std::string head = c.head;
        EXPECT_EQ(solids[0]->extra->satText.substr(0, head.size()), head)
            << firstLines(solids[0]->extra->satText, 2);
    }
}

TEST(AcisText, AsciiAndBinaryDxfGiveTheSameText) {
    const std::string dir = test::fixtureDir();
    Database ascii, binary;
    ASSERT_TRUE(DxfReader::readFile(dir + "/dxf/AC1015_libredwg_example_2000.dxf", ascii).ok);
    ASSERT_TRUE(
        DxfReader::readFile(dir + "/dxf/AC1015_libredwg_example_2000_binary.dxf", binary).ok);
    auto a = solidsOf(ascii), b = solidsOf(binary);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i]->extra->satText, b[i]->extra->satText) << i;
    }
}

TEST(AcisText, BinaryModelDataIsFoundByTheSolidsHandle) {
    const std::string dir = test::fixtureDir();
    Database db;
    ASSERT_TRUE(DxfReader::readFile(dir + "/dxf/AC1032_ezdxf_sphere_sab.dxf", db).ok);
    auto solids = solidsOf(db);
    ASSERT_EQ(solids.size(), 1u);
    ASSERT_TRUE(solids[0]->extra);
    EXPECT_TRUE(solids[0]->extra->satBinary);
    EXPECT_EQ(solids[0]->extra->handle, 0x9Cu);
    EXPECT_EQ(solids[0]->extra->satText.size(), 567u);
    EXPECT_TRUE(SabReader::isSab(solids[0]->extra->satText));
}

} // namespace
} // namespace cadkit
