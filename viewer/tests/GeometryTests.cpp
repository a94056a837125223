// Vector, matrix, 3 x 3 solver and circle helpers, with values worked out by hand.
#include "viewer/core/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

TEST(GeometryTest, NormalizeVectorThresholds) {
    struct Case {
        double in[3];
        double out[3];
        int result;
    } cases[] = {
        {{0, 0, 0.00001}, {0, 0, 1}, 0}, // between 1e-7 and 5e-5: normalised, result 0
        {{0, 0, 0.001}, {0, 0, 1}, 1},   {{3, 4, 0}, {0.6, 0.8, 0}, 1},
        {{0, 0, 1e-8}, {0, 0, 1}, 0}, // below 1e-7: the fallback
        {{-1e-8, 0, 0}, {0, 0, 1}, 0},   {{0, -2e-5, 0}, {0, -1, 0}, 0},
    };
    for (const auto& c : cases) {
        double x = c.in[0], y = c.in[1], z = c.in[2];
        EXPECT_EQ(NormalizeVector(&x, &y, &z), c.result);
        EXPECT_DOUBLE_EQ(x, c.out[0]);
        EXPECT_DOUBLE_EQ(y, c.out[1]);
        EXPECT_DOUBLE_EQ(z, c.out[2]);
    }
}

TEST(GeometryTest, RoundToThousandthsCutsTowardZero) {
    struct Case {
        double value;
        double shown;
    };
    // The last four are values a user typed, kept as floats or doubles just below themselves.
    const Case cases[] = {{1.23456, 1.234}, {-1.23456, -1.234},
                          {2.5678, 2.567},  {2.2999, 2.299},
                          {0, 0},           {2.3f, 2.3},
                          {-2.3f, -2.3},    {1.005, 1.005},
                          {4.35, 4.35},     {12345.678f, 12345.678},
                          {1e-4, 0},        {-0.0009, 0}};
    for (const Case& c : cases) {
        double v = c.value;
        RoundToThousandths(&v);
        EXPECT_DOUBLE_EQ(v, c.shown) << c.value;
    }
}

TEST(GeometryTest, CrossProductAndLengths) {
    const double a[3] = {1, 0, 0}, b[3] = {0, 1, 0};
    double x, y, z;
    CrossProduct(a, b, &x, &y, &z);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(z, 1);
    EXPECT_DOUBLE_EQ(VectorLength(2, 3, 6), 7);
    const float p[3] = {1, 2, 3}, q[3] = {4, 6, 3};
    EXPECT_FLOAT_EQ(PointDistance(p, q), 5);
}

TEST(GeometryTest, RotationsTurnPointsByTheOppositeAngle) {
    // Row vectors times the rotation: (1, 0, 0) x RotationZ(90deg) = (cos, -sin) = (0, -1).
    double m[16];
    MatrixRotationZ(m, std::numbers::pi / 2);
    const double p[4] = {1, 0, 0, 1};
    double out[4];
    MatrixTransformPoint(m, p, out);
    EXPECT_NEAR(out[0], 0, 1e-15);
    EXPECT_NEAR(out[1], -1, 1e-15);
    EXPECT_EQ(out[3], 1);
    // Translate after rotate: the translation composes on the right.
    MatrixTranslate(m, 5, 6, 7);
    MatrixTransformPoint(m, p, out);
    EXPECT_NEAR(out[0], 5, 1e-15);
    EXPECT_NEAR(out[1], 5, 1e-15);
    EXPECT_NEAR(out[2], 7, 1e-15);
    // X then Y in place equals the product written out.
    double r[16];
    MatrixIdentity(r);
    MatrixRotateX(r, std::numbers::pi / 2);
    MatrixRotateY(r, std::numbers::pi / 2);
    const double ey[4] = {0, 1, 0, 1};
    MatrixTransformPoint(r, ey, out);
    // (0,1,0) x Rx(90) = (0, 0, -1); (0, 0, -1) x Ry(90) = (1, 0, 0)·... = (s, 0, -c) -> (1, 0, 0)
    EXPECT_NEAR(out[0], 1, 1e-15);
    EXPECT_NEAR(out[1], 0, 1e-15);
    EXPECT_NEAR(out[2], 0, 1e-15);
}

TEST(GeometryTest, LUDecomposeIdentityAndPivotSwap) {
    const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double lu[9], aux[3];
    EXPECT_EQ(LUDecompose3x3(id, lu, aux), 1);
    EXPECT_EQ(aux[0], 1);
    EXPECT_EQ(aux[1], 2);
    EXPECT_EQ(aux[2], 1);
    // First column (0, 2, 1): row 2 pivots; det = 0*(..) - ... worked out: -(2*(3*0-1*1)...)
    const double a[9] = {0, 1, 2, 2, 0, 1, 1, 3, 0};
    // det = 0(0*0-1*3) - 1(2*0-1*1) + 2(2*3-0*1) = 0 + 1 + 12 = 13
    EXPECT_DOUBLE_EQ(LUDecompose3x3(a, lu, aux), 13);
    EXPECT_EQ(aux[0], 2);
    double b[3] = {1 * 1 + 2 * 2, 2 * 0 + 1 * 2, 1 * 0 + 3 * 1}; // a x (0, 1, 2)
    b[0] = 0 * 0 + 1 * 1 + 2 * 2;
    b[1] = 2 * 0 + 0 * 1 + 1 * 2;
    b[2] = 1 * 0 + 3 * 1 + 0 * 2;
    LUSolve3x3(a, lu, aux, b);
    EXPECT_NEAR(b[0], 0, 1e-14);
    EXPECT_NEAR(b[1], 1, 1e-14);
    EXPECT_NEAR(b[2], 2, 1e-14);
}

TEST(GeometryTest, CircleThroughThreePoints) {
    const float p1[3] = {1, 0, 0}, p2[3] = {0, 1, 0}, p3[3] = {-1, 0, 0};
    float c[3] = {9, 9, 9};
    EXPECT_FLOAT_EQ(CircleThrough3Points(p1, p2, p3, &c[0], &c[1], &c[2]), 1);
    EXPECT_NEAR(c[0], 0, 1e-6);
    EXPECT_NEAR(c[1], 0, 1e-6);
    EXPECT_NEAR(c[2], 0, 1e-6);
    // A tilted circle of radius 5 about (10, 20, 30) in the plane x = 10.
    const float q1[3] = {10, 25, 30}, q2[3] = {10, 20, 35}, q3[3] = {10, 15, 30};
    EXPECT_NEAR(CircleThrough3Points(q1, q2, q3, &c[0], &c[1], &c[2]), 5, 1e-5);
    EXPECT_NEAR(c[0], 10, 1e-5);
    EXPECT_NEAR(c[1], 20, 1e-5);
    EXPECT_NEAR(c[2], 30, 1e-5);
}

TEST(GeometryTest, CircleThroughCollinearOrCoincidentPointsFails) {
    const float cases[][3][3] = {
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}},
        {{1, 2, 3}, {1, 2, 3}, {4, 5, 6}},
        {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}},
        {{0, 0, 0}, {1000, 0, 0}, {2000, 0.0f, 0}},
    };
    for (const auto& pts : cases) {
        float c[3] = {7, 8, 9};
        EXPECT_EQ(CircleThrough3Points(pts[0], pts[1], pts[2], &c[0], &c[1], &c[2]), -1.0f);
        EXPECT_EQ(c[0], 7); // the centre is left as it was
        EXPECT_EQ(c[1], 8);
        EXPECT_EQ(c[2], 9);
    }
}

} // namespace
