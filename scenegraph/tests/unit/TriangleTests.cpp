#include "scenegraph/tests/unit/MeshTestSupport.h"

#include "scenegraph/elements/ZelTriangle.h"
#include "scenegraph/geometry/ZelTransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Triangle = ElementTest;

// Triangles side by side, as a mesh holds them: a link is the distance between two of them.
struct TriangleRow {
    std::unique_ptr<ZelTriangle[]> all = std::make_unique<ZelTriangle[]>(16);
    size_t used = 0;
};

ZelTriangle* Make(TriangleRow& keep, int a, int b, int c) {
    ZelTriangle* t = &keep.all[keep.used++];
    t->v[0] = a;
    t->v[1] = b;
    t->v[2] = c;
    return t;
}

// A triangle's normals are plain floats, but what they hold must be bit for bit what a
// ZelUnitVector would hold after the same step: saved files, picks and smoothing read them.
TEST_F(Triangle, NormalsHoldWhatAUnitVectorHolds) {
    struct Case {
        const char* name;
        float x, y, z;
    };
    const Case cases[] = {
        {"unit axis", 0.0f, 0.0f, 1.0f},
        {"unit to within rounding", 0.6f, 0.0f, 0.8f},
        {"a few bits off unit", 0.57735f, 0.57735f, 0.577351f},
        {"long", 3.0f, -4.0f, 12.0f},
        {"short", 1e-3f, 2e-3f, -2e-3f},
        {"negative", -0.267261f, -0.534522f, -0.801784f},
    };
    ZelTransform turn;
    turn.RotateX(0.7);
    turn.RotateZ(-1.3);
    turn.Scale(2.0, 0.5, 3.0);
    auto same = [](const ZelUnitNormal& n, const ZelCartesianTriplette& u) {
        return std::memcmp(&n.x, &u.x, sizeof n.x) == 0 &&
               std::memcmp(&n.y, &u.y, sizeof n.y) == 0 && std::memcmp(&n.z, &u.z, sizeof n.z) == 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZelVector raw(c.x, c.y, c.z);

        ZelUnitNormal assigned;
        assigned = raw;
        ZelUnitVector assignedUnit;
        assignedUnit = raw;
        EXPECT_TRUE(same(assigned, assignedUnit)) << "assignment normalises";

        ZelUnitNormal set;
        set.Set(c.x, c.y, c.z);
        EXPECT_TRUE(same(set, raw)) << "Set keeps the values";
        const ZelUnitNormal copied(set);
        EXPECT_TRUE(same(copied, ZelUnitVector(raw))) << "a copy normalises";

        ZelUnitNormal unit;
        unit.SetUnit(c.x, c.y, c.z);
        ZelUnitVector unitVector;
        unitVector.SetUnit(c.x, c.y, c.z);
        EXPECT_TRUE(same(unit, unitVector));

        ZelUnitNormal turned;
        turned.Set(c.x, c.y, c.z);
        turned.Transform(turn);
        ZelUnitVector turnedUnit;
        turnedUnit.Set(c.x, c.y, c.z);
        turnedUnit.Transform(turn);
        EXPECT_TRUE(same(turned, turnedUnit));

        const ZelVector read = set; // read as a vector: the values as they are
        EXPECT_TRUE(same(set, read));
    }
}

TEST_F(Triangle, LinksAcrossTheCommonEdgeOnly) {
    TriangleRow keep;
    // One shared vertex: no link.
    ZelTriangle* a = Make(keep, 1, 2, 3);
    ZelTriangle* b = Make(keep, 3, 4, 5);
    EXPECT_EQ(a->LinkTriangles(b), 0);
    EXPECT_EQ(a->Neighbour(0), nullptr);
    EXPECT_EQ(b->Neighbour(0), nullptr);

    // Vertices 5 and 9 are A's corners 1 and 2 and B's corners 0 and 2.
    ZelTriangle* c = Make(keep, 1, 5, 9);
    ZelTriangle* d = Make(keep, 5, 7, 9);
    EXPECT_EQ(c->LinkTriangles(d), 1);
    EXPECT_EQ(c->Neighbour(1), d);
    EXPECT_EQ(d->Neighbour(2), c);

    // The edge is linked already on one side: nothing changes.
    ZelTriangle* e = Make(keep, 9, 5, 8);
    EXPECT_EQ(e->LinkTriangles(c), 0);
    EXPECT_EQ(e->Neighbour(0), nullptr);
    EXPECT_EQ(c->Neighbour(1), d);
}

TEST_F(Triangle, SmoothEdgeNeedsANeighbourAndAValidIndex) {
    TriangleRow keep;
    ZelTriangle* a = Make(keep, 0, 1, 2);
    ZelTriangle* b = Make(keep, 1, 0, 3);
    a->flags = 0xFF;
    EXPECT_EQ(a->IsSmoothEdge(0), 0);
    ASSERT_EQ(a->LinkTriangles(b), 1);
    EXPECT_EQ(a->IsSmoothEdge(0), 1);
    EXPECT_EQ(a->IsSmoothEdge(-1), 0);
    EXPECT_EQ(a->IsSmoothEdge(3), 0);
}

