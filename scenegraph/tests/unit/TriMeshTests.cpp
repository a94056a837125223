/*
 * Tests for the triangle mesh: each case builds a mesh from a triangle soup through the shared
 * support helpers, or by hand with BeginTriMesh, the Add calls and EndTriMesh. It then checks the
 * mesh against counts worked out by hand for welding, neighbour links, one orientation, smoothing
 * by threshold angle, dropping of degenerate triangles, batch adds against single adds, removal,
 * transform, bounding box and surface area. Inspect gives the edge counts, and Triangles gives the
 * triangle list in order. Several tests expect the fixture's messages to stay empty, and some
 * check that the process-wide zelPointTolerance and zelThresholdAngle are never changed by a mesh
 * operation.
 */
#include "scenegraph/tests/unit/MeshTestSupport.h"

#include <gtest/gtest.h>

#include "interfaces/ISceneGraphBatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <numbers>
#include <limits>
#include <random>
#include <vector>

namespace {

using TriMesh = ElementTest;

// The winding of the stored vertex indices as a unit normal, (p1 - p0) x (p2 - p0). For corners
// (0,0,0), (1,0,0), (0,1,0) this is (1,0,0) x (0,1,0) = (0,0,1). It is compared with faceNormal to
// show the stored winding and the normal agree.
ZelUnitVector WindingNormal(const ZelTriMesh& mesh, const ZelTriangle* t) {
    const ZelVertex& p0 = mesh.vertexArray[t->v[0]];
    const ZelVertex& p1 = mesh.vertexArray[t->v[1]];
    const ZelVertex& p2 = mesh.vertexArray[t->v[2]];
    return UnitCross(ZelVector(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z),
                     ZelVector(p2.x - p0.x, p2.y - p0.y, p2.z - p0.z));
}

// With two unit vectors, a dot above 0.999 means they are within about 2.6 degrees of each other.
float Dot(const ZelCartesianTriplette& a, const ZelCartesianTriplette& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// For every case of the shared table: the counts match the table, no link is one-sided, no shared
// edge is wound the same way on both sides, and every corner index is in range and listed exactly
// once at its vertex.
TEST_F(TriMesh, SmallMeshesWeldLinkOrientAndSmooth) {
    for (const MeshCase& c : SmallMeshes()) {
        SCOPED_TRACE(c.name);
        auto mesh = BuildMesh(c.soup);
        EXPECT_EQ(mesh->vertexCount, c.vertices);
        EXPECT_EQ(mesh->triangleCount, c.triangles);
        EXPECT_EQ(mesh->triangleList.GetCount(), c.triangles);
        const Topology top = Inspect(*mesh);
        EXPECT_EQ(top.sharedEdges, c.sharedEdges);
        EXPECT_EQ(top.smoothEdges, c.smoothEdges);
        EXPECT_EQ(top.asymmetricLinks, 0);
        EXPECT_EQ(top.sameWayEdges, 0) << "one orientation for the whole connected mesh";
        EXPECT_NEAR(mesh->GetSurfaceArea(), c.area, 1e-4 * c.area);
        EXPECT_TRUE(messages.empty());

        for (ZelTriangle* t : Triangles(*mesh)) {
            EXPECT_EQ(t->flags & ZelTriangle::kVisited, 0);
            EXPECT_GT(Dot(t->faceNormal, WindingNormal(*mesh, t)), 0.999f);
            for (int i = 0; i < 3; ++i) {
                ASSERT_GE(t->v[i], 0);
                ASSERT_LT(t->v[i], mesh->vertexCount);
                int listed = 0;
                // listed counts how often t appears in its corner's vertex list; 1 rules out both
                // a missing entry and a duplicate.
                mesh->vertexTriangles[t->v[i]].ForEach([&](ZelTriangle* u) { listed += u == t; });
                EXPECT_EQ(listed, 1);
                // Every face here is flat or meets its neighbours at 90 degrees or more, so the
                // smoothed corner normal is the face normal.
                EXPECT_NEAR(Dot(t->cn[i], t->faceNormal), 1.0f, 1e-5);
            }
        }
        // After building, the process-wide values are still 1e-4 and 40.
        EXPECT_EQ(zelPointTolerance, 1e-4f);
        EXPECT_EQ(zelThresholdAngle, 40.0f);
    }
}

// Meshes built one after another share the building's scratch (corners, weld grid, vertices,
// triangle order, smoothing): whatever mesh came before, each small mesh welds, links and
// smooths as the shapes' table says, and its vertices are its own corners.
TEST_F(TriMesh, MeshesBuiltAfterOthersWeldAsTheirOwn) {
    // Moves every corner (x, y, z) to (x + by, y, z - by), so the earlier mesh's vertices are not
    // corners of the small meshes that follow.
    auto shifted = [](Soup soup, float by) {
        for (auto& t : soup) {
            for (int i = 0; i < 9; i += 3) {
                t[i] += by;
                t[i + 2] -= by;
            }
        }
        return soup;
    };
    // The Grid callback answers true for every index it is given.
    auto upright = [](int) { return true; };
    const struct {
        const char* name;
        Soup before;
    } cases[] = {
        {"nothing before", {}},
        {"a small mesh elsewhere", shifted(Grid(3, 3, upright), 7.0f)},
        {"a mesh of more corners than one block of the soup",
         shifted(Grid(60, 60, upright), -3.0f)},
        {"a mesh large enough to weld in place", shifted(Grid(100, 100, upright), 0.5f)},
    };
    for (const auto& before : cases) {
        SCOPED_TRACE(before.name);
        if (!before.before.empty()) {
            // The earlier mesh is built only for the scratch it leaves behind; nothing of it is
            // kept.
            ASSERT_GT(BuildMesh(before.before)->vertexCount, 0);
        }
        for (const MeshCase& c : SmallMeshes()) {
            SCOPED_TRACE(c.name);
            auto mesh = BuildMesh(c.soup);
            EXPECT_EQ(mesh->vertexCount, c.vertices);
            EXPECT_EQ(mesh->triangleCount, c.triangles);
            const Topology top = Inspect(*mesh);
            EXPECT_EQ(top.sharedEdges, c.sharedEdges);
            EXPECT_EQ(top.smoothEdges, c.smoothEdges);
            EXPECT_EQ(top.asymmetricLinks, 0);
            // One vertex list per vertex.
            ASSERT_EQ(mesh->vertexTriangles.size(), static_cast<size_t>(c.vertices));
            // Each vertex must equal one corner of the current soup exactly. A vertex left over
            // from the earlier mesh, or one moved by welding, would match none.
            for (int k = 0; k < mesh->vertexCount; ++k) {
                const ZelVertex& v = mesh->vertexArray[k];
                bool corner = false;
                for (const auto& t : c.soup) {
                    for (int i = 0; i < 9 && !corner; i += 3) {
                        corner = v.x == t[i] && v.y == t[i + 1] && v.z == t[i + 2];
                    }
                }
                EXPECT_TRUE(corner) << "vertex " << k << " is no corner of this mesh";
            }
        }
    }
}

// Both triangles run the shared edge from (0,0,0) to (1,0,0). The second, with (0.5,-1,0), has
// winding normal (1,0,0) x (0.5,-1,0) = (0,0,-1), so it is the one reversed to 0, 3, 1 with normal
// +z. Edge i joins v[i] to v[i+1]: edge 0 of the first is 0 to 1, and edge 2 of the flipped one is
// 1 to 0.
TEST_F(TriMesh, SecondOfTwoSameWayTrianglesIsFlipped) {
    auto mesh = BuildMesh({Tri(0, 0, 0, 1, 0, 0, 0, 1, 0), Tri(0, 0, 0, 1, 0, 0, 0.5f, -1, 0)});
    const auto list = Triangles(*mesh);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->v[0], 0);
    EXPECT_EQ(list[0]->v[1], 1);
    EXPECT_EQ(list[0]->v[2], 2);
    EXPECT_EQ(list[1]->v[0], 0);
    EXPECT_EQ(list[1]->v[1], 3);
    EXPECT_EQ(list[1]->v[2], 1);
    EXPECT_NEAR(list[1]->faceNormal.z, 1.0f, 1e-6);
    EXPECT_EQ(list[0]->Neighbour(0), list[1]);
    EXPECT_EQ(list[1]->Neighbour(2), list[0]);
}

// A region far larger than one bounded run, with random winding: one orientation throughout,
// and the first triangle keeps its own.
TEST_F(TriMesh, LargeMixedWindingGridIsOrientedThroughout) {
    // A fixed seed keeps the mixed windings the same on every run. keep records each answer in
    // order, and keep[0] is read as the choice for the first triangle in the list.
    std::mt19937 random(7);
    std::vector<bool> keep;
    const Soup soup = Grid(60, 60, [&](int) {
        keep.push_back(random() % 2 == 0);
        return keep.back();
    });
    auto mesh = BuildMesh(soup);
    // A 60 x 60 grid of quads has 61 x 61 grid points.
    EXPECT_EQ(mesh->vertexCount, 61 * 61);
    const Topology top = Inspect(*mesh);
    // 60 * 59 inner edges in each of the two directions, plus one diagonal in each of the 3600
    // quads: 3540 * 2 + 3600 = 10680.
    EXPECT_EQ(top.sharedEdges, 60 * 59 * 2 + 3600);
    EXPECT_EQ(top.sameWayEdges, 0);
    // The first triangle's normal is +z or -z as its own winding was given, and every other face
    // must follow it.
    const float headZ = Triangles(*mesh)[0]->faceNormal.z;
    EXPECT_NEAR(headZ, keep[0] ? 1.0f : -1.0f, 1e-6);
    for (ZelTriangle* t : Triangles(*mesh)) {
        EXPECT_NEAR(t->faceNormal.z, headZ, 1e-6);
    }
}

// A band with a half twist has no orientation that suits every pair: the flood leaves exactly
// one pair wound against each other, the first triangle keeps its winding, and no triangle is
// left marked.
TEST_F(TriMesh, TwistedBandKeepsASingleSeam) {
    // A band of 40 quads around the unit circle, 0.3 to either side. The across direction turns by
    // u / 2, so at i = quads it has turned half a turn: side 0 ends where side 1 began, and the
    // loop closes with its sides swapped.
    const int quads = 40;
    auto point = [](int i, int side) {
        const double u = 2 * std::numbers::pi * i / quads, w = side ? 0.3 : -0.3;
        return std::array<float, 3>{static_cast<float>((1 + w * std::cos(u / 2)) * std::cos(u)),
                                    static_cast<float>((1 + w * std::cos(u / 2)) * std::sin(u)),
                                    static_cast<float>(w * std::sin(u / 2))};
    };
    Soup soup;
    for (int i = 0; i < quads; ++i) {
        const auto a = point(i, 0), b = point(i + 1, 0), c = point(i + 1, 1), d = point(i, 1);
        soup.push_back(Tri(a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]));
        soup.push_back(Tri(a[0], a[1], a[2], c[0], c[1], c[2], d[0], d[1], d[2]));
    }
    auto mesh = BuildMesh(soup);
    // The ends of the band weld onto its start, so the 41 rungs give 2 * 40 vertices.
    EXPECT_EQ(mesh->vertexCount, 2 * quads);
    const Topology top = Inspect(*mesh);
    // Each quad's diagonal plus the rung it shares with the next quad, the closing rung included:
    // 40 + 40.
    EXPECT_EQ(top.sharedEdges, 2 * quads);
    EXPECT_EQ(top.asymmetricLinks, 0);
    EXPECT_EQ(top.sameWayEdges, 2); // one pair, seen from both sides
    const ZelTriangle* head = Triangles(*mesh)[0];
    EXPECT_EQ(head->v[0], 0);
    EXPECT_EQ(head->v[1], 1);
    EXPECT_EQ(head->v[2], 2);
    // Each triangle ends with kVisited clear and kLinkMark set.
    for (const ZelTriangle* t : Triangles(*mesh)) {
        EXPECT_EQ(t->flags & (ZelTriangle::kVisited | ZelTriangle::kLinkMark),
                  ZelTriangle::kLinkMark);
    }
}

