// OBJ files of lines (`l`) and points (`p`) through the real reader: they come in as polylines
// and point sets beside the faces, and a file with nothing to show is refused, never imported
// empty.
#include "testsupport/MessageCapture.h"
#include "translators/trelix/TrelixImport.h"
#include "translators/trelix/tests/TrelixRecordingScene.h"
#include "translators/trelix/tests/TrelixTestFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Kind = TrelixRecordingScene::Kind;

using namespace trelix_test;

namespace {

struct ObjCase {
    const char* name;
    const char* text;
    bool imports;
    long long triangles;
    std::vector<float> linePoints; // every polyline point in order
    int polylines;
    std::vector<float> loosePoints; // every point set point in order
    const char* message;            // in the refusal, when refused
};

void PrintTo(const ObjCase& c, std::ostream* os) {
    *os << c.name;
}

class TrelixObjLines : public testing::TestWithParam<ObjCase> {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("trelix-obj-" + std::to_string(::getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path m_dir;
};

TEST_P(TrelixObjLines, LinesAndPointsComeIn) {
    const ObjCase& c = GetParam();
    const fs::path file = m_dir / "model.obj";
    std::ofstream(file, std::ios::binary) << c.text;
    TrelixRecordingScene scene;
    MessageCapture capture;
    TrelixOptions options;
    LONG top = -1;
    const HRESULT hr = ImportExchangeFile(file.string(), options, kReader, &scene, nullptr, &top);
    if (!c.imports) {
        EXPECT_EQ(hr, E_FAIL);
        EXPECT_TRUE(scene.nodes.empty());
        ASSERT_EQ(capture.messages.size(), 1u);
        EXPECT_NE(capture.messages[0].find(c.message), std::string::npos) << capture.messages[0];
        return;
    }
    ASSERT_EQ(hr, S_OK) << (capture.messages.empty() ? "" : capture.messages[0]);
    EXPECT_EQ(scene.Triangles(false), c.triangles);
    std::vector<float> linePoints, loosePoints;
    int polylines = 0;
    for (const auto& [id, node] : scene.nodes) {
        if (node.kind != Kind::part)
            continue;
        polylines += node.polylines;
        linePoints.insert(linePoints.end(), node.linePoints.begin(), node.linePoints.end());
        loosePoints.insert(loosePoints.end(), node.loosePoints.begin(), node.loosePoints.end());
    }
    EXPECT_EQ(polylines, c.polylines);
    EXPECT_EQ(linePoints, c.linePoints);
    EXPECT_EQ(loosePoints, c.loosePoints);
}

const ObjCase kObjCases[] = {
    {"LinesOnly",
     "v 0 0 0\nv 1 0 0\nv 1 2 0\nv 0 2 3\nl 1 2 3\nl 3 4\n",
     true,
     0,
     {0, 0, 0, 1, 0, 0, 1, 2, 0, 1, 2, 0, 0, 2, 3},
     2,
     {},
     nullptr},
    // Negative indices count back from the last vertex read; texture indices are passed
    // over; a record continued with a backslash is one record; an index naming no vertex
    // is left out of its line.
    {"IndexForms",
     "v 0 0 0\nv 1 0 0\nl -2/1 -1/2 \\\n 9\nv 5 5 5\nl 0 3 1 # closing\n",
     true,
     0,
     {0, 0, 0, 1, 0, 0, 5, 5, 5, 0, 0, 0},
     2,
     {},
     nullptr},
    {"PointsOnly", "v 1 2 3\nv 4 5 6\np 2 1\n", true, 0, {}, 0, {4, 5, 6, 1, 2, 3}, nullptr},
    {"FacesAndLines",
     "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nl 1 2\n",
     true,
     1,
     {0, 0, 0, 1, 0, 0},
     1,
     {},
     nullptr},
    {"VerticesOnly", "v 0 0 0\nv 1 0 0\n", false, 0, {}, 0, {}, "no shape"},
    {"LineOfOnePoint", "v 0 0 0\nl 1\n", false, 0, {}, 0, {}, "no shape"},
};

INSTANTIATE_TEST_SUITE_P(Files, TrelixObjLines, testing::ValuesIn(kObjCases),
                         [](const testing::TestParamInfo<ObjCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