// Two triangles across edge 0 of the first, with given face normals and corner normals.
struct EdgeCase {
    const char* name;
    ZelUnitVector faceA, faceB, cornersA, cornersB;
    float threshold;
    int smooth;
};

TEST_F(Triangle, EdgeIsSmoothOnlyWithinBothAngles) {
    const ZelUnitVector up(0, 0, 1);
    const ZelUnitVector tilted60(0, std::sin(1.0471976f), std::cos(1.0471976f));
    const ZelUnitVector tilted30(0, std::sin(0.5235988f), std::cos(0.5235988f));
    const std::vector<EdgeCase> cases = {
        {"coplanar, equal normals, tiny threshold", up, up, up, up, 0.01f, 1},
        {"faces 60 apart, equal corner normals", up, tilted60, up, up, 170.0f, 0},
        {"faces 30 apart, corners 30 apart, threshold 40", up, tilted30, up, tilted30, 40.0f, 1},
        {"faces 30 apart, corners 30 apart, threshold 20", up, tilted30, up, tilted30, 20.0f, 0},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TriangleRow keep;
        ZelTriangle* a = Make(keep, 0, 1, 2);
        ZelTriangle* b = Make(keep, 1, 0, 3);
        ASSERT_EQ(a->LinkTriangles(b), 1);
        a->faceNormal = c.faceA;
        b->faceNormal = c.faceB;
        for (int i = 0; i < 3; ++i) {
            a->cn[i] = c.cornersA;
            b->cn[i] = c.cornersB;
        }
        b->flags = ZelTriangle::kSmoothEdge0; // stale: must be decided again
        zelThresholdAngle = c.threshold;
        a->ComputeEdgeFlags();
        EXPECT_EQ(a->IsSmoothEdge(0), c.smooth);
        EXPECT_EQ(b->IsSmoothEdge(0), c.smooth);
    }
}

// Right at either limit the decision is that of the angles themselves, however it is reached:
// corner normals and face normals turned by angles a few rounding steps either side of the
// threshold and of 50 degrees, and normals whose dot product rounds past 1 or below -1.
TEST_F(Triangle, EdgeAtTheLimitIsDecidedByItsAngle) {
    struct Sweep {
        const char* name;
        float threshold;
        double cornerDegrees; // between the two triangles' corner normals
        double faceDegrees;   // between their face normals
    };
    const std::vector<Sweep> sweeps = {
        {"corners at a threshold of 30", 30.0f, 30.0, 0.0},
        {"corners at a threshold of 0.5", 0.5f, 0.5, 0.0},
        {"corners at a threshold of 179", 179.0f, 179.0, 0.0},
        {"faces at 50", 170.0f, 0.0, 50.0},
        {"opposite corners, threshold 180", 180.0f, 180.0, 0.0},
        {"equal corners, threshold 0", 0.0f, 0.0, 0.0},
    };
    auto turned = [](double degrees) {
        const double r = degrees / 57.29577951308232;
        ZelUnitVector v;
        v.Set(0.0f, static_cast<float>(std::sin(r)), static_cast<float>(std::cos(r)));
        return v;
    };
    TriangleRow keep;
    ZelTriangle* a = Make(keep, 0, 1, 2);
    ZelTriangle* b = Make(keep, 1, 0, 3);
    ASSERT_EQ(a->LinkTriangles(b), 1);
    int decided[2] = {0, 0};
    for (const Sweep& s : sweeps) {
        SCOPED_TRACE(s.name);
        zelThresholdAngle = s.threshold;
        for (int step = -400; step <= 400; ++step) {
            const double nudge = step * 2e-7;
            a->faceNormal.Set(0, 0, 1);
            b->faceNormal = turned(s.faceDegrees + (s.faceDegrees > 0 ? nudge : 0.0));
            for (int i = 0; i < 3; ++i) {
                a->cn[i].Set(0, 0, 1);
                b->cn[i] = turned(s.cornerDegrees + (s.cornerDegrees > 0 ? nudge : 0.0));
            }
            const ZelUnitVector edgeA(a->cn[0] + a->cn[1]);
            const ZelUnitVector edgeB(b->cn[1] + b->cn[0]);
            const int expected = !(ZelTriangle::AngleBetween(edgeA, edgeB) >= s.threshold) &&
                                 !(ZelTriangle::AngleBetween(a->faceNormal, b->faceNormal) > 50.0f);
            a->ComputeEdgeFlags();
            ASSERT_EQ(a->IsSmoothEdge(0), expected) << "nudged by " << nudge << " degrees";
            ++decided[expected];
        }
    }
    // The sweeps cross both limits.
    EXPECT_GT(decided[0], 0);
    EXPECT_GT(decided[1], 0);
}

TEST_F(Triangle, NeighbourWithoutBackLinkIsReportedAndStopsTheTriangle) {
    TriangleRow keep;
    ZelTriangle* a = Make(keep, 0, 1, 2);
    ZelTriangle* stranger = Make(keep, 1, 0, 3);
    ZelTriangle* b = Make(keep, 2, 1, 4);
    a->SetNeighbour(0, stranger); // refers nowhere back
    ASSERT_EQ(a->LinkTriangles(b), 1);
    for (ZelTriangle* t : {a, b}) {
        t->faceNormal = ZelUnitVector(0, 0, 1);
    }
    a->ComputeEdgeFlags();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "WARNING SOME TRIANGLES ARE NOT WELL LINKED!!!");
    EXPECT_EQ(a->IsSmoothEdge(1), 0); // edge 1 was never decided
}

