// The first-frame clock against the window's real buffer swaps: `kalvex FILE` runs with the
// clock asked for and with a preloaded swap clock (testsupport/SwapClock.c) that writes the
// moment each swap begins and returns on the same standard error. The line that says the model
// was shown must come after the return of the first swap that began once the model was painted:
// before it, the picture is not yet on the screen.
#include "testsupport/ProgramRun.h"
#include "testsupport/RegistryTestDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr char kShownLine[] = "kalvex: first frame shown at ";
constexpr char kPaintedLine[] = "kalvex: first model picture painted at ";
constexpr char kSwapBegins[] = "swap begins at ";
constexpr char kSwapReturned[] = "swap returned at ";
constexpr double kDeadlineSeconds = 120;

// Runs `kalvex FILE` with the clocks until it says its model was shown (or ends, or the
// deadline passes), then ends it: all it wrote on standard error.
std::string RunToFirstFrame(const std::string& file) {
    ScopedEnv clock("KALVEX_FIRST_FRAME_CLOCK", "1");
    ScopedEnv preload("LD_PRELOAD", KX_SWAP_CLOCK);
    ScopedEnv scale("QT_SCALE_FACTOR", "1");
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
    std::string program = kBin + "/kalvex", argument = file;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    std::string said;
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    while (pid > 0 && elapsed() < kDeadlineSeconds) {
        const size_t at = said.find(kShownLine);
        if (at != std::string::npos && said.find('\n', at) != std::string::npos)
            break;
        pollfd p{ends[0], POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(ends[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        said.append(buffer, static_cast<size_t>(n));
    }
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(ends[0]);
    return said;
}

// The clock reading of every line that starts with `marker`, in the order written.
std::vector<double> Readings(const std::string& said, const char* marker) {
    std::vector<double> readings;
    std::istringstream lines(said);
    const std::string wanted = marker;
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, wanted.size(), wanted) == 0)
            readings.push_back(std::atof(line.c_str() + wanted.size()));
    return readings;
}

struct FirstFrameCase {
    const char* name;
    const char* file; // below the test data folder
};

const FirstFrameCase kCases[] = {
    {"drawing", "/cad/dxf/AC1009_libredwg_example_r12.dxf"},
    {"saved scene", "/qmx/cube777.qmx"},
};

class FirstFrameClockTest : public RegistryDirFixture,
                            public ::testing::WithParamInterface<FirstFrameCase> {};

TEST_P(FirstFrameClockTest, TheShownLineComesAfterTheSwapOfThePaintedModelReturned) {
    for (const char* library : {"/libnodara.so", "/Translators/libdrafton.so"})
        ASSERT_EQ(RunProgram({kBin + "/kalvex-regsvr", "-s", kBin + library}), 0);
    const std::string said = RunToFirstFrame(std::string(KX_TEST_DATA) + GetParam().file);
    const std::vector<double> shown = Readings(said, kShownLine);
    const std::vector<double> painted = Readings(said, kPaintedLine);
    const std::vector<double> begins = Readings(said, kSwapBegins);
    const std::vector<double> returned = Readings(said, kSwapReturned);
    ASSERT_EQ(shown.size(), 1u) << said;
    ASSERT_EQ(painted.size(), 1u) << said;
    ASSERT_FALSE(begins.empty()) << "the shown line came before any swap began:\n" << said;
    // The swaps of the one window run one after another: the n-th return ends the n-th begin.
    size_t swap = 0;
    while (swap < begins.size() && begins[swap] < painted[0])
        ++swap;
    ASSERT_LT(swap, returned.size()) << "no swap returned after the model was painted:\n" << said;
    EXPECT_GE(shown[0], returned[swap])
        << "the shown line came " << (returned[swap] - shown[0]) * 1000
        << " ms before the swap that showed the model returned:\n"
        << said;
}

INSTANTIATE_TEST_SUITE_P(Files, FirstFrameClockTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == ' ')
                                     c = '_';
                             return name;
                         });

} // namespace
