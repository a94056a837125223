// The program's start to its first window: the time from starting `kalvex` (no file, a fresh
// profile, the program folder's scene graph and translators registered) to the first picture
// its window puts on the screen. Kalvex says when: with KALVEX_FIRST_FRAME_CLOCK set it prints
// the monotonic clock once its first buffer swap has returned and the X server holds the
// pixels ("kalvex: first window shown at S"); the bench
// then ends it. One warm-up run, then five (or the count given first); prints each run, the best
// and the median. Budget: the median within 1.5 s; exit code 1 when missed, 2 when the program
// cannot run. Needs an X display (Xvfb will do: xvfb-run -a -s "-screen 0 1600x1200x24").
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kBudgetSeconds = 1.5;
constexpr double kTimeoutSeconds = 60;
constexpr char kShownLine[] = "kalvex: first window shown at ";

double Since(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

int Run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Seconds from the start of `kalvex` to its first window on the screen; none when it showed
// none in time. The process is ended either way.
std::optional<double> FirstWindow(const std::string& kalvex) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    std::string program = kalvex;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return std::nullopt;
    }
    std::optional<double> shown;
    std::string text;
    char buffer[4096];
    while (!shown && Since(start) < kTimeoutSeconds) {
        pollfd p{pipeEnds[0], POLLIN, 0};
        if (poll(&p, 1, 500) <= 0)
            continue;
        const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
        if (n <= 0)
            break; // the program ended
        text.append(buffer, static_cast<size_t>(n));
        const size_t at = text.find(kShownLine);
        const size_t end = at == std::string::npos ? at : text.find('\n', at);
        if (end != std::string::npos) {
            const double clock = std::atof(text.c_str() + at + sizeof kShownLine - 1);
            shown = clock - std::chrono::duration<double>(start.time_since_epoch()).count();
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(pipeEnds[0]);
    if (!shown)
        std::fprintf(stderr, "kalvex showed no window; it said:\n%s\n", text.c_str());
    return shown;
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "needs an X display (xvfb-run -a -s \"-screen 0 1600x1200x24\")\n");
        return 2;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    char pattern[] = "/tmp/kx-start-bench-XXXXXX";
    const fs::path scratch = mkdtemp(pattern);
    setenv("KALVEX_REGISTRY_DIR", (scratch / "registry").c_str(), 1);
    setenv("KALVEX_FIRST_FRAME_CLOCK", "1", 1);
    setenv("QT_SCALE_FACTOR", "1", 1);
    const std::string bin = KX_BIN_DIR;
    std::vector<std::string> servers{bin + "/libnodara.so"};
    for (const auto& entry : fs::directory_iterator(bin + "/Translators"))
        if (entry.path().extension() == ".so")
            servers.push_back(entry.path().string());
    for (const std::string& server : servers)
        if (Run({bin + "/kalvex-regsvr", "-s", server}) != 0) {
            std::fprintf(stderr, "cannot register %s\n", server.c_str());
            return 2;
        }

    std::printf("kalvex start to its first window (no file, fresh profile): one warm-up run, "
                "then %d\n",
                runs);
    bool ran = FirstWindow(bin + "/kalvex").has_value();
    std::vector<double> times;
    for (int run = 0; ran && run < runs; ++run) {
        const auto seconds = FirstWindow(bin + "/kalvex");
        ran = seconds.has_value();
        if (ran) {
            times.push_back(*seconds);
            std::printf("  run %d: %.3f s\n", run + 1, *seconds);
        }
    }
    fs::remove_all(scratch);
    if (!ran)
        return 2;
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("  best %.3f s, median %.3f s, worst %.3f s (budget: median within %.1f s): %s\n",
                times.front(), median, times.back(), kBudgetSeconds,
                median <= kBudgetSeconds ? "met" : "missed");
    return median <= kBudgetSeconds ? 0 : 1;
}
