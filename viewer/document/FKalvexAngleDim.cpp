// The angle dimension: legs, arc frame, drawing, label and record.
#include "viewer/document/FKalvexAngleDim.h"
#include "viewer/document/MarkColors.h"

#include "viewer/core/Geometry.h"
#include "viewer/core/NumberText.h"

#include <GL/gl.h>

#include <cmath>
#include <numbers>

IMPLEMENT_SERIAL(FKalvexAngleDim, FKalvexDimension, 0)

double ClampedAcos(double dot) {
    // The negated test catches both dot <= -1 and NaN. NaN gives 0 and dot <= -1 gives pi. A
    // rounded 1.0000001 gives 0 rather than NaN.
    if (!(dot > -1.0))
        return std::isnan(dot) ? 0.0 : std::numbers::pi;
    return dot < 1.0 ? std::acos(dot) : 0.0;
}

void FKalvexAngleDim::Serialize(CArchive& ar) {
    FKalvexDimension::Serialize(ar);
    // One loop serves both directions, so storing and loading keep the same order: P1, V, P3, L.
    float* fields[4] = {m_fFirstPoint, m_fVertex, m_fThirdPoint, m_fLabel};
    for (float* f : fields) {
        if (ar.IsStoring())
            ar << f[0] << f[1] << f[2];
        else
            ar >> f[0] >> f[1] >> f[2];
    }
}

void FKalvexAngleDim::SetGeometry(const float p1[3], const float v[3], const float p3[3],
                                  const float l[3]) {
    for (int k = 0; k < 3; ++k) {
        m_fFirstPoint[k] = p1[k];
        m_fVertex[k] = v[k];
        m_fThirdPoint[k] = p3[k];
        m_fLabel[k] = l[k];
    }
    // The bounding box is rebuilt only after all four points are stored.
    ComputeGeometry();
}

void FKalvexAngleDim::IntersectPlane(const float a[3], const float b[3], const float c[3],
                                     const float m[3], const float d[3], float out[3]) {
    const double ab[3] = {static_cast<double>(a[0]) - b[0], static_cast<double>(a[1]) - b[1],
                          static_cast<double>(a[2]) - b[2]};
    const double cb[3] = {static_cast<double>(c[0]) - b[0], static_cast<double>(c[1]) - b[1],
                          static_cast<double>(c[2]) - b[2]};
    double n[3];
    CrossProduct(ab, cb, &n[0], &n[1], &n[2]);
    // With n = (A-B)x(C-B), the point M + tD lies in the plane when n·(M + tD - B) = 0, that is t
    // = n·(B-M) / n·D. Example: A=(1,0,0), B=0, C=(0,1,0) give n=(0,0,1). Then M=(2,3,5),
    // D=(0,0,1) give nd=1, nbm=-5, t=-5 and out=(2,3,0).
    const double nd = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
    const double nbm = n[0] * (static_cast<double>(b[0]) - m[0]) +
                       n[1] * (static_cast<double>(b[1]) - m[1]) +
                       n[2] * (static_cast<double>(b[2]) - m[2]);
    // A line parallel to the plane (or no plane at all) has no meeting point: keep M.
    const double t = nd != 0.0 ? nbm / nd : 0.0;
    // A t that overflowed to infinity or NaN also leaves M as it is.
    for (int k = 0; k < 3; ++k)
        out[k] = std::isfinite(t) ? static_cast<float>(m[k] + t * d[k]) : m[k];
}

FKalvexAngleDim::Legs FKalvexAngleDim::ComputeLegs() const {
    Legs g;
    float lv[3], d1[3], d3[3];
    for (int k = 0; k < 3; ++k) {
        lv[k] = m_fLabel[k] - m_fVertex[k];
        d1[k] = m_fFirstPoint[k] - m_fVertex[k];
        d3[k] = m_fThirdPoint[k] - m_fVertex[k];
    }
    // The label's distance from the vertex is the arc radius, and a1 and a3 are the legs' points
    // on that circle.
    g.r = std::sqrt(lv[0] * lv[0] + lv[1] * lv[1] + lv[2] * lv[2]);
    const float l1 = std::sqrt(d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2]);
    const float l3 = std::sqrt(d3[0] * d3[0] + d3[1] * d3[1] + d3[2] * d3[2]);
    for (int k = 0; k < 3; ++k) {
        // A leg of zero length has no direction; it lies along nothing (0) rather than NaN.
        g.u1[k] = l1 > 0 ? d1[k] / l1 : 0.0f;
        g.u3[k] = l3 > 0 ? d3[k] / l3 : 0.0f;
        g.a1[k] = m_fVertex[k] + g.r * g.u1[k];
        g.a3[k] = m_fVertex[k] + g.r * g.u3[k];
    }
    // A zero leg gives a dot of 0, so theta is pi/2 rather than NaN.
    g.theta = ClampedAcos(g.u1[0] * g.u3[0] + g.u1[1] * g.u3[1] + g.u1[2] * g.u3[2]);
    return g;
}

