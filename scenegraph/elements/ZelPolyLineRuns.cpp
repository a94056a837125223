// Runs of a polyline's points through one picked segment: the straight run (points that keep
// the segment's direction) and the arc run (points that stay on the circle of the segment and
// its bending neighbours). Both work on the polyline's own points in element coordinates and
// may continue across the closing point of a closed polyline.
#include "scenegraph/elements/ZelPolyLine.h"

#include <cmath>
#include <vector>

float ZelDirectionAngle(const ZelCartesianTriplette& u, const ZelCartesianTriplette& v) {
    const float c = u.x * v.x + u.y * v.y + u.z * v.z;
    if (c >= 1.0f) {
        return 0.0f;
    }
    if (!(c > -1.0f)) {
        return 179.0f;
    }
    return static_cast<float>(std::acos(static_cast<double>(c)) * 57.29577951308232);
}

namespace {

ZelUnitVector DirectionOf(const ZelCartesianTriplette& from, const ZelCartesianTriplette& to) {
    return ZelUnitVector(ZelVector(to.x - from.x, to.y - from.y, to.z - from.z));
}

} // namespace

bool ZelPolyLine::IsClosed() const {
    return pointArray.size() >= 2 && pointArray.front().IsEqual(pointArray.back());
}

// --- straight runs ---------------------------------------------------------------------------

bool ZelPolyLine::FindStraightRun(int32_t a, int32_t& start, int32_t& end,
                                  ZelRunSource source) const {
    const int32_t n = static_cast<int32_t>(pointArray.size());
    start = a;
    end = a + 1;
    if (a < 0 || a + 1 >= n) {
        return false;
    }
    const float limit = source == zelRunSectionChain ? 0.25f : 0.3f;
    const auto& p = pointArray;
    const ZelUnitVector d0 = DirectionOf(p[a], p[a + 1]);
    bool recognised = false;
    const bool closed = IsClosed();

    // Backward, then across the closing point when the scan ran out of points.
    auto backward = [&](int32_t from) {
        for (int32_t k = from; k >= 0; --k) {
            if (!(ZelDirectionAngle(d0, DirectionOf(p[k], p[k + 1])) < limit)) {
                return false;
            }
            start = k;
            recognised = true;
        }
        return true;
    };
    if (backward(a - 1) && closed) {
        backward(n - 2);
    }

    // Forward: B is the length of the run so far, then of the last segment taken. A much
    // shorter deviating segment (a fillet after a long edge) still lets the run count.
    float lengthSoFar = p[start].Distance(p[a + 1]);
    auto forward = [&](int32_t from) {
        for (int32_t k = from; k <= n - 1; ++k) {
            const float angle = ZelDirectionAngle(d0, DirectionOf(p[k - 1], p[k]));
            const float length = p[k - 1].Distance(p[k]);
            if (angle < limit) {
                end = k;
                recognised = true;
                lengthSoFar = length;
                continue;
            }
            if (angle > limit && lengthSoFar > 3.0f * length) {
                recognised = true;
            }
            return false;
        }
        return true;
    };
    if (forward(a + 2) && closed) {
        forward(1);
    }
    return recognised;
}

// --- arc runs --------------------------------------------------------------------------------

namespace {

// A neighbour bends the picked segment like an arc: more than a hair, less than a corner, and
// the picked segment not three times as long.
bool BendsLikeAnArc(float angle, float pickedLength, float length) {
    return angle > 0.3f && angle < 35.1f && pickedLength < 3.0f * length;
}

} // namespace

