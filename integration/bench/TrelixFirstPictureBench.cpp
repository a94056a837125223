// The exchange translator's first picture and peak memory: for the largest STEP, STL and GLB
// fixtures of the test data (testdata/bench3d holds the largest real ones) and for two generated
// large files (a STEP assembly of thousands of instances and a binary STL of 3,125,000
// triangles, written into a scratch folder and removed afterwards), the time from starting
// `kalvex FILE` to its first shown frame, the whole process from its start. Kalvex says when its
// first frame with the model reached the screen (KALVEX_FIRST_FRAME_CLOCK: once the first swap
// after the model was painted has returned and the X server holds its pixels); the bench then
// ends it. Peak memory: Kalvex's whole import is the most the viewer and the reader held at one
// time, sampled from /proc every 5 ms, or the larger of their own high-water marks (the viewer's
// at its first frame, the reader's as it reports it on standard error with its stage times,
// TRELIX_REPORT_TIMES, which also has the viewer print its import's stages) when that is more.
// Beside each file, in the same turns:
//   - the floor: `kalvex` with no file to its first window on the screen, its time and its
//     high-water mark, what every open pays before it reads a byte;
//   - the peer, f3d, when it is on the PATH: it renders the same file off-screen into a picture
//     (`f3d --dry-run --output`, no configuration file read), its peak from wait4; it is
//     stopped after 300 s (it takes many minutes over a large assembly) and that time then
//     stands for its own, its memory then not compared.
// Best of three rounds (or the count given first). Limits, each with what it comes from:
//   - time at most 0.7 times the peer's, best against best (a run is only slowed by other work;
//     the best of three in turns repeats within a few per cent on two pinned cores, inside the
//     limit's 30 %);
//   - peak memory at most 1.5 times the peer's (high-water marks repeat within 1 %);
//   - the generated STL's peak over the floor's at most 130 bytes a triangle, the floor being
//     the empty viewer's own high-water mark; this one needs no peer.
// Without f3d the peer's limits are not decided and the bench says so. Exit code 1 when a limit
// is missed, 2 when a program cannot run. Needs an X display (xvfb-run -a -s "-screen 0
// 1600x1200x24").
// Usage: trelix_first_picture_bench [ROUNDS [INSTANCES [STL_GRID [CASES]]]]; CASES is a comma
// list of step, stl, glb, assembly and sheet (the generated STL), all of them when left out.
#include "integration/bench/RunProgram.h"
#include "platform/base/UsableCores.h"
#include "translators/trelix/bench/TrelixGeneratedModels.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kTimeLimit = 0.7;
constexpr double kMemoryLimit = 1.5;
constexpr double kBytesPerTriangleLimit = 130;
constexpr double kTimeoutSeconds = 900;
// f3d takes many minutes over a large assembly (over eight for 500 instances): it is stopped
// here and its time counts as this much, so the ratio printed is an upper bound.
constexpr double kF3dTimeoutSeconds = 300;
constexpr char kShownLine[] = "kalvex: first frame shown at ";
constexpr char kWindowLine[] = "kalvex: first window shown at ";
constexpr char kReaderLine[] = "trelix-reader: ";
constexpr char kImportLine[] = "trelix-import:";

double Since(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

struct Measure {
    double seconds = 0;
    double peakMb = 0;
    std::string detail;   // the reader's own report, Kalvex only
    bool stopped = false; // f3d ran out of time; `seconds` is the time it was given
};

// The largest resident memory of the viewer and its children (the reader) at one time, sampled
// every 5 ms until stopped.
class TreeSampler {
public:
    explicit TreeSampler(pid_t pid) : m_thread([this, pid] { Run(pid); }) {}
    ~TreeSampler() { Stop(); }
    long Stop() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_peakKb;
    }

private:
    void Run(pid_t pid) {
        const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
        while (!m_stop) {
            long kb = StatusKb(pid, "VmRSS");
            // Any of the viewer's threads may have started the reader.
            std::error_code ec;
            for (const auto& task : fs::directory_iterator(tasks, ec)) {
                std::ifstream list(task.path() / "children");
                for (pid_t child; list >> child;)
                    kb += StatusKb(child, "VmRSS");
            }
            m_peakKb = std::max(m_peakKb, kb);
            usleep(5000);
        }
    }
    std::atomic<bool> m_stop{false};
    long m_peakKb = 0;
    std::thread m_thread;
};

