// Distance dimensions: geometry, drawing, label texts and record.
#include "viewer/document/FKalvexDistanceDim.h"
#include "viewer/document/MarkColors.h"

#include "viewer/core/Geometry.h"
#include "viewer/core/NumberText.h"
#include "viewer/core/ViewerState.h"

#include <GL/gl.h>

#include <cmath>

IMPLEMENT_SERIAL(FKalvexDistanceDim, FKalvexDimension, 0)
IMPLEMENT_SERIAL(FKalvexDistanceDimX, FKalvexDistanceDim, 0)
IMPLEMENT_SERIAL(FKalvexDistanceDimY, FKalvexDistanceDim, 0)
IMPLEMENT_SERIAL(FKalvexDistanceDimZ, FKalvexDistanceDim, 0)

void FKalvexDistanceDim::Serialize(CArchive& ar) {
    // The base dimension record comes first and the three points follow it, in the same order for
    // storing and loading.
    FKalvexDimension::Serialize(ar);
    // The label point is written here, after the two measured points; each kind puts m_fLabel at
    // its own place in its record.
    float* fields[3] = {m_fFirstPoint, m_fSecondPoint, m_fLabel};
    for (float* f : fields) {
        if (ar.IsStoring())
            ar << f[0] << f[1] << f[2];
        else
            ar >> f[0] >> f[1] >> f[2];
    }
}

void FKalvexDistanceDim::SetGeometry(float x1, float y1, float z1, float x2, float y2, float z2,
                                     float lx, float ly, float lz) {
    m_fFirstPoint[0] = x1;
    m_fFirstPoint[1] = y1;
    m_fFirstPoint[2] = z1;
    m_fSecondPoint[0] = x2;
    m_fSecondPoint[1] = y2;
    m_fSecondPoint[2] = z2;
    m_fLabel[0] = lx;
    m_fLabel[1] = ly;
    m_fLabel[2] = lz;
    ComputeGeometry();
}

// Moving the label moves the offset and the dimension line, so the box is rebuilt to stay in step.
void FKalvexDistanceDim::SetLabelPosition(float x, float y, float z) {
    m_fLabel[0] = x;
    m_fLabel[1] = y;
    m_fLabel[2] = z;
    ComputeGeometry();
}

// Only the two measured points are tested, so the label and the dimension line may lie on the
// removed side without clipping the dimension.
int FKalvexDistanceDim::IsClippedByCrossSection() {
    const float points[2][3] = {{m_fFirstPoint[0], m_fFirstPoint[1], m_fFirstPoint[2]},
                                {m_fSecondPoint[0], m_fSecondPoint[1], m_fSecondPoint[2]}};
    return ClippedAtAny(points, 2);
}

// With P1 (0,0,0), P2 (10,0,0) and L (4,3,0): dd = 100, lambda = 40/100 = 0.4, e = (0,3,0), E1 =
// (0,3,0), E2 = (10,3,0).
FKalvexDistanceDim::Offset FKalvexDistanceDim::ComputeOffset() const {
    Offset o;
    float d[3], lp[3];
    for (int k = 0; k < 3; ++k) {
        d[k] = m_fSecondPoint[k] - m_fFirstPoint[k];
        lp[k] = m_fLabel[k] - m_fFirstPoint[k];
    }
    const float dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // Coinciding points leave no direction: the label's offset is taken from P1.
    o.lambda = dd > 0 ? (lp[0] * d[0] + lp[1] * d[1] + lp[2] * d[2]) / dd : 0.0f;
    for (int k = 0; k < 3; ++k) {
        // e is the part of L - P1 perpendicular to P2 - P1, so the dimension line stays parallel
        // to the segment and passes through L.
        o.e[k] = m_fLabel[k] - (m_fFirstPoint[k] + o.lambda * d[k]);
        o.e1[k] = m_fFirstPoint[k] + o.e[k];
        o.e2[k] = m_fSecondPoint[k] + o.e[k];
    }
    return o;
}

