// The fixed-function matrix operations in double precision.
#include "viewer/core/GlMatrix.h"

#include <cmath>
#include <numbers>
#include <cstring>

void GlIdentity(double m[16]) {
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

void GlMultiply(double m[16], const double b[16]) {
    double r[16];
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            r[4 * c + row] = m[row] * b[4 * c] + m[4 + row] * b[4 * c + 1] +
                             m[8 + row] * b[4 * c + 2] + m[12 + row] * b[4 * c + 3];
    std::memcpy(m, r, sizeof r);
}

void GlOrtho(double m[16], double left, double right, double bottom, double top, double zNear,
             double zFar) {
    double o[16];
    GlIdentity(o);
    o[0] = 2.0 / (right - left);
    o[5] = 2.0 / (top - bottom);
    o[10] = -2.0 / (zFar - zNear);
    o[12] = -(right + left) / (right - left);
    o[13] = -(top + bottom) / (top - bottom);
    o[14] = -(zFar + zNear) / (zFar - zNear);
    GlMultiply(m, o);
}

void GlPerspective(double m[16], double fovy, double aspect, double zNear, double zFar) {
    const double radians = fovy / 2 * std::numbers::pi / 180;
    const double deltaZ = zFar - zNear;
    const double sine = std::sin(radians);
    if (deltaZ == 0 || sine == 0 || aspect == 0)
        return;
    const double cotangent = std::cos(radians) / sine;
    double p[16];
    GlIdentity(p);
    p[0] = cotangent / aspect;
    p[5] = cotangent;
    p[10] = -(zFar + zNear) / deltaZ;
    p[11] = -1;
    p[14] = -2 * zNear * zFar / deltaZ;
    p[15] = 0;
    GlMultiply(m, p);
}

// GLU's normalisation: a zero vector stays as it is.
static void Normalize(double v[3]) {
    const double r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (r == 0.0)
        return;
    v[0] /= r;
    v[1] /= r;
    v[2] /= r;
}

static void Cross(const double a[3], const double b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void GlLookAt(double m[16], double eyeX, double eyeY, double eyeZ, double centerX, double centerY,
              double centerZ, double upX, double upY, double upZ) {
    double forward[3] = {centerX - eyeX, centerY - eyeY, centerZ - eyeZ};
    const double upIn[3] = {upX, upY, upZ};
    Normalize(forward);
    double side[3], up[3];
    Cross(forward, upIn, side);
    Normalize(side);
    Cross(side, forward, up);
    double l[16];
    GlIdentity(l);
    for (int i = 0; i < 3; ++i) {
        l[4 * i] = side[i];
        l[4 * i + 1] = up[i];
        l[4 * i + 2] = -forward[i];
    }
    GlMultiply(m, l);
    GlTranslate(m, -eyeX, -eyeY, -eyeZ);
}

void GlPickMatrix(double m[16], double x, double y, double deltaX, double deltaY,
                  const int viewport[4]) {
    if (deltaX <= 0 || deltaY <= 0)
        return;
    GlTranslate(m, (viewport[2] - 2 * (x - viewport[0])) / deltaX,
                (viewport[3] - 2 * (y - viewport[1])) / deltaY, 0);
    double s[16];
    GlIdentity(s);
    s[0] = viewport[2] / deltaX;
    s[5] = viewport[3] / deltaY;
    GlMultiply(m, s);
}

void GlRotate(double m[16], double angleDegrees, double x, double y, double z) {
    const double length = std::sqrt(x * x + y * y + z * z);
    if (length == 0.0)
        return;
    x /= length;
    y /= length;
    z /= length;
    const double a = angleDegrees * std::numbers::pi / 180;
    const double s = std::sin(a), c = std::cos(a), one = 1 - c;
    double r[16];
    GlIdentity(r);
    r[0] = x * x * one + c;
    r[1] = y * x * one + z * s;
    r[2] = x * z * one - y * s;
    r[4] = x * y * one - z * s;
    r[5] = y * y * one + c;
    r[6] = y * z * one + x * s;
    r[8] = x * z * one + y * s;
    r[9] = y * z * one - x * s;
    r[10] = z * z * one + c;
    GlMultiply(m, r);
}

void GlTranslate(double m[16], double x, double y, double z) {
    for (int row = 0; row < 4; ++row)
        m[12 + row] += m[row] * x + m[4 + row] * y + m[8 + row] * z;
}

static void Transform(const double m[16], const double in[4], double out[4]) {
    for (int i = 0; i < 4; ++i)
        out[i] = m[i] * in[0] + m[4 + i] * in[1] + m[8 + i] * in[2] + m[12 + i] * in[3];
}

bool GlProject(double objX, double objY, double objZ, const double modelView[16],
               const double projection[16], const int viewport[4], double* winX, double* winY,
               double* winZ) {
    const double object[4] = {objX, objY, objZ, 1.0};
    double eye[4], clip[4];
    Transform(modelView, object, eye);
    Transform(projection, eye, clip);
    if (clip[3] == 0.0)
        return false;
    for (int i = 0; i < 3; ++i)
        clip[i] = clip[i] / clip[3] * 0.5 + 0.5;
    *winX = clip[0] * viewport[2] + viewport[0];
    *winY = clip[1] * viewport[3] + viewport[1];
    *winZ = clip[2];
    return true;
}

// The inverse of a 4 x 4 matrix by cofactors; false when it is singular.
static bool Invert(const double m[16], double out[16]) {
    double inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] +
             m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
             m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] +
             m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
              m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
             m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] +
             m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] -
             m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] +
              m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] -
             m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] +
              m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] -
              m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] -
             m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (det == 0.0)
        return false;
    for (int i = 0; i < 16; ++i)
        out[i] = inv[i] / det;
    return true;
}

bool GlUnProject(double winX, double winY, double winZ, const double modelView[16],
                 const double projection[16], const int viewport[4], double* objX, double* objY,
                 double* objZ) {
    double final[16];
    std::memcpy(final, projection, sizeof final);
    GlMultiply(final, modelView);
    double inverse[16];
    if (!Invert(final, inverse))
        return false;
    const double in[4] = {(winX - viewport[0]) / viewport[2] * 2 - 1,
                          (winY - viewport[1]) / viewport[3] * 2 - 1, winZ * 2 - 1, 1.0};
    double out[4];
    Transform(inverse, in, out);
    if (out[3] == 0.0)
        return false;
    *objX = out[0] / out[3];
    *objY = out[1] / out[3];
    *objZ = out[2] / out[3];
    return true;
}