TEST_F(Triangle, FlipReversesAndTwiceRestores) {
    TriangleRow keep;
    ZelTriangle* t = Make(keep, 10, 11, 12);
    ZelTriangle* n0 = Make(keep, 11, 10, 20);
    ZelTriangle* n1 = Make(keep, 12, 11, 21);
    ASSERT_EQ(t->LinkTriangles(n0), 1);
    ASSERT_EQ(t->LinkTriangles(n1), 1);
    t->cn[0] = ZelVector(0, 0, 1);
    t->cn[1] = ZelVector(0, 1, 1);
    t->cn[2] = ZelVector(1, 0, 1);
    t->faceNormal = ZelVector(0, 0, 1);
    t->flags =
        ZelTriangle::kSmoothEdge0 | ZelTriangle::kLinkMark | (ZelTriangle::kSmoothEdge0 << 2);
    const uint8_t before = t->flags;

    t->Flip();
    EXPECT_EQ(t->v[0], 10);
    EXPECT_EQ(t->v[1], 12);
    EXPECT_EQ(t->v[2], 11);
    EXPECT_EQ(t->Neighbour(0), nullptr);
    EXPECT_EQ(t->Neighbour(1), n1);
    EXPECT_EQ(t->Neighbour(2), n0);
    // Edge 0 had a neighbour and its bit: edge 2 gets it; edge 2 had no neighbour: edge 0 none.
    EXPECT_EQ(t->IsSmoothEdge(2), 1);
    EXPECT_EQ(t->flags & ZelTriangle::kSmoothEdge0, 0);
    EXPECT_NEAR(t->faceNormal.z, -1.0f, 1e-6);
    EXPECT_NEAR(t->cn[1].x, -std::sqrt(0.5f), 1e-6); // old corner 2, negated
    EXPECT_NEAR(t->cn[2].y, -std::sqrt(0.5f), 1e-6);

    t->Flip();
    EXPECT_EQ(t->v[1], 11);
    EXPECT_EQ(t->v[2], 12);
    EXPECT_EQ(t->Neighbour(0), n0);
    EXPECT_EQ(t->Neighbour(2), nullptr);
    // The bit of edge 2, which had no neighbour, was dropped by the first flip.
    EXPECT_EQ(t->flags, before & ~(ZelTriangle::kSmoothEdge0 << 2));
    EXPECT_NEAR(t->cn[1].y, std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(t->faceNormal.z, 1.0f, 1e-6);
}

TEST_F(Triangle, PositiveSideIsStrict) {
    std::vector<ZelVertex> vertices = {{5, 5, 3}, {6, 5, 3}, {5, 6, 3}};
    ZelTriangle t;
    t.faceNormal = ZelVector(0, 0, 1);
    EXPECT_TRUE(t.IsOnPositiveSide(vertices, ZelVector(0, 0, 1)));
    EXPECT_TRUE(t.IsOnPositiveSide(vertices, ZelVector(0.5f, 0, 0.1f)));
    EXPECT_FALSE(t.IsOnPositiveSide(vertices, ZelVector(0, 0, -1)));
    EXPECT_FALSE(t.IsOnPositiveSide(vertices, ZelVector(1, 1, 0)));
}

TEST_F(Triangle, ArchiveRecordCarriesBothBytesAndTheAngle) {
    ZelTriangle written;
    written.flags = 0xA5;
    written.normalSource = 0xF1;
    zelThresholdAngle = 33.0f;
    CMemoryStream stream;
    {
        CArchive ar(&stream, CArchive::store);
        written.Serialize(ar);
    }
    ASSERT_EQ(stream.Bytes().size(), 6u);
    zelThresholdAngle = 40.0f;
    stream.Rewind();
    ZelTriangle read;
    {
        CArchive ar(&stream, CArchive::load);
        read.Serialize(ar);
    }
    EXPECT_EQ(read.flags, 0xA5);
    EXPECT_EQ(read.normalSource, 0xF1);
    EXPECT_EQ(zelThresholdAngle, 33.0f); // stays in force after the read
}

TEST_F(Triangle, NineFloatConstructorNormalisesAndKeepsZeroFinite) {
    const float normals[9] = {0, 0, 2, 3, 0, 4, 0, 0, 0};
    ZelTriangle t(4, 5, 6, normals);
    EXPECT_EQ(t.v[2], 6);
    EXPECT_FLOAT_EQ(t.cn[0].z, 1.0f);
    EXPECT_FLOAT_EQ(t.cn[1].x, 0.6f);
    EXPECT_FLOAT_EQ(t.cn[1].z, 0.8f);
    EXPECT_EQ(t.cn[2].x, 0.0f);
    EXPECT_EQ(t.cn[2].z, 0.0f);
}

} // namespace
