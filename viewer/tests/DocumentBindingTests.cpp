// Binding the document to the scene graph: the repair loop's passes and messages through
// stand-in steps, the real repair against an empty test registry, the fatal exit, and the
// program folder taken from the executable.
#include "viewer/tests/StubSceneGraph.h"
#include "viewer/tests/ViewerTestSupport.h"

#include "viewer/core/ProgramFolder.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/CMyKalvexDocBinding.h"
#include "platform/com/ComRuntime.h"
#include "platform/ui/MessageBox.h"

#include <filesystem>
#include <unistd.h>
#include <vector>

namespace {

const std::string kBinDir = KX_BIN_DIR;

class DocumentBindingTest : public ViewerFixture {
protected:
    void SetUp() override {
        ViewerFixture::SetUp();
        oldHook_ = kx::SetMessageBoxHook(
            [this](const std::string& text, const std::string& caption, UINT type) {
                messages_.push_back(text);
                EXPECT_EQ(caption, "Kalvex");
                EXPECT_EQ(type & 0xF0, kx::MB_ICONERROR);
                return kx::IDOK;
            });
        oldExeDir_ = g_szExeDir;
    }
    void TearDown() override {
        kx::SetMessageBoxHook(oldHook_);
        g_szExeDir = oldExeDir_;
        ViewerFixture::TearDown();
    }
    std::vector<std::string> messages_;
    kx::MessageBoxHook oldHook_;
    std::string oldExeDir_;
};

// A world of the repair loop: whether the library is there, how many registrations it takes
// before the class is registered (-1: never), and whether a creation after that succeeds.
struct RepairCase {
    const char* name;
    bool firstCreationWorks;
    bool libraryPresent;
    int registrationsNeeded;
    bool laterCreationWorks;
    // expected
    bool bound;
    int registrations;
    int waitedMs;
    const char* message; // null: none
};

TEST_F(DocumentBindingTest, RepairLoopTable) {
    const RepairCase cases[] = {
        {"bound at once", true, true, 0, true, true, 0, 0, nullptr},
        {"library missing", false, false, -1, true, false, 0, 0, kSceneGraphNotFoundMessage},
        {"registered but failing: one pass", false, true, 0, false, false, 0, 0,
         kSceneGraphInitFailedMessage},
        {"registration repaired", false, true, 1, true, true, 1, 500, nullptr},
        {"registration never takes: 11 passes", false, true, -1, false, false, 11, 5500,
         kSceneGraphInitFailedMessage},
        {"repaired on the 11th pass", false, true, 11, true, true, 11, 5500, nullptr},
    };
    for (const RepairCase& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.clear();
        StubSceneGraph scene;
        int creations = 0, registrations = 0, waited = 0;
        SceneGraphBindingSteps steps;
        steps.create = [&](ISceneGraph** out) {
            const bool works = creations++ == 0 ? c.firstCreationWorks : c.laterCreationWorks;
            *out = works ? &scene : nullptr;
            return works ? S_OK : REGDB_E_CLASSNOTREG;
        };
        steps.libraryPresent = [&] { return c.libraryPresent; };
        steps.registered = [&] {
            return c.registrationsNeeded >= 0 && registrations >= c.registrationsNeeded;
        };
        steps.registerLibrary = [&] { ++registrations; };
        steps.wait = [&](int ms) { waited += ms; };

        ISceneGraph* bound = BindSceneGraph(steps);
        EXPECT_EQ(bound != nullptr, c.bound);
        EXPECT_EQ(registrations, c.registrations);
        EXPECT_EQ(waited, c.waitedMs);
        if (c.message)
            EXPECT_EQ(messages_, std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(messages_.empty());
    }
}

// With nothing registered, the repair registers the program folder's library in this process
// and the document is bound to the one scene graph.
TEST_F(DocumentBindingTest, RealRepairRegistersTheLibraryInProcess) {
    g_szExeDir = kBinDir;
    SetSceneGraphBinder({});
    {
        CMyKalvexDoc one;
        CMyKalvexDoc two;
        ASSERT_NE(one.GetSceneGraph(), nullptr);
        EXPECT_EQ(one.GetSceneGraph(), two.GetSceneGraph());
        LONG empty = 0;
        one.ResetSceneGraph();
        EXPECT_EQ(one.GetSceneGraph()->IsEmpty(&empty), S_OK);
        EXPECT_EQ(empty, 1);
    }
    EXPECT_TRUE(messages_.empty());
    CoFreeUnusedLibraries();
}

// Without the library the real steps give the first message and no registration is tried.
TEST_F(DocumentBindingTest, RealStepsWithoutTheLibrary) {
    g_szExeDir = root_;
    EXPECT_EQ(BindSceneGraph(RealSceneGraphBindingSteps()), nullptr);
    EXPECT_EQ(messages_, std::vector<std::string>{kSceneGraphNotFoundMessage});
    EXPECT_FALSE(std::filesystem::exists(HiveFile("HKEY_CLASSES_ROOT")));
}

using DocumentBindingDeathTest = DocumentBindingTest;

// A document that cannot bind ends the process with a failure code after its message; with no
// message host the message goes to standard error.
TEST_F(DocumentBindingDeathTest, UnboundDocumentExitsNonZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    g_szExeDir = root_;
    EXPECT_EXIT(
        {
            kx::SetMessageBoxHook({});
            SetSceneGraphBinder({});
            CMyKalvexDoc doc;
        },
        ::testing::ExitedWithCode(kBindingFailedExitCode), "Graphic subsystem component not found");
}

// The program folder is the real executable's, whatever the current folder and however the
// program was reached.
TEST_F(DocumentBindingTest, ProgramFolderFromTheExecutable) {
    const std::string tests = std::filesystem::canonical(kBinDir + "/../tests").string();
    const std::string cwd = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(root_.c_str()), 0);
    EXPECT_EQ(ProgramFolderOf(), tests);
    const std::string link = root_ + "/kalvex";
    std::filesystem::create_symlink("/proc/self/exe", link);
    EXPECT_EQ(ProgramFolderOf(link), tests);
    EXPECT_EQ(ProgramFolderOf(root_ + "/missing"), "");
    ASSERT_EQ(chdir(cwd.c_str()), 0);
}

} // namespace
