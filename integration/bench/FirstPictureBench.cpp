// The first picture of large drawings: the time from starting `kalvex FILE` to its first shown
// frame, and the viewer's peak memory until then, for generated drawings of about 29 and 50 MB
// (or the sizes in MB given first, comma-separated), written into a scratch folder and removed
// afterwards. Kalvex says when its first frame with the model reached the screen: with
// KALVEX_FIRST_FRAME_CLOCK set it prints the monotonic clock once the first swap after a pane
// painted the model has returned and the X server holds its pixels; the bench then ends it.
// Beside each file, in the same turns:
//   - the floor: `kalvex` with no file to its first window on the screen, the start every open
//     pays before it reads a byte;
//   - the peer, f3d, when it is on the PATH: its time to render the same file off-screen into a
//     picture (`f3d --output`), the whole process from its start, and its peak from wait4.
// One warm-up run of each, then runs in turns (three, or the count given second); prints every
// run, then the best and worst of each side and the ratio of the bests.
// Limit: Kalvex's best at most 0.8 times f3d's best, the peer's own figure taken the same way;
// best against best, because a run is only ever slowed by what else the machine does, and the
// best of three in turns repeats within a few per cent on two pinned cores, well inside the
// limit's 20 %. Without f3d the limit is not decided and the bench says so; it still prints
// Kalvex's figures and the floor. Exit code 1 when a limit is missed, 2 when a program cannot
// run. Needs an X display: run it under xvfb-run -a -s "-screen 0 1600x1200x24".
#include "integration/bench/GeneratedDrawing.h"
#include "integration/bench/RunProgram.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kPeerLimit = 0.8;
constexpr double kTimeoutSeconds = 600;
constexpr char kShownLine[] = "kalvex: first frame shown at ";
constexpr char kWindowLine[] = "kalvex: first window shown at ";