bool FKalvexAngleDim::IsLabelInsideAngle() const {
    const Legs g = ComputeLegs();
    double p[3], q[3], c1[3], c2[3];
    for (int k = 0; k < 3; ++k) {
        p[k] = static_cast<double>(g.a1[k]) - m_fLabel[k];
        q[k] = static_cast<double>(g.a3[k]) - m_fLabel[k];
    }
    // c1 is the turn from A1 to A3 seen from the label, and c2 the same turn seen from the vertex.
    // They point opposite ways when the label and the vertex lie on opposite sides of the chord
    // A1-A3. Any component differing by 0.001 or more after normalizing counts as inside.
    CrossProduct(p, q, &c1[0], &c1[1], &c1[2]);
    for (int k = 0; k < 3; ++k) {
        p[k] = static_cast<double>(g.a1[k]) - m_fVertex[k];
        q[k] = static_cast<double>(g.a3[k]) - m_fVertex[k];
    }
    CrossProduct(p, q, &c2[0], &c2[1], &c2[2]);
    NormalizeVector(&c1[0], &c1[1], &c1[2]);
    NormalizeVector(&c2[0], &c2[1], &c2[2]);
    for (int k = 0; k < 3; ++k)
        if (std::fabs(c1[k] - c2[k]) >= 0.001)
            return true;
    return false;
}

int FKalvexAngleDim::IsClippedByCrossSection() {
    const Legs g = ComputeLegs();
    // The clip test looks at the two arc ends and the vertex.
    const float points[3][3] = {{g.a1[0], g.a1[1], g.a1[2]},
                                {m_fVertex[0], m_fVertex[1], m_fVertex[2]},
                                {g.a3[0], g.a3[1], g.a3[2]}};
    return ClippedAtAny(points, 3);
}

void ApplyArcFrame(const float origin[3], const double n[3], const float first[3]) {
    const double degrees = 180.0 / std::numbers::pi;
    // A rotation of alpha about z and then beta about y takes local z onto n, where alpha is n's
    // azimuth and beta its angle from +z.
    glTranslatef(origin[0], origin[1], origin[2]);
    if (n[0] != 0 || n[1] != 0) {
        const double alpha = std::atan2(n[1], n[0]);
        const double beta = std::atan2(std::sqrt(n[0] * n[0] + n[1] * n[1]), n[2]);
        glRotated(alpha * degrees, 0, 0, 1);
        glRotated(beta * degrees, 0, 1, 0);
        // P - O in the rotated frame: the helpers turn points by the opposite angles.
        double m[16];
        MatrixIdentity(m);
        MatrixTranslate(m, -origin[0], -origin[1], -origin[2]);
        MatrixRotateZ(m, alpha);
        MatrixRotateY(m, beta);
        const double p[4] = {first[0], first[1], first[2], 1.0};
        double local[4];
        MatrixTransformPoint(m, p, local);
        // The last turn about local z brings local x onto P's direction within the arc's plane.
        glRotated(std::atan2(local[1], local[0]) * degrees, 0, 0, 1);
    } else if (n[2] > 0) {
        glRotated(std::atan2(first[1] - origin[1], first[0] - origin[0]) * degrees, 0, 0, 1);
    } else {
        // For n along -z, the half-turn about x flips y, so the angle to P is negated. A zero
        // normal also lands here.
        glRotated(180, 1, 0, 0);
        glRotated(-std::atan2(first[1] - origin[1], first[0] - origin[0]) * degrees, 0, 0, 1);
    }
}

// One segment of the arc of radius r between the angles f1 and f2.
static void ArcSegment(double r, double f1, double f2) {
    glBegin(GL_LINES);
    glVertex3d(r * std::cos(f1), r * std::sin(f1), 0);
    glVertex3d(r * std::cos(f2), r * std::sin(f2), 0);
    glEnd();
}

