// Boundary loops of a hatch as points, and its pattern lines cut to them by a sweep across
// the loops' edges.
#include "cadkit/draw/HatchGeometry.h"
#include "cadkit/db/Geometry.h"

#include "cadkit/draw/Tessellation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cadkit {

namespace {

// The sweep from a to b counter-clockwise, in (0, 2 pi]: equal angles make a full turn.
double ccwSweep(double a, double b) {
    double sweep = std::fmod(b - a, kTwoPi);
    if (sweep <= 1e-12) {
        sweep += kTwoPi;
    }
    return sweep;
}

// Appends p unless it repeats the last point.
void addPoint(std::vector<Point3>& out, Point3 p) {
    if (out.empty() || std::fabs(out.back().x - p.x) > 1e-12 ||
        std::fabs(out.back().y - p.y) > 1e-12) {
        out.push_back(p);
    }
}

// A clockwise edge keeps its angles in the mirror image: it runs clockwise from −start to
// −end, the points of the counter-clockwise arc from −end to −start in reverse.
void appendArcEdge(const HatchEdge& edge, double z, double facetRes, std::vector<Point3>& out) {
    std::vector<Point3> arc;
    const double from = edge.counterClockwise ? edge.startAngle : -edge.endAngle;
    const double to = edge.counterClockwise ? edge.endAngle : -edge.startAngle;
    const double sweep = ccwSweep(from, to);
    const Point3 c{edge.a.x, edge.a.y, z};
    if (edge.type == HatchEdge::Type::Arc) {
        if (!(edge.radius > 0.0)) {
            return;
        }
        appendArc(c, edge.radius, from, sweep, segmentsForSweep(sweep, facetRes), false, arc);
    } else {
        const Point3 major{edge.b.x, edge.b.y, 0.0};
        if (length(major) == 0.0 || !(edge.radius > 0.0)) {
            return;
        }
        const Point3 minor = Point3{-major.y, major.x, 0.0} * edge.radius;
        // Angles from the major axis to the parameters of the ellipse's points.
        auto parameter = [&](double angle) {
            return std::atan2(std::sin(angle) / edge.radius, std::cos(angle));
        };
        const double t0 = parameter(from);
        const double t1 = t0 + (sweep >= kTwoPi - 1e-12 ? kTwoPi : ccwSweep(t0, parameter(to)));
        appendEllipse(c, major, minor, t0, t1, facetRes, false, arc);
    }
    if (!edge.counterClockwise) {
        std::reverse(arc.begin(), arc.end());
    }
    for (Point3 p : arc) {
        addPoint(out, p);
    }
}

void appendEdge(const HatchEdge& edge, double z, double facetRes, std::vector<Point3>& out) {
    switch (edge.type) {
    case HatchEdge::Type::Line:
        addPoint(out, {edge.a.x, edge.a.y, z});
        addPoint(out, {edge.b.x, edge.b.y, z});
        return;
    case HatchEdge::Type::Arc:
    case HatchEdge::Type::EllipticArc:
        appendArcEdge(edge, z, facetRes, out);
        return;
    case HatchEdge::Type::Spline: {
        std::vector<Point3> curve;
        if (!appendSpline(edge.degree, edge.control, edge.knots, edge.weights, facetRes, curve)) {
            curve = edge.fitPoints.size() >= 2 ? edge.fitPoints : edge.control;
        }
        for (Point3 p : curve) {
            addPoint(out, {p.x, p.y, z});
        }
        return;
    }
    }
}

} // namespace

HatchLoops hatchLoops(const Hatch& hatch, double elevation, double facetRes) {
    HatchLoops loops;
    for (const HatchLoop& loop : hatch.loops) {
        std::vector<Point3> points;
        if (loop.flags & kHatchLoopPolyline) {
            const std::size_t n = loop.vertices.size();
            for (std::size_t i = 0; i < n; ++i) {
                const Point3 from{loop.vertices[i].x, loop.vertices[i].y, elevation};
                const Point3 to{loop.vertices[(i + 1) % n].x, loop.vertices[(i + 1) % n].y,
                                elevation};
                const double bulge = i < loop.bulges.size() ? loop.bulges[i] : 0.0;
                addPoint(points, from);
                std::vector<Point3> segment;
                appendBulgeSegment(from, to, bulge, facetRes, segment);
                segment.pop_back(); // the next vertex starts the next segment
                for (Point3 p : segment) {
                    addPoint(points, p);
                }
            }
        } else {
            for (const HatchEdge& edge : loop.edges) {
                appendEdge(edge, elevation, facetRes, points);
            }
        }
        while (points.size() > 1 && std::fabs(points.back().x - points.front().x) <= 1e-12 &&
               std::fabs(points.back().y - points.front().y) <= 1e-12) {
            points.pop_back();
        }
        const bool finite = std::all_of(points.begin(), points.end(), [](Point3 p) {
            return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
        });
        if (points.size() >= 3 && finite) {
            loops.push_back(std::move(points));
        }
    }
    return loops;
}

namespace {

// One boundary edge seen across a line family: its ends' distances along the family's normal.
struct SweptEdge {
    Point3 p, q;
    double tp, tq;
    double low() const { return std::min(tp, tq); }
    double high() const { return std::max(tp, tq); }
};

struct Family {
    const HatchPatternLine* line;
    Point3 d, n;     // along the lines, across them
    double t0, step; // line k lies at t0 + k · step across
    double first;    // the lowest k whose line crosses the boundary
    double lines;    // how many lines cross it
    double period;   // the dash pattern's length; 0: continuous
    double tiny;     // pieces this short are rounding where a line meets a corner
};

} // namespace

