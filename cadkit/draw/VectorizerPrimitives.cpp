// Each kind's primitives: curves, polylines and meshes, faces and splines, one function per
// kind or family, in output coordinates through the transform they are given.
#include "cadkit/draw/Vectorizer.h"
#include "cadkit/db/Geometry.h"

#include "cadkit/draw/Tessellation.h"
#include "cadkit/dwg/DwgSplineFit.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <numbers>

namespace cadkit {

namespace {

// A helix of many turns is drawn with at most this many segments.
constexpr double kMaxHelixSegments = 1 << 20;

} // namespace

void Vectorizer::drawPrimitive(const Entity& e, const Transform& xf) {
    points_.clear();
    switch (e.kind) {
    case EntityKind::AcisSolid:
        drawSolid(e, xf);
        return;
    case EntityKind::Line:
        points_ = {e.p[0], e.p[1]};
        emitPolyline(points_, false, xf);
        if (e.thickness != 0.0) {
            extrudeOutline({e.p[0], e.p[1]}, false, normalized(e.extrusion) * e.thickness, true,
                           xf);
        }
        return;
    case EntityKind::Circle:
    case EntityKind::Arc:
        drawCircleOrArc(e, xf);
        return;
    case EntityKind::Ellipse:
        drawEllipse(e, xf);
        return;
    case EntityKind::LwPolyline:
    case EntityKind::Polyline:
        if (e.kind == EntityKind::Polyline && (e.flags & kPolylinePolyface)) {
            drawPolyface(e, xf);
        } else if (e.kind == EntityKind::Polyline && (e.flags & kPolylineMesh)) {
            drawPolygonMesh(e, xf);
        } else {
            drawPolylinePath(e, xf);
        }
        return;
    case EntityKind::Face3d: {
        // A repeated fourth corner makes a triangle.
        Point3 corners[4] = {e.p[0], e.p[1], e.p[2], e.p[3]};
        emitFace(corners, e.p[3] == e.p[2] ? 3 : 4, false, xf);
        return;
    }
    case EntityKind::Solid:
    case EntityKind::Trace:
        drawSolidOrTrace(e, xf);
        return;
    case EntityKind::Spline:
        drawSpline(e, xf);
        return;
    case EntityKind::Helix:
        drawHelix(e, xf);
        return;
    case EntityKind::Text:
        drawText(e, xf);
        return;
    case EntityKind::MText:
        drawMText(e, xf);
        return;
    case EntityKind::Hatch:
        drawHatch(e, xf);
        return;
    case EntityKind::Leader:
        drawLeader(e, xf);
        return;
    case EntityKind::MLine:
        drawMLine(e, xf);
        return;
    case EntityKind::Mesh:
        drawMesh(e, xf);
        return;
    case EntityKind::Image:
    case EntityKind::Wipeout:
        drawImageFrame(e, xf);
        return;
    case EntityKind::XLine:
    case EntityKind::Ray:
        drawInfiniteLine(e, xf);
        return;
    case EntityKind::Tolerance:
        drawTolerance(e, xf);
        return;
    case EntityKind::Point:
    case EntityKind::Viewport:
        return;
    default:
        noteUndrawn(e);
        return;
    }
}

void Vectorizer::drawCircleOrArc(const Entity& e, const Transform& xf) {
    if (!(e.radius > 0.0)) {
        return;
    }
    const double f = db_.facetRes();
    std::vector<Point3>& pts = points_;
    const Transform toOutput = xf * ocsToWorld(e.extrusion);
    const bool circle = e.kind == EntityKind::Circle;
    if (circle) {
        appendArc(e.p[0], e.radius, 0.0, kTwoPi, segmentsForFullCircle(f), true, pts);
    } else {
        // Counter-clockwise from start to end; equal angles make a full turn.
        double sweep = std::fmod(e.endAngle - e.startAngle, 360.0);
        if (sweep <= 0.0) {
            sweep += 360.0;
        }
        appendArc(e.p[0], e.radius, e.startAngle * kDegree, sweep * kDegree,
                  segmentsForSweep(sweep * kDegree, f), false, pts);
    }
    if (e.thickness == 0.0) {
        emitPolyline(pts, circle, toOutput);
        return;
    }
    const std::vector<Point3> outline = pts;
    emitPolyline(pts, circle, toOutput);
    extrudeOutline(outline, circle, {0.0, 0.0, e.thickness}, true, toOutput);
}

void Vectorizer::drawEllipse(const Entity& e, const Transform& xf) {
    Point3 major = e.p[1];
    Point3 minor = normalized(cross(normalized(e.extrusion), major)) * (length(major) * e.radius);
    double t0 = e.startAngle;
    double t1 = e.endAngle;
    double sweep = std::fmod(t1 - t0, kTwoPi);
    if (sweep <= 0.0) {
        sweep += kTwoPi;
    }
    bool full = std::fabs(sweep - kTwoPi) < 1e-9;
    if (length(major) == 0.0) {
        return;
    }
    appendEllipse(e.p[0], major, minor, t0, t0 + sweep, db_.facetRes(), full, points_);
    emitPolyline(points_, full, xf);
}

void Vectorizer::drawPolyface(const Entity& e, const Transform& xf) {
    // Vertices with flag 64 are the mesh's points (numbered from 1), the others its faces.
    std::vector<Point3> vertices;
    for (const Vertex& v : e.vertices) {
        if (v.flags & kVertexPolyfaceVertex) {
            vertices.push_back(v.p);
        }
    }
    for (const Vertex& v : e.vertices) {
        if (v.flags & kVertexPolyfaceVertex) {
            continue;
        }
        Point3 corners[4];
        std::size_t n = 0;
        for (int index : v.index) {
            int k = index < 0 ? -index : index; // negative: the edge is hidden
            if (k >= 1 && k <= static_cast<int>(vertices.size())) {
                corners[n++] = vertices[k - 1];
            }
        }
        if (n >= 3) {
            emitFace(corners, n, false, xf);
        } else if (n == 2) {
            points_.assign(corners, corners + 2);
            emitPolyline(points_, false, xf);
        }
    }
}

void Vectorizer::drawPolygonMesh(const Entity& e, const Transform& xf) {
    const int m = e.meshM;
    const int n = e.meshN;
    if (m < 1 || n < 1 || static_cast<long>(m) * n > static_cast<long>(e.vertices.size())) {
        return;
    }
    const bool closedM = e.flags & kPolylineClosed;
    const bool closedN = e.flags & kPolylineMeshClosedN;
    const int rowsM = closedM ? m : m - 1;
    const int colsN = closedN ? n : n - 1;
    for (int i = 0; i < rowsM; ++i) {
        for (int j = 0; j < colsN; ++j) {
            int i1 = (i + 1) % m;
            int j1 = (j + 1) % n;
            Point3 corners[4] = {e.vertices[i * n + j].p, e.vertices[i * n + j1].p,
                                 e.vertices[i1 * n + j1].p, e.vertices[i1 * n + j].p};
            emitFace(corners, 4, false, xf);
        }
    }
}

void Vectorizer::drawPolylinePath(const Entity& e, const Transform& xf) {
    // A 2D polyline (LWPOLYLINE or POLYLINE without flag 8) lies in its OCS at its elevation,
    // with bulges; a 3D one is in world coordinates, straight. Spline frame control points are
    // not part of the drawn line.
    const double f = db_.facetRes();
    std::vector<Point3>& pts = points_;
    const bool lw = e.kind == EntityKind::LwPolyline;
    const bool is3d = !lw && (e.flags & kPolyline3d);
    const bool closed = e.flags & kPolylineClosed;
    std::vector<const Vertex*> drawn;
    drawn.reserve(e.vertices.size());
    for (const Vertex& v : e.vertices) {
        if (lw || !(v.flags & kVertexSplineFrame)) {
            drawn.push_back(&v);
        }
    }
    if (drawn.size() < 2) {
        return;
    }
    auto at = [&](std::size_t i) {
        Point3 p = drawn[i]->p;
        if (!is3d) {
            p.z = e.elevation;
        }
        return p;
    };
    // The exact point count first: a long curve-fitted polyline is not moved while it grows.
    std::size_t count = 1;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        double bulge = is3d ? 0.0 : drawn[i]->bulge;
        count += bulge != 0.0 ? segmentsForSweep(4.0 * std::atan(bulge), f) : 1;
    }
    pts.reserve(count);
    pts.push_back(at(0));
    for (std::size_t i = 1; i < drawn.size(); ++i) {
        if (is3d) {
            pts.push_back(at(i));
        } else {
            appendBulgeSegment(at(i - 1), at(i), drawn[i - 1]->bulge, f, pts);
        }
    }
    if (closed && !is3d && drawn.back()->bulge != 0.0) {
        // The closing arc: its points up to, not including, the first point again.
        appendBulgeSegment(at(drawn.size() - 1), at(0), drawn.back()->bulge, f, pts);
        pts.pop_back();
    }
    if (is3d) {
        emitPolyline(pts, closed, xf);
        return;
    }
    const Transform toOutput = xf * ocsToWorld(e.extrusion);
    const std::vector<Point3> outline = e.thickness != 0.0 ? pts : std::vector<Point3>();
    if (hasWidth(e)) {
        std::vector<Point3> corners(drawn.size());
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            corners[i] = at(i);
        }
        drawWidePath(e, corners, drawn, closed, toOutput);
    } else {
        emitPolyline(pts, closed, toOutput);
    }
    if (e.thickness != 0.0) {
        extrudeOutline(outline, closed, {0.0, 0.0, e.thickness}, true, toOutput);
    }
}

