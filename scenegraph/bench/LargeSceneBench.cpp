// A scene of TRIANGLES triangles built through the batch interface as the translators build
// one: PARTS parts, each a wavy sheet handed over 65,536 triangles at a time with the face
// normal at each corner (as a binary STL gives them), generated batch by batch so that the
// process holds nothing but the scene and one batch. Prints the peak resident memory (the
// kernel's high-water mark) over the process's own before the build, in GB and in bytes a
// triangle, and how long the build took. Exit code 1 when the peak is over LIMIT_GB.
//
// Usage: nodara_large_scene_bench [TRIANGLES [PARTS [LIMIT_GB]]]  (defaults 100,000,000, 100
// and 14)
#include "scenegraph/server/SceneGraph.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Peak resident bytes of the process so far.
double PeakBytes() {
    double kb = 0;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f) != nullptr) {
            if (std::strncmp(line, "VmHWM:", 6) == 0) {
                kb = std::atof(line + 6);
            }
        }
        std::fclose(f);
    }
    return kb * 1024.0;
}

// Triangles [first, first + count) of a sheet `width` squares wide, two triangles a square,
// row by row: corners and, at each corner, the triangle's face normal.
void SheetBatch(long width, long first, long count, std::vector<float>& points,
                std::vector<float>& normals) {
    points.resize(9 * static_cast<size_t>(count));
    normals.resize(9 * static_cast<size_t>(count));
    auto at = [](long x, long y, float p[3]) {
        p[0] = static_cast<float>(x);
        p[1] = static_cast<float>(y);
        p[2] = static_cast<float>(3 * std::sin(x * 0.05) * std::cos(y * 0.05));
    };
    for (long i = 0; i < count; ++i) {
        const long k = first + i;
        const long square = k / 2, x = square % width, y = square / width;
        float a[3], b[3], c[3], d[3];
        at(x, y, a);
        at(x + 1, y, b);
        at(x, y + 1, c);
        at(x + 1, y + 1, d);
        const float* corner[3] = {a, k % 2 == 0 ? b : d, k % 2 == 0 ? d : c};
        float* p = points.data() + 9 * i;
        for (int j = 0; j < 3; ++j) {
            std::memcpy(p + 3 * j, corner[j], 3 * sizeof(float));
        }
        FaceNormalAtCorners(p, normals.data() + 9 * i);
    }
}

} // namespace

int main(int argc, char** argv) {
    const long triangles = argc > 1 ? std::max(1L, std::atol(argv[1])) : 100000000L;
    const long parts = argc > 2 ? std::clamp(std::atol(argv[2]), 1L, triangles) : 100L;
    const double limit = argc > 3 ? std::atof(argv[3]) : 14.0;
    const long perPart = triangles / parts;
    const long width = std::max(1L, static_cast<long>(std::sqrt(perPart / 2.0)));
    constexpr long kBatch = 65536; // as the translators hand them over

    const double before = PeakBytes();
    const auto start = std::chrono::steady_clock::now();
    SceneGraph sg;
    std::vector<float> points, normals;
    long built = 0;
    for (long p = 0; p < parts; ++p) {
        LONG err = 0, part = 0, instance = 0;
        sg.CreatePart(&part);
        sg.CreatePartInstance(&instance);
        sg.SetPart(instance, part, &err);
        sg.SetParent(instance, RootNodeID, &err);
        const long count = p + 1 < parts ? perPart : triangles - perPart * (parts - 1);
        HRESULT hr = sg.BeginTriMesh(part, &err);
        for (long done = 0; done < count && SUCCEEDED(hr); done += kBatch) {
            const long n = std::min(kBatch, count - done);
            SheetBatch(width, done, n, points, normals);
            hr = sg.AddTriangles(part, static_cast<LONG>(n), points.data(), normals.data(), &err);
        }
        if (SUCCEEDED(hr)) {
            hr = sg.EndTriMesh(part, &err);
        }
        if (FAILED(hr)) {
            std::fprintf(stderr, "part %ld was not built\n", p);
            return 2;
        }
        built += count;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double peak = PeakBytes() - before;
    std::printf("%ld triangles in %ld parts built in %.1f s\n", built, parts, seconds);
    std::printf("peak resident memory over the process's own: %.2f GB, %.1f B a triangle "
                "(limit %.1f GB)\n",
                peak / 1e9, peak / static_cast<double>(built), limit);
    const bool met = peak <= limit * 1e9;
    std::printf("%s\n", met ? "met" : "missed");
    return met ? 0 : 1;
}
