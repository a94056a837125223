// Meshing on every core the benchmark is given against one, and what the process hop costs.
// Generates a STEP assembly of `instances` uses (default 4000) of `parts` distinct filleted bodies
// (default 64) with Open CASCADE's own writer, then runs trelix-reader on it with --threads N and
// --threads 1 in turns (three rounds, or the count given third), best of each. Also times the
// reader on a one-triangle STL (the hop's fixed cost: start, libraries, pipe) and on a generated
// STL of about two million triangles written to a pipe, against the same read with its output
// thrown away in the reader (the hop's cost per byte). The output on N cores must be the same as on
// one (progress records aside). Each round is printed with the load average and the processor time
// the reader reports for its meshing (every thread's), which shows the scaling when other
// programs hold some of the cores. N is the number of cores the benchmark may run on (its
// affinity: `taskset -c 6,7` gives it two), not the machine's. Limit: N cores at least N/2 times
// faster than one (4 times on eight), the floor of an even spread over the cores halved for
// the parts' uneven sizes and the memory the threads share; on one core, none. Exit code 1 when
// missed, 2 when something cannot run.
// Usage: trelix_meshing_bench [instances [parts [rounds]]]
#include "platform/base/UsableCores.h"
#include "translators/trelix/bench/TrelixGeneratedModels.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
extern char** environ;

namespace {

// The stream without its progress records (which depend on the threads' timing): header, then
// frames of a one-byte tag and a 32-bit length.
std::vector<char> WithoutProgress(const std::vector<char>& bytes) {
    constexpr size_t header = 8, frame = 5;
    constexpr char progressTag = 1;
    std::vector<char> out(bytes.begin(), bytes.begin() + std::min(header, bytes.size()));
    for (size_t at = header; at + frame <= bytes.size();) {
        uint32_t length = 0;
        std::memcpy(&length, bytes.data() + at + 1, 4);
        const size_t end = std::min(bytes.size(), at + frame + length);
        if (bytes[at] != progressTag)
            out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(end));
        at = end;
    }
    return out;
}

// Seconds for the reader on `file` with `args`, its output read through a pipe and dropped
// (or kept in `output`); negative when it fails. `meshSeconds`, when given, gets the meshing
// time the reader reports.
double TimeReader(const std::string& reader, const std::vector<std::string>& args,
                  const fs::path& file, double* meshSeconds = nullptr,
                  std::vector<char>* output = nullptr, double* meshCpu = nullptr) {
    const fs::path report =
        fs::temp_directory_path() / ("trelix-times-" + std::to_string(::getpid()));
    std::vector<std::string> argv{reader};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(file.string());
    std::vector<char*> raw;
    for (std::string& a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return -1;
    }
    char buffer[1 << 16];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        if (output != nullptr)
            output->insert(output->end(), buffer, buffer + n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (meshSeconds != nullptr) {
        double read = 0;
        *meshSeconds = -1;
        if (meshCpu != nullptr)
            *meshCpu = -1;
        if (std::FILE* f = std::fopen(report.c_str(), "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, f) != nullptr) {
                if (std::sscanf(line, "trelix-reader: read %lf mesh %lf", &read, meshSeconds) == 2)
                    continue;
                if (meshCpu != nullptr)
                    std::sscanf(line, "trelix-reader: meshing processor time %lf", meshCpu);
            }
            std::fclose(f);
        }
    }
    fs::remove(report);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

// The one-minute load average, printed beside each round: the figures mean little when other
// programs hold the cores.
double LoadAverage() {
    double load = -1;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = -1;
        std::fclose(f);
    }
    return load;
}

} // namespace

