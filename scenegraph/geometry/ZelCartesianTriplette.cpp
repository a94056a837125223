/*
 * Keeps three float coordinates with archive storage, assignment, distance and a per-axis
 * tolerance test. ZelPoint and ZelVector both multiply by a transform's 4 by 4 double matrix, or
 * its inverse, laid out by columns with the translation in entries 12 to 14; a point takes the
 * translation and a vector only the 3 by 3 part. ZelUnitVector normalizes after every
 * construction, assignment, cross product and transform, so it holds unit length as long as its
 * length is not zero.
 */
#include "scenegraph/geometry/ZelCartesianTriplette.h"

#include "scenegraph/geometry/ZelGlobals.h"
#include "scenegraph/geometry/ZelTransform.h"

#include <cmath>

IMPLEMENT_SERIAL(ZelCartesianTriplette, CObject, 0)
IMPLEMENT_SERIAL(ZelPoint, ZelCartesianTriplette, 0)
IMPLEMENT_SERIAL(ZelVector, ZelCartesianTriplette, 0)
IMPLEMENT_SERIAL(ZelUnitVector, ZelVector, 0)

void ZelCartesianTriplette::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << x << y << z;
    } else {
        ar >> x >> y >> z;
    }
}

ZelCartesianTriplette& ZelCartesianTriplette::Set(float nx, float ny, float nz) {
    x = nx;
    y = ny;
    z = nz;
    return *this;
}

ZelCartesianTriplette& ZelCartesianTriplette::operator=(const ZelCartesianTriplette& o) {
    x = o.x;
    y = o.y;
    z = o.z;
    return *this;
}

float ZelCartesianTriplette::Distance(const ZelCartesianTriplette& o) const {
    const float dx = x - o.x;
    const float dy = y - o.y;
    const float dz = z - o.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

namespace {
// The sums are kept in double so a bound exactly one tolerance away still compares equal.
bool WithinTolerance(float mine, float other, double tol) {
    return static_cast<double>(other) - tol <= mine && mine <= static_cast<double>(other) + tol;
}
} // namespace

int ZelCartesianTriplette::IsEqual(ZelCartesianTriplette o) const {
    // Each axis is tested on its own, so a box rather than a sphere: points off by the tolerance
    // on all three axes are equal though they lie tol times 1.73 apart.
    const double tol = zelPointTolerance;
    return WithinTolerance(x, o.x, tol) && WithinTolerance(y, o.y, tol) &&
                   WithinTolerance(z, o.z, tol)
               ? 1
               : 0;
}

ZelPoint& ZelPoint::Transform(const ZelTransform& t) {
    const double* m = t.matrix;
    // The coordinates are copied to doubles first because x is overwritten before y and z are
    // computed.
    const double px = x, py = y, pz = z;
    x = static_cast<float>(px * m[0] + py * m[4] + pz * m[8] + m[12]);
    y = static_cast<float>(px * m[1] + py * m[5] + pz * m[9] + m[13]);
    z = static_cast<float>(px * m[2] + py * m[6] + pz * m[10] + m[14]);
    return *this;
}

ZelPoint& ZelPoint::InverseTransform(const ZelTransform& t) {
    const double* m = t.inverse;
    const double px = x, py = y, pz = z;
    x = static_cast<float>(px * m[0] + py * m[4] + pz * m[8] + m[12]);
    y = static_cast<float>(px * m[1] + py * m[5] + pz * m[9] + m[13]);
    z = static_cast<float>(px * m[2] + py * m[6] + pz * m[10] + m[14]);
    return *this;
}

namespace {
void TurnDirection(ZelCartesianTriplette& v, const double* m) {
    const double px = v.x, py = v.y, pz = v.z;
    // Directions have no position, so entries 12 to 14 are left out.
    v.x = static_cast<float>(px * m[0] + py * m[4] + pz * m[8]);
    v.y = static_cast<float>(px * m[1] + py * m[5] + pz * m[9]);
    v.z = static_cast<float>(px * m[2] + py * m[6] + pz * m[10]);
}
} // namespace

ZelVector& ZelVector::Transform(const ZelTransform& t) {
    TurnDirection(*this, t.matrix);
    return *this;
}

ZelVector& ZelVector::InverseTransform(const ZelTransform& t) {
    TurnDirection(*this, t.inverse);
    return *this;
}

ZelUnitVector::ZelUnitVector(const ZelCartesianTriplette& o) : ZelVector(o) {
    Normalize();
}

ZelUnitVector::ZelUnitVector(const ZelUnitVector& o) : ZelVector(o) {
    Normalize();
}

ZelUnitVector::ZelUnitVector(float x, float y, float z) : ZelVector(x, y, z) {
    Normalize();
}

ZelUnitVector& ZelUnitVector::operator=(const ZelCartesianTriplette& o) {
    ZelCartesianTriplette::operator=(o);
    Normalize();
    return *this;
}

ZelUnitVector& ZelUnitVector::operator=(const ZelUnitVector& o) {
    ZelCartesianTriplette::operator=(o);
    Normalize();
    return *this;
}

void ZelUnitVector::Normalize() {
    // A zero vector gives len 0 and components 0/0, NaN under IEEE floats; parallel inputs to
    // Cross end up there too.
    const float len = std::sqrt(x * x + y * y + z * z);
    x /= len;
    y /= len;
    z /= len;
}

void ZelUnitVector::SetUnit(float nx, float ny, float nz) {
    Set(nx, ny, nz);
    // Components already of unit length within rounding are kept exactly as given rather than
    // divided again.
    if (!ZelIsUnitWithinRounding(nx, ny, nz)) {
        Normalize();
    }
}

ZelUnitVector& ZelUnitVector::Cross(const ZelCartesianTriplette& o) {
    const float cx = y * o.z - z * o.y;
    const float cy = z * o.x - x * o.z;
    const float cz = x * o.y - y * o.x;
    Set(cx, cy, cz);
    Normalize();
    return *this;
}

ZelUnitVector& ZelUnitVector::Transform(const ZelTransform& t) {
    // The 3 by 3 part may scale, so the length is restored after turning.
    ZelVector::Transform(t);
    Normalize();
    return *this;
}

ZelUnitVector& ZelUnitVector::InverseTransform(const ZelTransform& t) {
    ZelVector::InverseTransform(t);
    Normalize();
    return *this;
}

ZelVector operator+(const ZelCartesianTriplette& a, const ZelCartesianTriplette& b) {
    return ZelVector(a.x + b.x, a.y + b.y, a.z + b.z);
}

ZelUnitVector UnitCross(const ZelCartesianTriplette& a, const ZelCartesianTriplette& b) {
    // The copy of a is normalized first, which only scales the cross product before it is
    // normalized in turn.
    ZelUnitVector u(a);
    u.Cross(b);
    return u;
}
