// Tessellation speed: every SAT fixture read and meshed at the facet resolutions 0.01, 0.1 and
// 0.7 (the translator's three precisions); prints triangles, edge polylines and the best time
// of a few runs per file and resolution. A timed program, not a test.
#include "cadkit/draw/Tessellation.h"
#include "cadkit/sat/SatFile.h"
#include "cadkit/solid/SolidTessellator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace cadkit;

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : std::string(KX_CAD_FIXTURES) + "/sat";
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() == ".sat") {
            files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "no .sat files in %s\n", dir.c_str());
        return 1;
    }
    constexpr int kRuns = 3;
    std::printf("%-36s %8s %10s %8s %10s\n", "file", "facetres", "triangles", "edges", "ms");
    for (const double facetRes : {0.01, 0.1, 0.7}) {
        const int segments = segmentsForFullCircle(facetRes);
        double total = 0.0;
        long totalTriangles = 0;
        for (const std::string& path : files) {
            double best = 1e300;
            long triangles = 0, edges = 0;
            for (int run = 0; run < kRuns; ++run) {
                const auto start = std::chrono::steady_clock::now();
                Database db;
                ReadResult read = SatFile::readFile(path, db);
                if (!read) {
                    std::fprintf(stderr, "%s: %s\n", path.c_str(), read.error.c_str());
                    return 1;
                }
                triangles = edges = 0;
                for (const Entity& e : db.blockRecords()[Database::kModelSpace].entities) {
                    SolidMesh mesh, wire;
                    tessellateEntitySolid(e, segments, false, mesh);
                    tessellateEntitySolid(e, segments, true, wire);
                    triangles += static_cast<long>(mesh.triangleCount());
                    edges += static_cast<long>(wire.edges.size());
                }
                const std::chrono::duration<double, std::milli> took =
                    std::chrono::steady_clock::now() - start;
                best = std::min(best, took.count());
            }
            total += best;
            totalTriangles += triangles;
            std::printf("%-36s %8.2f %10ld %8ld %10.1f\n",
                        std::filesystem::path(path).filename().c_str(), facetRes, triangles, edges,
                        best);
        }
        std::printf("%-36s %8.2f %10ld %8s %10.1f\n", "(all files)", facetRes, totalTriangles, "",
                    total);
    }
    return 0;
}
