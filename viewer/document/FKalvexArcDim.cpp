// The radius dimension: quantities, drawing, centre pick, label and record.
#include "viewer/document/FKalvexArcDim.h"
#include "viewer/document/MarkColors.h"

#include "viewer/core/CameraMath.h"
#include "viewer/core/Geometry.h"
#include "viewer/core/NumberText.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/FKalvexAngleDim.h"

#include <GL/gl.h>

#include <cmath>
#include <numbers>

IMPLEMENT_SERIAL(FKalvexArcDim, FKalvexDimension, 0)

void FKalvexArcDim::Serialize(CArchive& ar) {
    FKalvexDimension::Serialize(ar);
    float* points[4] = {m_fStart, m_fCenter, m_fEnd, m_fLabel};
    // Both branches write and read in the same order: S, C, E, L, flip as int32, the normal, then
    // the full-circle flag as int32.
    if (ar.IsStoring()) {
        for (float* p : points)
            ar << p[0] << p[1] << p[2];
        ar << static_cast<int32_t>(m_bFlip);
        ar << m_fNormal[0] << m_fNormal[1] << m_fNormal[2];
        ar << static_cast<int32_t>(m_bFullCircle);
        return;
    }
    for (float* p : points)
        ar >> p[0] >> p[1] >> p[2];
    // The flags travel as int32 and are converted to the members after reading.
    int32_t flip, full;
    ar >> flip;
    ar >> m_fNormal[0] >> m_fNormal[1] >> m_fNormal[2];
    ar >> full;
    m_bFlip = flip;
    m_bFullCircle = full;
}

void FKalvexArcDim::SetGeometry(const float s[3], const float c[3], const float e[3],
                                const float l[3], int flip) {
    for (int k = 0; k < 3; ++k) {
        m_fStart[k] = s[k];
        m_fCenter[k] = c[k];
        m_fEnd[k] = e[k];
        m_fLabel[k] = l[k];
    }
    m_bFlip = flip;
    bool opposite = true;
    for (int k = 0; k < 3; ++k)
        opposite = opposite && std::fabs((s[k] - c[k]) + (e[k] - c[k])) < 0.0001f;
    if (opposite)
        m_bFlip = m_bFlip ? 0 : 1;
    ComputeGeometry();
}

void FKalvexArcDim::IntersectPlane(const float a[3], const float b[3], const float d0[3],
                                   const float m[3], const float d[3], float out[3]) {
    const double ab[3] = {static_cast<double>(a[0]) - b[0], static_cast<double>(a[1]) - b[1],
                          static_cast<double>(a[2]) - b[2]};
    const double db[3] = {static_cast<double>(d0[0]) - b[0], static_cast<double>(d0[1]) - b[1],
                          static_cast<double>(d0[2]) - b[2]};
    double n[3];
    // The unnormalized normal (A-B)x(D0-B) is kept in m_fNormal. Draw uses it as the arc's plane
    // when start and end are opposite and a1 x a3 would vanish.
    CrossProduct(ab, db, &n[0], &n[1], &n[2]);
    for (int k = 0; k < 3; ++k)
        m_fNormal[k] = static_cast<float>(n[k]);
    FKalvexAngleDim::IntersectPlane(a, b, d0, m, d, out);
}

FKalvexArcDim::ArcQuantities FKalvexArcDim::ComputeArc() const {
    ArcQuantities q;
    float sc[3];
    for (int k = 0; k < 3; ++k) {
        sc[k] = m_fStart[k] - m_fCenter[k];
        q.a1[k] = sc[k];
        q.a3[k] = static_cast<double>(m_fEnd[k]) - m_fCenter[k];
    }
    // The radius is taken from the start point alone; the end only gives a direction.
    q.radius = std::sqrt(sc[0] * sc[0] + sc[1] * sc[1] + sc[2] * sc[2]);
    NormalizeVector(&q.a1[0], &q.a1[1], &q.a1[2]);
    NormalizeVector(&q.a3[0], &q.a3[1], &q.a3[2]);
    for (int k = 0; k < 3; ++k)
        q.m[k] = q.a1[k] + q.a3[k];
    // half marks start and end as opposite about the centre, where the bisector m has no
    // direction.
    q.half = std::fabs(q.m[0]) < 0.0001 && std::fabs(q.m[1]) < 0.0001 && std::fabs(q.m[2]) < 0.0001;
    NormalizeVector(&q.m[0], &q.m[1], &q.m[2]);
    const double dot = q.a1[0] * q.a3[0] + q.a1[1] * q.a3[1] + q.a1[2] * q.a3[2];
    // Only a dot strictly between -0.99999999999 and 0.99999999999 goes to acos; anything at or
    // past those bounds gives pi.
    q.theta = (dot > -0.99999999999 && dot < 0.99999999999) ? std::acos(dot) : std::numbers::pi;
    return q;
}

