// The feedback of a picking step as overlay items.
#include "viewer/view/feedback/StepFeedback.h"

#include "viewer/core/PickGeometry.h"
#include "viewer/core/ViewCamera.h"
#include "viewer/core/ViewerState.h"

namespace {

// Shared by AddLine and AddPolyline. Restore draws its lines through AddLine, so restored lines
// take it too.
const QColor kPickLineColor = QColor::fromRgbF(1, 0.5, 0.5);

} // namespace

bool StepFeedback::Hidden() const {
    // True only for a cross-section pane while the cut is switched off. Every Add checks it, so
    // Restore adds nothing to such a pane either.
    return m_camera.m_nViewType == kViewCrossSection && g_bCrossSection == 0;
}

void StepFeedback::AddMarker(const float p[3]) {
    if (Hidden())
        return;
    // A yellow dot with a black centre.
    OverlayItem dot;
    // The dot is added twice and drawn in list order: first a 5-pixel yellow point, then a 3-pixel
    // black one over it, leaving a yellow ring around a black centre.
    dot.kind = OverlayItem::kMarker;
    dot.points = {p[0], p[1], p[2]};
    dot.size = 5;
    dot.color = QColor::fromRgbF(1, 1, 0);
    m_overlays.Add(dot);
    dot.size = 3;
    dot.color = QColor::fromRgbF(0, 0, 0);
    // The black centre sits on the yellow dot, not on the picture, so its colour is used as set
    // instead of being adjusted to the background.
    dot.overPicture = false;
    m_overlays.Add(dot);
}

void StepFeedback::AddLine(const float p[3], const float q[3]) {
    if (Hidden())
        return;
    OverlayItem line;
    line.kind = OverlayItem::kLine;
    line.points = {p[0], p[1], p[2], q[0], q[1], q[2]};
    line.width = 3;
    line.color = kPickLineColor;
    m_overlays.Add(line);
}

void StepFeedback::AddPolyline(int count, const double* xs, const double* ys, const double* zs) {
    if (Hidden())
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
}

const char* StepFeedback::Restore() {
    const PickFeedback feedback = PickFeedbackOfMode(g_nInteractionMode);
    // A mode without a prompt shows nothing: no items are added and null is returned.
    if (!feedback.prompt)
        return nullptr;
    // The feedback indexes points from 1 to 3 onto the three picked points; slot 0 holds no point.
    const float* points[4] = {nullptr, g_PickedPoint1, g_PickedPoint2, g_PickedPoint3};
    for (const auto& [from, to] : feedback.lines)
        AddLine(points[from], points[to]);
    for (int index : feedback.markers)
        AddMarker(points[index]);
    return feedback.prompt;
}