void Vectorizer::drawSolidOrTrace(const Entity& e, const Transform& xf) {
    // Corners 1, 2, 4, 3 go round the outline; a repeated fourth corner makes a triangle.
    Point3 corners[4] = {e.p[0], e.p[1], e.p[3], e.p[2]};
    std::size_t n = 4;
    if (e.p[3] == e.p[2]) {
        corners[2] = e.p[2];
        n = 3;
    }
    const Transform toOutput = xf * ocsToWorld(e.extrusion);
    if (e.thickness == 0.0) {
        emitFace(corners, n, db_.fillMode, toOutput);
        return;
    }
    // The face at the bottom and at the top, and the walls between.
    const Point3 offset{0.0, 0.0, e.thickness};
    const std::vector<Point3> outline(corners, corners + n);
    Point3 top[4];
    for (std::size_t i = 0; i < n; ++i) {
        top[i] = corners[i] + offset;
    }
    emitFace(corners, n, db_.fillMode, toOutput);
    emitFace(top, n, db_.fillMode, toOutput);
    extrudeOutline(outline, true, offset, false, toOutput);
}

void Vectorizer::drawSpline(const Entity& e, const Transform& xf) {
    static const EntityExtra kNone;
    const EntityExtra& x = e.extra ? *e.extra : kNone;
    std::vector<Point3> control;
    control.reserve(e.vertices.size() + static_cast<std::size_t>(std::max(0, x.degree)));
    for (const Vertex& v : e.vertices) {
        control.push_back(v.p);
    }
    std::vector<double> knots = x.knots;
    std::vector<double> weights = x.weights;
    const std::size_t n = control.size();
    // A periodic curve may list each control point once with one knot more than points: its
    // first degree points come round again, its knots go on by the period.
    if ((e.flags & (kSplinePeriodic | kSplineClosed)) && x.degree >= 1 &&
        x.degree <= kMaxSplineDegree && n > static_cast<std::size_t>(x.degree) &&
        knots.size() == n + 1) {
        const double period = knots[n] - knots[0];
        std::vector<double> wrapped;
        for (int i = x.degree; i >= 1; --i) {
            wrapped.push_back(knots[n - i] - period);
        }
        wrapped.insert(wrapped.end(), knots.begin(), knots.end());
        for (int i = 1; i <= x.degree; ++i) {
            wrapped.push_back(knots[i] + period);
        }
        knots = std::move(wrapped);
        for (int i = 0; i < x.degree; ++i) {
            control.push_back(control[i]);
            if (weights.size() == n) {
                weights.push_back(weights[i]);
            }
        }
    }
    points_.clear();
    if (!appendSpline(x.degree, control, knots, weights, db_.facetRes(), points_)) {
        // Without a usable curve: the cubic through the fit points (straight through them
        // where that cannot be made), else the control polygon.
        points_.clear();
        std::vector<double> fitKnots;
        std::vector<Point3> fitControl;
        if (x.fitPoints.size() >= 2 &&
            interpolateCubicSpline(x.fitPoints, x.startTangent, x.endTangent, fitKnots,
                                   fitControl) &&
            appendSpline(3, fitControl, fitKnots, {}, db_.facetRes(), points_)) {
        } else {
            points_ = x.fitPoints.size() >= 2
                          ? x.fitPoints
                          : std::vector<Point3>(control.begin(), control.begin() + n);
        }
    }
    emitPolyline(points_, false, xf);
}

