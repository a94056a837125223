// A mesh's picks through its index against the same picks scanning every triangle and vertex:
// the same answer, bit for bit, on random cursors near the mesh's features, in every shade mode,
// with and without the section, from a top view and from a perspective view whose eye stands
// inside the mesh's box, on meshes where many candidates tie.
#include "scenegraph/elements/ZelPolyLine.h"

#include "platform/com/ComRuntime.h"
#include "scenegraph/tests/unit/MeshTestSupport.h"
#include "scenegraph/tests/unit/PickTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using TriMeshPickIndex = ElementTest;

// A bumpy sphere of rings x 2 rings quads, with a flat cap cut off at the top so that it has
// feature edges as well as smooth ones.
Soup BumpySphere(float radius, int rings) {
    auto at = [&](int i, int j) {
        const double lat = std::numbers::pi * i / rings - std::numbers::pi / 2,
                     lon = std::numbers::pi * j / rings;
        const double r = radius * (1.0 + 0.03 * std::sin(5 * lon) * std::cos(3 * lat));
        Xyz p = {static_cast<float>(r * std::cos(lat) * std::cos(lon)),
                 static_cast<float>(r * std::cos(lat) * std::sin(lon)),
                 static_cast<float>(r * std::sin(lat))};
        p[2] = std::min(p[2], 0.8f * radius);
        return p;
    };
    Soup soup;
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < 2 * rings; ++j) {
            const Xyz a = at(i, j), b = at(i, j + 1), c = at(i + 1, j + 1), d = at(i + 1, j);
            soup.push_back(Tri(a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]));
            soup.push_back(Tri(a[0], a[1], a[2], c[0], c[1], c[2], d[0], d[1], d[2]));
        }
    }
    return soup;
}

// A stepped terrain on integer coordinates: from above, many vertices and edges lie at exactly
// the same distance from the eye, so ties decide.
Soup Steps(int n) {
    Soup soup = Grid(n, n, [](int) { return true; });
    for (auto& t : soup) {
        for (int k = 0; k < 9; k += 3) {
            t[k + 2] = static_cast<float>(
                (static_cast<int>(t[k]) / 3 + static_cast<int>(t[k + 1]) / 4) % 3);
        }
    }
    return soup;
}

// Column-major 4 x 4 product a * b.
void Multiply(const double a[16], const double b[16], double out[16]) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            double s = 0;
            for (int k = 0; k < 4; ++k) {
                s += a[4 * k + r] * b[4 * c + k];
            }
            out[4 * c + r] = s;
        }
    }
}

// A perspective view from `eye` towards `target` (z up), 60 degrees wide.
ZelPickRequest PerspectiveRequest(Xyz eye, Xyz target) {
    double f[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (double& v : f) {
        v /= fl;
    }
    double s[3] = {f[1], -f[0], 0}; // f x up with up = z
    const double sl = std::sqrt(s[0] * s[0] + s[1] * s[1]);
    s[0] /= sl;
    s[1] /= sl;
    const double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2],
                         s[0] * f[1] - s[1] * f[0]};
    double view[16] = {s[0], u[0], -f[0], 0, s[1], u[1], -f[1], 0,
                       s[2], u[2], -f[2], 0, 0,    0,    0,     1};
    for (int r = 0; r < 3; ++r) {
        view[12 + r] = -(view[r] * eye[0] + view[4 + r] * eye[1] + view[8 + r] * eye[2]);
    }
    const double cot = 1.0 / std::tan(std::numbers::pi / 6), n = 0.1, fa = 1000;
    const double proj[16] = {
        cot, 0, 0, 0, 0, cot, 0, 0, 0, 0, (fa + n) / (n - fa), -1, 0, 0, 2 * fa * n / (n - fa), 0};
    double m[16];
    Multiply(proj, view, m);
    ZelPickRequest req;
    req.eye.Set(eye[0], eye[1], eye[2]);
    req.direction.Set(static_cast<float>(f[0]), static_cast<float>(f[1]), static_cast<float>(f[2]));
    req.worldToScreen.SetMatrix(m);
    req.diagonal = 300;
    return req;
}

using Pick = int (ZelTriMesh::*)(const ZelPickRequest&, ZelPickResult&, const ZelTransform&);

struct Answer {
    int picked;
    ZelPickResult result;
    std::vector<float> arc;
};

Answer Ask(ZelTriMesh& mesh, Pick pick, const ZelPickRequest& req, const ZelTransform& t) {
    Answer a;
    a.picked = (mesh.*pick)(req, a.result, t);
    if (a.result.arcPoints != nullptr) {
        const int n = static_cast<int>(std::ceil(a.result.arcPoints[0]));
        a.arc.assign(a.result.arcPoints, a.result.arcPoints + 1 + 3 * n);
        CoTaskMemFree(a.result.arcPoints);
        a.result.arcPoints = nullptr;
    }
    return a;
}