void FKalvexDistanceDim::DrawExtensionLines(const float x1[3], const float x2[3]) {
    SetExtensionColor();
    DrawLine(m_fFirstPoint, x1);
    DrawLine(m_fSecondPoint, x2);
    const float points[2][3] = {{m_fFirstPoint[0], m_fFirstPoint[1], m_fFirstPoint[2]},
                                {m_fSecondPoint[0], m_fSecondPoint[1], m_fSecondPoint[2]}};
    DrawPoints(points, 2);
}

void FKalvexDistanceDim::Draw(double cameraDistance) {
    if (!ShouldDraw())
        return;
    // With clip plane 0 and the depth test off, the dimension shows even where the model hides it
    // or the cut would remove it.
    glDisable(GL_CLIP_PLANE0);
    glDisable(GL_DEPTH_TEST);
    const Offset o = ComputeOffset();
    float x1[3], x2[3];
    for (int k = 0; k < 3; ++k) {
        // The extension lines overshoot the dimension line by 5% of the offset; with e = (0,3,0)
        // they end at y = 3.15.
        x1[k] = m_fFirstPoint[k] + 1.05f * o.e[k];
        x2[k] = m_fSecondPoint[k] + 1.05f * o.e[k];
    }
    DrawExtensionLines(x1, x2);
    SetDimensionColor();
    DrawLine(o.e1, o.e2);
    // A lambda outside 0..1 puts the label beyond one end of the dimension line, so a leader joins
    // it to the nearer end; lambda 1.4 joins L to E2.
    if (o.lambda < 0)
        DrawLine(m_fLabel, o.e1);
    else if (o.lambda > 1)
        DrawLine(m_fLabel, o.e2);
    DrawFirstArrow(cameraDistance);
    DrawSecondArrow(cameraDistance);
}

// Arrow head at `from` pointing towards `to`, s = camera distance / 7.
static void DrawTrueDistanceArrow(const float from[3], const float to[3], double cameraDistance,
                                  void (*setColor)(),
                                  void (*pieces)(const float*, const double*, double, double,
                                                 double)) {
    // The arrow's direction runs from its tip along the dimension line towards the other end.
    double u[3] = {static_cast<double>(to[0]) - from[0], static_cast<double>(to[1]) - from[1],
                   static_cast<double>(to[2]) - from[2]};
    NormalizeVector(&u[0], &u[1], &u[2]);
    // The head grows with the camera distance; at distance 70, s = 10 and the pieces end 0.3, 0.6
    // and 0.9 from the tip, the widest farthest out.
    const double s = cameraDistance / 7;
    setColor();
    pieces(from, u, 0.03 * s, 0.06 * s, 0.09 * s);
}

// Each arrow recomputes the offset from the stored points, so it can be drawn on its own without
// Draw having run first.
void FKalvexDistanceDim::DrawFirstArrow(double cameraDistance) {
    const Offset o = ComputeOffset();
    DrawTrueDistanceArrow(o.e1, o.e2, cameraDistance, SetArrowColor, DrawArrowPieces);
}

void FKalvexDistanceDim::DrawSecondArrow(double cameraDistance) {
    const Offset o = ComputeOffset();
    DrawTrueDistanceArrow(o.e2, o.e1, cameraDistance, SetArrowColor, DrawArrowPieces);
}

void FKalvexDistanceDim::DrawFast() {
    if (!ShouldDraw())
        return;
    glDisable(GL_CLIP_PLANE0);
    glDisable(GL_DEPTH_TEST);
    const Offset o = ComputeOffset();
    const float points[5][3] = {{m_fFirstPoint[0], m_fFirstPoint[1], m_fFirstPoint[2]},
                                {m_fSecondPoint[0], m_fSecondPoint[1], m_fSecondPoint[2]},
                                {m_fLabel[0], m_fLabel[1], m_fLabel[2]},
                                {o.e1[0], o.e1[1], o.e1[2]},
                                {o.e2[0], o.e2[1], o.e2[2]}};
    // A fixed colour, the same one SetExtensionColor uses on screen, and also used off screen,
    // where SetExtensionColor would give black.
    SetReadableGlColor(0.8f, 0.8f, 0.5f);
    DrawPoints(points, 5);
}

