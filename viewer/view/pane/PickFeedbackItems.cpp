// The pick feedback of a window's pane as overlay items over the kept picture: markers, lines
// and polylines at picked points, and what the step in progress shows again after a repaint.
#include "viewer/view/pane/CMyKalvexView.h"

#include "viewer/core/PickGeometry.h"
#include "viewer/core/ViewerState.h"
#include "viewer/view/panebase/ViewHost.h"

namespace {

const QColor kPickLineColor = QColor::fromRgbF(1, 0.5, 0.5);

} // namespace

void CMyKalvexView::AddPickMarker(const float p[3]) {
    if (Camera().m_nViewType == kViewCrossSection && g_bCrossSection == 0)
        return;
    // A yellow dot with a black centre.
    OverlayItem dot;
    dot.kind = OverlayItem::kMarker;
    dot.points = {p[0], p[1], p[2]};
    dot.size = 5;
    dot.color = QColor::fromRgbF(1, 1, 0);
    m_overlays.Add(dot);
    dot.size = 3;
    dot.color = QColor::fromRgbF(0, 0, 0);
    m_overlays.Add(dot);
}

void CMyKalvexView::AddPickLine(const float p[3], const float q[3]) {
    if (Camera().m_nViewType == kViewCrossSection && g_bCrossSection == 0)
        return;
    OverlayItem line;
    line.kind = OverlayItem::kLine;
    line.points = {p[0], p[1], p[2], q[0], q[1], q[2]};
    line.width = 3;
    line.color = kPickLineColor;
    m_overlays.Add(line);
}

void CMyKalvexView::DrawPickMarker(float x, float y, float z) {
    const float p[3] = {x, y, z};
    AddPickMarker(p);
    ShowOverlays();
}

void CMyKalvexView::DrawPickLine(float x1, float y1, float z1, float x2, float y2, float z2) {
    const float p[3] = {x1, y1, z1}, q[3] = {x2, y2, z2};
    AddPickLine(p, q);
    ShowOverlays();
}

void CMyKalvexView::DrawPickPolyline(int count, const double* xs, const double* ys,
                                     const double* zs) {
    if (Camera().m_nViewType == kViewCrossSection && g_bCrossSection == 0)
        return;
    OverlayItem strip;
    strip.kind = OverlayItem::kPolyline;
    for (int i = 0; i < count; ++i) {
        // Each point as the float GL takes.
        strip.points.push_back(static_cast<float>(xs[i]));
        strip.points.push_back(static_cast<float>(ys[i]));
        strip.points.push_back(static_cast<float>(zs[i]));
    }
    strip.width = 3;
    strip.color = kPickLineColor;
    m_overlays.Add(strip);
    ShowOverlays();
}

void CMyKalvexView::RestorePickFeedback() {
    const PickFeedback feedback = PickFeedbackOfMode(g_nInteractionMode);
    if (!feedback.prompt)
        return;
    const float* points[4] = {nullptr, g_PickedPoint1, g_PickedPoint2, g_PickedPoint3};
    for (const auto& [from, to] : feedback.lines)
        AddPickLine(points[from], points[to]);
    for (int index : feedback.markers)
        AddPickMarker(points[index]);
    GetViewHost().ShowPrompt(feedback.prompt);
}