// The answers' floats compared as bits (the result record has padding of no value).
bool SameBits(const Answer& a, const Answer& b) {
    auto floats = [](const ZelPickResult& r) {
        std::vector<float> v = {r.x, r.y, r.z};
        v.insert(v.end(), r.start, r.start + 3);
        v.insert(v.end(), r.end, r.end + 3);
        v.insert(v.end(), r.center, r.center + 3);
        return v;
    };
    const std::vector<float> fa = floats(a.result), fb = floats(b.result);
    return a.picked == b.picked && a.result.nodeId == b.result.nodeId &&
           std::memcmp(fa.data(), fb.data(), fa.size() * sizeof(float)) == 0 &&
           a.arc.size() == b.arc.size() &&
           (a.arc.empty() ||
            std::memcmp(a.arc.data(), b.arc.data(), a.arc.size() * sizeof(float)) == 0);
}

// The screen position of a world point, where the request maps it.
void ToScreen(const ZelPickRequest& req, const ZelPoint& w, float& x, float& y) {
    double sx, sy;
    ZelBasicElement::ProjectToScreen(req.worldToScreen, w, sx, sy);
    x = static_cast<float>(sx);
    y = static_cast<float>(sy);
}

struct Pair {
    std::unique_ptr<ZelTriMesh> indexed, scanned;
};

Pair Twins(const Soup& soup) {
    Pair p{BuildMesh(soup), BuildMesh(soup)};
    p.scanned->UsePickIndex(false);
    return p;
}

void Configure(ZelTriMesh& m, ZelShadeMode mode, int section, const ZelPickRequest& req) {
    m.shadeMode = mode;
    m.sectionOn = section != 0;
    m.sectionPlaneSwitch = section == 1;
    m.transparentSection = section == 2;
    m.sectionPoint.Set(0.3f, -0.2f, 0.4f);
    m.sectionNormal = ZelUnitVector(0.2f, 0.3f, 1.0f);
    m.eye.Set(req.eye.x, req.eye.y, req.eye.z);
    m.target.Set(req.eye.x + req.direction.x, req.eye.y + req.direction.y,
                 req.eye.z + req.direction.z);
    m.viewingType = section == 2 ? ZelViewAlongDirection : ZelViewFromEye;
}

