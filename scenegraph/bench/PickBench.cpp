// Picks as the viewer makes them on every mouse move, through ISceneGraph: a smooth sphere part
// and a model of 2,000 closed cylinders, at about 10 thousand, 100 thousand and 1 million
// triangles, from a top view with random cursor positions over the model. Prints the median
// time of PickPoint, PickEdge, PickPartInstance, PickSegment and PickArc with the section off
// and on. Target: at 1 million triangles every pick within 4 times its time at 10 thousand.
// Exits 1 when a pick misses it.
#include "testsupport/SoupShapes.h"
#include "scenegraph/server/SceneGraph.h"

#include "platform/com/ComRuntime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Model {
    std::string name;
    std::vector<Soup> parts;
    float size; // the model lies in [0, size] on x and y
};

Model SphereModel(int triangles) {
    const int rings = std::max(4, static_cast<int>(std::sqrt(triangles / 4.0)));
    return {"sphere", {Sphere(50, 50, 0, 50.0, rings, 2 * rings)}, 100.0f};
}

Model CylinderModel(int triangles) {
    // Small parts are short prisms (one ring, at least 3 sides), larger ones 16-sided tubes.
    const int perPart = triangles / 2000;
    const int sides = perPart < 64 ? std::max(3, perPart / 4) : 16;
    const int rings = perPart < 64 ? 1 : std::max(1, (perPart - 2 * sides) / (2 * sides));
    Model m{"2,000 cylinders", {}, 1000.0f};
    for (int k = 0; k < 2000; ++k) {
        const float x = 20.0f * static_cast<float>(k % 50) + 10.0f;
        const float y = 20.0f * static_cast<float>(k / 50) + 10.0f;
        m.parts.push_back(ClosedCylinder(x, y, 0.0f, 5.0, 10.0, sides, rings));
    }
    return m;
}

size_t Triangles(const Model& m) {
    size_t n = 0;
    for (const Soup& s : m.parts) {
        n += s.size();
    }
    return n;
}

std::unique_ptr<SceneGraph> Build(const Model& m) {
    auto scene = std::make_unique<SceneGraph>();
    LONG part = 0, inst = 0, err = 0;
    for (const Soup& soup : m.parts) {
        scene->CreatePart(&part);
        scene->CreatePartInstance(&inst);
        scene->SetPart(inst, part, &err);
        scene->SetParent(inst, RootNodeID, &err);
        scene->BeginTriMesh(part, &err);
        for (const auto& t : soup) {
            scene->AddTriangle3P(part, const_cast<float*>(t.data()), &err);
        }
        scene->EndTriMesh(part, &err);
    }
    return scene;
}

// The median time in microseconds of `pick` over the cursor positions.
double MedianMicros(const std::vector<std::array<float, 2>>& cursors,
                    const std::function<void(float, float)>& pick) {
    std::vector<double> times;
    for (const auto& c : cursors) {
        const auto start = Clock::now();
        pick(c[0], c[1]);
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main() {
    const char* picks[] = {"PickPoint", "PickEdge", "PickPartInstance", "PickSegment", "PickArc"};
    bool met = true;
    for (auto make : {&SphereModel, &CylinderModel}) {
        std::vector<std::vector<double>> byPick(10); // pick x section: times per size
        for (int size : {10000, 100000, 1000000}) {
            const Model model = make(size);
            auto scene = Build(model);
            std::mt19937 random(1214);
            std::uniform_real_distribution<float> along(0.0f, model.size);
            std::vector<std::array<float, 2>> cursors;
            // Enough positions that the median does not hang on where a few of them fell.
            for (int k = 0; k < 201; ++k) {
                cursors.push_back({along(random), along(random)});
            }
            // Top view: world x and y scaled into -1..1, the eye high above the cursor.
            const double s = 2.0 / model.size;
            double matrix[16] = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
            float view[3] = {0, 0, -1};
            std::printf("%s, %zu triangles\n", model.name.c_str(), Triangles(model));
            for (int section = 0; section < 2; ++section) {
                LONG err = 0;
                float point[3] = {0, 0, 0.5f}, normal[3] = {0, 0, -1};
                scene->SetCrossSectionPlane(RootNodeID, point, normal, &err);
                scene->EnableCrossSection(RootNodeID, section, &err);
                for (int p = 0; p < 5; ++p) {
                    const double micros = MedianMicros(cursors, [&](float x, float y) {
                        float eye[3] = {x, y, 1000}, hit[3], a[3], b[3];
                        float* list = nullptr;
                        LONG picked = 0, node = 0, e = 0;
                        const float cx = static_cast<float>(x * s - 1),
                                    cy = static_cast<float>(y * s - 1);
                        switch (p) {
                        case 0:
                            scene->PickPoint(eye, matrix, cx, cy, 1000, &picked, hit, &node, &e);
                            break;
                        case 1:
                            scene->PickEdge(eye, view, matrix, cx, cy, 1000, &picked, hit, &node,
                                            &e);
                            break;
                        case 2:
                            scene->PickPartInstance(eye, view, matrix, cx, cy, 1000, &picked, hit,
                                                    &node, &e);
                            break;
                        case 3:
                            scene->PickSegment(eye, view, matrix, cx, cy, 1000, &picked, hit, a, b,
                                               &node, &e);
                            break;
                        default:
                            scene->PickArc(eye, view, matrix, cx, cy, 1000, &picked, hit, a, &list,
                                           &node, &e);
                            if (picked == 1) {
                                CoTaskMemFree(list);
                            }
                            break;
                        }
                    });
                    byPick[static_cast<size_t>(2 * p + section)].push_back(micros);
                    std::printf("  %-17s section %-3s %10.1f us\n", picks[p],
                                section ? "on" : "off", micros);
                }
            }
        }
        for (int k = 0; k < 10; ++k) {
            const auto& t = byPick[static_cast<size_t>(k)];
            const double ratio = t[2] / std::max(t[0], 1.0);
            std::printf("%s section %s: 1M against 10k %.1f (limit 4)\n", picks[k / 2],
                        k % 2 ? "on" : "off", ratio);
            met = met && ratio <= 4.0;
        }
    }
    return met ? 0 : 1;
}
