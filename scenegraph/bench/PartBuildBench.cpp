// A part fed the way a translator feeds it: one Begin/End per colour, many small meshes.
// Prints the build time for growing mesh counts; the time per mesh must stay flat.
#include "nodes/ZelPart.h"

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
    std::printf("meshes  triangles  seconds  ms/mesh\n");
    double perMeshSmall = 0.0, perMeshLarge = 0.0;
    for (int meshes : {250, 500, 1000, 2000}) {
        double best = 1e9;
        for (int run = 0; run < 3; ++run) {
            best = std::min(best, BuildSeconds(meshes, kTriangles));
        }
        const double perMesh = best * 1000.0 / meshes;
        std::printf("%6d  %9d  %7.3f  %7.4f\n", meshes, meshes * kTriangles, best, perMesh);
        if (meshes == 250)
            perMeshSmall = perMesh;
        if (meshes == 2000)
            perMeshLarge = perMesh;
    }
    const double ratio = perMeshLarge / perMeshSmall;
    std::printf("time per mesh, 2000 meshes against 250: %.2f (linear is about 1)\n", ratio);
    return ratio > 2.0 ? 1 : 0;
}
