// The section cut of a triangle and the silhouette test of an edge.
#include "scenegraph/elements/ZelSectionAndSilhouette.h"

#include <algorithm>
#include <cmath>

namespace {

// Only the sign of this product decides the crossings and the silhouette tests below.
float Dot(const ZelCartesianTriplette& a, const ZelCartesianTriplette& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The point from + s * (to - from) where the plane crosses the segment.
ZelPoint Crossing(const ZelSectionPlane& plane, const ZelCartesianTriplette& from,
                  const ZelCartesianTriplette& to) {
    const ZelVector run(to.x - from.x, to.y - from.y, to.z - from.z);
    // Side grows linearly along the segment by n . run per unit of s, so s = -Side(from) / (n .
    // run) zeroes it; for example Side(from) = -1 and n . run = 4 give s = 0.25. The divisor is
    // nonzero only when the segment's ends lie on opposite sides.
    const float s = -plane.Side(from) / Dot(plane.normal, run);
    return ZelPoint(from.x + s * run.x, from.y + s * run.y, from.z + s * run.z);
}

} // namespace

ZelSectionPlane ZelSectionPlaneInElement(const ZelBasicElement& element, const ZelTransform& t) {
    ZelPoint point(element.sectionPoint);
    point.InverseTransform(t);
    ZelSectionPlane plane;
    plane.normal = ZelUnitVector(element.sectionNormal);
    plane.normal.InverseTransform(t);
    // d is chosen so that Side of the mapped section point is 0, which puts that point on the
    // plane.
    plane.d = -(plane.normal.x * point.x + plane.normal.y * point.y + plane.normal.z * point.z);
    return plane;
}

bool ZelSectionCut(const ZelSectionPlane& plane, const ZelCartesianTriplette& a0,
                   const ZelCartesianTriplette& a1, const ZelCartesianTriplette& a2, ZelPoint& x1,
                   ZelPoint& x2) {
    const ZelCartesianTriplette* a[3] = {&a0, &a1, &a2};
    int s[3];
    for (int k = 0; k < 3; ++k) {
        // A vertex exactly on the plane counts as positive, so two strict crossings are needed
        // before the triangle is cut.
        s[k] = plane.Side(*a[k]) >= 0.0f ? 1 : 0;
    }
    if (s[0] == s[1] && s[1] == s[2]) {
        return false;
    }
    int i = 0;
    // With three sides not all equal, two agree and those two are cyclically adjacent, so i stops
    // at 2 at the latest. For example, s = {1, 0, 1} gives i = 2, next = 0 and lone = 1.
    while (s[i] != s[(i + 1) % 3]) {
        ++i;
    }
    const int next = (i + 1) % 3;
    const int lone = (i + 2) % 3;
    // Each edge passed here joins the lone vertex to one of the other side, so Crossing never
    // divides by zero.
    x1 = Crossing(plane, *a[next], *a[lone]);
    x2 = Crossing(plane, *a[lone], *a[i]);
    return true;
}

ZelSilhouetteJudge::ZelSilhouetteJudge(const ZelBasicElement& element,
                                       const std::vector<ZelVertex>& vertices,
                                       const ZelTransform& t)
    : m_vertices(vertices), m_eye(element.eye), m_target(element.target),
      m_viewingType(element.viewingType) {
    // Mapped once here so that each IsSilhouette call compares directions in element coordinates
    // without a transform.
    m_eye.InverseTransform(t);
    m_target.InverseTransform(t);
    // Kept as a plain vector: copying a unit vector normalises it again.
    m_towardsTarget =
        ZelVector(ZelUnitVector(m_target.x - m_eye.x, m_target.y - m_eye.y, m_target.z - m_eye.z));
}

bool ZelSilhouetteJudge::IsSilhouette(const ZelTriangle& t, int j) const {
    const ZelTriangle* other = t.Neighbour(j);
    // An edge with no neighbour bounds the mesh and is always drawn.
    if (other == nullptr) {
        return true;
    }
    ZelVector d;
    if (m_viewingType == ZelViewFromEye) {
        const ZelPoint a = ZelTriangle::GetVertex(m_vertices, t.v[j]);
        const ZelPoint b = ZelTriangle::GetVertex(m_vertices, t.v[(j + 1) % 3]);
        // The edge's midpoint, so both faces are judged against the same viewing direction.
        const ZelPoint m((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
        d = ZelVector(ZelUnitVector(m.x - m_eye.x, m.y - m_eye.y, m.z - m_eye.z));
    } else if (m_viewingType == ZelViewAlongDirection) {
        d = m_towardsTarget;
    } else {
        return false;
    }
    const float s1 = Dot(d, t.faceNormal);
    const float s2 = Dot(d, other->faceNormal);
    // Strict comparisons: a product of exactly 0 on either face gives false.
    return (s1 > 0.0f && s2 < 0.0f) || (s1 < 0.0f && s2 > 0.0f);
}

bool ZelSilhouetteJudge::MayBeSilhouette(const float lo[3], const float hi[3], const float nlo[3],
                                         const float nhi[3]) const {
    if (m_viewingType != ZelViewFromEye && m_viewingType != ZelViewAlongDirection) {
        return false;
    }
    // The range of n . d over the boxes, d running from the eye to the box (unnormalised: the
    // sign is what counts) or along the fixed direction. The float test can be wrong in sign
    // only within a few roundings of the coordinates involved; this allows far more.
    constexpr double kRounding = 1e-5;
    const float eye[3] = {m_eye.x, m_eye.y, m_eye.z};
    const float along[3] = {m_towardsTarget.x, m_towardsTarget.y, m_towardsTarget.z};
    double low = 0.0, high = 0.0, scale = 0.0;
    // Interval arithmetic per axis: n_k * d_k over the two ranges takes its extremes at the four
    // corner products, for example nlo = -1, nhi = 2, dlo = 3, dhi = 5 give -3, -5, 6 and 10, so
    // [-5, 10]. The axes' ranges are summed into low and high.
    for (int k = 0; k < 3; ++k) {
        double dlo, dhi;
        if (m_viewingType == ZelViewFromEye) {
            dlo = static_cast<double>(lo[k]) - eye[k];
            dhi = static_cast<double>(hi[k]) - eye[k];
            scale += std::max(std::fabs(static_cast<double>(lo[k])),
                              std::fabs(static_cast<double>(hi[k]))) +
                     std::fabs(eye[k]);
        } else {
            dlo = dhi = along[k];
            scale += std::fabs(along[k]);
        }
        const double p[4] = {nlo[k] * dlo, nlo[k] * dhi, nhi[k] * dlo, nhi[k] * dhi};
        for (const double v : p) {
            // An overflowing product bounds nothing, so the edge must be tested.
            if (!std::isfinite(v)) {
                return true;
            }
        }
        low += std::min({p[0], p[1], p[2], p[3]});
        high += std::max({p[0], p[1], p[2], p[3]});
    }
    const double tolerance = kRounding * scale;
    // False only when the whole range lies beyond the tolerance on one side, since then every n .
    // d has one sign; the tolerance grows with the summed magnitudes.
    return !(high < -tolerance || low > tolerance);
}
