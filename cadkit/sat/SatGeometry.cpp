// Curves and surfaces by their type name, and the exact spline data ("{ exactcur ... }",
// "{ exactsur ... }") of NURBS curves and surfaces.
#include "cadkit/sat/SatParser.h"

#include <string>

namespace cadkit {

namespace {

// The text before the first '-': "plane-surface" gives "plane", and a name without '-' is returned
// whole.
std::string_view leafType(std::string_view type) {
    return type.substr(0, type.find('-'));
}

} // namespace

// An unknown leaf keeps kind Other and reads nothing more. An intcurve becomes Nurbs only when its
// exact spline data reads fully; otherwise it stays Other, with only its sense kept.
void SatParser::readCurve(const Record& r, SatCurve& c) {
    c.type = std::string(r.type);
    const std::string_view leaf = leafType(r.type);
    if (leaf == "straight") {
        c.kind = SatCurveKind::Straight;
        c.origin = point();
        c.direction = point();
    } else if (leaf == "ellipse") {
        c.kind = SatCurveKind::Ellipse;
        c.origin = point();
        c.direction = point();
        c.major = point();
        c.ratio = real();
    } else if (leaf == "intcurve") {
        c.reversed = sense();
        if (readExactCurve(c.nurbs)) {
            c.kind = SatCurveKind::Nurbs;
        }
    }
}

void SatParser::readSurface(const Record& r, SatSurface& s) {
    s.type = std::string(r.type);
    const std::string_view leaf = leafType(r.type);
    if (leaf == "plane") {
        s.kind = SatSurfaceKind::Plane;
        s.origin = point();
        s.normal = point();
        s.major = point();
    } else if (leaf == "cone") {
        s.kind = SatSurfaceKind::Cone;
        s.origin = point();
        s.normal = point();
        s.major = point();
        s.ratio = real();
        skipIntervalEnd();
        skipIntervalEnd();
        s.sinAngle = real();
        s.cosAngle = real();
    } else if (leaf == "sphere") {
        s.kind = SatSurfaceKind::Sphere;
        s.origin = point();
        s.radius = real();
        s.major = {1, 0, 0};
        s.normal = {0, 0, 1};
        // Without the optional axis points, a sphere keeps x as its u origin and z as its pole.
        if (nextIsNumber()) {
            s.major = point();
            s.normal = point();
        }
    } else if (leaf == "torus") {
        s.kind = SatSurfaceKind::Torus;
        s.origin = point();
        s.normal = point();
        s.radius = real();
        s.minorRadius = real();
        s.major = {0, 0, 0};
        if (nextIsNumber()) {
            s.major = point();
        }
    } else if (leaf == "spline") {
        s.reversed = sense();
        if (readExactSurface(s.nurbs)) {
            s.kind = SatSurfaceKind::Spline;
        }
    }
}

// Needs "{" and then the subtype name, and then looks at up to three tokens for "nubs" or "nurbs".
// Where at_ is left on failure does not matter, because both callers rewind it.
bool SatParser::openExact(std::string_view subtype, bool& rational) {
    if (!more() || peek().kind != Tok::Open) {
        return false;
    }
    ++at_;
    if (!nextIs(subtype)) {
        return false;
    }
    ++at_;
    for (int i = 0; i < 3 && more(); ++i, ++at_) {
        if (nextIs("nubs") || nextIs("nurbs")) {
            rational = nextIs("nurbs");
            ++at_;
            return true;
        }
        if (nextIs("nullbs")) {
            return false;
        }
    }
    return false;
}

// The closure word is taken whatever it is. "open" and "closed" both leave periodic false, and any
// other word is refused.
bool SatParser::closure(SatBspline& b) {
    const Token& t = take();
    if (t.text == "open" || t.text == "closed") {
        return true;
    }
    if (t.text == "periodic") {
        b.periodic = true;
        return true;
    }
    return false;
}

// Refuses fewer than two knots, or more than half the tokens left, before reading any.
// Multiplicities must be 1 to degree + 1, and values must rise strictly. For degree 3, "0 3 1 3"
// gives 6.
long SatParser::knots(SatBspline& b, long n) {
    if (n < 2 || static_cast<std::size_t>(n) * 2 > end_ - at_) {
        return -1;
    }
    long sum = 0;
    for (long k = 0; k < n; ++k) {
        double value = real();
        long mult = integer();
        if (mult < 1 || mult > b.degree + 1 || (k > 0 && !(value > b.knots.back()))) {
            return -1;
        }
        b.knots.push_back(value);
        b.mults.push_back(static_cast<int>(mult));
        sum += mult;
    }
    return sum;
}

// Periodic splines are refused. For degree 3 with multiplicities {3,3} and sum 6: poles = 4, the
// ends become {4,4}, and the total is 8 = 4 + 3 + 1, so the spline is accepted. Ends already at
// {4,4} give sum 8 and poles 6, but then 8 ≠ 10, so the spline is refused.
bool SatParser::clamp(SatBspline& b, long sum, long& poles) {
    if (b.periodic) {
        return false;
    }
    poles = sum - b.degree + 1;
    for (int* end : {&b.mults.front(), &b.mults.back()}) {
        if (*end == b.degree) {
            ++*end;
        }
    }
    long total = 0;
    for (int m : b.mults) {
        total += m;
    }
    return poles > b.degree && total == poles + b.degree + 1;
}

void SatParser::readPoles(long count, bool rational, std::vector<Point3>& poles,
                          std::vector<double>& weights) {
    const std::size_t each = rational ? 4 : 3;
    // Each pole takes 3 tokens, or 4 with a weight. A count beyond the tokens left fails before
    // reserve, so no memory is set aside for it.
    if (static_cast<std::size_t>(count) > (end_ - at_) / each) {
        fail("the spline's control points run past the record");
    }
    poles.reserve(static_cast<std::size_t>(count));
    for (long k = 0; k < count; ++k) {
        poles.push_back(point());
        if (rational) {
            weights.push_back(real());
        }
    }
}

// Expects its "{" already taken; it stops after the matching "}" or at the record's end.
void SatParser::skipGroup() {
    int depth = 1;
    while (more() && depth > 0) {
        const Token& t = take();
        depth += t.kind == Tok::Open ? 1 : t.kind == Tok::Close ? -1 : 0;
    }
}

bool SatParser::readExactCurve(SatNurbsCurve& c) {
    const std::size_t start = at_;
    bool rational = false;
    bool ok = openExact("exactcur", rational);
    if (ok) {
        c.basis.rational = rational;
        c.basis.degree = static_cast<int>(integer());
        // A degree outside 1 to 25 or a bad closure word stops the reading here.
        ok = c.basis.degree >= 1 && c.basis.degree <= 25 && closure(c.basis);
    }
    long poles = 0;
    if (ok) {
        long sum = knots(c.basis, integer());
        ok = sum > 0 && clamp(c.basis, sum, poles);
    }
    if (ok) {
        readPoles(poles, rational, c.poles, c.weights);
    }
    // Back to just after the "{", so that skipGroup passes over the whole group, including any
    // fields after the poles, however far the reading got.
    at_ = start < end_ && tokens_[start].kind == Tok::Open ? start + 1 : at_;
    skipGroup();
    return ok;
}

bool SatParser::readExactSurface(SatNurbsSurface& s) {
    const std::size_t start = at_;
    bool rational = false;
    bool ok = openExact("exactsur", rational);
    if (ok) {
        s.u.rational = s.v.rational = rational;
        s.u.degree = static_cast<int>(integer());
        s.v.degree = static_cast<int>(integer());
        ok = s.u.degree >= 1 && s.u.degree <= 25 && s.v.degree >= 1 && s.v.degree <= 25 &&
             closure(s.u) && closure(s.v);
    }
    // Singularity words ("none", "both", ...) up to the knot counts.
    while (ok && more() && !nextIsNumber()) {
        ++at_;
    }
    long polesU = 0, polesV = 0;
    if (ok) {
        // Both knot counts come before either knot list, and v's knots are read only when u's were
        // valid.
        long nu = integer();
        long nv = integer();
        long sumU = knots(s.u, nu);
        long sumV = sumU > 0 ? knots(s.v, nv) : -1;
        ok = sumU > 0 && sumV > 0 && clamp(s.u, sumU, polesU) && clamp(s.v, sumV, polesV);
    }
    // Checks the total pole count against the tokens left before countU and countV are set;
    // readPoles then checks again with the full width of each pole.
    if (ok && polesU * polesV > static_cast<long>(end_ - at_)) {
        fail("the surface's control points run past the record");
    }
    if (ok) {
        s.countU = static_cast<int>(polesU);
        s.countV = static_cast<int>(polesV);
        readPoles(polesU * polesV, rational, s.poles, s.weights);
    }
    at_ = start < end_ && tokens_[start].kind == Tok::Open ? start + 1 : at_;
    skipGroup();
    return ok;
}

} // namespace cadkit