void FKalvexDistanceDim::ComputeGeometry() {
    const Offset o = ComputeOffset();
    const float points[5][3] = {{m_fFirstPoint[0], m_fFirstPoint[1], m_fFirstPoint[2]},
                                {m_fSecondPoint[0], m_fSecondPoint[1], m_fSecondPoint[2]},
                                {o.e1[0], o.e1[1], o.e1[2]},
                                {o.e2[0], o.e2[1], o.e2[2]},
                                {m_fLabel[0], m_fLabel[1], m_fLabel[2]}};
    // With the points of the offset example the box spans 0..10 by 0..3, has a diagonal of about
    // 10.44, and grows by about 0.52 on every side.
    SetBoxAround(points, 5, 0.05);
}

std::string FKalvexDistanceDim::GetLabelText() {
    static const char* const formats[2][4] = {
        {"D = %.1f mm", "D = %.2f mm", "D = %.3f mm", "D = %.4f mm"},
        {"D = %.1f in", "D = %.2f in", "D = %.3f in", "D = %.4f in"}};
    // The straight-line length is measured in millimetres and converted afterwards; with two
    // decimals in millimetres the format is "D = %.2f mm".
    const float distance = PointDistance(m_fFirstPoint, m_fSecondPoint);
    return FormatC(LabelFormat(formats), static_cast<double>(InDisplayUnit(distance)));
}

void FKalvexDistanceDimAxis::Extended(const float p[3], float out[3]) const {
    // With axis 0, P (2,0,0) and L (5,4,1), the result is (2, 4.2, 1.05): the measured coordinate
    // is kept and the cross coordinates pass 5% beyond L.
    for (int k = 0; k < 3; ++k)
        out[k] = k == m_nAxis ? p[k] : p[k] + 1.05f * (m_fLabel[k] - p[k]);
}

void FKalvexDistanceDimAxis::LineEnd(const float p[3], float out[3]) const {
    // With the same P and L, the result is (2,4,1), so both line ends share L's cross coordinates
    // and the dimension line runs along the axis.
    for (int k = 0; k < 3; ++k)
        out[k] = k == m_nAxis ? p[k] : m_fLabel[k];
}

void FKalvexDistanceDimAxis::Draw(double cameraDistance) {
    if (!ShouldDraw())
        return;
    glDisable(GL_CLIP_PLANE0);
    glDisable(GL_DEPTH_TEST);
    float x1[3], x2[3], f1[3], f2[3];
    Extended(m_fFirstPoint, x1);
    Extended(m_fSecondPoint, x2);
    LineEnd(m_fFirstPoint, f1);
    LineEnd(m_fSecondPoint, f2);
    DrawExtensionLines(x1, x2);
    SetDimensionColor();
    DrawLine(f1, f2);
    const int a = m_nAxis;
    const float l = m_fLabel[a];
    // A leader is drawn only when the label's measured coordinate lies beyond both ends: with ends
    // at 2 and 8 and a label at 10, it starts from the end at 8.
    if (l > f1[a] && l > f2[a])
        DrawLine(f1[a] > f2[a] ? f1 : f2, m_fLabel);
    else if (l < f1[a] && l < f2[a])
        DrawLine(f1[a] < f2[a] ? f1 : f2, m_fLabel);
    DrawFirstArrow(cameraDistance);
    DrawSecondArrow(cameraDistance);
}

