// The dimension base: construction, record, label text rule, label box, clip test, box rule
// and the drawing conventions the kinds share.
#include "viewer/document/FKalvexDimension.h"
#include "viewer/core/Cp1252Text.h"

#include "viewer/core/Geometry.h"
#include "viewer/core/NumberText.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/MarkColors.h"
#include "platform/text/Encoding.h"

#include <GL/gl.h>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>

IMPLEMENT_DYNAMIC(FKalvexDimension, FKalvexGraphicObject)

QFont LabelFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    return font;
}

FKalvexDimension::FKalvexDimension() {
    m_nNumber = g_nNextDimensionNumber;
    if (g_nNextDimensionNumber < INT_MAX)
        ++g_nNextDimensionNumber;
    m_bVisible = 1;
    SetTimeNow();
    SetUserName(g_strUserName);
}

void FKalvexDimension::SetTimeNow() {
    m_timeCreated = static_cast<int64_t>(std::time(nullptr));
}

std::string FKalvexDimension::GetTimeText() const {
    return FormatCreationTime(m_timeCreated);
}

void FKalvexDimension::Serialize(CArchive& ar) {
    FKalvexGraphicObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_strUserName;
        ar.WriteTime(m_timeCreated);
        ar << static_cast<int32_t>(m_nNumber) << static_cast<int32_t>(m_bVisible);
        return;
    }
    ar >> m_strUserName;
    m_timeCreated = ar.ReadTime();
    int32_t number, visible;
    ar >> number >> visible;
    m_nNumber = number;
    m_bVisible = visible;
    // The counter stands above every number read.
    if (m_nNumber >= g_nNextDimensionNumber)
        g_nNextDimensionNumber = m_nNumber < INT_MAX ? m_nNumber + 1 : INT_MAX;
}

float FKalvexDimension::InDisplayUnit(float millimetres) {
    return LengthInDisplayUnit(millimetres);
}

const char* FKalvexDimension::LabelFormat(const LabelFormats& formats) {
    // The settings keep both in range; anything else reads as millimetres, two decimals.
    const int unit = g_nUnitOfMeasure == 1 ? 1 : 0;
    const int digits = DisplayDigits();
    return formats[unit][digits - 1];
}

bool FKalvexDimension::ShouldDraw() {
    return g_bDimensionsVisible == 1 && m_bVisible == 1 && !IsClippedByCrossSection();
}

int FKalvexDimension::ClippedAtAny(const float (*points)[3], int count) const {
    if (g_bTransparentXSection == 1 || g_bCrossSection != 1 || m_bClipByCrossSection != 1)
        return 0;
    double n[3] = {g_dXSectNormal[0], g_dXSectNormal[1], g_dXSectNormal[2]};
    NormalizeVector(&n[0], &n[1], &n[2]);
    double a[3];
    ShiftedCrossSectionPoint(a);
    for (int i = 0; i < count; ++i) {
        double d[3];
        for (int k = 0; k < 3; ++k)
            d[k] = a[k] - (points[i][k] + 0.001 * n[k]);
        NormalizeVector(&d[0], &d[1], &d[2]);
        // The point lies more than 0.001 behind the plane, on the side the cut takes away:
        // the angle between d and n is below 90 degrees.
        if (d[0] * n[0] + d[1] * n[1] + d[2] * n[2] > 0)
            return 1;
    }
    return 0;
}

void FKalvexDimension::SetBoxAround(const float (*points)[3], int count, double margin) {
    FKalvexBoundBox box;
    box.m_dXMin = box.m_dXMax = points[0][0];
    box.m_dYMin = box.m_dYMax = points[0][1];
    box.m_dZMin = box.m_dZMax = points[0][2];
    for (int i = 1; i < count; ++i) {
        box.m_dXMin = std::min<double>(box.m_dXMin, points[i][0]);
        box.m_dXMax = std::max<double>(box.m_dXMax, points[i][0]);
        box.m_dYMin = std::min<double>(box.m_dYMin, points[i][1]);
        box.m_dYMax = std::max<double>(box.m_dYMax, points[i][1]);
        box.m_dZMin = std::min<double>(box.m_dZMin, points[i][2]);
        box.m_dZMax = std::max<double>(box.m_dZMax, points[i][2]);
    }
    const double grow = margin * box.GetDiagonal();
    box.m_dXMin -= grow;
    box.m_dYMin -= grow;
    box.m_dZMin -= grow;
    box.m_dXMax += grow;
    box.m_dYMax += grow;
    box.m_dZMax += grow;
    m_BoundBox = box;
}

static void MeasureText(LabelDC* dc, const std::string& text, int* width, int* height) {
    if (dc->measure) {
        dc->measure(text, width, height);
        return;
    }
    const QFontMetrics metrics(LabelFont());
    const QString s = FromCp1252(text);
    *width = metrics.horizontalAdvance(s);
    *height = metrics.height() + metrics.leading();
}

// The projected label point in window pixels; false when the projection fails or falls
// outside what a pixel position can hold.
static bool ProjectLabel(LabelDC* dc, const float label[3], double* wx, double* wy) {
    double wz;
    if (!ProjectPoint(dc->projection, label[0], label[1], label[2], wx, wy, &wz))
        return false;
    return std::isfinite(*wx) && std::isfinite(*wy) && std::fabs(*wx) < 1e9 && std::fabs(*wy) < 1e9;
}