// Kalvex on the file to its first shown frame; none when it showed none in time. The process is
// ended either way.
std::optional<Measure> KalvexFirstFrame(const std::string& kalvex, const fs::path& file) {
    ClockedProgram program({kalvex, file.string()});
    if (!program.Started())
        return std::nullopt;
    TreeSampler sampler(program.Pid());
    std::optional<Measure> shown;
    if (const auto seconds = program.WaitForClockLine(kShownLine, kTimeoutSeconds))
        shown = Measure{*seconds, StatusKb(program.Pid(), "VmHWM") / 1024.0, {}};
    const double sampledMb = sampler.Stop() / 1024.0;
    program.End();
    const std::string& text = program.Said();
    if (!shown) {
        std::fprintf(stderr, "kalvex showed no frame of %s; it said:\n%s\n", file.c_str(),
                     text.c_str());
        return shown;
    }
    // The reader's report: its stage times and its own peak. The import's peak is the most the
    // two held at one time (sampled), or the larger of the two's own high-water marks when the
    // samples missed a short top.
    const size_t at = text.find(kReaderLine);
    if (at != std::string::npos) {
        shown->detail = text.substr(at + sizeof kReaderLine - 1,
                                    text.find('\n', at) - at - (sizeof kReaderLine - 1));
        const size_t peak = shown->detail.find("peak ");
        const double readerMb =
            peak == std::string::npos ? 0 : std::atof(shown->detail.c_str() + peak + 5) / 1024.0;
        shown->peakMb = std::max({shown->peakMb, readerMb, sampledMb});
    } else {
        std::fprintf(stderr, "the reader did not report on %s\n", file.c_str());
    }
    // The viewer's side: its import's stages, with its resident memory after each.
    if (const size_t line = text.find(kImportLine); line != std::string::npos)
        shown->detail +=
            "; viewer:" + text.substr(line + sizeof kImportLine - 1,
                                      text.find('\n', line) - line - (sizeof kImportLine - 1));
    return shown;
}

// Kalvex with no file to its first window on the screen, its high-water mark then; none when it
// showed none in time.
std::optional<Measure> KalvexEmptyStart(const std::string& kalvex) {
    ClockedProgram program({kalvex});
    if (!program.Started())
        return std::nullopt;
    std::optional<Measure> shown;
    if (const auto seconds = program.WaitForClockLine(kWindowLine, kTimeoutSeconds))
        shown = Measure{*seconds, StatusKb(program.Pid(), "VmHWM") / 1024.0, {}};
    program.End();
    if (!shown)
        std::fprintf(stderr, "kalvex showed no window; it said:\n%s\n", program.Said().c_str());
    return shown;
}

// f3d rendering the file into a picture; none when it failed or ran out of time.
std::optional<Measure> F3dRender(const std::string& f3d, const fs::path& file,
                                 const fs::path& picture) {
    fs::remove(picture);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const Clock::time_point start = Clock::now();
    const pid_t pid =
        SpawnProgram({f3d, "--dry-run", "--output=" + picture.string(), file.string()}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    if (pid < 0)
        return std::nullopt;
    int status = 0;
    rusage usage{};
    bool stopped = false;
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (Since(start) > kF3dTimeoutSeconds) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            stopped = true;
            break;
        }
        usleep(2000);
    }
    const double seconds = Since(start);
    if (stopped)
        return Measure{kF3dTimeoutSeconds, usage.ru_maxrss / 1024.0, {}, true};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !fs::exists(picture)) {
        std::fprintf(stderr, "f3d did not render %s\n", file.c_str());
        return std::nullopt;
    }
    return Measure{seconds, usage.ru_maxrss / 1024.0, {}};
}

// The largest file in the folder (and below it) with one of the extensions.
fs::path LargestFixture(const fs::path& folder, std::vector<std::string> extensions) {
    fs::path best;
    std::uintmax_t bestSize = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        if (!entry.is_regular_file() ||
            std::find(extensions.begin(), extensions.end(), ext) == extensions.end())
            continue;
        if (entry.file_size() > bestSize) {
            bestSize = entry.file_size();
            best = entry.path();
        }
    }
    return best;
}

