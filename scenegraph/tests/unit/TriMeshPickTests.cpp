// A mesh's picks and its section outline, from a top view (see PickTestSupport.h).
#include "scenegraph/elements/ZelPolyLine.h"

#include "platform/com/ComRuntime.h"
#include "scenegraph/tests/unit/MeshTestSupport.h"
#include "scenegraph/tests/unit/PickTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <functional>
#include <memory>
#include <vector>

namespace {

using TriMeshPick = ElementTest;

Soup Shifted(Soup soup, float dx, float dy, float dz) {
    for (auto& t : soup) {
        for (int k = 0; k < 9; k += 3) {
            t[k] += dx;
            t[k + 1] += dy;
            t[k + 2] += dz;
        }
    }
    return soup;
}

void SetSection(ZelBasicElement& e, Xyz point, Xyz normal, int on = 1, int planeSwitch = 1) {
    e.sectionOn = on;
    e.sectionPlaneSwitch = planeSwitch;
    e.sectionPoint.Set(point[0], point[1], point[2]);
    e.sectionNormal = ZelUnitVector(normal[0], normal[1], normal[2]);
}

TEST_F(TriMeshPick, CandidatesFollowTheShadeMode) {
    using Pick = int (ZelTriMesh::*)(const ZelPickRequest&, ZelPickResult&, const ZelTransform&);
    struct Case {
        const char* name;
        Pick pick;
        ZelShadeMode mode;
        float x, y; // the cursor over the flat 2 x 2 grid in z = 0
        int picked;
    };
    const std::vector<Case> cases = {
        {"every vertex in flat shading", &ZelTriMesh::PickPoint, ZelFlatShading, 1, 1, 1},
        {"every vertex in triangle mesh", &ZelTriMesh::PickPoint, ZelTriangleMesh, 1, 1, 1},
        {"no smooth inner vertex in wire frame", &ZelTriMesh::PickPoint, ZelWireFrame, 1, 1, 0},
        {"a border vertex in wire frame", &ZelTriMesh::PickPoint, ZelWireFrame, 2, 1, 1},
        {"no inner smooth edge in wire frame", &ZelTriMesh::PickEdge, ZelWireFrame, 1, 0.5f, 0},
        {"every edge in triangle mesh", &ZelTriMesh::PickEdge, ZelTriangleMesh, 1, 0.5f, 1},
        {"a border edge in smooth shading", &ZelTriMesh::PickEdge, ZelSmoothShading, 0, 0.5f, 1},
        {"no mesh edge in points only", &ZelTriMesh::PickEdge, ZelPointsOnly, 0, 0.5f, 0},
        {"the surface in smooth shading", &ZelTriMesh::PickPartInstance, ZelSmoothShading, 0.7f,
         0.6f, 1},
        {"edges only in wire frame", &ZelTriMesh::PickPartInstance, ZelWireFrame, 0.7f, 0.6f, 0},
        {"nothing in points only", &ZelTriMesh::PickPartInstance, ZelPointsOnly, 0.7f, 0.6f, 0},
    };
    auto mesh = BuildMesh(Grid(2, 2, [](int) { return true; }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mesh->shadeMode = c.mode;
        ZelPickResult out;
        out.x = -7;
        EXPECT_EQ(((*mesh).*c.pick)(TopViewPickRequest(c.x, c.y), out, ZelTransform()), c.picked);
        if (c.picked == 0) {
            EXPECT_EQ(out.x, -7.0f) << "a miss writes nothing";
        }
    }
    mesh->shadeMode = ZelFlatShading;
    mesh->surfaceVisible = 0;
    ZelPickResult out;
    EXPECT_EQ(mesh->PickPoint(TopViewPickRequest(1, 1), out, ZelTransform()), 0);
    EXPECT_EQ(mesh->PickPartInstance(TopViewPickRequest(0.7f, 0.6f), out, ZelTransform()), 0);
}

TEST_F(TriMeshPick, PointsAndEdgesHonourTheSection) {
    auto mesh = BuildMesh(Grid(1, 2, [](int) { return true; }));
    mesh->shadeMode = ZelTriangleMesh;
    SetSection(*mesh, {1.5f, 0, 0}, {-1, 0, 0}); // keeps x < 1.5
    ZelPickResult out;
    EXPECT_EQ(mesh->PickPoint(TopViewPickRequest(2, 0), out, ZelTransform()), 0)
        << "a vertex behind the plane";
    // The bottom edge from (1, 0) to (2, 0) is cut back to the plane.
    ZelPickResult edge;
    EXPECT_EQ(mesh->PickEdge(TopViewPickRequest(1.75f, 0), edge, ZelTransform()), 0);
    ASSERT_EQ(mesh->PickEdge(TopViewPickRequest(1.25f, 0), edge, ZelTransform()), 1);
    EXPECT_NEAR(edge.x, 1.25f, 1e-4f);
    // The section crossing of the diagonal is offered by the point pick as well.
    ZelPickResult crossing;
    ASSERT_EQ(mesh->PickPoint(TopViewPickRequest(1.5f, 0.5f), crossing, ZelTransform()), 1);
    EXPECT_NEAR(crossing.x, 1.5f, 1e-5f);
    EXPECT_NEAR(crossing.y, 0.5f, 1e-5f);
    // The crossing pick uses the plane as stored, with the section switched off too.
    mesh->sectionOn = 0;
    ZelPickResult stored;
    EXPECT_EQ(mesh->PickCrossSectionPoint(TopViewPickRequest(1.5f, 1), stored, ZelTransform()), 1);
}

// A cursor on the extension of a triangle's edge, inside its box but outside it, is no hit.
TEST_F(TriMeshPick, SurfacePickNeedsTheCursorInsideTheTriangle) {
    auto mesh = BuildMesh({Tri(0, 0, 0, 1, 0, 0, 0, 1, 0), Tri(2, 0, 0, 3, 0, 0, 2, 1, 0)});
    mesh->shadeMode = ZelSmoothShading;
    ZelPickResult out;
    EXPECT_EQ(mesh->PickPartInstance(TopViewPickRequest(1.004f, 0), out, ZelTransform()), 0);
    ASSERT_EQ(mesh->PickPartInstance(TopViewPickRequest(0.3f, 0.3f), out, ZelTransform()), 1);
    EXPECT_EQ(out.z, 0.0f);
    ZelTransform lift;
    lift.Translate(0, 0, 4);
    ASSERT_EQ(mesh->PickPartInstance(TopViewPickRequest(2.3f, 0.3f), out, lift), 1);
    EXPECT_NEAR(out.z, 4.0f, 1e-5f) << "the hit point is in world coordinates";
}

TEST_F(TriMeshPick, SectionChains) {
    struct Case {
        const char* name;
        Soup soup;
        Xyz point, normal; // the section plane
        float x, y;        // the cursor
        size_t points;
        bool closed;
    };
    const std::vector<Case> cases = {
        {"a box cut in the middle closes into a rectangle",
         Cube(0b101001100101),
         {0, 0, 0.5f},
         {0, 0, 1},
         0.5f,
         0,
         9,
         true},
        // Four sides and four zero-length cuts where a side triangle touches the plane with one
        // corner; the chain closes at its first corner before that corner's zero-length cut.
        {"a box cut through its integer corners",
         Scaled(Cube(), 10),
         {0, 0, 10},
         {0, 0, 1},
         5,
         0,
         8,
         true},
        {"only the picked one of two shells",
         [] {
             Soup two = Cube();
             for (const auto& t : Shifted(Cube(), 5, 0, 0)) {
                 two.push_back(t);
             }
             return two;
         }(),
         {0, 0, 0.5f},
         {0, 0, 1},
         5.5f,
         0,
         9,
         true},
        {"an open strip gives an open chain",
         Grid(1, 4, [](int k) { return k % 3 != 0; }),
         {0, 0.5f, 0},
         {0, 1, 0},
         2.2f,
         0.5f,
         9,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = BuildMesh(c.soup);
        SetSection(*mesh, c.point, c.normal);
        ZelPolyLine chain;
        ZelPoint hit;
        int32_t front = -1;
        ASSERT_EQ(mesh->CollectSectionChain(chain, TopViewPickRequest(c.x, c.y), ZelTransform(),
                                            hit, front),
                  1);
        EXPECT_EQ(chain.pointArray.size(), c.points);
        EXPECT_EQ(chain.IsClosed(), c.closed);
        if (c.closed) {
            EXPECT_EQ(front, 0);
        }
        ASSERT_GE(front, 0);
        ASSERT_LT(static_cast<size_t>(front + 1), chain.pointArray.size());
        // The picked segment runs from chain point `front` to the next, under the cursor.
        const ZelPoint& a = chain.pointArray[static_cast<size_t>(front)];
        const ZelPoint& b = chain.pointArray[static_cast<size_t>(front + 1)];
        const ZelPoint mid((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
        EXPECT_LT(std::fabs(mid.x - c.x) + std::fabs(mid.y - c.y), 1.0f);
        EXPECT_NEAR(hit.x, c.x, 0.02f);
    }
    // Two ends within the tolerance but on either side of a cell boundary still join.
    zelPointTolerance = 1e-4f;
    auto apart = BuildMesh({Tri(0, 0, 0, 0.49998f, 0, 0, 0.49998f, 1, 0),
                            Tri(0.50002f, 0, 0, 1, 0, 0, 0.50002f, 1, 0)},
                           40.0f, 1e-6f);
    SetSection(*apart, {0, 0.25f, 0}, {0, 1, 0});
    ZelPolyLine joined;
    ZelPoint at;
    int32_t first = -1;
    ASSERT_EQ(apart->CollectSectionChain(joined, TopViewPickRequest(0.2f, 0.25f), ZelTransform(),
                                         at, first),
              1);
    EXPECT_EQ(joined.pointArray.size(), 3u);

    ZelPolyLine untouched;
    ZelPoint hit(7, 7, 7);
    int32_t front = 42;
    auto mesh = BuildMesh(Cube());
    SetSection(*mesh, {0, 0, 0.5f}, {0, 0, 1});
    EXPECT_EQ(mesh->CollectSectionChain(untouched, TopViewPickRequest(30, 30), ZelTransform(), hit,
                                        front),
              0);
    EXPECT_EQ(front, 42);
    EXPECT_EQ(hit.x, 7.0f);
    EXPECT_TRUE(untouched.pointArray.empty());
}

// A sheet whose bottom border runs straight along x from 0 to 3 and then, bent by 5 degrees,
// on by `tail`: quads between the bottom points and points at y = 1.
Soup BentSheet(float tail) {
    const float c = std::cos(5.0f * static_cast<float>(std::numbers::pi) / 180.0f);
    const float s = std::sin(5.0f * static_cast<float>(std::numbers::pi) / 180.0f);
    const std::vector<Xyz> bottom = {
        {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {3 + tail * c, tail * s, 0}};
    Soup soup;
    for (size_t k = 0; k + 1 < bottom.size(); ++k) {
        const Xyz& a = bottom[k];
        const Xyz& b = bottom[k + 1];
        soup.push_back(Tri(a[0], a[1], 0, b[0], b[1], 0, a[0], 1, 0));
        soup.push_back(Tri(b[0], b[1], 0, b[0], 1, 0, a[0], 1, 0));
    }
    return soup;
}

TEST_F(TriMeshPick, StraightRuns) {
    struct Case {
        const char* name;
        Soup soup;
        ZelShadeMode mode;
        float x, y;
        int picked;
        Xyz start, end;
    };
    const std::vector<Case> cases = {
        {"collinear border edges run from corner to corner",
         Grid(1, 4, [](int) { return true; }),
         ZelSmoothShading,
         1.5f,
         0,
         1,
         {0, 0, 0},
         {4, 0, 0}},
        {"a short edge bent slightly ends the run",
         BentSheet(0.1f),
         ZelFlatShading,
         1.5f,
         0,
         1,
         {0, 0, 0},
         {3, 0, 0}},
        {"a long edge bent slightly rejects it",
         BentSheet(1.0f),
         ZelFlatShading,
         1.5f,
         0,
         0,
         {},
         {}},
        {"no edge in points only",
         Grid(1, 4, [](int) { return true; }),
         ZelPointsOnly,
         1.5f,
         0,
         0,
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = BuildMesh(c.soup);
        mesh->shadeMode = c.mode;
        ZelPickResult out;
        ASSERT_EQ(mesh->PickSegment(TopViewPickRequest(c.x, c.y), out, ZelTransform()), c.picked);
        if (c.picked == 1) {
            EXPECT_EQ((Xyz{out.start[0], out.start[1], out.start[2]}), c.start);
            EXPECT_EQ((Xyz{out.end[0], out.end[1], out.end[2]}), c.end);
        }
    }
}

// With the section shown, an outline hit nearer to the eye than any edge gives the outline's
// straight run.
TEST_F(TriMeshPick, StraightRunOfTheOutline) {
    auto mesh = BuildMesh(Cube());
    mesh->shadeMode = ZelFlatShading;
    SetSection(*mesh, {0, 0, 0.5f}, {0, 0, -1}); // keeps z < 0.5
    ZelPickResult out;
    ASSERT_EQ(mesh->PickSegment(TopViewPickRequest(0.5f, 0), out, ZelTransform()), 1);
    EXPECT_NEAR(out.z, 0.5f, 1e-5f);
    EXPECT_NEAR(out.start[2], 0.5f, 1e-5f);
    EXPECT_NEAR(out.end[2], 0.5f, 1e-5f);
    EXPECT_NEAR(std::fabs(out.end[0] - out.start[0]), 1.0f, 1e-5f);
    EXPECT_EQ(out.start[1], 0.0f);
    EXPECT_EQ(out.end[1], 0.0f);
}

// A row of 50,000 collinear border edges grows without a stack frame per edge.
TEST_F(TriMeshPick, LongStraightRunsGrowInALoop) {
    auto mesh = BuildMesh(Grid(1, 50000, [](int) { return true; }));
    mesh->shadeMode = ZelSmoothShading;
    ZelPickResult out;
    ASSERT_EQ(mesh->PickSegment(TopViewPickRequest(25000.5f, 0), out, ZelTransform()), 1);
    EXPECT_EQ(out.start[0], 0.0f);
    EXPECT_EQ(out.end[0], 50000.0f);
}

// A fan of `n` triangles about the origin, each turning 360 / 32 degrees: its rim is a ring of
// feature (border) edges on the unit circle, whole for n = 32.
Soup Rim(int n) {
    Soup soup;
    const double step = 2 * std::numbers::pi / 32;
    for (int k = 0; k < n; ++k) {
        soup.push_back(Tri(0, 0, 0, static_cast<float>(std::cos(step * k)),
                           static_cast<float>(std::sin(step * k)), 0,
                           static_cast<float>(std::cos(step * (k + 1))),
                           static_cast<float>(std::sin(step * (k + 1))), 0));
    }
    return soup;
}

// The cursor over the middle of the rim's edge k.
ZelPickRequest OverRimEdge(int k) {
    const double step = 2 * std::numbers::pi / 32;
    const float x = static_cast<float>((std::cos(step * k) + std::cos(step * (k + 1))) / 2);
    const float y = static_cast<float>((std::sin(step * k) + std::sin(step * (k + 1))) / 2);
    return TopViewPickRequest(x, y);
}

std::vector<Xyz> ArcListPoints(const float* block) {
    const int n = static_cast<int>(std::ceil(block[0]));
    std::vector<Xyz> points;
    for (int k = 0; k < n; ++k) {
        points.push_back({block[1 + 3 * k], block[2 + 3 * k], block[3 + 3 * k]});
    }
    return points;
}

TEST_F(TriMeshPick, ArcsOfFeatureEdges) {
    struct Case {
        const char* name;
        int triangles;
        size_t points; // 0: no arc
        bool ring;     // first point listed again last
    };
    const std::vector<Case> cases = {
        {"a whole ring of 32 edges", 32, 33, true},
        {"an open arc of ten edges", 10, 11, false},
        {"an open arc of four edges is too short", 4, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = BuildMesh(Rim(c.triangles));
        ZelPickResult out;
        const int picked = mesh->PickArc(OverRimEdge(1), out, ZelTransform());
        ASSERT_EQ(picked, c.points > 0 ? 1 : 0);
        if (picked == 0) {
            continue;
        }
        const std::vector<Xyz> points = ArcListPoints(out.arcPoints);
        EXPECT_EQ(points.size(), c.points);
        EXPECT_EQ(points.front() == points.back(), c.ring);
        EXPECT_NEAR(out.center[0], 0.0f, 1e-3f);
        EXPECT_NEAR(out.center[1], 0.0f, 1e-3f);
        for (const Xyz& p : points) {
            EXPECT_NEAR(std::hypot(p[0], p[1]), 1.0f, 1e-4f);
        }
        CoTaskMemFree(out.arcPoints);
    }
}

TEST_F(TriMeshPick, ArcRefusesASmoothEdgeAndHonoursTheSection) {
    auto mesh = BuildMesh(Rim(32));
    mesh->shadeMode = ZelTriangleMesh; // shows the smooth spokes too
    ZelPickResult spoke;
    spoke.x = -9;
    EXPECT_EQ(mesh->PickArc(TopViewPickRequest(0.5f, 0), spoke, ZelTransform()), 0);
    EXPECT_NEAR(spoke.x, 0.5f, 1e-3f) << "the picked point is written all the same";

    // The plane x = 0.05 keeps the right half: the list runs from where the ring comes back
    // into view to where it leaves it, with no hidden point and no repeated one.
    mesh->shadeMode = ZelSmoothShading;
    SetSection(*mesh, {0.05f, 0, 0}, {1, 0, 0});
    ZelPickResult out;
    ASSERT_EQ(mesh->PickArc(OverRimEdge(1), out, ZelTransform()), 1);
    const std::vector<Xyz> points = ArcListPoints(out.arcPoints);
    ASSERT_GE(points.size(), 3u);
    EXPECT_NEAR(points.front()[0], 0.05f, 1e-5f);
    EXPECT_NEAR(points.back()[0], 0.05f, 1e-5f);
    EXPECT_LT(points.front()[1], 0.0f) << "entering from below";
    EXPECT_GT(points.back()[1], 0.0f);
    for (const Xyz& p : points) {
        EXPECT_GE(p[0], 0.05f - 1e-5f);
    }
    CoTaskMemFree(out.arcPoints);
}

// A perspective world-to-screen matrix (column-major) for an eye looking at a target, z up.
ZelTransform LookingAt(const float eye[3], const float target[3]) {
    // Forward f, side s = f x (0, 0, 1) and up u = s x f, all of unit length.
    double f[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    const double lf = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (double& v : f) {
        v /= lf;
    }
    const double ls = std::sqrt(f[0] * f[0] + f[1] * f[1]);
    const double s[3] = {f[1] / ls, -f[0] / ls, 0};
    const double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2],
                         s[0] * f[1] - s[1] * f[0]};
    const double k = 1.0 / std::tan(20.0 * std::numbers::pi / 180.0); // 40 degrees of view
    double m[16] = {};
    for (int i = 0; i < 3; ++i) {
        m[4 * i + 0] = k * s[i];
        m[4 * i + 1] = k * u[i];
        m[4 * i + 3] = f[i];
    }
    m[12] = -k * (s[0] * eye[0] + s[1] * eye[1] + s[2] * eye[2]);
    m[13] = -k * (u[0] * eye[0] + u[1] * eye[1] + u[2] * eye[2]);
    m[15] = -(f[0] * eye[0] + f[1] * eye[1] + f[2] * eye[2]);
    ZelTransform t;
    t.SetMatrix(m);
    return t;
}

// A cube seen from above a corner, the eye in the plane x = y: along the ray through a vertex on
// the outline the surface is met at the vertex itself, while a ray aimed just inside the outline
// beside it meets the vertex's own faces well nearer to the eye. A hidden-vertex test must
// therefore look along the ray through the vertex.
TEST_F(TriMeshPick, TheSurfaceAlongTheRayThroughAVertexOfTheOutlineIsTheVertex) {
    auto mesh = BuildMesh(Scaled(Cube(), 777));
    mesh->shadeMode = ZelSmoothShading;
    const float eye[3] = {1592.7f, 1592.7f, 2091.5f}, centre[3] = {388.5f, 388.5f, 388.5f};
    struct Case {
        const char* name;
        Xyz vertex;
        Xyz aimOffset; // where the ray is aimed, from the vertex
        bool hidden;
    };
    const std::vector<Case> cases = {
        {"front", {777, 777, 777}, {0, 0, 0}, false},
        {"bottom", {777, 777, 0}, {0, 0, 0}, false},
        {"top right", {0, 777, 777}, {0, 0, 0}, false},
        {"top left", {777, 0, 777}, {0, 0, 0}, false},
        {"lower right", {0, 777, 0}, {0, 0, 0}, false},
        {"lower left", {777, 0, 0}, {0, 0, 0}, false},
        {"top back", {0, 0, 777}, {0, 0, 0}, false},
        {"bottom back, behind the front faces", {0, 0, 0}, {0, 0, 0}, true},
        {"just inside the outline above the bottom", {777, 777, 0}, {0, 0, 8}, true},
    };
    const ZelTransform toScreen = LookingAt(eye, centre);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZelPickRequest req;
        req.eye.Set(eye[0], eye[1], eye[2]);
        float aim[3], length = 0;
        for (int k = 0; k < 3; ++k) {
            aim[k] = c.vertex[k] + c.aimOffset[k] - eye[k];
            length += aim[k] * aim[k];
        }
        length = std::sqrt(length);
        req.direction.Set(aim[0] / length, aim[1] / length, aim[2] / length);
        req.worldToScreen = toScreen;
        req.diagonal = 6916; // ten times the pane's, as the hidden-vertex test asks
        ZelPickResult out;
        ASSERT_EQ(mesh->PickPartInstance(req, out, ZelTransform()), 1);
        const ZelPoint vertex(c.vertex[0], c.vertex[1], c.vertex[2]);
        const float nearer =
            vertex.Distance(req.eye) - ZelPoint(out.x, out.y, out.z).Distance(req.eye);
        if (c.hidden) {
            EXPECT_GT(nearer, 1.0f);
        } else {
            EXPECT_LT(nearer, 0.01f);
        }
    }
}

} // namespace
