// Points, vectors and affine transforms of the drawing kit, all in double precision, and the
// arbitrary-axis rule that turns an entity's extrusion direction into its object coordinate
// system (OCS).
#pragma once

#include <cmath>
#include <numbers>

namespace cadkit {

// Radians in a full turn and in one degree, the units drawings give their angles in.
inline constexpr double kTwoPi = 2.0 * std::numbers::pi;
inline constexpr double kDegree = std::numbers::pi / 180.0;

struct Point3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

inline Point3 operator+(Point3 a, Point3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Point3 operator-(Point3 a, Point3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Point3 operator*(Point3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline bool operator==(Point3 a, Point3 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline double dot(Point3 a, Point3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Point3 cross(Point3 a, Point3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(Point3 a) {
    return std::sqrt(dot(a, a));
}
// The unit vector along a; the zero vector stays zero.
inline Point3 normalized(Point3 a) {
    double len = length(a);
    return len > 0.0 ? a * (1.0 / len) : a;
}

// An affine transform: the 3 x 3 linear part in m[row][column] and the translation t, so that
// apply(p) = m · p + t. Composition a * b applies b first.
struct Transform {
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Point3 t;

    Point3 apply(Point3 p) const {
        return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + t.x,
                m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + t.y,
                m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + t.z};
    }
    // Only the linear part: for directions.
    Point3 applyLinear(Point3 p) const {
        return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z,
                m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z,
                m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z};
    }
    bool isIdentity() const;

    static Transform translation(Point3 d);
    static Transform scaling(double sx, double sy, double sz);
    static Transform rotationZ(double radians);
    // Columns are the three axes: maps (1,0,0) to x, (0,1,0) to y, (0,0,1) to z.
    static Transform fromAxes(Point3 x, Point3 y, Point3 z);
};

Transform operator*(const Transform& a, const Transform& b);

// The default extrusion direction: an entity whose extrusion is this has OCS = WCS.
inline constexpr Point3 kWorldZ{0.0, 0.0, 1.0};

// The arbitrary-axis rule: for the extrusion direction n (normalised here), the OCS x axis is
// (0,1,0) × n when |n.x| and |n.y| are both below 1/64, else (0,0,1) × n; y = n × x. The result
// maps OCS coordinates to world coordinates. A zero extrusion counts as (0,0,1).
Transform ocsToWorld(Point3 extrusion);

} // namespace cadkit
