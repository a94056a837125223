#include "scenegraph/geometry/ZelTransform.h"

#include <cmath>
#include <cstring>

IMPLEMENT_SERIAL(ZelTransform, CObject, 0)

namespace {
void Identity(double m[16]) {
    for (int i = 0; i < 16; ++i) {
        m[i] = (i % 5 == 0) ? 1.0 : 0.0;
    }
}

// out = a x b, row by column.
void Product(const double a[16], const double b[16], double out[16]) {
    double r[16];
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                sum += a[row * 4 + k] * b[k * 4 + col];
            }
            r[row * 4 + col] = sum;
        }
    }
    std::memcpy(out, r, sizeof r);
}
} // namespace

ZelTransform::ZelTransform() {
    Reset();
}

ZelTransform::ZelTransform(const ZelTransform& o) : CObject() {
    std::memcpy(matrix, o.matrix, sizeof matrix);
    std::memcpy(inverse, o.inverse, sizeof inverse);
}

ZelTransform& ZelTransform::operator=(const ZelTransform& o) {
    std::memcpy(matrix, o.matrix, sizeof matrix);
    std::memcpy(inverse, o.inverse, sizeof inverse);
    return *this;
}

void ZelTransform::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        for (double v : matrix)
            ar << v;
        for (double v : inverse)
            ar << v;
    } else {
        for (double& v : matrix)
            ar >> v;
        for (double& v : inverse)
            ar >> v;
    }
}

void ZelTransform::Reset() {
    Identity(matrix);
    Identity(inverse);
}

void ZelTransform::Compose(const double e[16], const double eInv[16]) {
    Product(matrix, e, matrix);
    Product(eInv, inverse, inverse);
}

void ZelTransform::Multiply(const ZelTransform& o) {
    Compose(o.matrix, o.inverse);
}

namespace {
void RotationX(double a, double m[16]) {
    Identity(m);
    m[5] = std::cos(a);
    m[6] = -std::sin(a);
    m[9] = std::sin(a);
    m[10] = std::cos(a);
}
void RotationY(double a, double m[16]) {
    Identity(m);
    m[0] = std::cos(a);
    m[2] = std::sin(a);
    m[8] = -std::sin(a);
    m[10] = std::cos(a);
}
void RotationZ(double a, double m[16]) {
    Identity(m);
    m[0] = std::cos(a);
    m[1] = -std::sin(a);
    m[4] = std::sin(a);
    m[5] = std::cos(a);
}
} // namespace

void ZelTransform::RotateX(double a) {
    double e[16], ei[16];
    RotationX(a, e);
    RotationX(-a, ei);
    Compose(e, ei);
}

void ZelTransform::RotateY(double a) {
    double e[16], ei[16];
    RotationY(a, e);
    RotationY(-a, ei);
    Compose(e, ei);
}

void ZelTransform::RotateZ(double a) {
    double e[16], ei[16];
    RotationZ(a, e);
    RotationZ(-a, ei);
    Compose(e, ei);
}

void ZelTransform::Scale(double sx, double sy, double sz) {
    double e[16], ei[16];
    Identity(e);
    Identity(ei);
    e[0] = sx;
    e[5] = sy;
    e[10] = sz;
    ei[0] = 1.0 / sx;
    ei[5] = 1.0 / sy;
    ei[10] = 1.0 / sz;
    Compose(e, ei);
}

void ZelTransform::Translate(double tx, double ty, double tz) {
    double e[16], ei[16];
    Identity(e);
    Identity(ei);
    e[12] = tx;
    e[13] = ty;
    e[14] = tz;
    ei[12] = -tx;
    ei[13] = -ty;
    ei[14] = -tz;
    Compose(e, ei);
}

void ZelTransform::MirrorXY() {
    double e[16];
    Identity(e);
    e[10] = -1.0;
    Compose(e, e);
}

void ZelTransform::MirrorXZ() {
    double e[16];
    Identity(e);
    e[5] = -1.0;
    Compose(e, e);
}

void ZelTransform::MirrorYZ() {
    double e[16];
    Identity(e);
    e[0] = -1.0;
    Compose(e, e);
}

void ZelTransform::SetMatrix(const double m[16]) {
    std::memcpy(matrix, m, sizeof matrix);
}

void ZelTransform::ToFloats(float out[16]) const {
    for (int i = 0; i < 16; ++i) {
        out[i] = static_cast<float>(matrix[i]);
    }
}

void ZelTransform::ToFloatsTransposed(float out[16]) const {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out[4 * c + r] = static_cast<float>(matrix[4 * r + c]);
        }
    }
}
