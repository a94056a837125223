// Reading speed of the DWG reader beside the DXF reader on the same drawing: for each DWG with
// a DXF twin (the largest R2000 one and the largest of the paged releases R2004 to R2018),
// both whole reads (file to database, as kalvex-cadinfo reads them) are timed in turns, each
// turn as many reads as fit in a quarter of a second, and the best turn of each side is kept.
// Prints both times and their ratio per drawing, and the model-space draw time for scale;
// exits 1 when a DWG read is slower than its twin's. Usage: cadkit_dwg_read_bench
// [DWGNAME DXFNAME] (fixture names without extension, from dwg/ and dxf/).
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

using namespace cadkit;
namespace fs = std::filesystem;

namespace {

constexpr int kTurns = 7;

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

struct Pair {
    std::string dwg;
    std::string dxf;
};

// True when the DWG read is no slower than the DXF read.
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
    // Turns alternate, so a change in the machine's load falls on both sides alike.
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
    std::printf("  DWG read / DXF read: %.2f (best of %d turns each)\n", dwgBest / dxfBest, kTurns);
    return dwgBest <= dxfBest;
}

} // namespace

int main(int argc, char** argv) {
    const std::string dir = KX_CAD_FIXTURES;
    std::vector<Pair> pairs;
    if (argc > 2) {
        pairs.push_back({argv[1], argv[2]});
    } else {
        pairs = {
            {"AC1015_libredwg_example_2000", "AC1015_libredwg_example_2000"},
            {"AC1027_acadsharp_sample", "AC1027_acadsharp_sample_binary"},
            {"AC1032_libredwg_example_2018", "AC1032_libredwg_example_2018"},
            {"AC1018_libredwg_2004-Surface", "AC1018_libredwg_2004-Surface"},
            {"AC1024_libredwg_2010-Leader", "AC1024_libredwg_2010-Leader"},
        };
    }
    bool ok = true;
    for (const Pair& p : pairs) {
        if (!compare(dir, p)) {
            std::printf("  the DWG read is slower than the DXF read of the same drawing\n");
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