void FKalvexAngleDim::Draw(double) {
    if (!ShouldDraw())
        return;
    glDisable(GL_CLIP_PLANE0);
    glDisable(GL_DEPTH_TEST);
    const Legs g = ComputeLegs();
    float leg1[3], leg3[3];
    for (int k = 0; k < 3; ++k) {
        // The legs run 10% past the arc radius.
        leg1[k] = m_fVertex[k] + 1.1f * g.r * g.u1[k];
        leg3[k] = m_fVertex[k] + 1.1f * g.r * g.u3[k];
    }
    SetExtensionColor();
    DrawLine(m_fVertex, leg1);
    DrawLine(m_fVertex, leg3);
    const float vertex[1][3] = {{m_fVertex[0], m_fVertex[1], m_fVertex[2]}};
    DrawPoints(vertex, 1);

    glPushMatrix();
    const double u1[3] = {g.u1[0], g.u1[1], g.u1[2]}, u3[3] = {g.u3[0], g.u3[1], g.u3[2]};
    double n[3];
    // With n = u1 x u3 the frame puts leg 1 at angle 0 and leg 3 at +theta, counter-clockwise.
    CrossProduct(u1, u3, &n[0], &n[1], &n[2]);
    ApplyArcFrame(m_fVertex, n, m_fFirstPoint);
    SetDimensionColor();
    const bool inside = IsLabelInsideAngle();
    const double r = g.r, theta = g.theta;
    glBegin(GL_LINE_STRIP);
    if (inside) {
        for (int i = 0; i <= 24; ++i)
            glVertex3d(r * std::cos(i * theta / 24), r * std::sin(i * theta / 24), 0);
    } else {
        // Outside, the strip runs clockwise from 0 to -(2pi - theta), which ends on leg 3 the long
        // way round. For theta = pi/2 that is 36 steps of pi/24.
        for (int i = 0; i <= 36; ++i) {
            const double phi = -i * (2 * std::numbers::pi - theta) / 36;
            glVertex3d(r * std::cos(phi), r * std::sin(phi), 0);
        }
    }
    glEnd();
    SetArrowColor();
    // At 0.02 rad a piece, each head spans 0.06 rad, so two heads would overlap in an angle under
    // 0.12. From 0.1 down, the step is 0.005 so each head spans 0.015.
    const double step = theta > 0.1 ? 0.02 : 0.005;
    const double sign = inside ? 1.0 : -1.0; // outside, the heads point away from the legs
    // Each head is three short arc pieces, 2, 3 and 4 pixels wide, widening away from its leg.
    for (int piece = 0; piece < 3; ++piece) {
        glLineWidth(static_cast<float>(piece + 2));
        ArcSegment(r, sign * piece * step, sign * (piece + 1) * step);
        ArcSegment(r, theta - sign * piece * step, theta - sign * (piece + 1) * step);
    }
    glLineWidth(1);
    glPopMatrix();
}

void FKalvexAngleDim::DrawFast() {
    if (!ShouldDraw())
        return;
    const Legs g = ComputeLegs();
    // The quick draw shows only the vertex, the two leg points at the radius, and the label.
    const float points[4][3] = {{m_fVertex[0], m_fVertex[1], m_fVertex[2]},
                                {g.a1[0], g.a1[1], g.a1[2]},
                                {g.a3[0], g.a3[1], g.a3[2]},
                                {m_fLabel[0], m_fLabel[1], m_fLabel[2]}};
    SetReadableGlColor(0.8f, 0.8f, 0.5f);
    DrawPoints(points, 4);
}

void FKalvexAngleDim::ComputeGeometry() {
    const float points[4][3] = {{m_fFirstPoint[0], m_fFirstPoint[1], m_fFirstPoint[2]},
                                {m_fVertex[0], m_fVertex[1], m_fVertex[2]},
                                {m_fThirdPoint[0], m_fThirdPoint[1], m_fThirdPoint[2]},
                                {m_fLabel[0], m_fLabel[1], m_fLabel[2]}};
    // The box holds the four stored points with a 0.1 margin; the leg points at the radius are not
    // included.
    SetBoxAround(points, 4, 0.1);
}

std::string FKalvexAngleDim::GetLabelText() {
    double u1[3], u3[3];
    for (int k = 0; k < 3; ++k) {
        // The angle is recomputed in double from P1 and P3 rather than taken from the float legs.
        u1[k] = static_cast<double>(m_fFirstPoint[k]) - m_fVertex[k];
        u3[k] = static_cast<double>(m_fThirdPoint[k]) - m_fVertex[k];
    }
    NormalizeVector(&u1[0], &u1[1], &u1[2]);
    NormalizeVector(&u3[0], &u3[1], &u3[2]);
    double a =
        ClampedAcos(u1[0] * u3[0] + u1[1] * u3[1] + u1[2] * u3[2]) * 180.0 / std::numbers::pi;
    // An outside label reads the reflex angle, so 90 inside becomes 270.000 outside.
    if (!IsLabelInsideAngle())
        a = 360.0 - a;
    // Always three decimals and degrees (0xB0 in the archive's code page).
    return FormatC("A = %.3f\xB0", a);
}