double Since(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

struct Measure {
    double seconds = 0;
    double peakMb = 0;
};

// Kalvex from its start to the clock line `marker` (the file's first frame, or with no file the
// first window), its high-water mark then; none when it did not come in time. The process is
// ended either way.
std::optional<Measure> KalvexTo(const std::string& kalvex, const std::optional<fs::path>& file,
                                const char* marker) {
    std::vector<std::string> args{kalvex};
    if (file)
        args.push_back(file->string());
    ClockedProgram program(args);
    if (!program.Started())
        return std::nullopt;
    std::optional<Measure> shown;
    if (const auto seconds = program.WaitForClockLine(marker, kTimeoutSeconds))
        shown = Measure{*seconds, StatusKb(program.Pid(), "VmHWM") / 1024.0};
    program.End();
    if (!shown)
        std::fprintf(stderr, "kalvex did not say \"%s\"; it said:\n%s\n", marker,
                     program.Said().c_str());
    return shown;
}

// f3d's time to render the drawing into a picture off-screen, and its peak; none when it failed.
std::optional<Measure> F3dRender(const std::string& f3d, const fs::path& drawing,
                                 const fs::path& picture) {
    fs::remove(picture);
    const Clock::time_point start = Clock::now();
    rusage usage{};
    const int rc = RunProgram({f3d, "--output=" + picture.string(), drawing.string()}, &usage);
    const double seconds = Since(start);
    if (rc != 0 || !fs::exists(picture)) {
        std::fprintf(stderr, "f3d did not render the drawing (exit %d)\n", rc);
        return std::nullopt;
    }
    return Measure{seconds, usage.ru_maxrss / 1024.0};
}

const Measure& Best(const std::vector<Measure>& runs) {
    return *std::min_element(runs.begin(), runs.end(), [](const Measure& a, const Measure& b) {
        return a.seconds < b.seconds;
    });
}

double Worst(const std::vector<Measure>& runs) {
    double worst = 0;
    for (const Measure& m : runs)
        worst = std::max(worst, m.seconds);
    return worst;
}

std::vector<double> Sizes(const char* text) {
    std::vector<double> sizes;
    std::istringstream list(text);
    for (std::string item; std::getline(list, item, ',');)
        if (const double mb = std::atof(item.c_str()); mb > 0)
            sizes.push_back(mb);
    return sizes;
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "needs an X display: xvfb-run -a -s \"-screen 0 1600x1200x24\"\n");
        return 2;
    }
    const std::vector<double> sizes = Sizes(argc > 1 ? argv[1] : "29,50");
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    if (sizes.empty()) {
        std::fprintf(stderr, "usage: drafton_first_picture_bench [MB[,MB...] [RUNS]]\n");
        return 2;
    }
    const std::string f3d = FindOnPath("f3d");
    char pattern[] = "/tmp/kx-first-picture-bench-XXXXXX";
    const fs::path scratch = mkdtemp(pattern);
    setenv("KALVEX_REGISTRY_DIR", (scratch / "registry").c_str(), 1);
    setenv("KALVEX_FIRST_FRAME_CLOCK", "1", 1);
    setenv("QT_SCALE_FACTOR", "1", 1);
    const std::string bin = KX_BIN_DIR;
    const std::string kalvex = bin + "/kalvex";
    for (const char* library : {"/libnodara.so", "/Translators/libdrafton.so"})
        if (RunProgram({bin + "/kalvex-regsvr", "-s", bin + library}) != 0) {
            std::fprintf(stderr, "cannot register %s\n", library);
            fs::remove_all(scratch);
            return 2;
        }
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("kalvex FILE to its first shown frame (the first swap's return), beside kalvex's "
                "empty start to its first window%s; one warm-up run of each, then %d in turns; "
                "load %.2f %.2f %.2f\n",
                f3d.empty() ? " (f3d not found: the peer is not measured)"
                            : " and f3d rendering the file off-screen",
                runs, load[0], load[1], load[2]);
    const fs::path picture = scratch / "f3d.png";
    bool ran = true, met = true, decided = !f3d.empty();
    for (const double megabytes : sizes) {
        const fs::path drawing = scratch / "generated.dxf";
        WriteGeneratedDxf(drawing, megabytes);
        std::printf("generated drawing of %.1f MB\n",
                    static_cast<double>(fs::file_size(drawing)) / 1e6);
        std::vector<Measure> kalvexRuns, emptyRuns, peerRuns;
        for (int run = -1; ran && run < runs; ++run) {
            const auto k = KalvexTo(kalvex, drawing, kShownLine);
            const auto e = KalvexTo(kalvex, std::nullopt, kWindowLine);
            const auto f =
                f3d.empty() ? std::optional<Measure>() : F3dRender(f3d, drawing, picture);
            ran = k && e && (f3d.empty() || f);
            if (!ran || run < 0)
                continue; // the warm-up run
            kalvexRuns.push_back(*k);
            emptyRuns.push_back(*e);
            std::printf("  run %d: kalvex %.3f s %.0f MB, empty start %.3f s %.0f MB", run + 1,
                        k->seconds, k->peakMb, e->seconds, e->peakMb);
            if (f) {
                peerRuns.push_back(*f);
                std::printf(", f3d %.3f s %.0f MB", f->seconds, f->peakMb);
            }
            std::printf("\n");
        }
        fs::remove(drawing);
        if (!ran)
            break;
        const Measure& k = Best(kalvexRuns);
        const Measure& e = Best(emptyRuns);
        std::printf("  kalvex FILE to its first shown frame: best %.3f s, worst %.3f s, peak "
                    "%.0f MB\n",
                    k.seconds, Worst(kalvexRuns), k.peakMb);
        std::printf("  floor, kalvex's empty start to its first window: best %.3f s, peak %.0f MB; "
                    "the drawing's own share %.3f s, %.0f MB\n",
                    e.seconds, e.peakMb, k.seconds - e.seconds, k.peakMb - e.peakMb);
        if (peerRuns.empty()) {
            std::printf("  against f3d (limit %.1f, the peer's best): not decided, f3d not "
                        "found\n",
                        kPeerLimit);
            continue;
        }
        const Measure& f = Best(peerRuns);
        const double ratio = k.seconds / f.seconds;
        const bool ok = ratio <= kPeerLimit;
        met = met && ok;
        std::printf("  f3d rendering it off-screen (--output): best %.3f s, worst %.3f s, peak "
                    "%.0f MB\n",
                    f.seconds, Worst(peerRuns), f.peakMb);
        std::printf("  kalvex against f3d, best against best: %.2f (limit %.1f, the peer's best): "
                    "%s; peak %.2f of f3d's\n",
                    ratio, kPeerLimit, ok ? "met" : "MISSED", k.peakMb / f.peakMb);
    }
    fs::remove_all(scratch);
    if (!ran)
        return 2;
    getloadavg(load, 3);
    std::printf("load at the end %.2f %.2f %.2f; %s\n", load[0], load[1], load[2],
                !met      ? "a limit was missed"
                : decided ? "every limit met"
                          : "no limit decided without the peer");
    return met ? 0 : 1;
}