FKalvexDimension::LabelBox FKalvexDimension::MeasureLabelBox(LabelDC* dc) {
    int textWidth = 0, textHeight = 0;
    MeasureText(dc, GetLabelText(), &textWidth, &textHeight);
    // 27 pixels left of and 10 above the point, 8 and 3 pixels wider and higher than the text.
    return {-27, -10, textWidth + 8, textHeight + 3};
}

void FKalvexDimension::DrawLabel(LabelDC* dc, int viewType) {
    if (m_bVisible == 0 || IsClippedByCrossSection())
        return;
    double wx, wy;
    if (!ProjectLabel(dc, m_fLabel, &wx, &wy))
        return;
    if (viewType == kViewPerspective) {
        // The label point's clip-space depth: behind or very close to the eye, no label.
        const double* p = dc->projection.projection;
        if (p[2] * m_fLabel[0] + p[6] * m_fLabel[1] + p[10] * m_fLabel[2] + p[14] < 0)
            return;
    }
    const int h =
        (g_bRenderingOffscreen || g_bRenderingForExport) ? g_nOffscreenHeight : dc->clientBottom;
    const int x0 = static_cast<int>(wx - 30);
    const int y0 = h - static_cast<int>(wy);
    const LabelBox box = MeasureLabelBox(dc);
    const int l = x0 + 3, t = y0 - 10;
    const int r = l + box.width - 8, b = t + box.height - 3;
    m_nLabelWidth = box.width;
    m_nLabelHeight = box.height;
    if (!dc->painter)
        return;
    QPainter& painter = *dc->painter;
    painter.save();
    // Scaled about the label's point; at the screen's size exactly the pixels it always had.
    painter.translate(x0, y0);
    if (dc->scale > 0 && dc->scale != 1)
        painter.scale(dc->scale, dc->scale);
    // The box covers l..r+7 and t..b+2 with the current pen and brush.
    painter.drawRect(QRect(l - x0, t - y0, m_nLabelWidth - 1, m_nLabelHeight - 1));
    painter.setFont(LabelFont());
    // Black on the box; readable on a box of any colour.
    const QColor black(0, 0, 0);
    painter.setPen(painter.brush().style() == Qt::NoBrush
                       ? black
                       : ReadableMarkColor(black, painter.brush().color()));
    painter.drawText(QRect(l + 4 - x0, t + 2 - y0, r - l, b - t),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                     FromCp1252(GetLabelText()));
    painter.restore();
}

int FKalvexDimension::HitTestLabel(LabelDC* dc, int x, int y) {
    if (IsClippedByCrossSection() || m_bVisible == 0 || g_bRenderingOffscreen == 1)
        return 0;
    double wx, wy;
    if (!ProjectLabel(dc, m_fLabel, &wx, &wy))
        return 0;
    const int left = static_cast<int>(wx - 30) + 3;
    const int top = dc->clientBottom - static_cast<int>(wy) - 10;
    return left <= x && x <= left + m_nLabelWidth && top <= y && y <= top + m_nLabelHeight;
}

// Each in its colour unless that would not show on the picture's background (a light one, or
// a print's paper for the screen's colours); then moved as the scene's lines are.
void FKalvexDimension::SetExtensionColor() {
    if (g_bRenderingOffscreen == 1)
        SetReadableGlColor(0, 0, 0);
    else
        SetReadableGlColor(0.8f, 0.8f, 0.5f);
}

void FKalvexDimension::SetDimensionColor() {
    if (g_bRenderingOffscreen == 1)
        SetReadableGlColor(0, 0, 0);
    else
        SetReadableGlColor(0.8f, 0.8f, 0.8f);
}

void FKalvexDimension::SetArrowColor() {
    // Off screen the arrow heads keep the current black.
    if (g_bRenderingOffscreen != 1)
        SetReadableGlColor(1.0f, 0.4f, 0.4f);
}

void FKalvexDimension::DrawPoints(const float (*points)[3], int count) {
    glPointSize(3);
    glBegin(GL_POINTS);
    for (int i = 0; i < count; ++i)
        glVertex3fv(points[i]);
    glEnd();
    glPointSize(1);
}

void FKalvexDimension::DrawLine(const float a[3], const float b[3]) {
    glBegin(GL_LINES);
    glVertex3fv(a);
    glVertex3fv(b);
    glEnd();
}

void FKalvexDimension::DrawArrowPieces(const float tip[3], const double direction[3], double l1,
                                       double l2, double l3) {
    const double lengths[4] = {0, l1, l2, l3};
    for (int piece = 0; piece < 3; ++piece) {
        glLineWidth(static_cast<float>(piece + 2));
        glBegin(GL_LINES);
        for (int end = piece; end <= piece + 1; ++end)
            glVertex3d(tip[0] + lengths[end] * direction[0], tip[1] + lengths[end] * direction[1],
                       tip[2] + lengths[end] * direction[2]);
        glEnd();
    }
    glLineWidth(1);
}