int FKalvexArcDim::IsClippedByCrossSection() {
    const float points[2][3] = {{m_fStart[0], m_fStart[1], m_fStart[2]},
                                {m_fEnd[0], m_fEnd[1], m_fEnd[2]}};
    return ClippedAtAny(points, 2);
}

void FKalvexArcDim::Draw(double cameraDistance) {
    if (!ShouldDraw())
        return;
    glDisable(GL_CLIP_PLANE0);
    glDisable(GL_DEPTH_TEST);
    const ArcQuantities q = ComputeArc();
    const double normal[3] = {m_fNormal[0], m_fNormal[1], m_fNormal[2]};
    double w[3];
    // The leader ends halfway along w. In the opposite case, w is perpendicular to a1 or a3 within
    // the plane. Otherwise it is the bisector when flipped, or its reverse, pointing into the long
    // arc.
    if (q.half) {
        CrossProduct(m_bFlip ? q.a3 : q.a1, normal, &w[0], &w[1], &w[2]);
        NormalizeVector(&w[0], &w[1], &w[2]);
    } else {
        for (int k = 0; k < 3; ++k)
            w[k] = m_bFlip ? q.m[k] : -q.m[k];
    }
    const double r = q.radius;
    float f[3];
    for (int k = 0; k < 3; ++k)
        f[k] = static_cast<float>(m_fCenter[k] + r / 2 * w[k]);
    SetDimensionColor();
    DrawLine(m_fLabel, f);
    SetExtensionColor();
    // The start and end points are marked only when the arc is not drawn as the full circle.
    if (m_bFullCircle != 1) {
        const float ends[2][3] = {{m_fStart[0], m_fStart[1], m_fStart[2]},
                                  {m_fEnd[0], m_fEnd[1], m_fEnd[2]}};
        DrawPoints(ends, 2);
    }

    glPushMatrix();
    double n[3];
    // The stored normal stands in when a1 x a3 is zero, which is the opposite case.
    if (q.half) {
        for (int k = 0; k < 3; ++k)
            n[k] = normal[k];
    } else {
        CrossProduct(q.a1, q.a3, &n[0], &n[1], &n[2]);
    }
    ApplyArcFrame(m_fCenter, n, m_fStart);
    SetExtensionColor();
    const double theta = q.theta;
    glBegin(GL_LINE_STRIP);
    // The full-circle case draws 55 vertices at a fixed step.
    if (m_bFullCircle == 1) {
        for (int i = 0; i <= 54; ++i)
            glVertex3d(r * std::cos(-i * 0.11635528346628864),
                       r * std::sin(-i * 0.11635528346628864), 0);
    } else if (m_bFlip == 1) {
        // A flipped arc goes the short way, 0 to theta in 24 steps. Otherwise it goes clockwise to
        // -(2pi - theta) in 54 steps.
        for (int i = 0; i <= 24; ++i)
            glVertex3d(r * std::cos(i * theta / 24), r * std::sin(i * theta / 24), 0);
    } else {
        for (int i = 0; i <= 54; ++i) {
            const double phi = -i * (2 * std::numbers::pi - theta) / 54;
            glVertex3d(r * std::cos(phi), r * std::sin(phi), 0);
        }
    }
    glEnd();
    SetArrowColor();
    glBegin(GL_LINES);
    // A cross of half-width r/20 marks the centre.
    glVertex3d(r / 20, 0, 0);
    glVertex3d(-r / 20, 0, 0);
    glVertex3d(0, r / 20, 0);
    glVertex3d(0, -r / 20, 0);
    glEnd();
    // psi is the middle of the drawn arc. For theta = pi/2 unflipped, it is -(3pi/2)/2 = -3pi/4.
    const double psi = m_bFlip == 1 ? theta / 2 : -(2 * std::numbers::pi - theta) / 2;
    const float p[3] = {static_cast<float>(r * std::cos(psi)),
                        static_cast<float>(r * std::sin(psi)), 0.0f};
    SetDimensionColor();
    glBegin(GL_LINE_STRIP);
    glVertex3fv(p);
    // The radius leader runs from the arc point p halfway to the centre.
    glVertex3f(p[0] / 2, p[1] / 2, 0);
    glEnd();
    SetArrowColor();
    // The arrow points back towards the centre. Its piece sizes grow with the camera distance, at
    // 0.05, 0.1 and 0.15 of distance/20.
    const double s = cameraDistance / 20;
    const double inward[3] = {-std::cos(psi), -std::sin(psi), 0};
    DrawArrowPieces(p, inward, 0.05 * s, 0.1 * s, 0.15 * s);
    glPopMatrix();
}