void FKalvexDistanceDimAxis::DrawFirstArrow(double cameraDistance) {
    float f1[3];
    LineEnd(m_fFirstPoint, f1);
    double u[3] = {0, 0, 0};
    // The two heads run inwards from their tips; when both points share the measured coordinate,
    // the first gets +1 here and the second gets +1 too.
    u[m_nAxis] = m_fFirstPoint[m_nAxis] > m_fSecondPoint[m_nAxis] ? -1.0 : 1.0;
    // The divisor 9 makes axis arrows 7/9 the size of true-distance arrows at the same camera
    // distance.
    const double s = cameraDistance / 9;
    SetArrowColor();
    DrawArrowPieces(f1, u, 0.03 * s, 0.06 * s, 0.09 * s);
}

void FKalvexDistanceDimAxis::DrawSecondArrow(double cameraDistance) {
    float f2[3];
    LineEnd(m_fSecondPoint, f2);
    double u[3] = {0, 0, 0};
    u[m_nAxis] = m_fFirstPoint[m_nAxis] >= m_fSecondPoint[m_nAxis] ? 1.0 : -1.0;
    const double s = cameraDistance / 9;
    SetArrowColor();
    DrawArrowPieces(f2, u, 0.03 * s, 0.06 * s, 0.09 * s);
}

void FKalvexDistanceDimAxis::DrawFast() {
    if (!ShouldDraw())
        return;
    // Unlike FKalvexDistanceDim::DrawFast, this leaves the clip plane and the depth test as they
    // are.
    float x1[3], x2[3];
    Extended(m_fFirstPoint, x1);
    Extended(m_fSecondPoint, x2);
    const float points[5][3] = {{m_fFirstPoint[0], m_fFirstPoint[1], m_fFirstPoint[2]},
                                {x1[0], x1[1], x1[2]},
                                {m_fSecondPoint[0], m_fSecondPoint[1], m_fSecondPoint[2]},
                                {x2[0], x2[1], x2[2]},
                                {m_fLabel[0], m_fLabel[1], m_fLabel[2]}};
    SetReadableGlColor(0.8f, 0.8f, 0.5f);
    DrawPoints(points, 5);
}

void FKalvexDistanceDimAxis::ComputeGeometry() {
    const float points[3][3] = {{m_fFirstPoint[0], m_fFirstPoint[1], m_fFirstPoint[2]},
                                {m_fSecondPoint[0], m_fSecondPoint[1], m_fSecondPoint[2]},
                                {m_fLabel[0], m_fLabel[1], m_fLabel[2]}};
    // Both line ends take P's measured coordinate and L's cross coordinates, so they lie within
    // the box of these three points.
    SetBoxAround(points, 3, 0.05);
}

std::string FKalvexDistanceDimAxis::GetLabelText() {
    const float d = m_fSecondPoint[m_nAxis] - m_fFirstPoint[m_nAxis];
    // This is the absolute difference along the axis: first x 8 and second x 2 give 6.
    const float distance = std::sqrt(d * d);
    return FormatC(LabelFormat(Formats()), static_cast<double>(InDisplayUnit(distance)));
}

const LabelFormats& FKalvexDistanceDimX::Formats() const {
    // The table is a function-local static, built once, so the returned reference stays valid
    // after the call.
    static LabelFormats formats = {
        {"Dx = %.1f mm", "Dx = %.2f mm", "Dx = %.3f mm", "Dx = %.4f mm"},
        {"Dx = %.1f in", "Dx = %.2f in", "Dx = %.3f in", "Dx = %.4f in"}};
    return formats;
}

const LabelFormats& FKalvexDistanceDimY::Formats() const {
    static LabelFormats formats = {
        {"Dy = %.1f mm", "Dy = %.2f mm", "Dy = %.3f mm", "Dy = %.4f mm"},
        {"Dy = %.1f in", "Dy = %.2f in", "Dy = %.3f in", "Dy = %.4f in"}};
    return formats;
}

const LabelFormats& FKalvexDistanceDimZ::Formats() const {
    static LabelFormats formats = {
        {"Dz = %.1f mm", "Dz = %.2f mm", "Dz = %.3f mm", "Dz = %.4f mm"},
        {"Dz = %.1f in", "Dz = %.2f in", "Dz = %.3f in", "Dz = %.4f in"}};
    return formats;
}
