// Mouse moves: the hover feedback of the picking jobs on every message; on every second one the
// camera drag (rotate from the last processed point, zoom and pan from the drag's start) and the
// cursor's model coordinates in the axis views.
#include "viewer/view/interaction/InteractionController.h"

#include "viewer/core/CameraRotation.h"
#include "viewer/core/Geometry.h"
#include "viewer/core/NavigationSteps.h"
#include "viewer/core/PickGeometry.h"
#include "viewer/core/NumberText.h"
#include "viewer/core/ViewerState.h"
#include "viewer/view/panebase/ViewHost.h"

#include <algorithm>
#include <optional>
#include <string>
#include <cmath>

namespace {

constexpr double kPixelsPerDegree = 2.5;

bool NoJobRuns() {
    return g_nInteractionMode == MODE_NONE && g_EdgeJob == EdgeJob::kNone;
}

} // namespace

void InteractionController::OnMouseMove(int x, int y) {
    if (m_view.Camera().m_nViewType == kViewCrossSection && g_bCrossSection == 0)
        return;
    // A job waiting for its second press takes no moves, except that the two-point cut shows
    // the vertex under the cursor.
    DropStaleWait();
    if (m_wait.kind == Wait::kNoteLabel || m_wait.kind == Wait::kSecondPoint ||
        m_wait.kind == Wait::kDimensionMove)
        return;
    if (m_wait.kind == Wait::kNoteMove) {
        if (m_wait.move == NoteMove::kArrowToVertex)
            m_view.TrackVertexMarker(x, y);
        return;
    }
    if (m_wait.kind == Wait::kCrossSectionPoint) {
        m_view.TrackVertexMarker(x, y);
        return;
    }
    const bool dragging = m_view.IsMoving();
    if (dragging) {
        // The drag's frames wipe the hover drawings.
        m_view.ForgetHoverDrawings();
    } else {
        const PickingStep* edge = CurrentSteps().edge;
        if (edge && !edge->hoverAfterVertex)
            RunStepHover(*edge, x, y);
        if (g_bPickingActive == 1)
            m_view.TrackVertexMarker(x, y);
        if (edge && edge->hoverAfterVertex)
            RunStepHover(*edge, x, y);
    }
    if (m_wait.kind == Wait::kZoomBand) {
        m_wait.bandEnd = WindowPoint{x, y};
        m_view.SetRubberBand(&m_wait.bandStart, &m_wait.bandEnd);
    }
    m_view.Drag().moveToggle = m_view.Drag().moveToggle ? 0 : 1;
    if (m_view.Drag().moveToggle == 0)
        return;
    m_view.Drag().dragged = 1;
    const int dx = x - m_view.Drag().start.x;
    const int dy = y - m_view.Drag().start.y;
    // Read before the step moves the camera, shown after its frame: the status text and the
    // new picture then reach the screen in one swap.
    std::optional<std::string> status;
    if (NoJobRuns())
        status = FindAxisPlane(m_view.Camera().m_nViewType) ? AxisCoordinates(x, y) : std::string();
    const int type = m_view.Camera().m_nViewType;
    bool moved = true;
    if (type == kViewPerspective || type == kViewIso) {
        if (m_view.Motion() == PaneMotion::kRotating)
            RotateStep(x, y);
        else if (m_view.Motion() == PaneMotion::kZooming)
            ZoomStep(dy);
        else if (m_view.Motion() == PaneMotion::kPanning)
            PanStep(dx, dy);
        else
            moved = false;
    } else if (m_view.Motion() == PaneMotion::kZooming) {
        ZoomStep(dy);
    } else if (m_view.Motion() == PaneMotion::kPanning) {
        PanStep(dx, dy);
    } else {
        moved = false;
    }
    if (moved)
        m_view.RedrawNow();
    if (status)
        Prompt(status->c_str());
}

void InteractionController::RotateStep(int x, int y) {
    const int ddx = x - m_view.Drag().last.x;
    const int ddy = y - m_view.Drag().last.y;
    RotateAboutUp(m_view.Camera(), ddx / kPixelsPerDegree);
    OrthonormalizeUp(m_view.Camera());
    RotateAboutViewHorizontal(m_view.Camera(), ddy / kPixelsPerDegree);
    OrthonormalizeUp(m_view.Camera());
    m_view.Drag().spinStepAboutUp = ddx;
    m_view.Drag().spinStepAboutPlane = ddy;
    m_view.Drag().last = WindowPoint{x, y};
}

void InteractionController::ZoomStep(int dy) {
    const double d0 = m_view.Drag().startCamera.distance;
    // Dragging down brings the eye closer.
    m_view.Camera().m_dDistance = std::max(d0 - dy * d0 * 0.0015, kMinimumDistance);
}

void InteractionController::PanStep(int dx, int dy) {
    // The model point under the press stays under the cursor: the pan is worked out on the
    // camera of the press, in every view type alike.
    ViewCamera start = m_view.Camera();
    std::copy(m_view.Drag().startCamera.target, m_view.Drag().startCamera.target + 3,
              start.m_dTarget);
    const WindowPoint from = m_view.Drag().start;
    PanDragStep(m_view.Camera(), start, from.x, from.y, from.x + dx, from.y + dy);
}

void InteractionController::RunStepHover(const PickingStep& step, int x, int y) {
    switch (step.hover) {
    case StepHover::kNone:
        break;
    case StepHover::kStraightEdge:
        m_view.TrackStraightEdge(x, y);
        break;
    case StepHover::kArcEdge:
        m_view.TrackArcEdge(x, y);
        break;
    }
}

std::optional<std::string> InteractionController::AxisCoordinates(int x, int y) {
    double p[3];
    if (!HasArea() || !m_view.Picks().ScreenToWorldInAxisView(x, y, &p[0], &p[1], &p[2]))
        return std::nullopt;
    const AxisPlane* plane = FindAxisPlane(m_view.Camera().m_nViewType);
    const char* patterns[3] = {"Y = %.1f, Z = %.1f", "X = %.1f, Z = %.1f", "X = %.1f, Y = %.1f"};
    const char* pattern = patterns[plane->depth];
    double a = p[plane->h], b = p[plane->v];
    if (g_nUnitOfMeasure == 1) {
        a /= static_cast<double>(25.4f);
        b /= static_cast<double>(25.4f);
    }
    return FormatC(WithDigits(pattern).c_str(), a, b);
}