bool hatchPatternPieces(const HatchLoops& loops, const std::vector<HatchPatternLine>& pattern,
                        std::size_t maxPieces, std::vector<HatchPiece>& out) {
    // How many pieces each family gives, worked out before any is made.
    std::vector<Family> families;
    double estimate = 0.0;
    for (const HatchPatternLine& line : pattern) {
        Family f;
        f.line = &line;
        f.d = {std::cos(line.angle), std::sin(line.angle), 0.0};
        f.n = {-f.d.y, f.d.x, 0.0};
        f.t0 = dot(line.base, f.n);
        f.step = dot(line.offset, f.n);
        double tmin = HUGE_VAL, tmax = -HUGE_VAL, umin = HUGE_VAL, umax = -HUGE_VAL;
        for (const auto& loop : loops) {
            for (Point3 p : loop) {
                tmin = std::min(tmin, dot(p, f.n));
                tmax = std::max(tmax, dot(p, f.n));
                umin = std::min(umin, dot(p, f.d));
                umax = std::max(umax, dot(p, f.d));
            }
        }
        if (!(std::fabs(f.step) > 1e-12 * std::max(1.0, tmax - tmin)) || !(tmax >= tmin)) {
            continue; // lines on top of each other, or nothing to cross
        }
        const double a = (tmin - f.t0) / f.step;
        const double b = (tmax - f.t0) / f.step;
        f.first = std::ceil(std::min(a, b));
        f.lines = std::floor(std::max(a, b)) - f.first + 1.0;
        if (!(f.lines >= 1.0)) {
            continue;
        }
        f.tiny = 1e-9 * std::max(umax - umin, tmax - tmin);
        f.period = 0.0;
        for (double dash : line.dashes) {
            f.period += std::fabs(dash);
        }
        const double perLine =
            f.period > 0.0
                ? (umax - umin) / f.period * static_cast<double>(line.dashes.size()) + 2.0
                : 1.0;
        estimate += f.lines * perLine;
        if (!(estimate <= static_cast<double>(maxPieces))) {
            return false;
        }
        families.push_back(f);
    }

    std::vector<HatchPiece> pieces;
    std::vector<double> crossings;
    for (const Family& fam : families) {
        const HatchPatternLine& line = *fam.line;
        // The edges in order of their lowest distance; the sweep keeps those a line can cross.
        std::vector<SweptEdge> edges;
        for (const auto& loop : loops) {
            for (std::size_t i = 0; i < loop.size(); ++i) {
                const Point3 p = loop[i];
                const Point3 q = loop[(i + 1) % loop.size()];
                edges.push_back({p, q, dot(p, fam.n), dot(q, fam.n)});
            }
        }
        std::sort(edges.begin(), edges.end(),
                  [](const SweptEdge& x, const SweptEdge& y) { return x.low() < y.low(); });
        std::vector<const SweptEdge*> active;
        std::size_t next = 0;
        const double z = loops.front().front().z;
        const double stepUp = std::fabs(fam.step);
        const double lowK = fam.step > 0.0 ? fam.first : fam.first + fam.lines - 1.0;
        const double tLow = fam.t0 + lowK * fam.step;
        for (double j = 0.0; j < fam.lines; j += 1.0) {
            const double t = tLow + j * stepUp;
            const double k = fam.step > 0.0 ? lowK + j : lowK - j;
            while (next < edges.size() && edges[next].low() <= t) {
                active.push_back(&edges[next++]);
            }
            active.erase(std::remove_if(active.begin(), active.end(),
                                        [&](const SweptEdge* e) { return e->high() < t; }),
                         active.end());
            crossings.clear();
            for (const SweptEdge* e : active) {
                // Half-open at the ends, so a line through a vertex counts it once.
                if ((e->tp <= t && t < e->tq) || (e->tq <= t && t < e->tp)) {
                    const double s = (t - e->tp) / (e->tq - e->tp);
                    crossings.push_back(dot(e->p + (e->q - e->p) * s, fam.d));
                }
            }
            std::sort(crossings.begin(), crossings.end());
            const Point3 origin = line.base + line.offset * k;
            const double u0 = dot(origin, fam.d);
            auto at = [&](double u) {
                Point3 p = fam.d * u + fam.n * t;
                p.z = z;
                return p;
            };
            for (std::size_t c = 0; c + 1 < crossings.size(); c += 2) {
                const double ua = crossings[c];
                const double ub = crossings[c + 1];
                if (!(ub - ua > fam.tiny)) {
                    continue; // the line only touches a corner
                }
                if (fam.period <= 0.0) {
                    pieces.push_back({at(ua), at(ub)});
                    continue;
                }
                // The dashes from the period that holds ua on.
                double s = u0 + std::floor((ua - u0) / fam.period) * fam.period;
                while (s < ub && pieces.size() <= maxPieces) {
                    const double before = s;
                    for (double dash : line.dashes) {
                        const double e = s + std::fabs(dash);
                        if (dash >= 0.0) {
                            const double from = std::max(s, ua);
                            const double to = std::min(e, ub);
                            if (from < to || (dash == 0.0 && s >= ua && s <= ub)) {
                                pieces.push_back({at(from), at(dash == 0.0 ? from : to)});
                            }
                        }
                        s = e;
                    }
                    if (!(s > before)) {
                        break; // a period lost in the rounding of far-away coordinates
                    }
                }
                if (pieces.size() > maxPieces) {
                    return false;
                }
            }
        }
    }
    out.insert(out.end(), pieces.begin(), pieces.end());
    return true;
}

} // namespace cadkit