// Picks at cursors over the mesh's vertices, edge midpoints and nearby, snapped to a lattice
// in half the cases so that candidates tie; every pick kind, both meshes. Answers how many
// picks hit, so that a test can see it compared something.
int CompareAt(Pair& p, const ZelPickRequest& view, const ZelTransform& t, std::mt19937& random,
              int cursors, const std::string& what) {
    const Pick picks[] = {&ZelTriMesh::PickPoint,
                          &ZelTriMesh::PickEdge,
                          &ZelTriMesh::PickPartInstance,
                          &ZelTriMesh::PickCrossSectionPoint,
                          &ZelTriMesh::PickCrossSectionEdge,
                          &ZelTriMesh::PickSegment,
                          &ZelTriMesh::PickArc};
    const ZelShadeMode modes[] = {ZelFlatShading,           ZelSmoothShading, ZelWireFrame,
                                  ZelTriangleMesh,          ZelHiddenLines,   ZelPointsOnly,
                                  ZelSmoothShadingWithEdges};
    const std::vector<ZelTriangle*> triangles = Triangles(*p.indexed);
    std::uniform_int_distribution<size_t> anyTriangle(0, triangles.size() - 1);
    std::uniform_real_distribution<float> jitter(-0.02f, 0.02f);
    int hits = 0;
    for (int c = 0; c < cursors; ++c) {
        const ZelTriangle* tri = triangles[anyTriangle(random)];
        const int corner = static_cast<int>(random() % 3);
        ZelPoint a = p.indexed->vertexArray[static_cast<size_t>(tri->v[corner])];
        const ZelVertex& b = p.indexed->vertexArray[static_cast<size_t>(tri->v[(corner + 1) % 3])];
        if (c % 3 == 1) { // an edge's midpoint
            a.Set((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
        }
        a.Transform(t);
        ZelPickRequest req = view;
        ToScreen(req, a, req.cursorX, req.cursorY);
        if (c % 2 == 0) {
            req.cursorX = std::round(req.cursorX * 64) / 64;
            req.cursorY = std::round(req.cursorY * 64) / 64;
        } else {
            req.cursorX += jitter(random);
            req.cursorY += jitter(random);
        }
        if (req.worldToScreen.matrix[11] == 0.0) {
            // The top view looks straight down from above the cursor.
            req.eye.Set(req.cursorX * 10, req.cursorY * 10, 100);
        }
        for (const ZelShadeMode mode : modes) {
            for (int section = 0; section < 3; ++section) {
                Configure(*p.indexed, mode, section, req);
                Configure(*p.scanned, mode, section, req);
                for (size_t k = 0; k < std::size(picks); ++k) {
                    const Answer fast = Ask(*p.indexed, picks[k], req, t);
                    const Answer plain = Ask(*p.scanned, picks[k], req, t);
                    hits += plain.picked;
                    if (SameBits(fast, plain)) {
                        continue;
                    }
                    ADD_FAILURE() << what << ": pick " << k << ", mode " << mode << ", section "
                                  << section << ", cursor " << req.cursorX << ", " << req.cursorY
                                  << ": " << fast.picked << " against " << plain.picked << " at "
                                  << fast.result.x << ", " << fast.result.y << ", " << fast.result.z
                                  << " against " << plain.result.x << ", " << plain.result.y << ", "
                                  << plain.result.z;
                    return hits;
                }
            }
        }
    }
    return hits;
}

ZelTransform Turned() {
    ZelTransform t;
    t.Scale(1.5, 1.5, 0.75);
    t.RotateZ(0.7);
    t.RotateX(-0.3);
    t.Translate(2.0, -1.0, 0.5);
    return t;
}

TEST_F(TriMeshPickIndex, AnswersAsTheScanDoes) {
    struct Case {
        const char* name;
        Soup soup;
        ZelPickRequest view;
        ZelTransform t;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"bumpy sphere from above", BumpySphere(3, 12), TopViewPickRequest(0, 0), ZelTransform()});
    cases.push_back({"bumpy sphere turned, in perspective", BumpySphere(3, 12),
                     PerspectiveRequest({9, -7, 6}, {0, 0, 0}), Turned()});
    // The eye inside the mesh's box: boxes reaching behind it are never ruled out.
    cases.push_back({"bumpy sphere seen from inside", BumpySphere(3, 12),
                     PerspectiveRequest({0.5f, 0.2f, 0.1f}, {3, 1, 0.5f}), ZelTransform()});
    cases.push_back(
        {"steps from above (ties)", Steps(14), TopViewPickRequest(0, 0), ZelTransform()});
    cases.push_back({"steps turned, in perspective", Steps(14),
                     PerspectiveRequest({-4, -6, 12}, {7, 7, 0}), Turned()});
    std::mt19937 random(1214);
    for (Case& c : cases) {
        Pair p = Twins(c.soup);
        const int hits = CompareAt(p, c.view, c.t, random, 24, c.name);
        EXPECT_GT(hits, 100) << c.name;
    }
}

// Vertices are taken nearest first, not in index order: over the middle of each cell of a flat
// grid the four corners lie at exactly one distance from the eye, often in different leaves of
// the tree, and the first in index order must still win.
TEST_F(TriMeshPickIndex, VertexTiesGoToTheFirstInIndexOrder) {
    Soup soup = Grid(24, 24, [](int k) { return k % 3 != 0; });
    for (auto& t : soup) {
        for (float& v : t) {
            v /= 16.0f; // exact: every distance below is exact in floats
        }
    }
    Pair p = Twins(soup);
    int compared = 0;
    for (int r = 0; r < 24; ++r) {
        for (int c = 0; c < 24; ++c) {
            const ZelPickRequest req = TopViewPickRequest((c + 0.5f) / 16.0f, (r + 0.5f) / 16.0f);
            for (const ZelShadeMode mode : {ZelFlatShading, ZelTriangleMesh}) {
                Configure(*p.indexed, mode, 0, req);
                Configure(*p.scanned, mode, 0, req);
                const Answer fast = Ask(*p.indexed, &ZelTriMesh::PickPoint, req, ZelTransform());
                const Answer plain = Ask(*p.scanned, &ZelTriMesh::PickPoint, req, ZelTransform());
                ASSERT_EQ(plain.picked, 1);
                ASSERT_TRUE(SameBits(fast, plain))
                    << "cell " << r << ", " << c << ": " << fast.result.x << ", " << fast.result.y;
                ++compared;
            }
        }
    }
    EXPECT_EQ(compared, 2 * 24 * 24);
}

TEST_F(TriMeshPickIndex, FollowsEveryChangeOfTheMesh) {
    Pair p = Twins(BumpySphere(2, 10));
    std::mt19937 random(7);
    const ZelPickRequest view = PerspectiveRequest({6, 5, 4}, {0, 0, 0});
    CompareAt(p, view, ZelTransform(), random, 4, "as built");
    // Moved, smoothed at another angle, a triangle taken out: each after the index was built.
    for (auto& m : {p.indexed.get(), p.scanned.get()}) {
        m->Transform(Turned());
    }
    CompareAt(p, view, ZelTransform(), random, 4, "moved");
    for (auto& m : {p.indexed.get(), p.scanned.get()}) {
        m->SetThresholdAngle(5.0f);
    }
    CompareAt(p, view, ZelTransform(), random, 4, "another angle");
    for (auto& m : {p.indexed.get(), p.scanned.get()}) {
        m->RemoveTriangle(Triangles(*m)[7]);
    }
    CompareAt(p, view, ZelTransform(), random, 4, "a triangle fewer");
}

} // namespace