// The tolerance here is 1e-4. A gap of 5e-5 welds two corners into one, so the triangle collapses
// and is dropped; a gap of 2e-4 keeps three corners.
TEST_F(TriMesh, DegenerateCornersFollowTheElementTolerance) {
    struct Case {
        float gap;
        int triangles;
    };
    for (const Case c : {Case{5e-5f, 0}, Case{2e-4f, 1}}) {
        auto mesh = BuildMesh({Tri(0, 0, 0, c.gap, 0, 0, 0, 1, 0)});
        EXPECT_EQ(mesh->triangleCount, c.triangles) << c.gap;
    }
}

// The expected numbers fit this: the flat z range is widened to -0.5 .. 0.5, then each bound is
// taken times 1.001. So 0.5 * 1.001 = 0.5005 and 3 * 1.001 = 3.003, while 0 stays 0. The 2 x 3
// cells have 3 * 4 = 12 grid points.
TEST_F(TriMesh, FlatAxesAreWidenedBeforeTheMargin) {
    // All in z = 0, and all on one line parallel to x except the corners' y spread.
    auto mesh = BuildMesh(Grid(2, 3, [](int) { return true; }));
    EXPECT_NEAR(mesh->boxMin.z, -0.5005f, 1e-6);
    EXPECT_NEAR(mesh->boxMax.z, 0.5005f, 1e-6);
    EXPECT_NEAR(mesh->boxMax.x, 3.003f, 1e-6);
    EXPECT_EQ(mesh->boxMin.x, 0.0f);
    EXPECT_EQ(mesh->vertexCount, 12);
}

