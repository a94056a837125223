// Vector, matrix, 3 x 3 solver and circle helpers.
#include "viewer/core/Geometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

void CrossProduct(const double a[3], const double b[3], double* x, double* y, double* z) {
    *x = a[1] * b[2] - a[2] * b[1];
    *y = a[2] * b[0] - a[0] * b[2];
    *z = a[0] * b[1] - a[1] * b[0];
}

double VectorLength(double x, double y, double z) {
    return std::sqrt(x * x + y * y + z * z);
}

int NormalizeVector(double* x, double* y, double* z) {
    const double l = VectorLength(*x, *y, *z);
    if (l > 0.00005) {
        *x /= l;
        *y /= l;
        *z /= l;
        return 1;
    }
    if (l > 0.0000001) {
        *x /= l;
        *y /= l;
        *z /= l;
        return 0;
    }
    *x = 0;
    *y = 0;
    *z = 1;
    return 0;
}

float PointDistance(const float p[3], const float q[3]) {
    const float dx = q[0] - p[0];
    const float dy = q[1] - p[1];
    const float dz = q[2] - p[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void RoundToThousandths(double* value) {
    if (!std::isfinite(*value))
        return;
    // The cut works on the decimals the value stands for: 2.3 kept as a float reads
    // 2.2999999523 and 4.35 as a double 4.3499999999999996, and a cut of their binary values
    // would show 2.299 and 4.349, losing a thousandth at each OK of a dialog.
    char text[400];
    const float single = static_cast<float>(*value);
    const std::to_chars_result written =
        static_cast<double>(single) == *value
            ? std::to_chars(text, text + sizeof text, single, std::chars_format::fixed)
            : std::to_chars(text, text + sizeof text, *value, std::chars_format::fixed);
    char* end = written.ptr;
    if (char* point = std::find(text, end, '.'); end - point > 4)
        end = point + 4;
    double cut = 0;
    std::from_chars(text, end, cut);
    *value = cut == 0 ? 0.0 : cut;
}

void MatrixIdentity(double m[16]) {
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

void MatrixRotationX(double m[16], double angle) {
    MatrixIdentity(m);
    const double c = std::cos(angle), s = std::sin(angle);
    m[5] = c;
    m[6] = -s;
    m[9] = s;
    m[10] = c;
}

void MatrixRotationY(double m[16], double angle) {
    MatrixIdentity(m);
    const double c = std::cos(angle), s = std::sin(angle);
    m[0] = c;
    m[2] = s;
    m[8] = -s;
    m[10] = c;
}

void MatrixRotationZ(double m[16], double angle) {
    MatrixIdentity(m);
    const double c = std::cos(angle), s = std::sin(angle);
    m[0] = c;
    m[1] = -s;
    m[4] = s;
    m[5] = c;
}

// m := m x r, entries addressed as m[4*row + column].
static void MatrixMultiplyRight(double m[16], const double r[16]) {
    double old[16];
    std::memcpy(old, m, sizeof old);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += old[4 * row + k] * r[4 * k + col];
            m[4 * row + col] = sum;
        }
}

void MatrixRotateX(double m[16], double angle) {
    double r[16];
    MatrixRotationX(r, angle);
    MatrixMultiplyRight(m, r);
}

void MatrixRotateY(double m[16], double angle) {
    double r[16];
    MatrixRotationY(r, angle);
    MatrixMultiplyRight(m, r);
}

void MatrixRotateZ(double m[16], double angle) {
    double r[16];
    MatrixRotationZ(r, angle);
    MatrixMultiplyRight(m, r);
}

void MatrixTranslation(double m[16], double dx, double dy, double dz) {
    MatrixIdentity(m);
    m[12] = dx;
    m[13] = dy;
    m[14] = dz;
}

void MatrixTranslate(double m[16], double dx, double dy, double dz) {
    double t[16];
    MatrixTranslation(t, dx, dy, dz);
    MatrixMultiplyRight(m, t);
}

void MatrixTransformPoint(const double m[16], const double point[4], double out[4]) {
    double result[4];
    for (int i = 0; i < 4; ++i)
        result[i] =
            m[i] * point[0] + m[4 + i] * point[1] + m[8 + i] * point[2] + m[12 + i] * point[3];
    std::memcpy(out, result, sizeof result);
}

// 1-based access to a 3 x 3 array.
static double& At(double a[9], int i, int j) {
    return a[3 * (i - 1) + (j - 1)];
}

double LUDecompose3x3(const double a[9], double lu[9], double aux[3]) {
    std::memcpy(lu, a, 9 * sizeof(double));
    double sign = 1.0;
    double product = 1.0;
    for (int k = 1; k <= 2; ++k) {
        int p = k;
        for (int i = k + 1; i <= 3; ++i)
            if (std::fabs(At(lu, i, k)) > std::fabs(At(lu, p, k)))
                p = i;
        aux[k - 1] = p;
        if (p != k)
            sign = -sign;
        const double v = At(lu, p, k);
        product *= v;
        std::swap(At(lu, p, k), At(lu, k, k));
        if (v != 0.0) {
            for (int i = k + 1; i <= 3; ++i)
                At(lu, i, k) = -At(lu, i, k) / v;
            for (int j = k + 1; j <= 3; ++j) {
                std::swap(At(lu, p, j), At(lu, k, j));
                const double t = At(lu, k, j);
                if (t != 0.0)
                    for (int i = k + 1; i <= 3; ++i)
                        At(lu, i, j) += t * At(lu, i, k);
            }
        }
    }
    aux[2] = sign;
    return At(lu, 3, 3) * product * sign;
}

void LUSolve3x3(const double /*a*/[9], const double lu[9], const double aux[3], double b[3]) {
    auto L = [lu](int i, int j) { return lu[3 * (i - 1) + (j - 1)]; };
    for (int k = 1; k <= 2; ++k) {
        const int p = static_cast<int>(aux[k - 1]);
        std::swap(b[p - 1], b[k - 1]);
        const double t = b[k - 1];
        for (int i = k + 1; i <= 3; ++i)
            b[i - 1] += t * L(i, k);
    }
    for (int k = 3; k >= 2; --k) {
        b[k - 1] /= L(k, k);
        for (int i = 1; i < k; ++i)
            b[i - 1] -= b[k - 1] * L(i, k);
    }
    b[0] /= L(1, 1);
}

float CircleThrough3Points(const float p1[3], const float p2[3], const float p3[3], float* cx,
                           float* cy, float* cz) {
    // Differences in float, as the picked points are floats.
    const double a[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    const double b[3] = {p2[0] - p3[0], p2[1] - p3[1], p2[2] - p3[2]};
    double n[3];
    CrossProduct(a, b, &n[0], &n[1], &n[2]);
    const double m[9] = {n[0], n[1], n[2], a[0], a[1], a[2], b[0], b[1], b[2]};
    double lu[9], aux[3];
    const double det = LUDecompose3x3(m, lu, aux);
    // The determinant is |a x b|^2: compared with |a|^2 |b|^2 it is sin^2 of the angle at p2.
    // Points on one line (or coincident) leave no circle.
    const double aa = a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
    const double bb = b[0] * b[0] + b[1] * b[1] + b[2] * b[2];
    if (!(det > 1e-12 * aa * bb) || !std::isfinite(det))
        return -1.0f;
    const float m12[3] = {(p1[0] + p2[0]) / 2, (p1[1] + p2[1]) / 2, (p1[2] + p2[2]) / 2};
    const float m23[3] = {(p2[0] + p3[0]) / 2, (p2[1] + p3[1]) / 2, (p2[2] + p3[2]) / 2};
    double rhs[3] = {n[0] * p2[0] + n[1] * p2[1] + n[2] * p2[2],
                     m12[0] * a[0] + m12[1] * a[1] + m12[2] * a[2],
                     m23[0] * b[0] + m23[1] * b[1] + m23[2] * b[2]};
    LUSolve3x3(m, lu, aux, rhs);
    const float centre[3] = {static_cast<float>(rhs[0]), static_cast<float>(rhs[1]),
                             static_cast<float>(rhs[2])};
    *cx = centre[0];
    *cy = centre[1];
    *cz = centre[2];
    return PointDistance(centre, p1);
}
