// The memory a small drawing that asks for a huge expansion costs: a DXF of some 16 KB whose
// model space holds a MINSERT of 1000 x 1000 copies of a block of 100 faces (10^8 faces asked
// for), written by this program. Prints the peak resident memory of reading and vectorising it
// here, into a taker that keeps every point as the import's recording does, and, when the
// program folder holds the viewer, of `kalvex /CONVERT` of it in a process of its own (the
// highest peak of it and its workers). Exits non-zero when a peak is over 1 GB or the drawing
// was not cut. Not run by the tests.
//
// Usage: cadkit_expansion_bench [BIN_DIR]   (BIN_DIR: the program folder, default the build's)
#include "cadkit/draw/Vectorizer.h"
#include "cadkit/dxf/DxfReader.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using namespace cadkit;

namespace {

constexpr double kLimitMb = 1000.0;

std::string drawingText() {
    std::ostringstream out;
    auto tag = [&](int code, const std::string& value) { out << code << "\n" << value << "\n"; };
    tag(0, "SECTION");
    tag(2, "BLOCKS");
    tag(0, "BLOCK");
    tag(8, "0");
    tag(2, "PANEL");
    tag(70, "0");
    for (int axis : {10, 20, 30}) {
        tag(axis, "0");
    }
    // 100 faces of a small terrain, 4 corners each, not flat (so the import builds it once).
    for (int i = 0; i < 100; ++i) {
        const int x = i % 10, y = i / 10;
        const int corners[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
        tag(0, "3DFACE");
        tag(8, "0");
        for (int k = 0; k < 4; ++k) {
            // Written as a drawing program writes them, with their decimals.
            tag(10 + k, std::to_string(corners[k][0] * 2.5));
            tag(20 + k, std::to_string(corners[k][1] * 2.5));
            tag(30 + k, std::to_string(0.5 * ((corners[k][0] * corners[k][1]) % 3)));
        }
    }
    tag(0, "ENDBLK");
    tag(8, "0");
    tag(0, "ENDSEC");
    tag(0, "SECTION");
    tag(2, "ENTITIES");
    tag(0, "INSERT");
    tag(8, "0");
    tag(2, "PANEL");
    for (int axis : {10, 20, 30}) {
        tag(axis, "0");
    }
    tag(70, "1000");
    tag(71, "1000");
    tag(44, "30");
    tag(45, "30");
    tag(0, "ENDSEC");
    tag(0, "EOF");
    return out.str();
}

// This process's peak resident memory in MB (millions of bytes).
double peakMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::atof(line.c_str() + 6) * 1024.0 / 1e6;
        }
    }
    return -1.0;
}

// Keeps what is drawn as the import's recording does: every point as three floats.
struct KeepingTaker : VectorTaker {
    void entityBegins(const EntityNotice&) override { ++entities; }
    void colorChanges(int) override {}
    void polyline(const PolylineRecord& r) override { keep(r.points, r.count); }
    void face(const FaceRecord& r) override {
        keep(r.points, r.count);
        ++faces;
    }
    void keep(const Point3* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            floats.insert(floats.end(), {static_cast<float>(p[i].x), static_cast<float>(p[i].y),
                                         static_cast<float>(p[i].z)});
        }
    }
    std::vector<float> floats;
    long entities = 0, faces = 0;
};

// Runs the program to its end with the folder as its working folder; its exit code, -1 when
// it did not run or exit.
int run(const std::vector<std::string>& args, const fs::path& folder) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) {
            _exit(127);
        }
        std::vector<char*> argv;
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execve(argv[0], argv.data(), environ);
        _exit(127);
    }
    if (pid < 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

int main(int argc, char** argv) {
    const fs::path bin = argc > 1 ? fs::path(argv[1]) : fs::path(KX_BIN_DIR);
    char pattern[] = "/tmp/kx-expansion-bench-XXXXXX";
    const fs::path scratch = mkdtemp(pattern);
    const std::string text = drawingText();
    const fs::path drawing = scratch / "minsert.dxf";
    std::ofstream(drawing, std::ios::binary) << text;
    std::printf("drawing: %zu bytes, a MINSERT of 1000 x 1000 copies of a block of 100 faces\n",
                text.size());

    // The conversion first: a child's peak would hold this process's own, made before it.
    bool met = true;
    const fs::path kalvex = bin / "kalvex";
    if (!fs::exists(kalvex)) {
        std::printf("whole conversion: %s not built, not measured\n", kalvex.c_str());
    } else {
        setenv("KALVEX_REGISTRY_DIR", (scratch / "registry").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        for (const char* library : {"libnodara.so", "Translators/libdrafton.so"}) {
            run({(bin / "kalvex-regsvr").string(), "-s", (bin / library).string()}, scratch);
        }
        const int rc = run({kalvex.string(), "/CONVERT", drawing.filename().string()}, scratch);
        rusage children{};
        getrusage(RUSAGE_CHILDREN, &children);
        const double peak = static_cast<double>(children.ru_maxrss) * 1024.0 / 1e6;
        std::ifstream logFile(scratch / "ConvertToQMX.log");
        std::stringstream log;
        log << logFile.rdbuf();
        const bool saved = fs::exists(scratch / "minsert.qmx");
        std::printf("whole conversion (kalvex /CONVERT): exit %d, %s, peak %.0f MB (limit %.0f "
                    "MB)\nits log:\n%s\n",
                    rc, saved ? "saved" : "nothing saved", peak, kLimitMb, log.str().c_str());
        met = met && rc == 0 && saved && peak <= kLimitMb;
    }
    {
        Database db;
        const ReadResult read = DxfReader::readFile(drawing.string(), db);
        if (!read.ok) {
            std::printf("not read: %s\n", read.error.c_str());
            return 1;
        }
        KeepingTaker taker;
        Viewport viewport;
        Vectorizer v(db);
        v.draw(Database::kModelSpace, {v.addViewport(viewport, taker, 5)});
        const double peak = peakMb();
        std::printf("read and vectorised here: %ld faces drawn, %s (budget %ld), peak %.0f MB "
                    "(limit %.0f MB)\n",
                    taker.faces, v.truncated() ? "cut" : "not cut",
                    static_cast<long>(Vectorizer::kMaxExpansionOutput), peak, kLimitMb);
        met = met && v.truncated() && peak <= kLimitMb;
    }

    fs::remove_all(scratch);
    std::printf("%s\n", met ? "met" : "missed");
    return met ? 0 : 1;
}