void FKalvexArcDim::DrawVertexMarkers() {
    if (!ShouldDraw())
        return;
    glDisable(GL_CLIP_PLANE0);
    glDisable(GL_DEPTH_TEST);
    SetReadableGlColor(1, 0, 0);
    const float centre[1][3] = {{m_fCenter[0], m_fCenter[1], m_fCenter[2]}};
    DrawPoints(centre, 1);
}

int FKalvexArcDim::PickVertex(float* x, float* y, float* z) {
    // A clipped arc reports no pick even when its centre is in view.
    if (IsClippedByCrossSection())
        return 0;
    // A selection render of the point C reports a hit exactly when C lies inside the view
    // volume of the current projection (which carries the caller's pick window); the test is
    // made directly, without the driver's selection mode.
    if (!PointInViewVolume(CurrentGlProjection(), m_fCenter[0], m_fCenter[1], m_fCenter[2]))
        return 0;
    *x = m_fCenter[0];
    *y = m_fCenter[1];
    *z = m_fCenter[2];
    return 1;
}

void FKalvexArcDim::DrawFast() {
    if (!ShouldDraw())
        return;
    const float points[4][3] = {{m_fStart[0], m_fStart[1], m_fStart[2]},
                                {m_fCenter[0], m_fCenter[1], m_fCenter[2]},
                                {m_fEnd[0], m_fEnd[1], m_fEnd[2]},
                                {m_fLabel[0], m_fLabel[1], m_fLabel[2]}};
    SetReadableGlColor(0.8f, 0.8f, 0.5f);
    DrawPoints(points, 4);
}

void FKalvexArcDim::ComputeGeometry() {
    const float points[4][3] = {{m_fStart[0], m_fStart[1], m_fStart[2]},
                                {m_fCenter[0], m_fCenter[1], m_fCenter[2]},
                                {m_fEnd[0], m_fEnd[1], m_fEnd[2]},
                                {m_fLabel[0], m_fLabel[1], m_fLabel[2]}};
    SetBoxAround(points, 4, 0.1);
}

std::string FKalvexArcDim::GetLabelText() {
    static const char* const formats[2][4] = {
        {"R = %.1f mm, C = (%.1f, %.1f, %.1f)", "R = %.2f mm, C = (%.2f, %.2f, %.2f)",
         "R = %.3f mm, C = (%.3f, %.3f, %.3f)", "R = %.4f mm, C = (%.4f, %.4f, %.4f)"},
        {"R = %.1f in, C = (%.1f, %.1f, %.1f)", "R = %.2f in, C = (%.2f, %.2f, %.2f)",
         "R = %.3f in, C = (%.3f, %.3f, %.3f)", "R = %.4f in, C = (%.4f, %.4f, %.4f)"}};
    // The radius is recomputed from start and centre. The radius and all three centre coordinates
    // pass through InDisplayUnit and fill the four %f of the format LabelFormat takes from the
    // table.
    const float radius = PointDistance(m_fStart, m_fCenter);
    return FormatC(LabelFormat(formats), static_cast<double>(InDisplayUnit(radius)),
                   static_cast<double>(InDisplayUnit(m_fCenter[0])),
                   static_cast<double>(InDisplayUnit(m_fCenter[1])),
                   static_cast<double>(InDisplayUnit(m_fCenter[2])));
}
