// A reader on a leash: one that ignores its budget, is cancelled, closes its output and waits,
// or sends without end is ended with its whole process group, no later than a second after its
// budget; a reader whose starter is killed dies with it; the reader's messages reach the user
// cut to a size a message box can hold, without changing the import's outcome. The readers are
// stand-ins (StandInReader.cpp) that misbehave on purpose.
#include "testsupport/MessageCapture.h"
#include "translators/trelix/TrelixImport.h"
#include "translators/trelix/TrelixReadAhead.h"
#include "translators/trelix/TrelixWorker.h"
#include "translators/trelix/tests/TrelixRecordingScene.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

const std::string kStandIn = KX_STANDIN_READER;

using Clock = std::chrono::steady_clock;

class TrelixLeash : public testing::Test {
protected:
    void SetUp() override {
        // What a reader leaves behind is adopted by this process, which can then see it end.
        ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        m_dir = fs::temp_directory_path() /
                ("trelix-leash-" + std::to_string(::getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
        m_pidFile = m_dir / "pid";
    }
    void TearDown() override {
        // Whatever a failed case left running.
        if (m_group > 0)
            ::kill(-m_group, SIGKILL);
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        fs::remove_all(m_dir);
    }

    std::vector<std::string> StandIn(const char* mode, const char* n = nullptr) const {
        std::vector<std::string> argv{kStandIn, mode, m_pidFile.string()};
        if (n != nullptr)
            argv.push_back(n);
        return argv;
    }

    // The stand-in's process number, once it has written it (within `seconds`); 0 if never.
    // The reader leads a process group of its own.
    pid_t ReaderPid(double seconds) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        pid_t pid = 0, group = 0;
        for (;;) {
            std::ifstream(m_pidFile) >> pid >> group;
            if (pid != 0 || Clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(group, pid);
        m_group = group == pid ? pid : 0;
        return pid;
    }

    // Whether every process of the reader's group is gone within a second, reaping those this
    // process adopted.
    static bool GroupGone(pid_t group) {
        const auto deadline = Clock::now() + std::chrono::seconds(1);
        for (;;) {
            while (::waitpid(-group, nullptr, WNOHANG) > 0) {
            }
            if (::kill(-group, 0) != 0 && errno == ESRCH)
                return true;
            if (Clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    fs::path m_dir;
    fs::path m_pidFile;
    pid_t m_group = 0;
};

// Cancels as soon as the stand-in has said it is running.
class CancelOnceRunning final : public trelix::ReaderWatcher {
public:
    explicit CancelOnceRunning(fs::path pidFile) : m_pidFile(std::move(pidFile)) {}
    void Progress(int, const std::string&) override {}
    bool Cancelled() override { return fs::exists(m_pidFile); }

private:
    fs::path m_pidFile;
};

struct MisbehaviourCase {
    const char* name;
    const char* mode;
    double budget;        // seconds
    uint64_t streamLimit; // bytes; 0: none
    bool cancel;          // Cancel pressed once the reader runs
    trelix::ReaderEnd end;
};

// A case prints as its name, so test lists show the case rather than its bytes.
void PrintTo(const MisbehaviourCase& c, std::ostream* os) {
    *os << c.name;
}

const MisbehaviourCase kMisbehaviours[] = {
    {"IgnoresItsBudget", "lingers", 1, 0, false, trelix::ReaderEnd::timedOut},
    {"IsCancelled", "lingers", 5, 0, true, trelix::ReaderEnd::cancelled},
    {"ClosesItsOutputAndWaits", "closes", 5, 0, false, trelix::ReaderEnd::outputClosed},
    {"SendsWithoutEnd", "endless", 5, uint64_t{1} << 20, false, trelix::ReaderEnd::overLimit},
};

class TrelixMisbehaviour : public TrelixLeash,
                           public testing::WithParamInterface<MisbehaviourCase> {};

TEST_P(TrelixMisbehaviour, EndsTheWholeGroupWithinASecondOfItsBudget) {
    const MisbehaviourCase& c = GetParam();
    CancelOnceRunning cancel(m_pidFile);
    const trelix::ReaderRun run =
        trelix::RunReader(StandIn(c.mode), c.budget, c.cancel ? &cancel : nullptr, c.streamLimit);
    EXPECT_EQ(run.end, c.end);
    EXPECT_LE(run.seconds, c.budget + 1);
    if (c.streamLimit > 0) {
        EXPECT_LE(run.bytes.size(), c.streamLimit);
    }
    const pid_t reader = ReaderPid(0);
    ASSERT_GT(reader, 0);
    EXPECT_TRUE(GroupGone(reader));
}

INSTANTIATE_TEST_SUITE_P(Readers, TrelixMisbehaviour, testing::ValuesIn(kMisbehaviours),
                         [](const testing::TestParamInfo<MisbehaviourCase>& info) {
                             return std::string(info.param.name);
                         });

// The process that started the reader is killed while the reader waits: the reader goes with
// it, whether it was started on the import's thread or on a read ahead's own.
struct StarterCase {
    const char* name;
    bool readAhead;
};

void PrintTo(const StarterCase& c, std::ostream* os) {
    *os << c.name;
}

const StarterCase kStarters[] = {{"ImportThread", false}, {"ReadAheadThread", true}};

class TrelixStarterKilled : public TrelixLeash, public testing::WithParamInterface<StarterCase> {};

TEST_P(TrelixStarterKilled, TakesItsReaderWithIt) {
    const std::vector<std::string> argv = StandIn("waits");
    const pid_t starter = ::fork();
    ASSERT_GE(starter, 0);
    if (starter == 0) {
        if (GetParam().readAhead)
            trelix::ReadAhead(argv, 0).Collect(nullptr);
        else
            trelix::RunReader(argv, 0, nullptr);
        ::_exit(0);
    }
    const pid_t reader = ReaderPid(10);
    ::kill(starter, SIGKILL);
    ::waitpid(starter, nullptr, 0);
    ASSERT_GT(reader, 0);
    EXPECT_TRUE(GroupGone(reader));
}

INSTANTIATE_TEST_SUITE_P(Starters, TrelixStarterKilled, testing::ValuesIn(kStarters),
                         [](const testing::TestParamInfo<StarterCase>& info) {
                             return std::string(info.param.name);
                         });

// Through the import: a reader that sends without end is stopped at what a small file can
// hold, with a message, and the scene stays as it was.
TEST_F(TrelixLeash, EndlessStreamIsRefusedWithAMessage) {
    const fs::path file = m_dir / "model.stl";
    std::ofstream(file) << "solid model\nendsolid model\n";
    TrelixOptions options;
    options.timeLimit = 60;
    options.triangleBudget = 1000;
    TrelixRecordingScene scene;
    MessageCapture capture;
    const std::string script = (m_dir / "reader").string();
    std::ofstream(script) << "#!/bin/sh\nexec '" << kStandIn << "' endless '" << m_pidFile.string()
                          << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    LONG top = -1;
    EXPECT_EQ(ImportExchangeFile(file.string(), options, script, &scene, nullptr, &top), E_FAIL);
    EXPECT_TRUE(scene.nodes.empty());
    ASSERT_EQ(capture.messages.size(), 1u);
    EXPECT_NE(capture.messages[0].find("\"model.stl\" than the file can hold"), std::string::npos)
        << capture.messages[0];
    const pid_t reader = ReaderPid(0);
    ASSERT_GT(reader, 0);
    EXPECT_TRUE(GroupGone(reader));
}

// A reader's messages reach the user cut to 64 KiB, and a read that finished still succeeds.
struct MessageCase {
    const char* name;
    const char* mode;
    const char* n;
    const char* endsWith;
};

void PrintTo(const MessageCase& c, std::ostream* os) {
    *os << c.name;
}

const MessageCase kMessageCases[] = {
    {"OneOfAMegabyte", "long", "1048576", "xxx..."},
    // 65 lines of 1,000 bytes fit, the 66th is cut.
    {"AThousandLines", "many", "1000", "...\n(934 more messages left out)"},
};

class TrelixLongMessages : public TrelixLeash, public testing::WithParamInterface<MessageCase> {};

TEST_P(TrelixLongMessages, AreCutWithoutChangingTheOutcome) {
    const MessageCase& c = GetParam();
    const fs::path file = m_dir / "model.stl";
    std::ofstream(file) << "solid model\nendsolid model\n";
    const std::string script = (m_dir / "reader").string();
    std::ofstream(script) << "#!/bin/sh\nexec '" << kStandIn << "' " << c.mode << " '"
                          << m_pidFile.string() << "' " << c.n << "\n";
    fs::permissions(script, fs::perms::owner_all);
    TrelixRecordingScene scene;
    MessageCapture capture;
    LONG top = -1;
    EXPECT_EQ(ImportExchangeFile(file.string(), TrelixOptions{}, script, &scene, nullptr, &top),
              S_OK);
    // The reader's messages, then the unit the STL file does not give.
    ASSERT_EQ(capture.messages.size(), 2u);
    EXPECT_EQ(capture.messages[1], "model.stl: no units in the file; millimetres assumed");
    const std::string& said = capture.messages[0];
    EXPECT_EQ(said.rfind("Some of \"model.stl\" could not be read:\n", 0), 0u);
    EXPECT_LE(said.size(), size_t{66} << 10);
    const std::string tail = c.endsWith;
    EXPECT_EQ(said.substr(said.size() - std::min(said.size(), tail.size())), tail);
}

INSTANTIATE_TEST_SUITE_P(Messages, TrelixLongMessages, testing::ValuesIn(kMessageCases),
                         [](const testing::TestParamInfo<MessageCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
