// Import time against drawing size, through the real Drafton import into the real Nodara scene
// graph: lines on one layer (5k, 50k, 500k) and 3DFACEs that take seven layers in turn (20k,
// 200k, 2M), each ten times the one before, must grow linearly (ten times the entities within
// twelve times the time); a drawing of one line in a MINSERT of 32767 x 32767 copies must be
// imported or refused within 10 s. Each figure is the fastest of three imports. Prints its figures
// and exits non-zero on a miss. With
// "--quick" the largest sizes are left out; "--write lines|faces N FILE" writes one of the
// drawings and "--import FILE" imports a drawing once, for a profiler. The heap is on large pages,
// as the viewer's is. Not run by the tests.
#include "viewer/document/CMyKalvexDoc.h"
#include "interfaces/ISceneGraph.h"
#include "platform/base/LargeHeapPages.h"
#include "translators/drafton/ImportDriver.h"
#include "integration/bench/RunProgram.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

void WriteLayers(std::ofstream& out, int count) {
    out << "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n";
    for (int l = 0; l < count; ++l)
        out << "0\nLAYER\n2\nL" << l << "\n70\n0\n62\n" << (l + 1) << "\n";
    out << "0\nENDTAB\n0\nENDSEC\n";
}

// A drawing of `count` entities on `layers` layers, the i-th written by entity(i, buffer).
template <class Entity>
void WriteDrawing(const fs::path& path, int layers, int count, Entity entity) {
    std::ofstream out(path, std::ios::binary);
    WriteLayers(out, layers);
    out << "0\nSECTION\n2\nENTITIES\n";
    char buffer[512];
    for (int i = 0; i < count; ++i) {
        entity(i, buffer, sizeof buffer);
        out << buffer;
    }
    out << "0\nENDSEC\n0\nEOF\n";
}

// Lines on one layer, none touching the next, so each is a polyline of its own.
void WriteLines(const fs::path& path, int count) {
    WriteDrawing(path, 1, count, [](int i, char* buffer, size_t size) {
        const int x = i % 1000, y = i / 1000;
        std::snprintf(buffer, size,
                      "0\nLINE\n8\nL0\n10\n%d\n20\n%d\n30\n0\n11\n%d.5\n21\n%d.5\n31\n1\n", x, y, x,
                      y);
    });
}

// Quads in 3DFACEs, each on the next of seven layers, as drawings store what was drawn in turn.
void WriteFaces(const fs::path& path, int count) {
    WriteDrawing(path, 7, count, [](int i, char* buffer, size_t size) {
        const int x = i % 1000, y = i / 1000;
        std::snprintf(buffer, size,
                      "0\n3DFACE\n8\nL%d\n10\n%d\n20\n%d\n30\n0\n11\n%d\n21\n%d\n31\n0\n12\n%d\n"
                      "22\n%d\n32\n1\n13\n%d\n23\n%d\n33\n1\n",
                      i % 7, x, y, x + 1, y, x + 1, y + 1, x, y + 1);
    });
}

// One line in a block, inserted as a MINSERT of 32767 rows and 32767 columns.
void WriteHugeMinsert(const fs::path& path) {
    std::ofstream(path, std::ios::binary)
        << "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n0\n20\n0\n30\n0\n"
           "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n0\nENDBLK\n0\nENDSEC\n"
           "0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nB\n10\n0\n20\n0\n30\n0\n"
           "70\n32767\n71\n32767\n44\n2\n45\n2\n0\nENDSEC\n0\nEOF\n";
}

// Seconds of one import of the drawing into a fresh scene; negative when the import failed.
double ImportOnce(ISceneGraph* sg, const fs::path& drawing) {
    sg->ResetSceneGraph();
    ZExtents extents;
    LONG top = -1;
    const auto start = Clock::now();
    const HRESULT hr =
        ImportDrawing(drawing.string(), ImportSettings{}, extents, sg, nullptr, &top);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    sg->ResetSceneGraph();
    return SUCCEEDED(hr) ? seconds : -seconds;
}

