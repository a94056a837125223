// The scene files: the VRML 1.0 and POV-Ray texts of small scenes written out by hand, the
// mesh's blocks of a hundred, the mirrored and sectioned cases, notes, and files that cannot be
// created.
#include "scenegraph/tests/unit/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class SceneExport : public ElementTest {
protected:
    void SetUp() override {
        ElementTest::SetUp();
        m_dir = std::filesystem::temp_directory_path() /
                ("kx-export-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override {
        std::filesystem::remove_all(m_dir);
        ElementTest::TearDown();
    }
    // The file that WriteVRML (or WritePoVRay) wrote, S_OK expected.
    std::string Vrml(TestSceneGraph& sg) { return Written(sg, true); }
    std::string Pov(TestSceneGraph& sg) { return Written(sg, false); }
    std::string Written(TestSceneGraph& sg, bool vrml) {
        const std::string path = m_dir / (vrml ? "scene.wrl" : "scene.pov");
        kx::BstrHolder name(kx::BstrFromUtf8(path));
        EXPECT_EQ(vrml ? sg.WriteVRML(name.get()) : sg.WritePoVRay(name.get()), S_OK);
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path m_dir;
};

const std::string kVrmlHeader = "#VRML V1.0 ascii\n\r\nSeparator {\r\n";
const std::string kVrmlSceneEnd = "}\r\n";

// The POV-Ray header of a scene whose root kept its defaults, with the floor's height.
std::string PovHeader(const std::string& floor) {
    return "#global_settings { assumed_gamma 2.2 }\n#include \"colors.inc\"\n"
           "#include \"shapes.inc\"\n\n"
           "camera {\n location <0.000, 0.000, 0.000>\n look_at <0.000, 0.000, 0.000> }\n\n"
           "light_source { <0.000, 0.000, 0.000> color White }\n\n"
           "background { color rgb <0.196 0.196 0.588> }\n\n"
           "plane { z, " +
           floor + " \ntexture {pigment {color rgb <0.2 0.2 0.5>}}\n }\n\n";
}

const std::string kTranslated =
    "matrix < 1.0000,  0.0000,  0.0000  0.0000,  1.0000,  0.0000  0.0000,  0.0000,  1.0000  "
    "1.0000  2.0000  3.0000  >\n";
const std::string kCyan = "texture { pigment { color rgb <0.000, 0.850, 0.850> } }\n";

// One triangle in a part placed at (1, 2, 3) below the root; the instance id.
LONG OneTriangle(TestSceneGraph& sg, LONG parent = RootNodeID) {
    const LONG part = sg.Part();
    const LONG instance = sg.Instance(parent, part);
    sg.Mesh(part, {Tri(0, 0, 0, 1, 0, 0, 0, 1, 0)});
    LONG err = 0;
    sg.Translate(instance, 1, 2, 3, &err);
    return instance;
}

std::string TriangleFaceSet(const char* ordering) {
    return std::string("\r\n\tShapeHints {\r\n\t\tvertexOrdering  ") + ordering +
           "\r\n\t\tshapeType       UNKNOWN_SHAPE_TYPE\r\n\t\tfaceType        CONVEX\r\n\t}\r\n"
           "\r\n\tSeparator {\r\n"
           "\r\n\t\tMaterial {\r\n\t\t\tdiffuseColor 0.000000 0.850000 0.850000\r\n\t\t}\r\n"
           "\r\n\t    NormalBinding {\r\n\t\tvalue PER_VERTEX_INDEXED\r\n\t    }\r\n"
           "\r\n\tCoordinate3 {\r\n\t\tpoint [\r\n"
           "\t\t\t1.000000 2.000000 3.000000,\r\n\t\t\t2.000000 2.000000 3.000000,\r\n"
           "\t\t\t1.000000 3.000000 3.000000,\r\n  \t\t\t]}\r\n"
           "\r\n\tNormal {\r\n\t\tvector [\r\n"
           "\t\t\t0.000000 0.000000 1.000000,\r\n\t\t\t0.000000 0.000000 1.000000,\r\n"
           "\t\t\t0.000000 0.000000 1.000000,\r\n \t\t]}\r\n"
           "\r\n\t\tIndexedFaceSet {\r\n\t\t\tcoordIndex [\r\n \t\t\t\t\t0, 1, 2, -1,\r\n"
           "\t\t\t\t\t]\r\n\t\t\t\tnormalIndex\t [\r\n\t\t\t\t\t0, 1, 2, -1,\r\n\t\t\t\t\t]}\r\n"
           "\t\t\t}\r\n";
}

TEST_F(SceneExport, EmptySceneIsTheFrameAlone) {
    TestSceneGraph sg;
    EXPECT_EQ(Vrml(sg), kVrmlHeader + kVrmlSceneEnd);
    // The empty box's own bounds put the floor at -1.
    EXPECT_EQ(Pov(sg), PovHeader("-1.000"));
}

TEST_F(SceneExport, OneTriangleInBothFormats) {
    TestSceneGraph sg;
    OneTriangle(sg);
    EXPECT_EQ(Pov(sg), PovHeader("2.000") +
                           "mesh {\n"
                           "smooth_triangle { <0.000 0.000 0.000>, <0.000 0.000 1.000>, "
                           "<1.000 0.000 0.000>, <0.000 0.000 1.000>, "
                           "<0.000 1.000 0.000>, <0.000 0.000 1.000> }\n" +
                           kTranslated + kCyan + "}\n");
    EXPECT_EQ(Vrml(sg), kVrmlHeader + TriangleFaceSet("COUNTERCLOCKWISE") + kVrmlSceneEnd);
}

TEST_F(SceneExport, MirroredPathsWindClockwiseAndTwoFlipsCancel) {
    TestSceneGraph sg;
    const LONG assembly = sg.Assembly(RootNodeID);
    const LONG instance = OneTriangle(sg, assembly);
    sg.Node(instance)->mirrored = 1;
    EXPECT_EQ(Vrml(sg), kVrmlHeader + TriangleFaceSet("CLOCKWISE") + kVrmlSceneEnd);
    sg.Node(assembly)->mirrored = 1;
    EXPECT_EQ(Vrml(sg), kVrmlHeader + TriangleFaceSet("COUNTERCLOCKWISE") + kVrmlSceneEnd);
}

// The smooth triangles of each POV-Ray mesh block, in order.
std::vector<int> BlockSizes(const std::string& pov) {
    std::vector<int> sizes;
    for (size_t at = pov.find("mesh {\n"); at != std::string::npos;) {
        const size_t next = pov.find("mesh {\n", at + 1);
        const std::string block = pov.substr(at, next == std::string::npos ? next : next - at);
        int count = 0;
        for (size_t t = block.find("smooth_triangle"); t != std::string::npos;
             t = block.find("smooth_triangle", t + 1)) {
            ++count;
        }
        sizes.push_back(count);
        at = next;
    }
    return sizes;
}

TEST_F(SceneExport, MeshBlocksCloseAtEveryHundredthTriangle) {
    const struct {
        int triangles;
        std::vector<int> blocks;
    } cases[] = {{99, {99}}, {100, {99, 1}}, {199, {99, 100}}};
    for (const auto& c : cases) {
        TestSceneGraph sg;
        const LONG part = sg.Part();
        sg.Instance(RootNodeID, part);
        sg.Mesh(part, Fan(c.triangles));
        const std::string pov = Pov(sg);
        EXPECT_EQ(BlockSizes(pov), c.blocks) << c.triangles;
        // Each block closes with the matrix, the colour and its brace.
        const std::string close = "matrix < 1.0000,  0.0000,  0.0000  0.0000,  1.0000,  0.0000  "
                                  "0.0000,  0.0000,  1.0000  0.0000  0.0000  0.0000  >\n" +
                                  kCyan + "}\n";
        size_t closes = 0;
        for (size_t at = pov.find(close); at != std::string::npos; at = pov.find(close, at + 1)) {
            ++closes;
        }
        EXPECT_EQ(closes, c.blocks.size()) << c.triangles;
    }
}

TEST_F(SceneExport, SectionedMeshWritesAnEmptyBlock) {
    TestSceneGraph sg;
    const LONG instance = OneTriangle(sg);
    LONG err = 0;
    ASSERT_EQ(sg.EnableCrossSection(instance, 1, &err), S_OK);
    EXPECT_EQ(Pov(sg), PovHeader("2.000") + "mesh {\n}\n");
}

TEST_F(SceneExport, PolyLineAndDisabledSubtree) {
    TestSceneGraph sg;
    const LONG part = sg.Part();
    sg.Instance(RootNodeID, part);
    sg.PolyLine(part, {{0, 0, 0}, {1, 2, 3}});
    sg.PointSet(part, {{5, 5, 5}});
    // A disabled assembly leaves its mesh out of both files.
    const LONG hidden = sg.Assembly(RootNodeID);
    OneTriangle(sg, hidden);
    LONG err = 0;
    ASSERT_EQ(sg.EnableDrawing(hidden, 0, &err), S_OK);

    EXPECT_EQ(Vrml(sg),
              kVrmlHeader +
                  "\r\n\tSeparator {\r\n"
                  "\r\n\t\tMaterial {\r\n\t\t\tdiffuseColor 0.000000 0.850000 "
                  "0.850000\r\n\t\t}\r\n"
                  "\r\n\t    NormalBinding {\r\n\t\tvalue PER_VERTEX_INDEXED\r\n\t    }\r\n"
                  "\r\n\tCoordinate3 {\r\n\t\tpoint [\r\n"
                  "\t\t\t0.000000 0.000000 0.000000,\r\n"
                  "\t\t\t1.000000 2.000000 3.000000,\r\n  \t\t\t]}\r\n"
                  "\r\n\t\tIndexedLineSet {\r\n\t\t\tcoordIndex [\r\n"
                  " \t\t\t\t\t0,\r\n \t\t\t\t\t1,\r\n\t\t\t\t  -1 ]\r\n\t\t\t\t}\r\n"
                  "\t\t\t}\r\n" +
                  kVrmlSceneEnd);
    EXPECT_EQ(BlockSizes(Pov(sg)), std::vector<int>{});
}

// A note from (0, 0, 0) to (3, 4, 0): leader of length 5, arrow head scaled by 0.25.
const std::string kNoteFragment =
    "\r\n\tSeparator {\r\n"
    "\r\n\t\tMaterial {\r\n\t\t\temissiveColor 0.800000 0.800000 0.800000\r\n\t\t}\r\n"
    "\r\n\tCoordinate3 {\r\n\t\tpoint [\r\n\t\t\t0.000000 0.000000 0.000000,\r\n"
    "\t\t\t3.000000 4.000000 0.000000,\r\n\t\t\t]\r\n\t\t}\r\n"
    "\r\n\tSeparator {\r\n\r\n\t\tIndexedLineSet {\r\n\t\t\tcoordIndex [\r\n"
    "\t\t\t\t\t0,\r\n\t\t\t\t\t1,\r\n\t\t\t\t\t -1 ]\r\n\t\t\t}\r\n\t\t}\r\n"
    "\r\n\tSeparator {\r\n"
    "\t\t\tTranslation {\r\n\t\t\t\t\t\ttranslation  0.000000 0.000000 0.000000\r\n"
    "\t\t\t\t\t }\r\n"
    "\t\t\tRotation {\r\n\t\t\t\t\t\trotation  0 0 1  2.498092\r\n\t\t\t\t\t }\r\n"
    "\t\t\tRotation {\r\n\t\t\t\t\t\trotation 1 0 0  -0.000000\r\n\t\t\t\t\t }\r\n"
    "\t\t\tTranslation {\r\n\t\t\t\t\t\ttranslation  0 -0.073333 0\r\n\t\t\t\t\t }\r\n"
    "\t\t\tScale {\r\n\t\t\t\t\t\tscaleFactor  0.027778 0.083333 0.027778\r\n\t\t\t\t  }\r\n"
    "\r\n\t\tCone {\r\n\t\t\t\tparts\tALL\r\n\t\t\t\tbottomRadius\t1\r\n"
    "\t\t\t\theight\t\t\t2\r\n\t\t\t}\r\n"
    "\t\t}\r\n"
    "\r\n\t\tMaterial {\r\n\t\t    \temissiveColor 0.000000 0.501961 1.000000\r\n\t\t}\r\n"
    "      Transform {\r\n        rotation  1 0 0  1.570796325\r\n"
    "        translation  3.000000 4.000000 0.000000\r\n      }\r\n"
    "      FontStyle {\r\n        size     0.250000\r\n        family   SANS\r\n"
    "        style    NONE\r\n      }\r\n"
    "      AsciiText {\r\n        string         \"say \\\"hi\\\" \\\\ bye\"\r\n"
    "        spacing        1\r\n        justification  LEFT\r\n        width          10\r\n"
    "      }\r\n"
    "\t}\r\n";

void AddTheNote(TestSceneGraph& sg) {
    const LONG id = sg.Note({0, 0, 0}, {3, 4, 0}, "say \"hi\" \\ bye");
    LONG err = 0;
    sg.SetNoteTextColor(id, 0x00FF8000, &err);
}

TEST_F(SceneExport, NoteFragmentFollowsTheSceneWithItsMessageEscaped) {
    TestSceneGraph sg;
    AddTheNote(sg);
    EXPECT_EQ(Vrml(sg), kVrmlHeader + kVrmlSceneEnd + kNoteFragment);

    // Arrow point on the text position: no angle to take, written as 0, a cone of size 0.
    TestSceneGraph point;
    point.Note({1, 1, 1}, {1, 1, 1}, "x");
    const std::string text = Vrml(point);
    EXPECT_NE(text.find("rotation 1 0 0  0.000000\r\n"), std::string::npos);
    EXPECT_NE(text.find("scaleFactor  0.000000 0.000000 0.000000\r\n"), std::string::npos);
    EXPECT_EQ(text.find("nan"), std::string::npos);
}

TEST_F(SceneExport, NumbersStayInTheCLocaleUnderADecimalComma) {
    const char* commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "it_IT.UTF-8"};
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    const char* found = nullptr;
    for (const char* name : commaLocales) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            found = name;
            break;
        }
    }
    if (found == nullptr) {
        GTEST_SKIP() << "no decimal-comma locale is installed";
    }
    TestSceneGraph sg;
    AddTheNote(sg);
    const std::string text = Vrml(sg);
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(text, kVrmlHeader + kVrmlSceneEnd + kNoteFragment) << found;
}

TEST_F(SceneExport, AFileThatCannotBeCreatedGetsNothing) {
    TestSceneGraph sg;
    OneTriangle(sg);
    const std::string path = m_dir / "missing" / "scene.wrl";
    kx::BstrHolder name(kx::BstrFromUtf8(path));
    EXPECT_EQ(sg.WriteVRML(name.get()), E_FAIL);
    EXPECT_EQ(sg.WritePoVRay(name.get()), E_FAIL);
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
