// Polyline widths as bands of filled quads, and thickness as outlines extruded into walls.
#include "cadkit/draw/Tessellation.h"
#include "cadkit/draw/Vectorizer.h"

#include <algorithm>
#include <cmath>

namespace cadkit {

namespace {

double startWidthOf(const Entity& e, const Vertex& v) {
    return v.startWidth >= 0.0 ? v.startWidth : e.startWidth;
}
double endWidthOf(const Entity& e, const Vertex& v) {
    return v.endWidth >= 0.0 ? v.endWidth : e.endWidth;
}

// The unit normal to the left of the direction (x, y) in the plane; none for no direction.
Point3 leftOf(Point3 direction) {
    const double n = std::hypot(direction.x, direction.y);
    return n > 0.0 ? Point3{-direction.y / n, direction.x / n, 0.0} : Point3{};
}

// The corners of a straight wide segment: right and left of its start and its end.
struct Band {
    bool straight = false;
    Point3 startRight, startLeft, endRight, endLeft;
};

// Where the edge through a in direction da meets the edge through b in direction db; false
// when they are (nearly) parallel or meet further than limit from the vertex v, where a
// mitre would be a spike.
bool mitre(Point3 a, Point3 da, Point3 b, Point3 db, Point3 v, double limit, Point3& at) {
    const double den = da.x * db.y - da.y * db.x;
    const double scale = std::hypot(da.x, da.y) * std::hypot(db.x, db.y);
    if (!(std::fabs(den) > 1e-9 * scale)) {
        return false;
    }
    const Point3 ab = b - a;
    const double t = (ab.x * db.y - ab.y * db.x) / den;
    at = a + da * t;
    at.z = a.z;
    return std::hypot(at.x - v.x, at.y - v.y) <= limit;
}

} // namespace

bool Vectorizer::hasWidth(const Entity& e) const {
    if (e.kind == EntityKind::Polyline && (e.flags & kPolyline3d)) {
        return false;
    }
    for (const Vertex& v : e.vertices) {
        if (startWidthOf(e, v) > 0.0 || endWidthOf(e, v) > 0.0) {
            return true;
        }
    }
    return false;
}

void Vectorizer::drawWidePath(const Entity& e, const std::vector<Point3>& vertices,
                              const std::vector<const Vertex*>& drawn, bool closed,
                              const Transform& toOutput) {
    const double f = db_.facetRes();
    const std::size_t n = vertices.size();
    const std::size_t segments = closed ? n : n - 1;
    // Straight wide segments first as bands, so that where two meet their edges can be
    // mitred: each band runs on to where its edges meet the next band's.
    std::vector<Band> bands(segments);
    for (std::size_t i = 0; i < segments; ++i) {
        const Vertex& v = *drawn[i];
        const double w0 = 0.5 * startWidthOf(e, v);
        const double w1 = 0.5 * endWidthOf(e, v);
        const Point3 from = vertices[i];
        const Point3 to = vertices[(i + 1) % n];
        const Point3 side = leftOf(to - from);
        if (v.bulge == 0.0 && (w0 > 0.0 || w1 > 0.0) && (side.x != 0.0 || side.y != 0.0)) {
            bands[i] = {true, from - side * w0, from + side * w0, to - side * w1, to + side * w1};
        }
    }
    for (std::size_t i = 0; i < segments; ++i) {
        const std::size_t j = (i + 1) % segments;
        if ((!closed && i + 1 == segments) || !bands[i].straight || !bands[j].straight || i == j) {
            continue;
        }
        Band& a = bands[i];
        Band& b = bands[j];
        const Point3 v = vertices[(i + 1) % n];
        const double limit = 4.0 * std::max(std::hypot(a.endLeft.x - v.x, a.endLeft.y - v.y),
                                            std::hypot(b.startLeft.x - v.x, b.startLeft.y - v.y));
        Point3 left, right;
        if (mitre(a.startLeft, a.endLeft - a.startLeft, b.endLeft, b.startLeft - b.endLeft, v,
                  limit, left) &&
            mitre(a.startRight, a.endRight - a.startRight, b.endRight, b.startRight - b.endRight, v,
                  limit, right)) {
            // A band shorter than the mitre pulls its inner edge back would turn inside out.
            const Point3 da = v - vertices[i];
            const Point3 db = vertices[(j + 1) % n] - v;
            if (dot(left - a.startLeft, da) > 0.0 && dot(right - a.startRight, da) > 0.0 &&
                dot(b.endLeft - left, db) > 0.0 && dot(b.endRight - right, db) > 0.0) {
                a.endLeft = b.startLeft = left;
                a.endRight = b.startRight = right;
            }
        }
    }
    std::vector<Point3> along;
    for (std::size_t i = 0; i < segments; ++i) {
        const Vertex& v = *drawn[i];
        const Point3 from = vertices[i];
        const Point3 to = vertices[(i + 1) % n];
        const double w0 = startWidthOf(e, v);
        const double w1 = endWidthOf(e, v);
        if (!(w0 > 0.0 || w1 > 0.0)) {
            points_ = {from, to};
            emitPolyline(points_, false, toOutput);
            continue;
        }
        if (bands[i].straight) {
            const Band& b = bands[i];
            Point3 quad[4] = {b.startRight, b.endRight, b.endLeft, b.startLeft};
            emitFace(quad, 4, true, toOutput);
            continue;
        }
        along.assign(1, from);
        appendBulgeSegment(from, to, v.bulge, f, along);
        const std::size_t m = along.size() - 1;
        // Each point's side direction: across its neighbours' chord, so arcs stay even.
        auto side = [&](std::size_t k) {
            const Point3 a = along[k == 0 ? 0 : k - 1];
            const Point3 b = along[k == m ? m : k + 1];
            return leftOf(b - a);
        };
        for (std::size_t k = 0; k < m; ++k) {
            const double wa = 0.5 * (w0 + (w1 - w0) * static_cast<double>(k) / m);
            const double wb = 0.5 * (w0 + (w1 - w0) * static_cast<double>(k + 1) / m);
            const Point3 na = side(k);
            const Point3 nb = side(k + 1);
            Point3 quad[4] = {along[k] - na * wa, along[k + 1] - nb * wb, along[k + 1] + nb * wb,
                              along[k] + na * wa};
            emitFace(quad, 4, true, toOutput);
        }
    }
}

void Vectorizer::extrudeOutline(const std::vector<Point3>& outline, bool closed, Point3 offset,
                                bool topLine, const Transform& toOutput) {
    const std::size_t n = outline.size();
    if (n < 2) {
        return;
    }
    const std::size_t walls = closed ? n : n - 1;
    for (std::size_t i = 0; i < walls; ++i) {
        const Point3 a = outline[i];
        const Point3 b = outline[(i + 1) % n];
        Point3 quad[4] = {a, b, b + offset, a + offset};
        emitFace(quad, 4, false, toOutput);
    }
    if (topLine) {
        points_.assign(outline.begin(), outline.end());
        for (Point3& p : points_) {
            p = p + offset;
        }
        emitPolyline(points_, closed, toOutput);
    }
}

} // namespace cadkit