int main(int argc, char** argv) {
    const int instances = argc > 1 ? std::atoi(argv[1]) : 4000;
    const int parts = argc > 2 ? std::atoi(argv[2]) : 64;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    const std::string reader = std::string(KX_BIN_DIR) + "/trelix-reader";
    const fs::path dir = fs::temp_directory_path() / ("trelix-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path step = dir / "assembly.step", big = dir / "big.stl", tiny = dir / "tiny.stl";
    if (!trelix_bench::WriteGeneratedAssembly(step, instances, parts) ||
        !trelix_bench::WriteGeneratedStl(big, 1000) || !trelix_bench::WriteGeneratedStl(tiny, 1)) {
        std::fprintf(stderr, "cannot write the generated files\n");
        return 2;
    }
    const unsigned cores = kx::UsableCores();
    const double limit = cores > 1 ? cores / 2.0 : 0.0;
    const std::vector<std::string> all{"--threads", std::to_string(cores)}, one{"--threads", "1"};
    ::setenv("TRELIX_REPORT_TIMES", "1", 1);
    double bestAll = 1e9, bestOne = 1e9, bestTiny = 1e9, bestBig = 1e9;
    double meshAll = 1e9, meshOne = 1e9, cpuAll = 1e9, cpuOne = 1e9;
    for (int r = 0; r < rounds; ++r) {
        double ma = -1, mo = -1, ca = -1, co = -1;
        std::vector<char> outAll, outOne;
        const double a = TimeReader(reader, all, step, &ma, &outAll, &ca),
                     b = TimeReader(reader, one, step, &mo, &outOne, &co);
        std::printf("round %d, load %.1f: meshing on %u cores %.3f s (processor %.3f s), on 1 core "
                    "%.3f s (processor %.3f s): %.2fx\n",
                    r + 1, LoadAverage(), cores, ma, ca, mo, co, ma > 0 ? mo / ma : 0.0);
        if (ca > 0)
            cpuAll = std::min(cpuAll, ca);
        if (co > 0)
            cpuOne = std::min(cpuOne, co);
        if (WithoutProgress(outAll) != WithoutProgress(outOne)) {
            std::fprintf(stderr, "the reader's output on %u cores differs from that on one\n",
                         cores);
            return 2;
        }
        const double t = TimeReader(reader, {}, tiny), g = TimeReader(reader, {}, big);
        meshAll = std::min(meshAll, ma);
        meshOne = std::min(meshOne, mo);
        if (a < 0 || b < 0 || t < 0 || g < 0 || ma < 0 || mo < 0) {
            std::fprintf(stderr, "the reader failed\n");
            return 2;
        }
        bestAll = std::min(bestAll, a);
        bestOne = std::min(bestOne, b);
        bestTiny = std::min(bestTiny, t);
        bestBig = std::min(bestBig, g);
    }
    const double ratio = meshOne / meshAll;
    std::printf("assembly: %d instances of %d parts, %.1f MB STEP\n", instances, parts,
                fs::file_size(step) / 1e6);
    std::printf("meshing on the %u cores given: %.2f s; on 1 core: %.2f s; speed-up %.2fx (limit "
                "%.1fx, half the cores given): %s\n",
                cores, meshAll, meshOne, ratio, limit, ratio >= limit ? "met" : "MISSED");
    // The processor time shows the scaling whatever else the machine runs: with every core to
    // itself the meshing would take that time over the cores, unless the parts could not be
    // spread evenly.
    if (cpuAll < 1e9 && cpuOne < 1e9)
        std::printf("processor time while meshing on %u cores: %.2f s (%.2fx that on 1 core, "
                    "%.2f s); spread evenly over %u idle cores: %.3f s, %.2fx\n",
                    cores, cpuAll, cpuAll / cpuOne, cpuOne, cores, cpuAll / cores,
                    meshOne / (cpuAll / cores));
    std::printf("whole reader run on %u cores: %.2f s; on 1 core: %.2f s\n", cores, bestAll,
                bestOne);
    std::printf("hop, fixed (start, libraries, pipe; one-triangle STL): %.3f s\n", bestTiny);
    std::printf("2 million-triangle STL (%.0f MB) read and sent through the pipe: %.2f s\n",
                fs::file_size(big) / 1e6, bestBig);
    fs::remove_all(dir);
    return ratio >= limit ? 0 : 1;
}