struct Case {
    std::string key;
    std::string name;
    fs::path file;
    long long triangles = 0; // of a generated mesh, where the bytes a triangle are limited
    std::vector<Measure> kalvex, empty, f3d;
};

const Measure& Best(const std::vector<Measure>& runs) {
    return *std::min_element(runs.begin(), runs.end(), [](const Measure& a, const Measure& b) {
        return a.seconds < b.seconds;
    });
}

double LeastPeak(const std::vector<Measure>& runs) {
    double least = runs.front().peakMb;
    for (const Measure& m : runs)
        least = std::min(least, m.peakMb);
    return least;
}

double Worst(const std::vector<Measure>& runs) {
    double worst = 0;
    for (const Measure& m : runs)
        worst = std::max(worst, m.seconds);
    return worst;
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "needs an X display: xvfb-run -a -s \"-screen 0 1600x1200x24\"\n");
        return 2;
    }
    const std::string f3d = FindOnPath("f3d");
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int instances = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4000;
    const int grid = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1250;
    char pattern[] = "/tmp/kx-trelix-first-picture-XXXXXX";
    const fs::path scratch = mkdtemp(pattern);
    setenv("KALVEX_REGISTRY_DIR", (scratch / "registry").c_str(), 1);
    setenv("KALVEX_FIRST_FRAME_CLOCK", "1", 1);
    setenv("TRELIX_REPORT_TIMES", "1", 1);
    setenv("QT_SCALE_FACTOR", "1", 1);
    const std::string bin = KX_BIN_DIR;
    for (const char* library : {"/libnodara.so", "/Translators/libtrelix.so"}) {
        if (RunProgram({bin + "/kalvex-regsvr", "-s", bin + library}) != 0) {
            std::fprintf(stderr, "cannot register %s\n", library);
            fs::remove_all(scratch);
            return 2;
        }
    }
    const fs::path fixtures = KX_TEST_DATA;
    const std::string wanted = argc > 4 ? "," + std::string(argv[4]) + "," : std::string();
    std::vector<Case> cases;
    auto add = [&](const char* key, std::string name, fs::path file, long long triangles = 0) {
        if (wanted.empty() || wanted.find("," + std::string(key) + ",") != std::string::npos)
            cases.push_back({key, std::move(name), std::move(file), triangles, {}, {}, {}});
    };
    add("step", "largest STEP fixture", LargestFixture(fixtures, {".stp", ".step"}));
    add("stl", "largest STL fixture", LargestFixture(fixtures, {".stl"}));
    add("glb", "largest GLB fixture", LargestFixture(fixtures, {".glb"}));
    add("assembly", "generated STEP, " + std::to_string(instances) + " instances of 64 parts",
        scratch / "assembly.step");
    const long long sheetTriangles = 2LL * grid * grid;
    add("sheet", "generated STL, " + std::to_string(sheetTriangles) + " triangles",
        scratch / "sheet.stl", sheetTriangles);
    if (cases.empty()) {
        std::fprintf(stderr, "no case is named step, stl, glb, assembly or sheet\n");
        fs::remove_all(scratch);
        return 2;
    }
    for (const Case& c : cases) {
        const bool written = c.key == "assembly"
                                 ? trelix_bench::WriteGeneratedAssembly(c.file, instances, 64)
                             : c.key == "sheet" ? trelix_bench::WriteGeneratedStl(c.file, grid)
                                                : !c.file.empty();
        if (!written) {
            std::fprintf(stderr, "cannot write the generated files or find the fixture (%s)\n",
                         c.name.c_str());
            fs::remove_all(scratch);
            return 2;
        }
    }
    const fs::path picture = scratch / "f3d.png";
    const unsigned cores = kx::UsableCores();
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("kalvex FILE to its first shown frame (the first swap's return) beside kalvex's "
                "empty start to its first window%s, %d rounds in turns, on %u cores, load %.2f "
                "%.2f %.2f at the start\n",
                f3d.empty() ? " (f3d not found: the peer is not measured)" : " and f3d --output",
                rounds, cores, load[0], load[1], load[2]);
    for (Case& c : cases) {
        std::printf("%s: %s (%.1f MB)\n", c.name.c_str(), c.file.filename().c_str(),
                    static_cast<double>(fs::file_size(c.file)) / 1e6);
        for (int round = 0; round < rounds; ++round) {
            const auto k = KalvexFirstFrame(bin + "/kalvex", c.file);
            const auto e = KalvexEmptyStart(bin + "/kalvex");
            // Once f3d has run out of time on a file, it is not made to again.
            const bool again = c.f3d.empty() || !c.f3d.front().stopped;
            const auto f = f3d.empty() ? std::nullopt
                           : again     ? F3dRender(f3d, c.file, picture)
                                       : std::optional<Measure>(c.f3d.front());
            if (!k || !e || (!f3d.empty() && !f)) {
                fs::remove_all(scratch);
                return 2;
            }
            c.kalvex.push_back(*k);
            c.empty.push_back(*e);
            std::printf("  round %d: kalvex %.3f s %.0f MB (reader: %s), empty start %.3f s "
                        "%.0f MB",
                        round + 1, k->seconds, k->peakMb, k->detail.c_str(), e->seconds, e->peakMb);
            if (f) {
                c.f3d.push_back(*f);
                std::printf(", f3d %s%.3f s %.0f MB", f->stopped ? "stopped after " : "",
                            f->seconds, f->peakMb);
            }
            std::printf("\n");
        }
    }
    fs::remove_all(scratch);
    getloadavg(load, 3);
    std::printf("\nload %.2f %.2f %.2f at the end\n", load[0], load[1], load[2]);
    std::printf("%-44s %9s %9s %9s %6s %9s %9s %9s %6s\n", "case", "kalvex s", "floor s", "f3d s",
                "ratio", "kalvex MB", "floor MB", "f3d MB", "ratio");
    bool met = true;
    for (const Case& c : cases) {
        const double kTime = Best(c.kalvex).seconds, eTime = Best(c.empty).seconds;
        const double kPeak = LeastPeak(c.kalvex), ePeak = LeastPeak(c.empty);
        std::printf("%-44s %9.3f %9.3f", c.name.c_str(), kTime, eTime);
        if (c.f3d.empty()) {
            std::printf(" %9s %6s %9.0f %9.0f %9s %6s\n", "-", "-", kPeak, ePeak, "-", "-");
        } else {
            const double fTime = Best(c.f3d).seconds, fPeak = LeastPeak(c.f3d);
            // A stopped f3d had not reached its peak: the memory ratio then decides nothing.
            const bool stopped = Best(c.f3d).stopped;
            const bool timeMet = kTime <= kTimeLimit * fTime;
            const bool memoryMet = stopped || kPeak <= kMemoryLimit * fPeak;
            met = met && timeMet && memoryMet;
            std::printf(" %s%8.3f %5.2f%s %9.0f %9.0f %9.0f %5.2f%s\n", stopped ? ">" : " ", fTime,
                        kTime / fTime, timeMet ? " " : "!", kPeak, ePeak, fPeak, kPeak / fPeak,
                        stopped     ? "?"
                        : memoryMet ? " "
                                    : "!");
        }
        char peerWorst[32] = "-";
        if (!c.f3d.empty())
            std::snprintf(peerWorst, sizeof peerWorst, "%.3f", Worst(c.f3d));
        std::printf("%-44s %9.3f %9.3f %9s   (worst runs)\n", "", Worst(c.kalvex), Worst(c.empty),
                    peerWorst);
        if (c.triangles > 0) {
            const double perTriangle = (kPeak - ePeak) * 1024 * 1024 / c.triangles;
            const bool ok = perTriangle <= kBytesPerTriangleLimit;
            met = met && ok;
            std::printf("%-44s %.0f bytes a triangle over the empty viewer's own (limit %.0f, "
                        "the floor's high-water mark): %s\n",
                        "", perTriangle, kBytesPerTriangleLimit, ok ? "met" : "MISSED");
        }
    }
    std::printf("limits: time at most %.1fx f3d's, peak memory at most %.1fx (! marks a miss; "
                "> an f3d stopped after %.0f s, whose peak until then says nothing: ? marks an "
                "undecided memory ratio)%s; the generated STL at most %.0f bytes a triangle over "
                "the empty viewer's own: %s\n",
                kTimeLimit, kMemoryLimit, kF3dTimeoutSeconds,
                f3d.empty() ? ", not decided without f3d" : "", kBytesPerTriangleLimit,
                met ? "every limit decided is met" : "a limit was MISSED");
    return met ? 0 : 1;
}
