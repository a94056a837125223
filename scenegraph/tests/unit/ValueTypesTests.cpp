/*
 * Checks the geometry value types: tolerance equality of points, unit vectors, the direction and
 * order of transform steps, a transform's inverse kept in step with its matrix, mesh vertices
 * giving the same bits as points, and the exact bytes of archive records. Store and Load pass an
 * object through an in-memory archive in each direction, and Le gives a value's raw bytes to build
 * expected records. The fixture saves and restores the global point tolerance, so tests that
 * change it leave the default in force for later tests.
 */
#include "scenegraph/geometry/ZelBoundBox.h"
#include "scenegraph/geometry/ZelCartesianTriplette.h"
#include "scenegraph/geometry/ZelGlobals.h"
#include "scenegraph/geometry/ZelTransform.h"
#include "scenegraph/geometry/ZelVertex.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>
#include <cstring>
#include <vector>

namespace {

// The archive lives in its own block, so it is destroyed before the stream's bytes are taken.
std::vector<uint8_t> Store(CObject& ob) {
    CMemoryStream stream;
    {
        CArchive ar(&stream, CArchive::store);
        ob.Serialize(ar);
    }
    return stream.Bytes();
}

// Takes the bytes by value so they can be moved into the stream rather than copied.
void Load(CObject& ob, std::vector<uint8_t> bytes) {
    CMemoryStream stream(std::move(bytes));
    CArchive ar(&stream, CArchive::load);
    ob.Serialize(ar);
}

// Copies the value's bytes in memory order, which is the order the expected records are compared
// in.
template <class T> std::vector<uint8_t> Le(T v) {
    std::vector<uint8_t> b(sizeof v);
    std::memcpy(b.data(), &v, sizeof v);
    return b;
}

void ExpectPoint(const ZelCartesianTriplette& p, float x, float y, float z) {
    EXPECT_NEAR(p.x, x, 1e-6);
    EXPECT_NEAR(p.y, y, 1e-6);
    EXPECT_NEAR(p.z, z, 1e-6);
}

class ValueTypes : public ::testing::Test {
protected:
    void SetUp() override { m_saved = zelPointTolerance; }
    void TearDown() override { zelPointTolerance = m_saved; }
    float m_saved = 0;
};

TEST_F(ValueTypes, EqualityWithinToleranceIsInclusivePerAxis) {
    zelPointTolerance = 0.25f; // exactly representable, so "exactly the tolerance" is exact
    const ZelPoint origin(1, 2, 3);
    struct Case {
        ZelPoint other;
        int equal;
    };
    // With tolerance 0.25 around (1, 2, 3), 1.25 is off by exactly 0.25 and counts as equal, while
    // 1.2500001f, the next float up, is past it and does not. This holds on each axis separately.
    const Case cases[] = {
        {{1.25f, 2, 3}, 1},      {{0.75f, 2, 3}, 1},      {{1, 2.25f, 3}, 1},
        {{1, 2, 2.75f}, 1},      {{1.2500001f, 2, 3}, 0}, {{1, 1.7499999f, 3}, 0},
        {{1, 2, 3.2500002f}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(origin.IsEqual(c.other), c.equal)
            << c.other.x << " " << c.other.y << " " << c.other.z;
    }
}

TEST_F(ValueTypes, DefaultToleranceAndAngle) {
    // Reads the defaults untouched, so it relies on every earlier test having put the tolerance
    // back.
    EXPECT_FLOAT_EQ(zelPointTolerance, 0.0001f);
    EXPECT_FLOAT_EQ(zelThresholdAngle, 40.0f);
}

TEST_F(ValueTypes, UnitVectorNormalisesFromTriplettesOnly) {
    // A default unit vector stays at zero rather than being normalised.
    ExpectPoint(ZelUnitVector(), 0, 0, 0);
    // (3, 0, 4) has length 5, so it becomes (0.6, 0, 0.8).
    ExpectPoint(ZelUnitVector(ZelVector(3, 0, 4)), 0.6f, 0, 0.8f);
    ZelUnitVector x(ZelVector(2, 0, 0));
    x.Cross(ZelVector(0, 5, 0));
    ExpectPoint(x, 0, 0, 1);
    ExpectPoint(UnitCross(ZelVector(0, 3, 0), ZelVector(0, 0, 7)), 1, 0, 0);
    // Adding two vectors gives the plain sum, (2, 3, 4), with no normalising.
    ExpectPoint(ZelVector(1, 2, 3) + ZelVector(1, 1, 1), 2, 3, 4);
}

TEST_F(ValueTypes, RotationsTurnByMinusAngle) {
    const double half = std::numbers::pi / 2;
    struct Case {
        void (ZelTransform::*rotate)(double);
        ZelPoint in;
        ZelPoint out;
    };
    // A quarter turn about Z takes (1, 0, 0) to (0, -1, 0), the opposite of the usual right-hand
    // turn. The same holds about X and Y.
    const Case cases[] = {
        {&ZelTransform::RotateZ, {1, 0, 0}, {0, -1, 0}},
        {&ZelTransform::RotateX, {0, 1, 0}, {0, 0, -1}},
        {&ZelTransform::RotateY, {1, 0, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        ZelTransform t;
        (t.*c.rotate)(half);
        ZelPoint p(c.in);
        p.Transform(t);
        ExpectPoint(p, c.out.x, c.out.y, c.out.z);
        // The inverse must undo the turn back to the starting point.
        p.InverseTransform(t);
        ExpectPoint(p, c.in.x, c.in.y, c.in.z);
    }
}

TEST_F(ValueTypes, TranslateThenRotateActsInThatOrder) {
    ZelTransform t;
    t.Translate(1, 0, 0);
    // The origin is first moved to (1, 0, 0) and then turned to (0, -1, 0).
    t.RotateZ(std::numbers::pi / 2);
    ZelPoint p(0, 0, 0);
    p.Transform(t);
    ExpectPoint(p, 0, -1, 0);
    p.InverseTransform(t);
    ExpectPoint(p, 0, 0, 0);
    ZelVector v(1, 0, 0);
    v.Transform(t); // directions ignore the translation
    ExpectPoint(v, 0, -1, 0);
}

TEST_F(ValueTypes, InverseStaysInStepThroughEveryOperation) {
    ZelTransform t;
    t.Scale(2, 3, 4);
    t.RotateX(0.3);
    t.Translate(5, -6, 7);
    t.MirrorXZ();
    t.RotateY(-1.1);
    ZelTransform other;
    other.RotateZ(0.7);
    other.Translate(1, 2, 3);
    // Multiply must update the inverse as well, or the round trip below would not come back to the
    // start.
    t.Multiply(other);
    ZelPoint p(0.5f, -2, 9);
    p.Transform(t);
    p.InverseTransform(t);
    ExpectPoint(p, 0.5f, -2, 9);
}

// A mesh vertex is a point without its class table: whatever it does as a point must give the
// point's own bits, or a transformed, welded or picked mesh would move by a rounding. The cases
// are ones where the transform worked in float, or the distance in double, gives other bits.
TEST_F(ValueTypes, VertexGivesTheBitsOfThePointItHolds) {
    zelPointTolerance = 0.25f;
    ZelTransform turned;
    turned.RotateZ(0.3);
    turned.Translate(1000.0 / 3, -2000.0 / 7, 0.1);
    ZelTransform skewed;
    skewed.Scale(2, 3, 4);
    skewed.RotateX(0.3);
    skewed.Translate(5, -6, 7);
    struct Case {
        const char* name;
        ZelVertex vertex;
        const ZelTransform* t;
        ZelPoint other;
        int equal;
    };
    // With tolerance 0.25, z values 1e-3 and 0.25 differ by less than 0.25 and count as equal. The
    // point 2.2500002f is one float past the tolerance and does not.
    const Case cases[] = {
        {"far along x, turned", {12345.678f, -0.001f, 3.3f}, &turned, {12345.678f, 0.3f, 3.3f}, 0},
        {"a million out, turned", {1e6f, 1e6f, 1e-3f}, &turned, {1e6f, 1e6f, 0.25f}, 1},
        {"near the origin, skewed", {-7.77f, 8.88f, 9.99f}, &skewed, {-7.77f, 9.01f, 10.5f}, 0},
        {"one tolerance off on two axes", {1, 2, 3}, &skewed, {1.25f, 2, 2.75f}, 1},
        {"a float past the tolerance", {1, 2, 3}, &skewed, {1, 2.2500002f, 3}, 0},
    };
    // Compares bit patterns rather than values, so results that differ only in the last rounding
    // bit fail.
    auto bitsOf = [](const auto& p) {
        return std::vector<uint32_t>{std::bit_cast<uint32_t>(p.x), std::bit_cast<uint32_t>(p.y),
                                     std::bit_cast<uint32_t>(p.z)};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZelPoint point(c.vertex.x, c.vertex.y, c.vertex.z);
        EXPECT_EQ(bitsOf(ZelPoint(c.vertex)), bitsOf(point));

        ZelPoint moved(point);
        moved.Transform(*c.t);
        ZelVertex vertex = c.vertex;
        vertex.Transform(*c.t);
        EXPECT_EQ(bitsOf(vertex), bitsOf(moved));
        moved.InverseTransform(*c.t);
        vertex.InverseTransform(*c.t);
        EXPECT_EQ(bitsOf(vertex), bitsOf(moved));

        EXPECT_EQ(c.vertex.IsEqual(c.other), c.equal);
        EXPECT_EQ(point.IsEqual(c.other), c.equal);
        // Distances are compared bit for bit as well, so vertex and point must compute them the
        // same way.
        EXPECT_EQ(std::bit_cast<uint32_t>(c.vertex.Distance(c.other)),
                  std::bit_cast<uint32_t>(point.Distance(c.other)));
    }
}

TEST_F(ValueTypes, MirrorTwiceIsIdentityAndSetMatrixKeepsInverse) {
    ZelTransform t;
    t.MirrorXY();
    t.MirrorXY();
    const ZelTransform identity;
    // Two mirrors give the identity exactly, in both the matrix and the inverse.
    EXPECT_EQ(std::memcmp(t.matrix, identity.matrix, sizeof t.matrix), 0);
    EXPECT_EQ(std::memcmp(t.inverse, identity.inverse, sizeof t.inverse), 0);

    ZelTransform s;
    s.Translate(1, 2, 3);
    double inverseBefore[16];
    std::memcpy(inverseBefore, s.inverse, sizeof inverseBefore);
    double m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = i;
    // SetMatrix replaces only the matrix; the inverse keeps the translation's inverse stored
    // before.
    s.SetMatrix(m);
    EXPECT_EQ(std::memcmp(s.matrix, m, sizeof m), 0);
    EXPECT_EQ(std::memcmp(s.inverse, inverseBefore, sizeof inverseBefore), 0);
}

TEST_F(ValueTypes, RecordsHaveTheirExactBytes) {
    ZelPoint p(1.5f, -2, 3);
    std::vector<uint8_t> expected;
    for (float f : {1.5f, -2.0f, 3.0f}) {
        auto b = Le(f);
        expected.insert(expected.end(), b.begin(), b.end());
    }
    EXPECT_EQ(Store(p), expected);

    ZelBoundBox empty;
    expected.clear();
    // An empty box is written as min 1e-28 and max -1e-28 on each axis, then a 32-bit valid flag
    // of 0, which makes 28 bytes.
    for (float f : {1e-28f, 1e-28f, 1e-28f, -1e-28f, -1e-28f, -1e-28f}) {
        auto b = Le(f);
        expected.insert(expected.end(), b.begin(), b.end());
    }
    auto v = Le(int32_t{0});
    expected.insert(expected.end(), v.begin(), v.end());
    const auto boxBytes = Store(empty);
    EXPECT_EQ(boxBytes, expected);
    ZelBoundBox loaded;
    // Set beforehand so the check shows that loading clears the flag.
    loaded.valid = 1;
    Load(loaded, boxBytes);
    EXPECT_TRUE(loaded.IsEmpty());
    EXPECT_EQ(std::memcmp(&loaded.xmin, &empty.xmin, 6 * sizeof(float)), 0);

    ZelTransform identity;
    const auto tb = Store(identity);
    // 256 bytes is the matrix and then the inverse, 16 doubles each. The identity has its ones at
    // indices 0, 5, 10 and 15, which are the ones where i % 5 is 0.
    ASSERT_EQ(tb.size(), 256u);
    for (int half = 0; half < 2; ++half) {
        for (int i = 0; i < 16; ++i) {
            double d;
            std::memcpy(&d, tb.data() + half * 128 + i * 8, 8);
            EXPECT_EQ(d, i % 5 == 0 ? 1.0 : 0.0);
        }
    }
}

TEST_F(ValueTypes, LoadedTransformTakesItsInverseFromTheRecord) {
    ZelTransform t;
    t.Translate(1, 2, 3);
    auto bytes = Store(t);
    // A record whose inverse is not the inverse of its matrix is taken as it stands.
    double odd = 42.0;
    // Offset 128 is the first double of the inverse, inverse[0].
    std::memcpy(bytes.data() + 128, &odd, 8);
    ZelTransform loaded;
    Load(loaded, bytes);
    // The x translation sits at matrix index 12 and its negation at inverse index 12.
    EXPECT_EQ(loaded.matrix[12], 1.0);
    EXPECT_EQ(loaded.inverse[0], 42.0);
    EXPECT_EQ(loaded.inverse[12], -1.0);
}

TEST_F(ValueTypes, CutShortRecordIsTheArchivesEndOfFile) {
    ZelBoundBox box;
    auto bytes = Store(box);
    // Dropping the last byte leaves the valid flag incomplete.
    bytes.resize(bytes.size() - 1);
    try {
        Load(box, bytes);
        FAIL() << "no exception";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
}

TEST_F(ValueTypes, BoxMergeAndDiagonal) {
    ZelBoundBox a;
    a.xmin = 0, a.xmax = 1, a.ymin = 0, a.ymax = 1, a.zmin = 0, a.zmax = 1, a.valid = 1;
    ZelBoundBox b(a);
    b.xmin = -1, b.zmax = 3;
    ZelBoundBox empty;
    ZelBoundBox merged(a);
    // Merging in an empty box leaves both the bounds and the valid flag unchanged.
    merged.Merge(empty);
    EXPECT_EQ(std::memcmp(&merged.xmin, &a.xmin, 6 * sizeof(float)), 0);
    EXPECT_EQ(merged.valid, 1);
    ZelBoundBox stillEmpty;
    stillEmpty.Merge(empty);
    EXPECT_TRUE(stillEmpty.IsEmpty());
    merged.Merge(b);
    EXPECT_FLOAT_EQ(merged.xmin, -1);
    EXPECT_FLOAT_EQ(merged.xmax, 1);
    EXPECT_FLOAT_EQ(merged.zmax, 3);
    // After the merge the box spans 2 by 1 by 3, so its diagonal is sqrt(4 + 1 + 9), the square
    // root of 14.
    EXPECT_FLOAT_EQ(merged.Diagonal(), std::sqrt(4.0f + 1.0f + 9.0f));
}

} // namespace
