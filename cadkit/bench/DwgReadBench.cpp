// Reading speed of the DWG reader beside the DXF reader on the same drawing, for each DWG with
// a DXF twin: the largest R2000 one and the largest of each paged release (R2004, R2007, R2010,
// R2013, R2018) that the test data holds with its twin. Two figures per drawing, each side
// timed in turns with the other so a change in the machine's load falls on both alike, the
// best turn of each side kept:
//   - in process: the whole read (file to database, as kalvex-cadinfo reads it), each turn as
//     many reads as fit in a quarter of a second; the model-space draw time is printed for
//     scale;
//   - whole process: kalvex-cadinfo run on the file (start, read, draw every block, tessellate
//     the solids, print, exit), its output thrown away, one run a turn, every run on the one
//     core the benchmark started on; the figure is the median of the turns' own ratios (each
//     DWG run's wall time against the DXF run of its turn). The runs last a few tens of
//     milliseconds, most of it the start every run shares, and from one run to the next they
//     spread by a third: the best runs of each side differ by more than the read does, while
//     the turns' median, on one core, repeats within a per cent on a quiet machine (within 10 %
//     beside other work). The best runs and their processor times are printed beside it.
// Limits: the DWG read no slower than its DXF twin's, the floor being the same drawing read from
// the other format, with a margin for the figures' own noise, so that parity alone does not flip
// the verdict: between runs of the bench on two pinned cores beside other work, the in-process
// ratio of one drawing moved by up to 19 % (its reads last under a millisecond) and the
// whole-process median by up to 10 %. Exits 1 when the DWG read in process is more than 20 %
// slower than its twin's, or the median whole-process ratio is above 1.10.
// Usage: cadkit_dwg_read_bench [DWGNAME DXFNAME [FOLDER]] (fixture names without extension, from
// FOLDER's dwg/ and dxf/, by default the test data's).
#include "cadkit/draw/Vectorizer.h"
#include "cadkit/dwg/DwgReader.h"
#include "cadkit/dxf/DxfReader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

using namespace cadkit;
namespace fs = std::filesystem;

namespace {

constexpr int kTurns = 7;
constexpr int kProcessTurns = 41;
// The run-to-run spread of each figure (see the top): parity with the DXF twin plus these.
constexpr double kInProcessMargin = 0.20;
constexpr double kWholeProcessMargin = 0.10;

struct CountingTaker : VectorTaker {
    void entityBegins(const EntityNotice&) override { ++items; }
    void colorChanges(int) override {}
    void polyline(const PolylineRecord& r) override { items += r.count; }
    void face(const FaceRecord& r) override { items += r.count; }
    long items = 0;
};

// Mean seconds of one run of job over one turn: as many runs as fit in a quarter second
// (at least 2).
double turn(const std::function<void()>& job) {
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    int runs = 0;
    do {
        job();
        ++runs;
    } while (runs < 2 || Clock::now() - start < std::chrono::milliseconds(250));
    return std::chrono::duration<double>(Clock::now() - start).count() / runs;
}

void readOrExit(const std::string& path, bool dwg, Database& db) {
    ReadResult r = dwg ? DwgReader::readFile(path, db) : DxfReader::readFile(path, db);
    if (!r) {
        std::fprintf(stderr, "cannot read %s: %s\n", path.c_str(), r.error.c_str());
        std::exit(2);
    }
}

double drawTime(const Database& db) {
    Vectorizer vectorizer(db);
    Viewport viewport;
    CountingTaker taker;
    std::int16_t id = vectorizer.addViewport(viewport, taker, 5);
    return turn([&] { vectorizer.draw(Database::kModelSpace, {id}); });
}

struct Run {
    double wall = 1e30;      // seconds from start to exit
    double processor = 1e30; // the run's user and system seconds
};

// One whole kalvex-cadinfo run on path, its output sent to /dev/null; exits when the run fails.
Run cadinfoRun(const std::string& path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = KX_CADINFO;
    std::vector<char*> argv = {program.data(), const_cast<char*>(path.c_str()), nullptr};
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    pid_t pid = 0;
    int status = 0;
    rusage usage{};
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    const bool ran = spawned == 0 && wait4(pid, &status, 0, &usage) == pid;
    Run run;
    run.wall = std::chrono::duration<double>(Clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    if (!ran || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "kalvex-cadinfo failed on %s\n", path.c_str());
        std::exit(2);
    }
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6;
    };
    run.processor = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return run;
}

struct Pair {
    std::string dwg;
    std::string dxf;
    bool wholeProcess = true; // the paged releases, which the target names
};

