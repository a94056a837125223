// Cancel pressed while the scene is built from a finished read: the build stops at its next
// mesh or slice of a mesh, what was built is taken back, the scene is as it was and the import
// says it was cancelled; at the very end of the build as much as at its start.
#include "testsupport/MessageCapture.h"
#include "testsupport/StlFiles.h"
#include "translators/trelix/TrelixImport.h"
#include "translators/trelix/tests/TrelixRecordingScene.h"
#include "translators/trelix/tests/TrelixTestFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using namespace trelix_test;

namespace {

constexpr char kBuilding[] = "Building the scene...";

// A progress window whose Cancel is pressed at the `cancelAt`-th look at it once the build has
// begun (0: never); it counts the looks of the build.
class CancelInTheBuild final : public TrelixProgress {
public:
    explicit CancelInTheBuild(int cancelAt) : m_cancelAt(cancelAt) {}
    void SetCaption(const std::string&) override {}
    void SetStatus(const std::string& text) override { m_building = text == kBuilding; }
    void SetPosition(int) override {}
    bool Cancelled() override {
        if (!m_building)
            return false;
        ++looks;
        return looks == m_cancelAt;
    }
    int looks = 0;

private:
    int m_cancelAt;
    bool m_building = false;
};

struct BuildCancelCase {
    const char* name;
    const char* file; // in the test's folder
    bool generated;   // the large STL above, else a copy of the fixture of that name
    // The look to cancel at: 1 the first, -1 the last a whole build makes, -2 the middle one.
    int cancelAt;
};

void PrintTo(const BuildCancelCase& c, std::ostream* os) {
    *os << c.name;
}

const BuildCancelCase kBuildCancelCases[] = {
    {"AssemblyBeforeItsFirstPart", "step/pythonocc_as1-oc-214.stp", false, 1},
    {"AssemblyHalfWay", "step/pythonocc_as1-oc-214.stp", false, -2},
    {"AssemblyAfterItsLastPart", "step/pythonocc_as1-oc-214.stp", false, -1},
    {"LargeMeshBetweenSlices", "row.stl", true, 2},
    {"LargeMeshAfterItsEnd", "row.stl", true, -1},
};

class TrelixBuildCancel : public testing::TestWithParam<BuildCancelCase> {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("trelix-build-cancel-" + std::to_string(::getpid()) + "-" +
                 std::to_string(testing::UnitTest::GetInstance()->random_seed()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    HRESULT Import(const fs::path& file, TrelixRecordingScene& scene, TrelixProgress& progress) {
        TrelixOptions options;
        options.timeLimit = 300;
        LONG top = -1;
        return ImportExchangeFile(file.string(), options, kReader, &scene, &progress, &top);
    }

    fs::path m_dir;
};

TEST_P(TrelixBuildCancel, TakesBackWhatWasBuilt) {
    const BuildCancelCase& c = GetParam();
    const fs::path file = m_dir / fs::path(c.file).filename();
    if (c.generated)
        WriteStlRowsOfTriangles(file.string(), 300000);
    else
        fs::copy_file(kFixtures / c.file, file);

    // A whole build first, for the number of looks it makes and what it builds.
    TrelixRecordingScene whole;
    CancelInTheBuild never(0);
    {
        MessageCapture capture;
        ASSERT_EQ(Import(file, whole, never), S_OK);
    }
    ASSERT_FALSE(whole.nodes.empty());
    ASSERT_GE(never.looks, 2) << "the build looks at Cancel at least at its start and its end";
    const int at = c.cancelAt == -1   ? never.looks
                   : c.cancelAt == -2 ? (never.looks + 1) / 2
                                      : c.cancelAt;

    TrelixRecordingScene scene;
    CancelInTheBuild cancel(at);
    MessageCapture capture;
    EXPECT_EQ(Import(file, scene, cancel), E_FAIL);
    EXPECT_EQ(cancel.looks, at) << "the build stops at the look that saw Cancel";
    EXPECT_TRUE(scene.nodes.empty()) << scene.nodes.size() << " nodes left";
    ASSERT_EQ(capture.messages.size(), 1u);
    EXPECT_NE(capture.messages[0].find("cancelled"), std::string::npos) << capture.messages[0];
    EXPECT_NE(capture.messages[0].find(file.filename().string()), std::string::npos)
        << capture.messages[0];
}

INSTANTIATE_TEST_SUITE_P(Builds, TrelixBuildCancel, testing::ValuesIn(kBuildCancelCases),
                         [](const testing::TestParamInfo<BuildCancelCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