// The fastest of three imports: other work on the machine only ever adds time.
double ImportSeconds(ISceneGraph* sg, const fs::path& drawing) {
    double best = ImportOnce(sg, drawing);
    for (int run = 1; run < 3 && best >= 0; ++run) {
        const double seconds = ImportOnce(sg, drawing);
        best = seconds < 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

struct Series {
    const char* what;
    void (*write)(const fs::path&, int);
    std::vector<int> sizes;
};

} // namespace

int main(int argc, char** argv) {
    // Imported as the viewer imports, on a heap of large pages: on 4 KB pages the fresh heap's
    // page faults grew faster than the drawing (500,000 lines took 14 to 54 times 50,000 on
    // this machine, 11.7 times with large pages).
    kx::RestartWithLargeHeapPages(argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc == 5 && std::strcmp(argv[1], "--write") == 0) {
        (std::strcmp(argv[2], "lines") == 0 ? WriteLines : WriteFaces)(argv[4], std::atoi(argv[3]));
        return 0;
    }
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    char pattern[] = "/tmp/kx-import-scaling-XXXXXX";
    const fs::path scratch = mkdtemp(pattern);
    setenv("KALVEX_REGISTRY_DIR", (scratch / "registry").c_str(), 1);
    const std::string bin = KX_BIN_DIR;
    for (const char* library : {"/libnodara.so", "/Translators/libdrafton.so"})
        if (RunProgram({bin + "/kalvex-regsvr", "-s", bin + library}) != 0) {
            std::fprintf(stderr, "cannot register %s\n", library);
            return 1;
        }
    CMyKalvexDoc doc;
    ISceneGraph* sg = doc.GetSceneGraph();
    if (argc == 3 && std::strcmp(argv[1], "--import") == 0) {
        const double seconds = ImportOnce(sg, argv[2]);
        std::printf("%s: %.3f s\n", argv[2], seconds);
        fs::remove_all(scratch);
        return seconds < 0 ? 1 : 0;
    }

    bool met = true;
    std::printf("Import scaling (10x the entities within 12x the time)\n");
    const Series series[] = {
        {"lines on one layer", WriteLines, {5000, 50000, 500000}},
        {"3DFACEs on seven layers in turn", WriteFaces, {20000, 200000, 2000000}},
    };
    for (const Series& s : series) {
        std::printf("\n%s\n", s.what);
        double previous = 0;
        for (size_t i = 0; i < s.sizes.size(); ++i) {
            if (quick && i == s.sizes.size() - 1)
                break;
            const fs::path drawing = scratch / "drawing.dxf";
            s.write(drawing, s.sizes[i]);
            const double seconds = ImportSeconds(sg, drawing);
            fs::remove(drawing);
            if (seconds < 0) {
                std::printf("  %8d: import failed\n", s.sizes[i]);
                met = false;
                continue;
            }
            std::printf("  %8d: %.3f s", s.sizes[i], seconds);
            if (i > 0 && previous > 0) {
                const double ratio = seconds / previous;
                // Below 50 ms the clock and the import's fixed costs decide the ratio.
                const bool linear = ratio <= 12.0 || seconds < 0.05;
                std::printf("  (%.1fx the previous: %s)", ratio, linear ? "met" : "missed");
                met = met && linear;
            }
            std::printf("\n");
            previous = seconds;
        }
    }

    const fs::path minsert = scratch / "minsert.dxf";
    WriteHugeMinsert(minsert);
    const double seconds = ImportSeconds(sg, minsert);
    const bool quickEnough = std::abs(seconds) < 10.0;
    std::printf("\none line in a 32767 x 32767 MINSERT (%ju bytes): %s in %.3f s (target 10 s: "
                "%s)\n",
                static_cast<uintmax_t>(fs::file_size(minsert)),
                seconds < 0 ? "refused" : "imported", std::abs(seconds),
                quickEnough ? "met" : "missed");
    met = met && quickEnough;

    fs::remove_all(scratch);
    std::printf("\n%s\n", met ? "all targets met" : "a target was missed");
    return met ? 0 : 1;
}
