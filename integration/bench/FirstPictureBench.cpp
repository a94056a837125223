// The first picture of a large drawing: the time from starting `kalvex FILE` to its first shown
// frame for the generated drawing (about 50 MB, or the size in MB given as the first argument),
// beside f3d's time to render the same file off-screen into a picture (`f3d --output`), the
// whole of each process from its start. Kalvex says when its first frame with the model reached
// the screen: with KALVEX_FIRST_FRAME_CLOCK set it prints the monotonic clock at the first buffer
// swap after a pane painted the model; the bench then ends it. One warm-up run of each, then
// runs in turns (three, or the count given second); prints the best and worst of each and the
// ratio of the bests. Target: Kalvex at most 0.8 times f3d; exit code 1 when missed, 2 when a
// program cannot run. Needs an X display and f3d: scripts/first-picture-bench.sh installs f3d
// (for this benchmark only) and starts Xvfb.
#include "integration/bench/GeneratedDrawing.h"
#include "integration/bench/RunProgram.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

constexpr double kTimeoutSeconds = 600;
constexpr char kShownLine[] = "kalvex: first frame shown at ";

// The time from starting kalvex on the drawing to its first shown frame; none when it did not
// show one in time. The process is ended either way.
std::optional<double> KalvexFirstFrame(const std::string& kalvex, const fs::path& drawing) {
    ClockedProgram program({kalvex, drawing.string()});
    if (!program.Started())
        return std::nullopt;
    const std::optional<double> shown = program.WaitForClockLine(kShownLine, kTimeoutSeconds);
    program.End();
    if (!shown)
        std::fprintf(stderr, "kalvex showed no frame; it said:\n%s\n", program.Said().c_str());
    return shown;
}

// f3d's time to render the drawing into a picture off-screen; none when it failed.
std::optional<double> F3dRender(const std::string& f3d, const fs::path& drawing,
                                const fs::path& picture) {
    fs::remove(picture);
    const Clock::time_point start = Clock::now();
    const int rc = RunProgram({f3d, "--output=" + picture.string(), drawing.string()});
    const double seconds = Since(start);
    if (rc != 0 || !fs::exists(picture)) {
        std::fprintf(stderr, "f3d did not render the drawing (exit %d)\n", rc);
        return std::nullopt;
    }
    return seconds;
}

std::string FindOnPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin";
    size_t from = 0;
    while (from <= folders.size()) {
        const size_t to = std::min(folders.find(':', from), folders.size());
        const fs::path candidate = fs::path(folders.substr(from, to - from)) / name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        from = to + 1;
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "needs an X display: scripts/first-picture-bench.sh runs it\n");
        return 2;
    }
    const std::string f3d = FindOnPath("f3d");
    if (f3d.empty()) {
        std::fprintf(stderr, "needs f3d: scripts/first-picture-bench.sh installs it\n");
        return 2;
    }
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 50.0;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    char pattern[] = "/tmp/kx-first-picture-bench-XXXXXX";
    const fs::path scratch = mkdtemp(pattern);
    setenv("KALVEX_REGISTRY_DIR", (scratch / "registry").c_str(), 1);
    setenv("KALVEX_FIRST_FRAME_CLOCK", "1", 1);
    setenv("QT_SCALE_FACTOR", "1", 1);
    const std::string bin = KX_BIN_DIR;
    for (const char* library : {"/libnodara.so", "/Translators/libdrafton.so"})
        if (RunProgram({bin + "/kalvex-regsvr", "-s", bin + library}) != 0) {
            std::fprintf(stderr, "cannot register %s\n", library);
            return 2;
        }
    const fs::path drawing = scratch / "generated.dxf";
    WriteGeneratedDxf(drawing, megabytes);
    const fs::path picture = scratch / "f3d.png";
    std::printf("First picture of the generated drawing (%.1f MB): one warm-up run of each, then "
                "%d in turns\n",
                static_cast<double>(fs::file_size(drawing)) / 1e6, runs);

    bool ran = KalvexFirstFrame(bin + "/kalvex", drawing) && F3dRender(f3d, drawing, picture);
    std::vector<double> kalvex, viewer;
    for (int run = 0; ran && run < runs; ++run) {
        const auto k = KalvexFirstFrame(bin + "/kalvex", drawing);
        const auto f = F3dRender(f3d, drawing, picture);
        ran = k && f;
        if (ran) {
            kalvex.push_back(*k);
            viewer.push_back(*f);
            std::printf("  run %d: kalvex %.3f s, f3d %.3f s\n", run + 1, *k, *f);
        }
    }
    fs::remove_all(scratch);
    if (!ran)
        return 2;
    const auto [kBest, kWorst] = std::minmax_element(kalvex.begin(), kalvex.end());
    const auto [fBest, fWorst] = std::minmax_element(viewer.begin(), viewer.end());
    const double ratio = *kBest / *fBest;
    std::printf("  kalvex FILE to its first shown frame: best %.3f s, worst %.3f s\n", *kBest,
                *kWorst);
    std::printf("  f3d rendering it off-screen (--output): best %.3f s, worst %.3f s\n", *fBest,
                *fWorst);
    std::printf("  kalvex against f3d, best against best: %.2f (limit 0.8): %s\n", ratio,
                ratio <= 0.8 ? "met" : "missed");
    return ratio <= 0.8 ? 0 : 1;
}
