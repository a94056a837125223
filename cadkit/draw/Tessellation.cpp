// Arc, bulge, ellipse and NURBS point generation.
#include "cadkit/draw/Tessellation.h"
#include "cadkit/db/Geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cadkit {

namespace {
constexpr int kMaxSegments = 1024;
// A span is halved at most this often: 4096 chords at most, each 1/4096 of it.
constexpr int kMaxSplineSubdivision = 12;

double distanceToSegment(Point3 p, Point3 a, Point3 b) {
    const Point3 ab = b - a;
    const double lengthSquared = dot(ab, ab);
    const double t =
        lengthSquared > 0.0 ? std::clamp(dot(p - a, ab) / lengthSquared, 0.0, 1.0) : 0.0;
    return length(p - (a + ab * t));
}
} // namespace

int segmentsForFullCircle(double facetRes) {
    double n = std::round(8.0 + 80.0 * facetRes);
    return static_cast<int>(std::clamp(n, 8.0, static_cast<double>(kMaxSegments)));
}

int segmentsForSweep(double sweepRadians, double facetRes) {
    double n = std::ceil(segmentsForFullCircle(facetRes) * std::fabs(sweepRadians) / kTwoPi);
    return static_cast<int>(std::clamp(n, 1.0, static_cast<double>(kMaxSegments)));
}

double chordTolerance(double size, double facetRes) {
    return size * (1.0 - std::cos(std::numbers::pi / segmentsForFullCircle(facetRes)));
}

void appendArc(Point3 center, double radius, double startRadians, double sweepRadians, int segments,
               bool skipLast, std::vector<Point3>& out) {
    int last = skipLast ? segments - 1 : segments;
    for (int i = 0; i <= last; ++i) {
        double a = startRadians + sweepRadians * i / segments;
        out.push_back({center.x + radius * std::cos(a), center.y + radius * std::sin(a), center.z});
    }
}

void appendBulgeSegment(Point3 from, Point3 to, double bulge, double facetRes,
                        std::vector<Point3>& out) {
    double dx = to.x - from.x;
    double dy = to.y - from.y;
    double chord = std::sqrt(dx * dx + dy * dy);
    if (std::fabs(bulge) < 1e-12 || chord < 1e-12) {
        out.push_back(to);
        return;
    }
    double angle = 4.0 * std::atan(bulge); // included angle, signed
    double radius = chord / (2.0 * std::sin(std::fabs(angle) / 2.0));
    // The centre lies on the chord's perpendicular bisector, on the left for a positive bulge
    // when the arc is less than half a circle.
    double h = radius * std::cos(angle / 2.0) * (bulge > 0 ? 1.0 : -1.0);
    Point3 mid{(from.x + to.x) / 2.0, (from.y + to.y) / 2.0, to.z};
    Point3 left{-dy / chord, dx / chord, 0.0};
    Point3 center{mid.x + left.x * h, mid.y + left.y * h, to.z};
    double start = std::atan2(from.y - center.y, from.x - center.x);
    int segments = segmentsForSweep(angle, facetRes);
    for (int i = 1; i < segments; ++i) {
        double a = start + angle * i / segments;
        out.push_back({center.x + radius * std::cos(a), center.y + radius * std::sin(a), to.z});
    }
    out.push_back(to);
}

void appendEllipse(Point3 c, Point3 a, Point3 b, double t0, double t1, double facetRes, bool full,
                   std::vector<Point3>& out) {
    double sweep = full ? kTwoPi : t1 - t0;
    int segments = full ? segmentsForFullCircle(facetRes) : segmentsForSweep(sweep, facetRes);
    int last = full ? segments - 1 : segments;
    for (int i = 0; i <= last; ++i) {
        double t = t0 + sweep * i / segments;
        out.push_back(c + a * std::cos(t) + b * std::sin(t));
    }
}

bool appendSpline(int degree, const std::vector<Point3>& control, const std::vector<double>& knots,
                  const std::vector<double>& weights, double facetRes, std::vector<Point3>& out) {
    const int n = static_cast<int>(control.size());
    if (degree < 1 || degree > kMaxSplineDegree || n <= degree ||
        knots.size() != static_cast<std::size_t>(n + degree + 1)) {
        return false;
    }
    for (std::size_t i = 0; i < knots.size(); ++i) {
        if (!std::isfinite(knots[i]) || (i > 0 && knots[i] < knots[i - 1])) {
            return false;
        }
    }
    const bool rational = weights.size() == control.size();
    // The tolerance of the curve's size: half the diagonal of its control points' box.
    Point3 low = control[0];
    Point3 high = control[0];
    for (const Point3& p : control) {
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    const double tolerance = chordTolerance(0.5 * length(high - low), facetRes);
    if (!std::isfinite(tolerance)) {
        return false;
    }
    // de Boor's algorithm in homogeneous coordinates.
    std::vector<Point3> d(degree + 1);
    std::vector<double> w(degree + 1);
    auto evaluate = [&](int span, double t) {
        for (int j = 0; j <= degree; ++j) {
            int k = span - degree + j;
            w[j] = rational ? weights[k] : 1.0;
            d[j] = control[k] * w[j];
        }
        for (int r = 1; r <= degree; ++r) {
            for (int j = degree; j >= r; --j) {
                int k = span - degree + j;
                double denom = knots[k + degree - r + 1] - knots[k];
                double alpha = denom > 0.0 ? (t - knots[k]) / denom : 0.0;
                d[j] = d[j - 1] * (1.0 - alpha) + d[j] * alpha;
                w[j] = w[j - 1] * (1.0 - alpha) + w[j] * alpha;
            }
        }
        return w[degree] != 0.0 ? d[degree] * (1.0 / w[degree]) : d[degree];
    };
    // A piece of a span is one chord when the curve at its quarters lies within the tolerance
    // of it; else it is halved.
    auto piece = [&](auto& self, int span, double a, Point3 pa, double b, Point3 pb,
                     int depth) -> void {
        const double quarters[3] = {0.25, 0.5, 0.75};
        Point3 at[3];
        bool flat = depth >= kMaxSplineSubdivision;
        if (!flat) {
            flat = true;
            for (int i = 0; i < 3; ++i) {
                at[i] = evaluate(span, a + (b - a) * quarters[i]);
                flat = flat && distanceToSegment(at[i], pa, pb) <= tolerance;
            }
        }
        if (flat) {
            out.push_back(pb);
            return;
        }
        const double m = 0.5 * (a + b);
        self(self, span, a, pa, m, at[1], depth + 1);
        self(self, span, m, at[1], b, pb, depth + 1);
    };
    bool first = true;
    for (int span = degree; span < n; ++span) {
        const double k0 = knots[span];
        const double k1 = knots[span + 1];
        if (!(k1 > k0)) {
            continue;
        }
        const Point3 p0 = evaluate(span, k0);
        if (first) {
            out.push_back(p0);
            first = false;
        }
        piece(piece, span, k0, p0, k1, evaluate(span, k1), 0);
    }
    return !first;
}

} // namespace cadkit