bool ZelPolyLine::FindArcRun(ZelArcRun& run, int32_t a, int32_t b, ZelPoint& centre,
                             ZelRunSource source) const {
    run.clear();
    const int32_t n = static_cast<int32_t>(pointArray.size());
    if (a < 0 || b != a + 1 || b >= n) {
        return false;
    }
    const bool chain = source == zelRunSectionChain;
    auto at = [this](int32_t i) { return ZelPoint(pointArray[static_cast<size_t>(i)]); };
    const ZelUnitVector d1 = DirectionOf(at(a), at(b));
    const float pickedLength = at(a).Distance(at(b));

    // The seed: three points that bend alike around the picked segment.
    ZelPoint seed[3];
    ZelUnitVector bend;
    bool seeded = false;
    bool measured = false;
    float lastAngle = 0.0f;
    auto tryNeighbour = [&](const ZelPoint& from, const ZelPoint& to, float length,
                            const ZelPoint& s0, const ZelPoint& s1, const ZelPoint& s2) {
        const ZelUnitVector dir = DirectionOf(from, to);
        lastAngle = ZelDirectionAngle(d1, dir);
        measured = true;
        if (BendsLikeAnArc(lastAngle, pickedLength, length)) {
            seed[0] = s0;
            seed[1] = s1;
            seed[2] = s2;
            bend = dir;
            seeded = true;
        }
    };
    if (b + 1 < n) {
        tryNeighbour(at(b), at(b + 1), at(b).Distance(at(b + 1)), at(a), at(b), at(b + 1));
    }
    if (!seeded && a >= 1) {
        tryNeighbour(at(a - 1), at(a), at(a - 1).Distance(at(a)), at(a - 1), at(a), at(b));
    }
    if (chain) {
        // On a section chain the near neighbours only open the gate; the seed looks two out.
        if (!seeded && (!measured || lastAngle > 35.1f)) {
            return false;
        }
        seeded = false;
        if (b + 2 < n) {
            tryNeighbour(at(b + 1), at(b + 2), at(b).Distance(at(b + 2)), at(a), at(b), at(b + 2));
        }
        if (!seeded && a >= 2) {
            tryNeighbour(at(a - 2), at(a - 1), at(a - 2).Distance(at(a)), at(a - 2), at(a), at(b));
        }
    }
    if (!seeded) {
        return false;
    }

    // The circle and the arc's plane; refitted once, after the fourth point taken on a side.
    ZelPoint c = CircleCenter(seed[0], seed[1], seed[2]);
    float radius = c.Distance(seed[0]);
    float tolerance = (chain ? 0.5f : 0.1f) * radius;
    const ZelUnitVector normal = UnitCross(d1, bend);
    const float planeK = -(normal.x * seed[0].x + normal.y * seed[0].y + normal.z * seed[0].z);

    run.push_back(at(a));
    run.push_back(at(b));
    // A closed polyline's last point is its first: both stand for one place on the arc.
    std::vector<bool> taken(static_cast<size_t>(n), false);
    const bool closed = IsClosed();
    auto place = [&](int32_t i) { return closed && i == n - 1 ? 0 : i; };
    taken[static_cast<size_t>(place(a))] = true;
    taken[static_cast<size_t>(place(b))] = true;

    int accepted = 0; // points taken since the anchor
    ZelPoint anchor = at(a);
    ZelPoint middle;
    ZelUnitVector previous = d1; // the direction on the far side of the point last accepted
    // Follows the polyline from `from` by `step`; false on a refusal (or a point already in
    // the run), true when it ran out of points.
    auto extend = [&](int32_t from, int32_t step, bool front) {
        for (int32_t i = from; i >= 0 && i <= n - 1; i += step) {
            if (taken[static_cast<size_t>(place(i))]) {
                return false;
            }
            const ZelPoint q = at(i);
            const ZelUnitVector dir =
                step < 0 ? DirectionOf(q, at(i + 1)) : DirectionOf(at(i - 1), q);
            int inFront = 0;
            const ZelPoint foot = IntersectRayPlane(q, normal, normal, planeK, inFront);
            if (!(std::fabs(q.Distance(c) - radius) < tolerance && q.Distance(foot) < 0.1f &&
                  ZelDirectionAngle(previous, dir) < 35.0f)) {
                return false;
            }
            if (front) {
                run.push_front(q);
            } else {
                run.push_back(q);
            }
            taken[static_cast<size_t>(place(i))] = true;
            previous = dir;
            ++accepted;
            if (accepted == 2) {
                middle = q;
            } else if (accepted == 4) {
                c = CircleCenter(anchor, middle, q);
                radius = c.Distance(q);
                tolerance = (chain ? 0.25f : 0.01f) * radius;
            }
        }
        return true;
    };
    if (extend(a - 1, -1, true) && closed) {
        extend(n - 2, -1, true);
    }
    if (accepted < 4) {
        anchor = at(b);
        accepted = 0;
    }
    previous = d1;
    if (extend(b + 1, +1, false) && closed) {
        extend(1, +1, false);
    }

    centre = c;
    if (chain) {
        tolerance /= 2.0f;
    }
    bool onCircle =
        std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z) && std::isfinite(radius);
    for (const ZelPoint& q : run) {
        onCircle = onCircle && std::fabs(q.Distance(c) - radius) <= tolerance;
    }
    if (!onCircle) {
        run.clear();
        return false;
    }
    return true;
}
