// A part fed the way a translator feeds it: one Begin/End per colour, many small meshes.
// Prints the build time for growing mesh counts; the time per mesh must stay flat (2,000 meshes
// within 2 times the time per mesh of 250).
#include "scenegraph/nodes/ZelPart.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// A strip of `count` triangles at height z: a small open mesh with smooth and feature edges.
void AddStrip(ZelPart& part, int count, float z) {
    part.BeginTriMesh();
    for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>(i / 2);
        const float lift = std::sin(static_cast<float>(i) * 0.7f);
        float t[9];
        if (i % 2 == 0) {
            const float v[9] = {x, 0, z, x + 1, 0, z + lift, x, 1, z};
            std::copy(v, v + 9, t);
        } else {
            const float v[9] = {x + 1, 0, z + lift, x + 1, 1, z, x, 1, z};
            std::copy(v, v + 9, t);
        }
        part.AddTriangle3P(t);
    }
    part.EndTriMesh();
}

double BuildSeconds(int meshes, int trianglesPerMesh) {
    const auto start = std::chrono::steady_clock::now();
    auto part = std::make_unique<ZelPart>();
    for (int m = 0; m < meshes; ++m) {
        AddStrip(*part, trianglesPerMesh, static_cast<float>(m) * 3.0f);
    }
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
}

} // namespace

int main() {
    const int kTriangles = 100;
    const int kMeshCounts[] = {250, 500, 1000, 2000};
    // The sizes in turns, best of nine each: the smallest takes a few milliseconds, so one busy
    // moment of the machine would otherwise decide the ratio.
    double best[4] = {1e9, 1e9, 1e9, 1e9};
    for (int run = 0; run < 9; ++run) {
        for (int k = 0; k < 4; ++k) {
            best[k] = std::min(best[k], BuildSeconds(kMeshCounts[k], kTriangles));
        }
    }
    std::printf("meshes  triangles  seconds  ms/mesh\n");
    for (int k = 0; k < 4; ++k) {
        std::printf("%6d  %9d  %7.3f  %7.4f\n", kMeshCounts[k], kMeshCounts[k] * kTriangles,
                    best[k], best[k] * 1000.0 / kMeshCounts[k]);
    }
    const double ratio = (best[3] / kMeshCounts[3]) / (best[0] / kMeshCounts[0]);
    std::printf("time per mesh, 2000 meshes against 250: %.2f (limit 2; linear is about 1)\n",
                ratio);
    return ratio > 2.0 ? 1 : 0;
}
