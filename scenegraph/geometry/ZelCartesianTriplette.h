// Three coordinates and their three kinds: positions, directions and unit directions.
#pragma once

#include "platform/archive/Archive.h"

#include <cmath>

class ZelTransform;

class ZelCartesianTriplette : public CObject {
    DECLARE_SERIAL(ZelCartesianTriplette)
public:
    ZelCartesianTriplette() = default;
    ZelCartesianTriplette(float x, float y, float z) : x(x), y(y), z(z) {}
    ZelCartesianTriplette(const ZelCartesianTriplette& o) : CObject(), x(o.x), y(o.y), z(o.z) {}

    void Serialize(CArchive& ar) override;
    virtual float GetX() const { return x; }
    virtual float GetY() const { return y; }
    virtual float GetZ() const { return z; }

    ZelCartesianTriplette& Set(float nx, float ny, float nz);
    ZelCartesianTriplette& operator=(const ZelCartesianTriplette& o);
    float Distance(const ZelCartesianTriplette& o) const;
    // 1 when both lie within the process-wide point tolerance on every axis, bounds inclusive.
    int IsEqual(ZelCartesianTriplette o) const;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

class ZelPoint : public ZelCartesianTriplette {
    DECLARE_SERIAL(ZelPoint)
public:
    ZelPoint() = default;
    ZelPoint(float x, float y, float z) : ZelCartesianTriplette(x, y, z) {}
    ZelPoint(const ZelCartesianTriplette& o) : ZelCartesianTriplette(o) {}
    ZelPoint(const ZelPoint& o) : ZelCartesianTriplette(o) {}
    ZelPoint& operator=(const ZelCartesianTriplette& o) {
        ZelCartesianTriplette::operator=(o);
        return *this;
    }
    ZelPoint& operator=(const ZelPoint& o) {
        ZelCartesianTriplette::operator=(o);
        return *this;
    }

    ZelPoint& Transform(const ZelTransform& t);
    ZelPoint& InverseTransform(const ZelTransform& t);
};

class ZelVector : public ZelCartesianTriplette {
    DECLARE_SERIAL(ZelVector)
public:
    ZelVector() = default;
    ZelVector(float x, float y, float z) : ZelCartesianTriplette(x, y, z) {}
    ZelVector(const ZelCartesianTriplette& o) : ZelCartesianTriplette(o) {}
    ZelVector(const ZelVector& o) : ZelCartesianTriplette(o) {}
    ZelVector& operator=(const ZelCartesianTriplette& o) {
        ZelCartesianTriplette::operator=(o);
        return *this;
    }
    ZelVector& operator=(const ZelVector& o) {
        ZelCartesianTriplette::operator=(o);
        return *this;
    }

    ZelVector& Transform(const ZelTransform& t);
    ZelVector& InverseTransform(const ZelTransform& t);
};

// Final: arrays and vectors of unit vectors are then destroyed without a call per element.
class ZelUnitVector final : public ZelVector {
    DECLARE_SERIAL(ZelUnitVector)
public:
    // Not normalised: (0, 0, 0).
    ZelUnitVector() = default;
    // From any triplette: copied and normalised.
    ZelUnitVector(const ZelCartesianTriplette& o);
    ZelUnitVector(const ZelUnitVector& o);
    ZelUnitVector(float x, float y, float z);
    ZelUnitVector& operator=(const ZelCartesianTriplette& o);
    ZelUnitVector& operator=(const ZelUnitVector& o);

    // This becomes the normalised cross product this x o.
    ZelUnitVector& Cross(const ZelCartesianTriplette& o);
    ZelUnitVector& Transform(const ZelTransform& t);
    ZelUnitVector& InverseTransform(const ZelTransform& t);
    void Normalize();
    // Takes (x, y, z) as it is when it is a unit vector to within float rounding, else
    // normalised: normalising a normalised vector again can move its last bits, and a normal
    // read back must be the one that was saved.
    void SetUnit(float x, float y, float z);
};

// (x, y, z) is a unit vector to within what normalising in float leaves: its squared length
// within a few units in the last place of 1.
inline bool ZelIsUnitWithinRounding(float x, float y, float z) {
    constexpr double kUnitRounding = 1e-6;
    const double squared = double{x} * x + double{y} * y + double{z} * z;
    return std::abs(squared - 1.0) <= kUnitRounding;
}

ZelVector operator+(const ZelCartesianTriplette& a, const ZelCartesianTriplette& b);
// normalise(normalise(a) x b)
ZelUnitVector UnitCross(const ZelCartesianTriplette& a, const ZelCartesianTriplette& b);
