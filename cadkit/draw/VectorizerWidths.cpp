// Polyline widths as bands of filled quads, and thickness as outlines extruded into walls.
#include "cadkit/draw/Tessellation.h"
#include "cadkit/draw/Vectorizer.h"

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
    const std::size_t segments = closed ? vertices.size() : vertices.size() - 1;
    std::vector<Point3> along;
    for (std::size_t i = 0; i < segments; ++i) {
        const Vertex& v = *drawn[i];
        const Point3 from = vertices[i];
        const Point3 to = vertices[(i + 1) % vertices.size()];
        const double w0 = startWidthOf(e, v);
        const double w1 = endWidthOf(e, v);
        if (!(w0 > 0.0 || w1 > 0.0)) {
            points_ = {from, to};
            emitPolyline(points_, false, toOutput);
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
