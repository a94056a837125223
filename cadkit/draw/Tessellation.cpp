// Arc, bulge, ellipse and NURBS point generation.
#include "cadkit/draw/Tessellation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cadkit {

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr int kMaxSegments = 1024;
} // namespace

int segmentsForFullCircle(double facetRes) {
    double n = std::round(8.0 + 80.0 * facetRes);
    return static_cast<int>(std::clamp(n, 8.0, static_cast<double>(kMaxSegments)));
}

int segmentsForSweep(double sweepRadians, double facetRes) {
    double n = std::ceil(segmentsForFullCircle(facetRes) * std::fabs(sweepRadians) / kTwoPi);
    return static_cast<int>(std::clamp(n, 1.0, static_cast<double>(kMaxSegments)));
}

int segmentsPerSplineSpan(double facetRes) {
    return std::max(2, (segmentsForFullCircle(facetRes) + 7) / 8);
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
    if (degree < 1 || degree > 32 || n <= degree ||
        knots.size() != static_cast<std::size_t>(n + degree + 1)) {
        return false;
    }
    for (std::size_t i = 1; i < knots.size(); ++i) {
        if (knots[i] < knots[i - 1]) {
            return false;
        }
    }
    const bool rational = weights.size() == control.size();
    const int perSpan = segmentsPerSplineSpan(facetRes);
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
    bool first = true;
    for (int span = degree; span < n; ++span) {
        double k0 = knots[span];
        double k1 = knots[span + 1];
        if (!(k1 > k0)) {
            continue;
        }
        for (int i = first ? 0 : 1; i <= perSpan; ++i) {
            out.push_back(evaluate(span, k0 + (k1 - k0) * i / perSpan));
        }
        first = false;
    }
    return !first;
}

} // namespace cadkit