// One triangle whose winding gives +z, and whose three given corner normals vote. Two or more
// against the winding reverse it and store the normals as -z. One against is outvoted. With a zero
// normal among them, the triangle keeps its winding and is not marked as having explicit normals.
TEST_F(TriMesh, GivenNormalsVoteOnTheWinding) {
    const float points[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0}; // winding normal +z
    struct Case {
        const char* name;
        float normals[9];
        bool reversed;
        float cornerZ[3]; // z of the stored corner normals
        bool explicitNormals;
    };
    const Case cases[] = {
        {"all agree", {0, 0, 1, 0, 0, 1, 0, 0, 1}, false, {1, 1, 1}, true},
        {"one reversed", {0, 0, 1, 0, 0, -1, 0, 0, 1}, false, {1, 1, 1}, true},
        {"two reversed", {0, 0, 1, 0, 0, -1, 0, 0, -1}, true, {-1, -1, -1}, true},
        {"all reversed", {0, 0, -1, 0, 0, -1, 0, 0, -1}, true, {-1, -1, -1}, true},
        {"a zero normal", {0, 0, -1, 0, 0, 0, 0, 0, -1}, false, {1, 1, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZelTriMesh mesh;
        mesh.BeginTriMesh();
        mesh.AddTriangle3P3N(points, c.normals);
        mesh.EndTriMesh();
        const auto list = Triangles(mesh);
        ASSERT_EQ(list.size(), 1u);
        const ZelTriangle* t = list[0];
        // The second stored corner is vertex 1: P2 when the winding was reversed.
        EXPECT_TRUE(
            mesh.vertexArray[1].IsEqual(c.reversed ? ZelPoint(0, 1, 0) : ZelPoint(1, 0, 0)));
        EXPECT_NEAR(t->faceNormal.z, c.reversed ? -1.0f : 1.0f, 1e-6);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(t->cn[i].z, c.cornerZ[i], 1e-6) << i;
        }
        // In these cases kExplicitNormals and kSmoothedCorners are set together, only when all
        // three given normals are nonzero.
        EXPECT_EQ((t->normalSource & ZelTriangle::kExplicitNormals) != 0, c.explicitNormals);
        EXPECT_EQ((t->flags & ZelTriangle::kSmoothedCorners) == ZelTriangle::kSmoothedCorners,
                  c.explicitNormals);
    }
}

// A wavy grid large enough to be made on several threads, with every kind of add among its
// triangles: normals with the winding, against it, split two to one and one to two, a zero
// normal, and corners that make no face.
struct BatchSoup {
    std::vector<float> points, normals;
};

// grid x grid cells of two triangles each, on a surface waved by sin and cos so neighbouring faces
// are not coplanar. k counts triangles over the whole soup, and k % 7 picks each one's kind. Since
// 7 is odd, every kind falls on both triangles of a cell somewhere in the soup.
BatchSoup MixedSoup(int grid) {
    BatchSoup soup;
    auto at = [](int x, int y, float* p) {
        p[0] = static_cast<float>(x);
        p[1] = static_cast<float>(y);
        p[2] = static_cast<float>(std::sin(x * 0.3) * std::cos(y * 0.2));
    };
    int k = 0;
    for (int y = 0; y < grid; ++y) {
        for (int x = 0; x < grid; ++x) {
            const int corners[2][3][2] = {{{x, y}, {x + 1, y}, {x + 1, y + 1}},
                                          {{x, y}, {x + 1, y + 1}, {x, y + 1}}};
            for (const auto& tri : corners) {
                float p[9], n[9];
                for (int c = 0; c < 3; ++c) {
                    at(tri[c][0], tri[c][1], p + 3 * c);
                }
                // n starts as the face normal at each corner; the cases below flip or clear parts
                // of it.
                FaceNormalAtCorners(p, n);
                switch (k++ % 7) {
                case 1: // all three against the winding
                    for (float& v : n) {
                        v = -v;
                    }
                    break;
                case 2: // one against
                    // Only corner 1, n[3..5], is turned.
                    n[3] = -n[3], n[4] = -n[4], n[5] = -n[5];
                    break;
                case 3: // two against
                    for (int i = 0; i < 6; ++i) {
                        n[i] = -n[i];
                    }
                    break;
                case 4: // a zero normal
                    n[6] = n[7] = n[8] = 0;
                    break;
                case 5: // no face
                    // Corner 1 is made a copy of corner 0, so the triangle has no area.
                    std::copy(p, p + 3, p + 3);
                    break;
                default:
                    break;
                }
                soup.points.insert(soup.points.end(), p, p + 9);
                soup.normals.insert(soup.normals.end(), n, n + 9);
            }
        }
    }
    return soup;
}

// The single mesh adds each triangle with AddTriangle3P3N. The batch mesh gets the same floats in
// one AddTriangles call, with no normals pointer in the face-normal case. Vertices, indices,
// normals, links, flags and normal sources must match bit for bit.
TEST_F(TriMesh, TrianglesAddedInABatchMakeTheMeshTheirAddsOneByOneMake) {
    const BatchSoup soup = MixedSoup(200); // 80,000 triangles
    const size_t count = soup.points.size() / 9;
    struct Case {
        const char* name;
        bool normals;
        size_t misalign; // bytes the batch's floats start past an aligned address
    };
    const Case cases[] = {{"given normals", true, 0},
                          {"face normals", false, 0},
                          {"given normals at odd addresses", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZelTriMesh single, batch;
        single.BeginTriMesh();
        for (size_t i = 0; i < count; ++i) {
            float n[9];
            if (c.normals) {
                std::copy_n(soup.normals.data() + 9 * i, 9, n);
            } else {
                FaceNormalAtCorners(soup.points.data() + 9 * i, n);
            }
            single.AddTriangle3P3N(soup.points.data() + 9 * i, n);
        }
        single.EndTriMesh();
        const size_t bytes = soup.points.size() * sizeof(float);
        // One spare byte per buffer lets the copy start one byte in, so with misalign 1
        // AddTriangles reads every float from an odd address.
        std::vector<unsigned char> points(bytes + 1), normals(bytes + 1);
        std::memcpy(points.data() + c.misalign, soup.points.data(), bytes);
        std::memcpy(normals.data() + c.misalign, soup.normals.data(), bytes);
        batch.BeginTriMesh();
        batch.AddTriangles(count, points.data() + c.misalign,
                           c.normals ? normals.data() + c.misalign : nullptr);
        batch.EndTriMesh();

        ASSERT_EQ(batch.triangleCount, single.triangleCount);
        // Every seventh triangle was given two equal corners, so fewer triangles than added
        // survive.
        ASSERT_LT(single.triangleCount, static_cast<int32_t>(count)); // some made no face
        ASSERT_EQ(batch.vertexArray.size(), single.vertexArray.size());
        for (size_t v = 0; v < single.vertexArray.size(); ++v) {
            ASSERT_TRUE(batch.vertexArray[v].IsEqual(single.vertexArray[v])) << v;
        }
        const auto a = Triangles(single), b = Triangles(batch);
        ASSERT_EQ(a.size(), b.size());
        // The two meshes' triangles are different objects, so neighbours are compared by their
        // position in the list, with SIZE_MAX for no neighbour.
        std::unordered_map<const ZelTriangle*, size_t> indexA, indexB;
        for (size_t i = 0; i < a.size(); ++i) {
            indexA[a[i]] = i;
            indexB[b[i]] = i;
        }
        auto same = [](const ZelCartesianTriplette& x, const ZelCartesianTriplette& y) {
            return x.x == y.x && x.y == y.y && x.z == y.z;
        };
        for (size_t i = 0; i < a.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(std::vector<int32_t>(b[i]->v, b[i]->v + 3),
                      std::vector<int32_t>(a[i]->v, a[i]->v + 3));
            ASSERT_TRUE(same(b[i]->faceNormal, a[i]->faceNormal));
            for (int k = 0; k < 3; ++k) {
                ASSERT_TRUE(same(b[i]->cn[k], a[i]->cn[k])) << k;
                ASSERT_EQ(b[i]->Neighbour(k) ? indexB.at(b[i]->Neighbour(k)) : SIZE_MAX,
                          a[i]->Neighbour(k) ? indexA.at(a[i]->Neighbour(k)) : SIZE_MAX)
                    << k;
            }
            ASSERT_EQ(b[i]->flags, a[i]->flags);
            ASSERT_EQ(b[i]->normalSource, a[i]->normalSource);
        }
    }
}

// AddTriangle3P4N takes three points, three corner normals and a normal for the triangle. Given
// (0,0,2), the face normal comes out as unit +z; given a zero normal, it still comes out +z.
// Corner 1's zero normal takes the face normal. The second triangle sits at x = 5 so the two share
// no vertex.
TEST_F(TriMesh, GivenTriangleNormalIsTheFaceNormalAndZeroNormalsStayFinite) {
    const float points[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const float normals[9] = {0, 0.6f, 0.8f, 0, 0, 0, 0, 0, 1};
    ZelTriMesh mesh;
    mesh.BeginTriMesh();
    const float given[3] = {0, 0, 2};
    mesh.AddTriangle3P4N(points, normals, given);
    const float zero[3] = {0, 0, 0};
    const float moved[9] = {5, 0, 0, 6, 0, 0, 5, 1, 0};
    mesh.AddTriangle3P4N(moved, normals, zero);
    mesh.EndTriMesh();
    for (const ZelTriangle* t : Triangles(mesh)) {
        EXPECT_NEAR(t->faceNormal.z, 1.0f, 1e-6);
        EXPECT_NEAR(t->cn[0].y, 0.6f, 1e-6);
        EXPECT_NEAR(t->cn[1].z, 1.0f, 1e-6); // the zero one took the face normal
    }
}

// The process-wide values are set far from the mesh's own. The mesh must build with its own 1e-4
// and 40, and leave 0.5 and 1 in place before, during and after each call.
TEST_F(TriMesh, ProcessWideValuesAreTheElementsOnlyDuringEachOperation) {
    zelPointTolerance = 0.5f; // would weld the whole cube into few vertices
    zelThresholdAngle = 1.0f;
    ZelTriMesh mesh;
    mesh.pointTolerance = 1e-4f;
    mesh.thresholdAngle = 40.0f;
    mesh.BeginTriMesh();
    for (const auto& t : Cube()) {
        mesh.AddTriangle3P(t.data());
        EXPECT_EQ(zelPointTolerance, 0.5f);
        EXPECT_EQ(zelThresholdAngle, 1.0f);
    }
    mesh.EndTriMesh();
    EXPECT_EQ(mesh.vertexCount, 8);
    EXPECT_EQ(zelPointTolerance, 0.5f);
    EXPECT_EQ(zelThresholdAngle, 1.0f);
    mesh.SetThresholdAngle(40.0f);
    EXPECT_EQ(Inspect(mesh).smoothEdges, 6); // decided at 40, not at the process-wide 1
    EXPECT_EQ(zelThresholdAngle, 1.0f);
    // 0.01 merges no corners of the cube, so all 12 triangles remain.
    mesh.SetPointTolerance(0.01f);
    EXPECT_EQ(mesh.pointTolerance, 0.01f);
    EXPECT_EQ(mesh.triangleCount, 12);
    EXPECT_EQ(zelPointTolerance, 0.5f);
    EXPECT_EQ(zelThresholdAngle, 1.0f);
}

// At 1e-4 nothing welds: 3 vertices per triangle, 9 in all.
TEST_F(TriMesh, CoarserToleranceReweldsAndFinerChangesNothing) {
    // Two triangles with a gap of 0.005 between their common edge's copies, and a third
    // triangle only 0.003 across.
    const Soup soup = {Tri(0, 0, 0, 1, 0, 0, 0, 1, 0), Tri(1.005f, 0, 0, 1, 1, 0, 0.005f, 1, 0),
                       Tri(5, 5, 0, 5.003f, 5, 0, 5, 5.003f, 0)};
    auto mesh = BuildMesh(soup);
    ASSERT_EQ(mesh->vertexCount, 9);
    EXPECT_EQ(Inspect(*mesh).sharedEdges, 0);

    // A finer tolerance than the current one is not taken; pointTolerance stays 1e-4.
    mesh->SetPointTolerance(1e-5f);
    EXPECT_EQ(mesh->pointTolerance, 1e-4f);

    // At 0.01, (1.005,0,0) welds onto vertex 1 (1,0,0) and (0.005,1,0) onto vertex 2 (0,1,0),
    // joining the first two triangles along one flat, smooth edge. The 0.003 triangle collapses to
    // a point and is dropped.
    mesh->SetPointTolerance(0.01f);
    EXPECT_EQ(mesh->pointTolerance, 0.01f);
    EXPECT_EQ(mesh->triangleCount, 2); // the small one became degenerate
    EXPECT_EQ(mesh->vertexCount, 9);   // merged vertices stay in the array, unused
    const auto list = Triangles(*mesh);
    EXPECT_EQ(list[1]->v[0], 1); // moved to the earlier vertex
    EXPECT_EQ(list[1]->v[2], 2);
    const Topology top = Inspect(*mesh);
    EXPECT_EQ(top.sharedEdges, 1);
    EXPECT_EQ(top.smoothEdges, 1);
    EXPECT_EQ(top.asymmetricLinks, 0);
    EXPECT_TRUE(mesh->vertexTriangles[3].IsEmpty());
    EXPECT_EQ(mesh->vertexTriangles[1].GetCount(), 2u);
    EXPECT_TRUE(messages.empty());
}

// A coarser tolerance drops every triangle it makes degenerate, wherever it lies in the list
// and however many lie side by side, and the others keep their order.
TEST_F(TriMesh, CoarserToleranceDropsEachThinTriangleAndKeepsTheOrder) {
    // A thin triangle's last two corners, (x+1,0,0) and (x+1,0.005,0), weld at 0.01 and it is
    // dropped; a whole one has corners a full unit apart. Triangles sit 10 apart and share no
    // vertex, so each vertex list holds at most one.
    struct Case {
        const char* name;
        const char* kinds;       // per triangle from x = 0 in steps of 10: 'o' whole, 't' thin
        std::vector<float> kept; // the left x of the survivors, in list order
    };
    const Case cases[] = {
        {"none thin", "ooo", {0, 10, 20}},  {"first", "tooo", {10, 20, 30}},
        {"last", "ooot", {0, 10, 20}},      {"two side by side", "otto", {0, 30}},
        {"every other", "totot", {10, 30}}, {"all", "ttt", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Soup soup;
        for (size_t i = 0; c.kinds[i] != 0; ++i) {
            const float x = 10.0f * static_cast<float>(i);
            // A thin one's last two corners lie 0.005 apart.
            soup.push_back(c.kinds[i] == 't' ? Tri(x, 0, 0, x + 1, 0, 0, x + 1, 0.005f, 0)
                                             : Tri(x, 0, 0, x + 1, 0, 0, x, 1, 0));
        }
        auto mesh = BuildMesh(soup);
        ASSERT_EQ(mesh->triangleCount, static_cast<int32_t>(soup.size()));
        mesh->SetPointTolerance(0.01f);
        EXPECT_EQ(mesh->triangleCount, static_cast<int32_t>(c.kept.size()));
        EXPECT_EQ(mesh->triangleList.GetCount(), mesh->triangleCount);
        std::vector<float> left;
        for (const ZelTriangle* t : Triangles(*mesh)) {
            left.push_back(mesh->CornerOf(t, 0).x);
        }
        EXPECT_EQ(left, c.kept);
        for (const ZelVertexTrianglesView around : mesh->vertexTriangles) {
            EXPECT_LE(around.GetCount(), 1u) << "a dropped triangle is still listed at a vertex";
        }
    }
}

// One grid cell: two triangles joined by one smooth edge. The one left must lose the link and the
// three smooth-edge bits, kSmoothEdge0 and the two bits above it, while vertex 0 used only by the
// removed triangle lists nothing.
TEST_F(TriMesh, RemovingATriangleUnlinksIt) {
    auto mesh = BuildMesh(Grid(1, 1, [](int) { return true; }));
    auto list = Triangles(*mesh);
    ASSERT_EQ(Inspect(*mesh).smoothEdges, 1);
    mesh->RemoveTriangle(list[0]);
    EXPECT_EQ(mesh->triangleCount, 1);
    ASSERT_EQ(Triangles(*mesh).size(), 1u);
    // The triangles after a removed one move up.
    const ZelTriangle* keep = Triangles(*mesh)[0];
    EXPECT_FALSE(keep->Neighbour(0) || keep->Neighbour(1) || keep->Neighbour(2));
    EXPECT_EQ(keep->flags & (ZelTriangle::kSmoothEdge0 * 7), 0);
    EXPECT_TRUE(mesh->vertexTriangles[0].IsEmpty()); // used only by the removed one
    EXPECT_EQ(mesh->vertexTriangles[1].GetCount(), 1u);
    EXPECT_TRUE(messages.empty());
}

// The triangles side by side move up when one goes before them: every link and every vertex's
// list must follow them to where they are now.
TEST_F(TriMesh, TrianglesMovedUpByARemovalKeepTheirLinksAndVertices) {
    // A 4 x 4 grid has 32 triangles. In the last case, index 3 is removed twice: the second call
    // takes the triangle that moved up into place 3.
    struct Case {
        const char* name;
        std::function<void(ZelTriMesh&)> remove;
        int left;
    };
    const std::vector<Case> cases = {
        {"the first", [](ZelTriMesh& m) { m.RemoveTriangle(m.triangleList[0]); }, 31},
        {"one in the middle", [](ZelTriMesh& m) { m.RemoveTriangle(m.triangleList[13]); }, 31},
        {"the last", [](ZelTriMesh& m) { m.RemoveTriangle(m.triangleList[31]); }, 31},
        {"three, one after another",
         [](ZelTriMesh& m) {
             m.RemoveTriangle(m.triangleList[20]);
             m.RemoveTriangle(m.triangleList[3]);
             m.RemoveTriangle(m.triangleList[3]);
         },
         29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = BuildMesh(Grid(4, 4, [](int) { return true; }));
        ASSERT_EQ(mesh->triangleCount, 32);
        c.remove(*mesh);
        ASSERT_EQ(mesh->triangleCount, c.left);
        const ZelTriangleList& list = mesh->triangleList;
        ASSERT_EQ(list.Size(), static_cast<size_t>(c.left));
        // Every vertex list entry must be a live triangle that uses that vertex, and the entries
        // must total three per triangle.
        int corners = 0;
        for (size_t k = 0; k < mesh->vertexTriangles.size(); ++k) {
            mesh->vertexTriangles[k].ForEach([&](ZelTriangle* t) {
                ASSERT_NE(list.IndexOf(t), SIZE_MAX) << "vertex " << k;
                EXPECT_TRUE(t->v[0] == int(k) || t->v[1] == int(k) || t->v[2] == int(k));
                ++corners;
            });
        }
        EXPECT_EQ(corners, 3 * c.left);
        for (ZelTriangle* t : list) {
            for (int e = 0; e < 3; ++e) {
                const ZelTriangle* n = t->Neighbour(e);
                EXPECT_TRUE(n == nullptr || list.IndexOf(n) != SIZE_MAX);
            }
        }
        EXPECT_EQ(Inspect(*mesh).asymmetricLinks, 0);
        // A rebuilt mesh of what is left links the same edges.
        Soup left;
        for (ZelTriangle* t : list) {
            std::array<float, 9> p{};
            for (int i = 0; i < 3; ++i) {
                const ZelPoint q = mesh->CornerOf(t, i);
                p[3 * i] = q.x;
                p[3 * i + 1] = q.y;
                p[3 * i + 2] = q.z;
            }
            left.push_back(p);
        }
        EXPECT_EQ(Inspect(*mesh).sharedEdges, Inspect(*BuildMesh(left)).sharedEdges);
    }
}

// The threshold step after End reuses the build's triangle order only while the list is
// unchanged: a triangle removed in between is never read (the sanitizer build would see it).
TEST_F(TriMesh, RemovingBetweenEndAndTheAngleStep) {
    // The cube is built, its last triangle removed, then the angle set again. Its 18 shared edges
    // lose the 3 of the removed triangle, and every remaining triangle must still get smoothed
    // corners.
    auto mesh = std::make_unique<ZelTriMesh>();
    mesh->SetThresholdAngle(40.0f);
    mesh->BeginTriMesh();
    for (const auto& t : Cube()) {
        mesh->AddTriangle3P(t.data());
    }
    mesh->EndTriMesh();
    mesh->RemoveTriangle(Triangles(*mesh).back());
    mesh->SetThresholdAngle(40.0f);
    EXPECT_EQ(mesh->triangleCount, 11);
    EXPECT_EQ(Inspect(*mesh).sharedEdges, 18 - 3);
    for (const ZelTriangle* t : Triangles(*mesh)) {
        EXPECT_EQ(t->flags & ZelTriangle::kSmoothedCorners, ZelTriangle::kSmoothedCorners);
    }
}

// Grid(1, 2) has 4 triangles. list[1] forgets list[0] while list[0] still names it. Removing
// list[0] must report exactly one message and still remove the triangle.
TEST_F(TriMesh, RemovingBesideANeighbourWithoutBackLinkIsReported) {
    auto mesh = BuildMesh(Grid(1, 2, [](int) { return true; }));
    auto list = Triangles(*mesh);
    const int e = list[0]->NeighbourIndexOf(list[1]);
    ASSERT_GE(e, 0);
    list[1]->SetNeighbour(list[1]->NeighbourIndexOf(list[0]), nullptr); // the damage
    mesh->RemoveTriangle(list[0]);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Cazzo!");
    EXPECT_EQ(mesh->triangleCount, 3);
}

// A 64-sided prism of height 3: per sector two side triangles and one fan triangle in each cap.
// Vertices are 64 per rim plus 2 cap centres. Shared edges: sides 64 uprights + 64 diagonals, rims
// 64 + 64, spokes 64 + 64, 384 in all. Neighbouring sides meet at 360 / 64 = 5.625 degrees, under
// 40, so they are smooth; sides meet caps at 90 degrees, so those edges are features.
TEST_F(TriMesh, CylinderSidesAreSmoothAndCapsAreFeatures) {
    const int sides = 64;
    Soup soup;
    for (int k = 0; k < sides; ++k) {
        const double a0 = 2 * std::numbers::pi * k / sides,
                     a1 = 2 * std::numbers::pi * (k + 1) / sides;
        const float x0 = static_cast<float>(std::cos(a0)), y0 = static_cast<float>(std::sin(a0));
        const float x1 = static_cast<float>(std::cos(a1)), y1 = static_cast<float>(std::sin(a1));
        soup.push_back(Tri(x0, y0, 0, x1, y1, 0, x1, y1, 3));
        soup.push_back(Tri(x0, y0, 0, x1, y1, 3, x0, y0, 3));
        soup.push_back(Tri(0, 0, 0, x1, y1, 0, x0, y0, 0));
        soup.push_back(Tri(0, 0, 3, x0, y0, 3, x1, y1, 3));
    }
    auto mesh = BuildMesh(soup);
    EXPECT_EQ(mesh->vertexCount, 2 * sides + 2);
    const Topology top = Inspect(*mesh);
    EXPECT_EQ(top.sameWayEdges, 0);
    EXPECT_EQ(top.sharedEdges, 6 * sides); // sides, rims and cap spokes: 2 * sides each
    int rimFeatures = 0, sideSmooth = 0;
    for (ZelTriangle* t : Triangles(*mesh)) {
        const bool side = std::fabs(t->faceNormal.z) < 0.5f;
        for (int e = 0; e < 3; ++e) {
            ZelTriangle* n = t->Neighbour(e);
            // n < t counts each pair of neighbours once.
            if (!n || n < t) {
                continue;
            }
            const bool otherSide = std::fabs(n->faceNormal.z) < 0.5f;
            if (side && otherSide) {
                sideSmooth += t->IsSmoothEdge(e);
            } else if (side != otherSide) {
                rimFeatures += 1 - t->IsSmoothEdge(e);
            }
        }
        if (side) {
            // Side corners average only horizontal side normals, so their z is 0.
            for (const auto& n : t->cn) {
                EXPECT_NEAR(n.z, 0.0f, 1e-6);
            }
        }
    }
    EXPECT_EQ(sideSmooth, 2 * sides);
    EXPECT_EQ(rimFeatures, 2 * sides);
}

// Corner normals given with the triangle are kept when the threshold angle is applied, and the
// normals stay marked valid.
TEST_F(TriMesh, GivenNormalsSurviveTheThresholdAngle) {
    const float points[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const float normals[9] = {0, 0.6f, 0.8f, 0.6f, 0, 0.8f, 0, 0, 1};
    ZelTriMesh mesh;
    mesh.BeginTriMesh();
    mesh.AddTriangle3P3N(points, normals);
    mesh.EndTriMesh();
    mesh.SetThresholdAngle(40.0f);
    const ZelTriangle* t = Triangles(mesh)[0];
    EXPECT_NEAR(t->cn[0].y, 0.6f, 1e-6);
    EXPECT_NEAR(t->cn[1].x, 0.6f, 1e-6);
    EXPECT_EQ(mesh.normalsValid, 1);
}

// The expected box fits the unit cube taken through the scale, the move, then the quarter turn. x:
// 0..1 becomes 0..2, then -5..-3. z = -y becomes -1..0. Area: two end faces of 1 and four faces of
// 2 make 10.
TEST_F(TriMesh, TransformMovesVerticesTurnsNormalsAndRefitsTheBox) {
    auto mesh = BuildMesh(Cube());
    ZelTransform t;
    t.Scale(2, 1, 1);
    t.Translate(-5, 0, 0);
    t.RotateX(std::numbers::pi / 2); // (x, y, z) -> (x, z, -y)
    mesh->Transform(t);
    EXPECT_NEAR(mesh->boxMin.x, -5, 1e-5);
    EXPECT_NEAR(mesh->boxMax.x, -3, 1e-5);
    EXPECT_NEAR(mesh->boxMin.z, -1, 1e-5);
    EXPECT_NEAR(mesh->boxMax.y, 1, 1e-5);
    for (ZelTriangle* tri : Triangles(*mesh)) {
        EXPECT_GT(Dot(tri->faceNormal, WindingNormal(*mesh, tri)), 0.999f);
    }
    EXPECT_NEAR(mesh->GetSurfaceArea(), 10.0, 1e-4);

    // GetBoundBox sends the moved vertices through t again: x -5..-3 becomes -10..-6, then
    // -15..-11; a turn about x leaves x alone.
    const ZelBoundBox box = mesh->GetBoundBox(t); // the vertices once more through t
    EXPECT_EQ(box.valid, 1);
    EXPECT_NEAR(box.xmin, -15, 1e-4);
    EXPECT_NEAR(box.xmax, -11, 1e-4);
    mesh->SwitchTriMeshVisibility(0);
    EXPECT_EQ(mesh->GetBoundBox(t).valid, 0);
}

// The box kept for a transform must not outlive a change of the vertices it was taken from.
TEST_F(TriMesh, BoxAskedAgainForTheSameTransformFollowsAMove) {
    // The first call gives xmax 1. After the move, the same call must give 3..4, not the box it
    // gave before.
    auto mesh = BuildMesh(Cube());
    const ZelTransform identity;
    EXPECT_NEAR(mesh->GetBoundBox(identity).xmax, 1, 1e-5);
    ZelTransform move;
    move.Translate(3, 0, 0);
    mesh->Transform(move);
    const ZelBoundBox box = mesh->GetBoundBox(identity);
    EXPECT_NEAR(box.xmin, 3, 1e-5);
    EXPECT_NEAR(box.xmax, 4, 1e-5);
}

// Legs of 1 give area 0.5. Setting cachedArea shows GetSurfaceArea returns the kept value rather
// than summing again.
TEST_F(TriMesh, SurfaceAreaOfOneTriangleAndTheCachedValue) {
    auto mesh = BuildMesh({Tri(0, 0, 0, 1, 0, 0, 0, 1, 0)});
    EXPECT_NEAR(mesh->GetSurfaceArea(), 0.5, 1e-7);
    mesh->cachedArea = 7.0f;
    EXPECT_EQ(mesh->GetSurfaceArea(), 7.0);
}

// An add before BeginTriMesh is ignored. An empty Begin and End leaves building off and no
// vertices. An add after EndTriMesh is ignored too.
TEST_F(TriMesh, AddsOutsideBuildingAndEmptyEndsDoNothing) {
    ZelTriMesh mesh;
    const auto t = Tri(0, 0, 0, 1, 0, 0, 0, 1, 0);
    mesh.AddTriangle3P(t.data());
    EXPECT_EQ(mesh.triangleCount, 0);
    mesh.BeginTriMesh();
    mesh.EndTriMesh();
    EXPECT_EQ(mesh.building, 0);
    EXPECT_EQ(mesh.vertexCount, 0);
    mesh.AddTriangle3P(t.data());
    EXPECT_EQ(mesh.triangleCount, 0);
}

} // namespace