void Vectorizer::drawHelix(const Entity& e, const Transform& xf) {
    if (!e.extra) {
        return;
    }
    const EntityExtra& x = *e.extra;
    const Point3 axis = length(e.p[2]) > 0.0 ? normalized(e.p[2]) : kWorldZ;
    const Point3 fromBase = e.p[1] - e.p[0];
    const double startHeight = dot(fromBase, axis);
    const Point3 radial = fromBase - axis * startHeight;
    const double baseRadius = length(radial);
    const double turns = x.helixTurns;
    if (!(baseRadius > 0.0) || !(turns > 0.0) || !std::isfinite(turns) ||
        !std::isfinite(x.helixTurnHeight)) {
        return;
    }
    const double topRadius = e.radius > 0.0 ? e.radius : baseRadius;
    // From the start point about the axis, counter-clockwise seen from the axis's tip when
    // right-handed, rising a turn height each turn, the radius going evenly to the top's.
    const Point3 u = radial * (1.0 / baseRadius);
    const Point3 v = cross(axis, u) * (x.helixRightHanded ? 1.0 : -1.0);
    const double perTurn = segmentsForFullCircle(db_.facetRes());
    const int segments =
        static_cast<int>(std::clamp(std::ceil(perTurn * turns), 1.0, kMaxHelixSegments));
    points_.clear();
    points_.reserve(static_cast<std::size_t>(segments) + 1);
    for (int i = 0; i <= segments; ++i) {
        const double t = static_cast<double>(i) / segments;
        const double angle = kTwoPi * turns * t;
        const double r = baseRadius + (topRadius - baseRadius) * t;
        points_.push_back(e.p[0] + axis * (startHeight + x.helixTurnHeight * turns * t) +
                          (u * std::cos(angle) + v * std::sin(angle)) * r);
    }
    emitPolyline(points_, false, xf);
}

} // namespace cadkit
