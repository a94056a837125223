// Transform composition and the arbitrary-axis rule.
#include "cadkit/db/Geometry.h"

namespace cadkit {

bool Transform::isIdentity() const {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (m[r][c] != (r == c ? 1.0 : 0.0)) {
                return false;
            }
        }
    }
    return t == Point3{};
}

Transform Transform::translation(Point3 d) {
    Transform x;
    x.t = d;
    return x;
}

Transform Transform::scaling(double sx, double sy, double sz) {
    Transform x;
    x.m[0][0] = sx;
    x.m[1][1] = sy;
    x.m[2][2] = sz;
    return x;
}

Transform Transform::rotationZ(double radians) {
    Transform x;
    double c = std::cos(radians);
    double s = std::sin(radians);
    x.m[0][0] = c;
    x.m[0][1] = -s;
    x.m[1][0] = s;
    x.m[1][1] = c;
    return x;
}

Transform Transform::fromAxes(Point3 ax, Point3 ay, Point3 az) {
    Transform x;
    const Point3 cols[3] = {ax, ay, az};
    for (int c = 0; c < 3; ++c) {
        x.m[0][c] = cols[c].x;
        x.m[1][c] = cols[c].y;
        x.m[2][c] = cols[c].z;
    }
    return x;
}

Transform operator*(const Transform& a, const Transform& b) {
    Transform r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
        }
    }
    r.t = a.apply(b.t);
    return r;
}

Transform ocsToWorld(Point3 extrusion) {
    Point3 n = normalized(extrusion);
    if (n == Point3{} || (n.x == 0.0 && n.y == 0.0 && n.z > 0.0)) {
        return Transform{};
    }
    constexpr double kLimit = 1.0 / 64.0;
    Point3 ax = (std::fabs(n.x) < kLimit && std::fabs(n.y) < kLimit) ? cross({0, 1, 0}, n)
                                                                     : cross({0, 0, 1}, n);
    ax = normalized(ax);
    Point3 ay = normalized(cross(n, ax));
    return Transform::fromAxes(ax, ay, n);
}

} // namespace cadkit