// True when the DWG is no slower than its twin, in process and (where asked) whole process.
bool compare(const std::string& dir, const Pair& p) {
    const std::string dwgPath = dir + "/dwg/" + p.dwg + ".dwg";
    const std::string dxfPath = dir + "/dxf/" + p.dxf + ".dxf";
    if (!fs::exists(dwgPath) || !fs::exists(dxfPath)) {
        std::fprintf(stderr, "needs both %s and %s\n", dwgPath.c_str(), dxfPath.c_str());
        std::exit(2);
    }
    Database dwgDb;
    Database dxfDb;
    double dwgBest = 1e30;
    double dxfBest = 1e30;
    for (int i = 0; i < kTurns; ++i) {
        dwgBest = std::min(dwgBest, turn([&] { readOrExit(dwgPath, true, dwgDb); }));
        dxfBest = std::min(dxfBest, turn([&] { readOrExit(dxfPath, false, dxfDb); }));
    }
    auto line = [](const char* what, const std::string& path, double read, const Database& db) {
        std::size_t entities = 0;
        for (const BlockRecord& b : db.blockRecords()) {
            entities += b.entities.size();
        }
        std::printf("  %s %-38s %8.1f KB  read %8.3f ms  (%zu entities; model space drawn in "
                    "%.3f ms)\n",
                    what, fs::path(path).filename().c_str(),
                    static_cast<double>(fs::file_size(path)) / 1024.0, read * 1e3, entities,
                    drawTime(db) * 1e3);
    };
    std::printf("%s (%s)\n", p.dwg.c_str(), dwgDb.version.c_str());
    line("DWG", dwgPath, dwgBest, dwgDb);
    line("DXF", dxfPath, dxfBest, dxfDb);
    const double inProcessLimit = 1 + kInProcessMargin;
    bool ok = dwgBest <= dxfBest * inProcessLimit;
    std::printf("  DWG read / DXF read: %.3f (best of %d turns each; limit %.2f, parity with the "
                "DXF twin plus the figure's noise): %s\n",
                dwgBest / dxfBest, kTurns, inProcessLimit, ok ? "met" : "MISSED");
    if (!p.wholeProcess) {
        return ok;
    }
    // Children inherit the core: a run moved between cores midway pays for it, whichever
    // side it is.
    cpu_set_t all;
    const bool pinned = sched_getaffinity(0, sizeof all, &all) == 0 && sched_getcpu() >= 0;
    if (pinned) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    Run dwgRun;
    Run dxfRun;
    std::vector<double> turnRatios;
    for (int i = 0; i < kProcessTurns; ++i) {
        const Run dwg = cadinfoRun(dwgPath);
        const Run dxf = cadinfoRun(dxfPath);
        dwgRun = {std::min(dwgRun.wall, dwg.wall), std::min(dwgRun.processor, dwg.processor)};
        dxfRun = {std::min(dxfRun.wall, dxf.wall), std::min(dxfRun.processor, dxf.processor)};
        turnRatios.push_back(dwg.wall / dxf.wall);
    }
    if (pinned) {
        sched_setaffinity(0, sizeof all, &all);
    }
    std::sort(turnRatios.begin(), turnRatios.end());
    const double median = turnRatios[turnRatios.size() / 2];
    std::printf("  kalvex-cadinfo, whole process: DWG / DXF %.3f (median of %d turns' ratios, %s; "
                "best runs DWG %.1f ms, DXF %.1f ms, %.2f; their processor time %.1f ms and "
                "%.1f ms)\n",
                median, kProcessTurns, pinned ? "on one core" : "on any core", dwgRun.wall * 1e3,
                dxfRun.wall * 1e3, dwgRun.wall / dxfRun.wall, dwgRun.processor * 1e3,
                dxfRun.processor * 1e3);
    const double wholeProcessLimit = 1 + kWholeProcessMargin;
    const bool wholeOk = median <= wholeProcessLimit;
    std::printf(
        "  whole process limit %.2f (parity with the DXF twin plus the median's noise): %s\n",
        wholeProcessLimit, wholeOk ? "met" : "MISSED");
    ok = ok && wholeOk;
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    std::string dir = KX_CAD_FIXTURES;
    std::vector<Pair> pairs;
    if (argc > 2) {
        pairs.push_back({argv[1], argv[2]});
        if (argc > 3) {
            dir = argv[3];
        }
    } else {
        // The largest DWG with its DXF twin in the test data, per release. No DWG writer makes
        // a larger drawing, so these real files are the largest measured.
        pairs = {
            {"AC1015_libredwg_example_2000", "AC1015_libredwg_example_2000", false},
            {"AC1018_libredwg_2004-Surface", "AC1018_libredwg_2004-Surface"},
            {"AC1021_libredwg_2007-Leader", "AC1021_libredwg_2007-Leader"},
            {"AC1024_libredwg_2010-Leader", "AC1024_libredwg_2010-Leader"},
            {"AC1027_acadsharp_sample", "AC1027_acadsharp_sample_binary"},
            {"AC1032_libredwg_example_2018", "AC1032_libredwg_example_2018"},
        };
    }
    bool ok = true;
    for (const Pair& p : pairs) {
        ok = compare(dir, p) && ok;
    }
    return ok ? 0 : 1;
}
