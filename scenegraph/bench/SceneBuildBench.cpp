// A scene built the way a translator builds a drawing, through ISceneGraph: 2,000 parts (boxes
// and closed cylinders, one mesh each, each placed by its own instance under the root), against
// the same triangles as one mesh of one part, at about 100 thousand and 1 million triangles.
// Targets: the many-part build within 1.2 times the one-mesh build at both sizes, and linear
// growth (the 1-million scene within 12 times the 100-thousand one). Each figure is the best of
// several builds, the two kinds taking turns; deleting the scene is not timed.
#include "testsupport/SoupShapes.h"
#include "scenegraph/server/SceneGraph.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kParts = 2000;

// A box of side 10 at `o`, each face cut into n x n quads: 12 n^2 triangles.
Soup Box(const float o[3], int n) {
    Soup soup;
    const float s = 10.0f / static_cast<float>(n);
    // Each face: a corner and two edge directions of the unit cube.
    const int faces[6][3][3] = {
        {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    for (const auto& f : faces) {
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                float p[4][3];
                const int di[4] = {0, 1, 1, 0}, dj[4] = {0, 0, 1, 1};
                for (int k = 0; k < 4; ++k) {
                    for (int a = 0; a < 3; ++a) {
                        p[k][a] =
                            o[a] + 10.0f * static_cast<float>(f[0][a]) +
                            s * static_cast<float>((i + di[k]) * f[1][a] + (j + dj[k]) * f[2][a]);
                    }
                }
                Quad(soup, p[0], p[1], p[2], p[3]);
            }
        }
    }
    return soup;
}

// Half boxes, half cylinders, of about `perPart` triangles each, on a grid 20 apart.
std::vector<Soup> Shapes(int perPart) {
    const int n = std::max(1, static_cast<int>(std::lround(std::sqrt(perPart / 12.0))));
    const int sides = perPart < 200 ? 8 : 16;
    const int rings = std::max(1, (perPart - 2 * sides) / (2 * sides));
    std::vector<Soup> shapes;
    for (int k = 0; k < kParts; ++k) {
        const float o[3] = {20.0f * static_cast<float>(k % 50), 20.0f * static_cast<float>(k / 50),
                            0.0f};
        shapes.push_back(
            k % 2 == 0 ? Box(o, n)
                       : ClosedCylinder(o[0] + 5.0f, o[1] + 5.0f, o[2], 5.0, 10.0, sides, rings));
    }
    return shapes;
}

using Clock = std::chrono::steady_clock;

// Create part, instance, set part, set parent, begin, adds, end: one part per soup, or all the
// soups in one mesh of one part.
double BuildSeconds(const std::vector<Soup>& shapes, bool onePart) {
    auto scene = std::make_unique<SceneGraph>();
    ISceneGraph* sg = scene.get();
    LONG part = 0, instance = 0, err = 0;
    auto newPart = [&] {
        sg->CreatePart(&part);
        sg->CreatePartInstance(&instance);
        sg->SetPart(instance, part, &err);
        sg->SetParent(instance, RootNodeID, &err);
        sg->BeginTriMesh(part, &err);
    };
    const auto start = Clock::now();
    if (onePart) {
        newPart();
    }
    for (const Soup& soup : shapes) {
        if (!onePart) {
            newPart();
        }
        for (const auto& t : soup) {
            sg->AddTriangle3P(part, const_cast<float*>(t.data()), &err);
        }
        if (!onePart) {
            sg->EndTriMesh(part, &err);
        }
    }
    if (onePart) {
        sg->EndTriMesh(part, &err);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (err != 1) {
        std::fprintf(stderr, "the scene did not build (errCode %d)\n", static_cast<int>(err));
        std::exit(2);
    }
    return seconds;
}

} // namespace

int main() {
    std::printf("%9s  %12s  %12s  %7s\n", "triangles", "2000 parts s", "one mesh s", "ratio");
    bool met = true;
    double sceneSmall = 0.0, sceneLarge = 0.0;
    for (int perPart : {50, 500}) {
        const std::vector<Soup> shapes = Shapes(perPart);
        size_t triangles = 0;
        for (const Soup& s : shapes) {
            triangles += s.size();
        }
        double scene = 1e9, mesh = 1e9;
        for (int run = 0; run < (perPart < 200 ? 7 : 3); ++run) {
            scene = std::min(scene, BuildSeconds(shapes, false));
            mesh = std::min(mesh, BuildSeconds(shapes, true));
        }
        const double ratio = scene / mesh;
        std::printf("%9zu  %12.3f  %12.3f  %7.2f\n", triangles, scene, mesh, ratio);
        met = met && ratio <= 1.2;
        (perPart < 200 ? sceneSmall : sceneLarge) = scene;
    }
    const double growth = sceneLarge / sceneSmall;
    std::printf("2000-part scene, about 1M triangles against 100k: %.2f (linear is about 10, "
                "limit 12)\n",
                growth);
    return met && growth <= 12.0 ? 0 : 1;
}
