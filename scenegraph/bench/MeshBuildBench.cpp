// How fast triangle soup becomes a finished mesh: Begin, the adds, End (weld, link, orient)
// and the threshold-angle step (smoothed normals, edge flags), for a finely tessellated sphere
// and for a tall thin cylinder whose points pile up in a few x-y cells of the weld grid, at
// about 10 thousand, 100 thousand and 1 million triangles. The cost should grow linearly:
// the 1-million build within 12 times the 100-thousand one. Each figure is the best of nine
// builds of the same soup, the sizes taking turns.
#include "testsupport/SoupShapes.h"
#include "scenegraph/elements/ZelTriMesh.h"

#include <array>
#include <chrono>
#include <malloc.h>
#include <cmath>
#include <numbers>
#include <cstdio>
#include <vector>

namespace {

// Latitude-longitude sphere of radius 100 with about `triangles` faces; the quads at the poles
// lose one corner, and the add drops their degenerate half.
Soup Sphere(int triangles) {
    const int rings = static_cast<int>(std::sqrt(triangles / 4.0));
    const int segments = 2 * rings;
    auto point = [&](int i, int j, float out[3]) {
        const double theta = std::numbers::pi * i / rings,
                     phi = 2 * std::numbers::pi * j / segments;
        out[0] = static_cast<float>(100 * std::sin(theta) * std::cos(phi));
        out[1] = static_cast<float>(100 * std::sin(theta) * std::sin(phi));
        out[2] = static_cast<float>(100 * std::cos(theta));
    };
    Soup soup;
    soup.reserve(static_cast<size_t>(2 * rings * segments));
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            float a[3], b[3], c[3], d[3];
            point(i, j, a);
            point(i + 1, j, b);
            point(i + 1, j + 1, c);
            point(i, j + 1, d);
            Quad(soup, a, b, c, d);
        }
    }
    return soup;
}

// A closed tube of radius 1 and height 1000 with 64 sides: every point lies above one of 64
// x-y positions.
Soup Cylinder(int triangles) {
    const int sides = 64;
    return ClosedCylinder(0.0f, 0.0f, 0.0f, 1.0, 1000.0, sides, triangles / (2 * sides));
}

struct Result {
    size_t triangles;
    int vertices;
    double seconds;
};

Result Build(const Soup& soup) {
    const auto start = std::chrono::steady_clock::now();
    Result result{};
    {
        ZelTriMesh mesh;
        mesh.SetThresholdAngle(40.0f);
        mesh.SetPointTolerance(1e-4f);
        mesh.BeginTriMesh();
        for (const auto& t : soup) {
            mesh.AddTriangle3P(t.data());
        }
        mesh.EndTriMesh();
        mesh.SetThresholdAngle(40.0f);
        result.triangles = static_cast<size_t>(mesh.triangleCount);
        result.vertices = mesh.vertexCount;
        result.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return result;
}

} // namespace

int main() {
    // The allocator would hand large blocks back to the system and fault them in again on each
    // build only above a size that the 1M build crosses and the 100k build does not; keeping
    // every block in the heap makes all sizes reuse their memory alike, so the ratio measures
    // the building and not the allocator's threshold.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    struct Shape {
        const char* name;
        Soup (*make)(int);
    };
    const Shape shapes[] = {{"sphere", Sphere}, {"tall cylinder", Cylinder}};
    const int sizes[] = {10'000, 100'000, 1'000'000};
    int failures = 0;
    for (const Shape& shape : shapes) {
        std::vector<Soup> soups;
        for (const int size : sizes) {
            soups.push_back(shape.make(size));
        }
        // The sizes take turns and each keeps its best of nine builds, so that a busy moment
        // of the machine does not fall on one size only and decide the ratio.
        Result best[3] = {};
        for (int repeat = 0; repeat < 9; ++repeat) {
            for (int k = 0; k < 3; ++k) {
                const Result r = Build(soups[static_cast<size_t>(k)]);
                if (repeat == 0 || r.seconds < best[k].seconds) {
                    best[k] = r;
                }
            }
        }
        for (const Result& r : best) {
            std::printf("%-14s %8zu triangles %8d vertices %8.3f s %12.0f triangles/s\n",
                        shape.name, r.triangles, r.vertices, r.seconds, r.triangles / r.seconds);
        }
        const double ratio = best[2].seconds / best[1].seconds;
        std::printf("%-14s 1M / 100k time ratio: %.2f (limit 12)\n\n", shape.name, ratio);
        failures += ratio > 12.0 ? 1 : 0;
    }
    return failures == 0 ? 0 : 1;
}
