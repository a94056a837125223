// A mesh vertex's position as three plain floats, the element of a triangle mesh's vertex array.
#pragma once

#include "scenegraph/geometry/ZelCartesianTriplette.h"

#include <type_traits>

class ZelTransform;

// A large mesh keeps about one vertex for two triangles, and a class table in each would double
// what its vertex array costs. A vertex reads as a ZelPoint wherever a point is wanted (a copy,
// by value) and takes any triplette's values; what it does as a point (Transform, IsEqual,
// Distance) is ZelPoint's own code run on such a copy, so it gives the same float bits as the
// point it stands for. A `const ZelPoint&` bound to a vertex holds such a copy: a helper that
// hands out a vertex as a point returns the point by value.
class ZelVertex {
public:
    ZelVertex() = default;
    ZelVertex(float x, float y, float z) : x(x), y(y), z(z) {}
    explicit ZelVertex(const ZelCartesianTriplette& o) : x(o.x), y(o.y), z(o.z) {}
    ZelVertex& operator=(const ZelCartesianTriplette& o) { return Set(o.x, o.y, o.z); }
    ZelVertex& Set(float nx, float ny, float nz) {
        x = nx;
        y = ny;
        z = nz;
        return *this;
    }

    ZelPoint Point() const { return ZelPoint(x, y, z); }
    operator ZelPoint() const { return Point(); }

    ZelVertex& Transform(const ZelTransform& t) { return *this = Point().Transform(t); }
    ZelVertex& InverseTransform(const ZelTransform& t) {
        return *this = Point().InverseTransform(t);
    }
    // As ZelCartesianTriplette::IsEqual: 1 within the process-wide point tolerance on every axis.
    int IsEqual(const ZelCartesianTriplette& o) const { return Point().IsEqual(o); }
    float Distance(const ZelCartesianTriplette& o) const { return Point().Distance(o); }

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// The array's bytes are its floats: no table, no padding, copied as memory.
static_assert(sizeof(ZelVertex) == 12);
static_assert(std::is_trivially_copyable_v<ZelVertex>);
