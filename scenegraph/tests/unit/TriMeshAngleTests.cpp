#include "scenegraph/tests/unit/MeshTestSupport.h"

#include "scenegraph/geometry/ZelTransform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <vector>

namespace {

using TriMeshAngle = ElementTest;

constexpr float kAngle = 40.0f;

// Every bit of the state the angle step gives or reads: corners, normals, face normals, flags
// and neighbours (as list positions), and the vertices.
std::vector<uint32_t> Snapshot(const ZelTriMesh& mesh) {
    std::vector<uint32_t> out;
    auto bits = [&out](float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        out.push_back(u);
    };
    const auto list = Triangles(mesh);
    std::map<const ZelTriangle*, uint32_t> index{{nullptr, 0xFFFFFFFFu}};
    for (size_t i = 0; i < list.size(); ++i) {
        index[list[i]] = static_cast<uint32_t>(i);
    }
    for (const ZelTriangle* t : list) {
        for (int c = 0; c < 3; ++c) {
            out.push_back(static_cast<uint32_t>(t->v[c]));
            bits(t->cn[c].x);
            bits(t->cn[c].y);
            bits(t->cn[c].z);
            out.push_back(index.at(t->Neighbour(c)));
        }
        bits(t->faceNormal.x);
        bits(t->faceNormal.y);
        bits(t->faceNormal.z);
        out.push_back(t->flags);
    }
    for (size_t i = 0; i < mesh.UsedVertexCount(); ++i) {
        bits(mesh.vertexArray[i].x);
        bits(mesh.vertexArray[i].y);
        bits(mesh.vertexArray[i].z);
    }
    return out;
}

// A cube: every corner normal is written by the smoothing, whatever the winding of its faces.
std::unique_ptr<ZelTriMesh> CubeMesh() {
    return BuildMesh(Cube(0b100101), kAngle);
}

// Puts a value no smoothing gives into a corner normal and takes one edge's smooth bit away.
ZelTriangle* Spoil(ZelTriMesh& mesh) {
    ZelTriangle* t = Triangles(mesh).front();
    t->cn[0].Set(9, 9, 9);
    t->flags = static_cast<uint8_t>(t->flags ^ ZelTriangle::kSmoothEdge0);
    return t;
}

bool IsSpoiled(const ZelTriangle* t) {
    return t->cn[0].x == 9 && t->cn[0].y == 9 && t->cn[0].z == 9;
}

TEST_F(TriMeshAngle, SameAngleAgainIsIdenticalAndValid) {
    auto mesh = CubeMesh();
    EXPECT_TRUE(mesh->NormalsValidFor(kAngle));
    EXPECT_FALSE(mesh->NormalsValidFor(kAngle + 1e-5f));
    const auto first = Snapshot(*mesh);
    // The angle step installs its own angle, so the process-wide one changes nothing.
    zelThresholdAngle = 5.0f;
    mesh->SetThresholdAngle(kAngle);
    EXPECT_EQ(Snapshot(*mesh), first);
    EXPECT_EQ(mesh->thresholdAngle, kAngle);
    EXPECT_EQ(mesh->normalsValid, 1);
    EXPECT_EQ(zelThresholdAngle, 5.0f);

    // The same as a mesh whose second step was computed in full.
    auto other = CubeMesh();
    other->ComputeEdgeFlags(); // loses the validity
    other->SetThresholdAngle(kAngle);
    EXPECT_EQ(Snapshot(*other), first);
}

TEST_F(TriMeshAngle, ValidNormalsAreNotComputedAgain) {
    auto mesh = CubeMesh();
    const auto computed = Snapshot(*mesh);
    ZelTriangle* t = Spoil(*mesh);
    const auto spoiled = Snapshot(*mesh);
    mesh->SetThresholdAngle(kAngle);
    EXPECT_TRUE(IsSpoiled(t));
    EXPECT_EQ(Snapshot(*mesh), spoiled);

    // Another angle computes; back at the first angle computes again.
    mesh->SetThresholdAngle(kAngle + 10.0f);
    EXPECT_FALSE(IsSpoiled(t));
    EXPECT_TRUE(mesh->NormalsValidFor(kAngle + 10.0f));
    EXPECT_FALSE(mesh->NormalsValidFor(kAngle));
    mesh->SetThresholdAngle(kAngle);
    EXPECT_EQ(Snapshot(*mesh), computed);
}

// Two faces folded about their shared edge by angles a few rounding steps either side of the
// threshold: the corners on the edge take the smoothed normal exactly when the angle between the
// faces is below the threshold, however close the two are.
TEST_F(TriMeshAngle, CornersAreSmoothedOnlyBelowTheAngle) {
    int smoothed = 0, kept = 0;
    for (int step = -60; step <= 60; ++step) {
        const double fold = (kAngle + step * 2e-6) / ZelTriangle::kDegreesPerRadian;
        const Soup hinge = {Tri(0, 0, 0, 1, 0, 0, 0.5f, 1, 0),
                            Tri(1, 0, 0, 0, 0, 0, 0.5f, static_cast<float>(-std::cos(fold)),
                                static_cast<float>(-std::sin(fold)))};
        const auto mesh = BuildMesh(hinge, kAngle);
        const auto list = Triangles(*mesh);
        ASSERT_EQ(list.size(), 2u);
        const bool within =
            ZelTriangle::AngleBetween(list[0]->faceNormal, list[1]->faceNormal) < kAngle;
        (within ? smoothed : kept) += 1;
        for (const ZelTriangle* t : list) {
            for (int c = 0; c < 3; ++c) {
                const ZelVertex& p = mesh->vertexArray[static_cast<size_t>(t->v[c])];
                if (p.y != 0.0f) {
                    continue; // the corner off the shared edge
                }
                SCOPED_TRACE(testing::Message() << "step " << step << " corner " << c);
                const bool own = t->cn[c].x == t->faceNormal.x && t->cn[c].y == t->faceNormal.y &&
                                 t->cn[c].z == t->faceNormal.z;
                EXPECT_EQ(own, !within);
            }
        }
    }
    EXPECT_GT(smoothed, 0);
    EXPECT_GT(kept, 0);
}

TEST_F(TriMeshAngle, NaNAngleIsNeverValid) {
    auto mesh = CubeMesh();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    mesh->SetThresholdAngle(nan);
    EXPECT_FALSE(mesh->NormalsValidFor(nan));
}

struct Operation {
    const char* name;
    std::function<void(ZelTriMesh&)> apply;
    bool leavesTriangles; // a spoiled normal can then show that the next step computes
};

std::vector<uint8_t> StoreRecord(ZelTriMesh& mesh) {
    CMemoryStream stream;
    {
        CArchive ar(&stream, CArchive::store);
        mesh.Serialize(ar);
    }
    return stream.Bytes();
}

std::vector<uint8_t> StoreGeometry(ZelTriMesh& mesh) {
    std::vector<uint8_t> bytes(static_cast<size_t>(mesh.GeometrySize()));
    ZelGeometryBuffer buffer{bytes.data(), bytes.size()};
    size_t offset = 0;
    mesh.WriteGeometry(buffer, offset);
    return bytes;
}

void LoadGeometry(ZelTriMesh& mesh, std::vector<uint8_t> bytes) {
    ZelGeometryBuffer buffer{bytes.data(), bytes.size()};
    size_t offset = 0;
    mesh.ReadGeometry(buffer, offset);
}

const float kPoints[9] = {3, 0, 0, 4, 0, 0, 3, 1, 0};
const float kNormals[9] = {0, 0.6f, 0.8f, 0, 0, 1, 0, 0, 1};
const float kFaceNormal[3] = {0, 0, 1};

std::vector<Operation> Operations() {
    return {
        {"BeginTriMesh", [](ZelTriMesh& m) { m.BeginTriMesh(); }, false},
        {"AddTriangle3P",
         [](ZelTriMesh& m) {
             m.building = 1;
             m.AddTriangle3P(kPoints);
         },
         false},
        {"AddTriangle3P3N",
         [](ZelTriMesh& m) {
             m.building = 1;
             m.AddTriangle3P3N(kPoints, kNormals);
         },
         false},
        {"AddTriangle3P4N",
         [](ZelTriMesh& m) {
             m.building = 1;
             m.AddTriangle3P4N(kPoints, kNormals, kFaceNormal);
         },
         false},
        {"Clear", [](ZelTriMesh& m) { m.Clear(); }, false},
        {"Clear and build again",
         [](ZelTriMesh& m) {
             m.Clear();
             m.BeginTriMesh();
             for (const auto& t : Cube()) {
                 m.AddTriangle3P(t.data());
             }
             m.AddTriangle3P3N(kPoints, kNormals);
             m.EndTriMesh();
         },
         true},
        {"SetPointTolerance coarser", [](ZelTriMesh& m) { m.SetPointTolerance(0.01f); }, true},
        {"RemoveTriangle", [](ZelTriMesh& m) { m.RemoveTriangle(Triangles(m).back()); }, true},
        {"Transform",
         [](ZelTriMesh& m) {
             ZelTransform t;
             t.matrix[0] = 3.0;
             t.matrix[12] = 1.0;
             m.Transform(t);
         },
         true},
        {"ReadGeometry", [](ZelTriMesh& m) { LoadGeometry(m, StoreGeometry(m)); }, true},
        {"Serialize loading",
         [](ZelTriMesh& m) {
             CMemoryStream stream(StoreRecord(m));
             CArchive ar(&stream, CArchive::load);
             m.Serialize(ar);
         },
         false},
        {"ComputeEdgeFlags under another process-wide angle",
         [](ZelTriMesh& m) {
             ZelScopedTolerances scope(zelPointTolerance, 1.0f);
             m.ComputeEdgeFlags();
         },
         true},
        {"ComputeSmoothNormals", [](ZelTriMesh& m) { m.ComputeSmoothNormals(); }, true},
        {"ClearTriangleFlags",
         [](ZelTriMesh& m) { m.ClearTriangleFlags(ZelTriangle::kSmoothedCorners); }, true},
    };
}

TEST_F(TriMeshAngle, EveryChangeMakesTheNextAngleStepCompute) {
    for (const Operation& op : Operations()) {
        SCOPED_TRACE(op.name);
        auto mesh = CubeMesh();
        ASSERT_TRUE(mesh->NormalsValidFor(kAngle));
        op.apply(*mesh);
        EXPECT_FALSE(mesh->NormalsValidFor(kAngle));
        if (!op.leavesTriangles) {
            continue;
        }
        ZelTriangle* t = Spoil(*mesh);
        mesh->SetThresholdAngle(kAngle);
        EXPECT_FALSE(IsSpoiled(t));
        EXPECT_TRUE(mesh->NormalsValidFor(kAngle));
        // Computed, so the same as computing once more.
        const auto once = Snapshot(*mesh);
        mesh->ClearTriangleFlags(0);
        mesh->SetThresholdAngle(kAngle);
        EXPECT_EQ(Snapshot(*mesh), once);
    }
}

// The angle step decides the edge flags while it smooths; they must be what a pass of their own
// over the finished normals gives, whether the step could follow the per-vertex lists (one
// build) or not (a second Begin/End round re-welds only the corners it added).
TEST_F(TriMeshAngle, EdgeFlagsAreThoseOfASeparatePass) {
    // A bumpy surface, heights fixed per grid point, with mixed winding: edges of every angle,
    // many of them near the threshold.
    Soup bumps = Grid(16, 16, [](int k) { return k % 3 != 0; });
    for (auto& t : bumps) {
        for (int c = 0; c < 3; ++c) {
            const unsigned h = static_cast<unsigned>(t[3 * c]) * 7919u +
                               static_cast<unsigned>(t[3 * c + 1]) * 104729u;
            t[3 * c + 2] = static_cast<float>((h * 2654435761u) >> 24) / 256.0f;
        }
    }
    struct Case {
        const char* name;
        std::function<std::unique_ptr<ZelTriMesh>()> make;
    };
    const Case cases[] = {
        {"cube", [] { return CubeMesh(); }},
        {"bumps", [&] { return BuildMesh(bumps, kAngle); }},
        {"bumps in two rounds",
         [&] {
             auto mesh = std::make_unique<ZelTriMesh>();
             mesh->SetThresholdAngle(kAngle);
             mesh->SetPointTolerance(1e-4f);
             for (size_t half = 0; half < 2; ++half) {
                 mesh->BeginTriMesh();
                 for (size_t i = half * bumps.size() / 2; i < (half + 1) * bumps.size() / 2; ++i) {
                     mesh->AddTriangle3P(bumps[i].data());
                 }
                 mesh->EndTriMesh();
             }
             mesh->SetThresholdAngle(kAngle);
             return mesh;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = c.make();
        const auto stepped = Snapshot(*mesh);
        int smooth = 0, feature = 0;
        for (const ZelTriangle* t : Triangles(*mesh)) {
            EXPECT_FALSE(t->IsVisited());
            for (int e = 0; e < 3; ++e) {
                if (t->Neighbour(e)) {
                    (t->IsSmoothEdge(e) ? smooth : feature) += 1;
                }
            }
        }
        EXPECT_GT(smooth, 0);
        EXPECT_GT(feature, 0);
        zelThresholdAngle = kAngle;
        mesh->ComputeEdgeFlags();
        EXPECT_EQ(Snapshot(*mesh), stepped);
    }
}

TEST_F(TriMeshAngle, ChangesThatLeaveTheGeometryAloneKeepTheNormalsValid) {
    auto mesh = CubeMesh();
    mesh->SetSimpleShadeMode(ZelTriangleMesh);
    mesh->SwitchTriMeshVisibility(0);
    mesh->GetBoundBox(ZelTransform());
    mesh->GetSurfaceArea();
    mesh->SetPointTolerance(1e-6f); // finer: never splits vertices
    EXPECT_TRUE(mesh->NormalsValidFor(kAngle));
}

} // namespace
