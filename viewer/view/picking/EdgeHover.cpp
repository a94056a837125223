// The hover feedback of the measuring and dimensioning jobs: the vertex marker that shows where a
// click would pick, the straight edge and the arc under the cursor, and the reports of a click
// on a hovered edge. Each drawing is a set of window-pixel overlay items that stands for an XOR
// drawing: shown once, taken away once; a full redraw wipes them all (ForgetHoverDrawings).
#include "viewer/view/panebase/InteractionView.h"

#include "viewer/core/Geometry.h"
#include "viewer/core/Measurement.h"
#include "viewer/core/PickingJobs.h"
#include "viewer/core/ViewerState.h"
#include "viewer/view/panebase/ViewHost.h"

#include <cmath>
#include <cstdlib>

namespace {

// Every hover item is drawn in this yellow.
const QColor kHoverColor(255, 255, 0);

// The width is in pixels. The line's two pixel points are the window points as given.
OverlayItem Line2D(WindowPoint a, WindowPoint b, float width) {
    OverlayItem line;
    line.kind = OverlayItem::kLine2D;
    line.pixels = {QPoint(a.x, a.y), QPoint(b.x, b.y)};
    line.width = width;
    line.color = kHoverColor;
    return line;
}

// The cross of two diagonals 8 pixels long and the circle of radius 4.
std::vector<OverlayItem> MarkerItems(WindowPoint p) {
    // The same point always yields the same items, so the later call that takes the marker away
    // can rebuild it from the stored position alone.
    OverlayItem circle;
    circle.kind = OverlayItem::kCircle2D;
    circle.pixels = {QPoint(p.x, p.y)};
    circle.radius = 4;
    circle.color = kHoverColor;
    return {Line2D({p.x - 8, p.y - 8}, {p.x + 8, p.y + 8}, 1),
            Line2D({p.x + 8, p.y - 8}, {p.x - 8, p.y + 8}, 1), circle};
}

// The arc's screen polyline and the cross on its centre, 3 pixels each way.
std::vector<OverlayItem> ArcItems(const std::vector<WindowPoint>& polyline, WindowPoint c) {
    // The polyline is kept in the same order as its points, so an arc shown once can be rebuilt
    // exactly from the stored screen points when it is taken away.
    OverlayItem strip;
    strip.kind = OverlayItem::kPolyline2D;
    for (const WindowPoint& p : polyline)
        strip.pixels.push_back(QPoint(p.x, p.y));
    strip.width = 3;
    strip.color = kHoverColor;
    return {strip, Line2D({c.x - 3, c.y}, {c.x + 3, c.y}, 3),
            Line2D({c.x, c.y - 3}, {c.x, c.y + 3}, 3)};
}

bool Moved(WindowPoint a, WindowPoint b) {
    // Window points are integers, so this is true exactly when the two points differ in either
    // coordinate.
    return std::abs(a.x - b.x) >= 1 || std::abs(a.y - b.y) >= 1;
}

WindowPoint Project(ViewPicks& picks, const float p[3]) {
    // The pixel starts at (0, 0) before ProjectToWindow fills it.
    int pixel[2] = {0, 0};
    picks.ProjectToWindow(p, pixel);
    return WindowPoint{pixel[0], pixel[1]};
}

void CopyPoint(const float* from, float* to) {
    to[0] = from[0], to[1] = from[1], to[2] = from[2];
}

} // namespace

void InteractionView::ForgetHoverDrawings() {
    // After a full redraw, nothing is on the screen any more, so each item is marked as not shown.
    // The next track call then draws afresh instead of taking away an item that is already gone.
    m_hover.vertexMarkerShown = 0;
    m_hover.edgeHighlightHidden = 1;
    m_hover.edgeHighlightShown = 0;
    m_hover.arcHighlightHidden = 1;
    m_hover.arcHighlightShown = 0;
    m_hover.arcScreenPolyline.clear();
}

void InteractionView::TrackStraightEdge(int x, int y) {
    ViewPicks& picks = Picks();
    if (picks.IsSceneEmpty())
        return;
    float start[3], end[3];
    if (!picks.PickSegment(x, y, start, end)) {
        // This call rebuilds the old line from edgeScreen, so edgeScreen must always hold the ends
        // that were last drawn.
        if (m_hover.edgeHighlightHidden == 0) {
            ShowHoverItems({Line2D(m_hover.edgeScreen[0], m_hover.edgeScreen[1], 3)}, false);
            m_hover.edgeHighlightHidden = 1;
            m_hover.edgeHighlightShown = 0;
        }
        // A length of -1 marks that no edge is under the cursor.
        m_hover.edgeLength = -1;
        return;
    }
    const WindowPoint a = Project(picks, start), b = Project(picks, end);
    const bool moved = Moved(a, m_hover.edgeScreen[0]) || Moved(b, m_hover.edgeScreen[1]);
    // When the edge's screen ends have moved, this call only takes the old line away. The next
    // call, finding the same ends and nothing shown, draws the new one, so a change of edge takes
    // two mouse moves.
    if (moved && m_hover.edgeHighlightHidden == 0) {
        ShowHoverItems({Line2D(m_hover.edgeScreen[0], m_hover.edgeScreen[1], 3)}, false);
        m_hover.edgeHighlightHidden = 1;
        m_hover.edgeHighlightShown = 0;
    } else if (m_hover.edgeHighlightShown == 0) {
        ShowHoverItems({Line2D(a, b, 3)}, true);
        m_hover.edgeHighlightHidden = 0;
        m_hover.edgeHighlightShown = 1;
    }
    // The ends are updated in every branch, so the next call compares against this call's
    // projection.
    m_hover.edgeScreen[0] = a;
    m_hover.edgeScreen[1] = b;
    m_hover.edgeLength = PointDistance(start, end);
    // These are the two ends that ReportStraightEdgeClick draws.
    CopyPoint(start, g_PickedPoint1);
    CopyPoint(end, g_PickedPoint2);
}

void HoverArc::DrawAsPickPolyline(InteractionView& view) const {
    // In each view, the arc's model-space points are passed as three parallel coordinate arrays.
    view.DrawPickPolyline(PointCount(), xs.data(), ys.data(), zs.data());
}

void InteractionView::TrackArcEdge(int x, int y) {
    ViewPicks& picks = Picks();
    if (picks.IsSceneEmpty())
        return;
    float centre[3];
    std::vector<float> points;
    // An arc needs two points at least: fewer is no arc.
    if (!picks.PickArc(x, y, centre, &points) || points.size() < 6) {
        if (m_hover.arcHighlightHidden == 0) {
            ShowHoverItems(ArcItems(m_hover.arcScreenPolyline, m_hover.arcScreenCentre), false);
            m_hover.arcHighlightHidden = 1;
            m_hover.arcHighlightShown = 0;
        }
        m_hover.arcScreenPolyline.clear();
        m_hover.arc.radius = -1;
        return;
    }
    const int count = static_cast<int>(points.size() / 3);
    // The radius is taken as the distance from the centre to the first point.
    m_hover.arc.radius = PointDistance(centre, points.data());
    CopyPoint(centre, m_hover.arc.centre);
    m_hover.arc.xs.assign(count, 0);
    m_hover.arc.ys.assign(count, 0);
    m_hover.arc.zs.assign(count, 0);
    std::vector<WindowPoint> screen(count);
    for (int i = 0; i < count; ++i) {
        m_hover.arc.xs[i] = points[3 * i];
        m_hover.arc.ys[i] = points[3 * i + 1];
        m_hover.arc.zs[i] = points[3 * i + 2];
        screen[i] = Project(picks, &points[3 * i]);
    }
    CopyPoint(points.data(), g_PickedPoint1);
    CopyPoint(&points[3 * (count - 1)], g_PickedPoint2);
    CopyPoint(centre, g_PickedPoint3);
    // This is the point a third of the way along by index. With 10 points it is point 3, floats 9
    // to 11.
    CopyPoint(&points[3 * (count / 3)], g_PickedPoint4);
    const WindowPoint c = Project(picks, centre);
    // Only the first point, the last point and the centre are compared, not the points between.
    const bool moved = Moved(screen.front(), m_hover.arcScreenFirst) ||
                       Moved(screen.back(), m_hover.arcScreenLast) ||
                       Moved(c, m_hover.arcScreenCentre);
    if (moved && m_hover.arcHighlightHidden == 0) {
        ShowHoverItems(ArcItems(m_hover.arcScreenPolyline, m_hover.arcScreenCentre), false);
        m_hover.arcHighlightHidden = 1;
        m_hover.arcHighlightShown = 0;
        m_hover.arcScreenPolyline.clear();
    } else if (m_hover.arcHighlightShown == 0) {
        ShowHoverItems(ArcItems(screen, c), true);
        m_hover.arcHighlightHidden = 0;
        m_hover.arcHighlightShown = 1;
        // The screen polyline is stored only when it is drawn, so the later removal rebuilds
        // exactly the items that were shown.
        m_hover.arcScreenPolyline = screen;
    }
    m_hover.arcScreenFirst = screen.front();
    m_hover.arcScreenLast = screen.back();
    m_hover.arcScreenCentre = c;
}

void InteractionView::TrackVertexMarker(int x, int y) {
    ViewPicks& picks = Picks();
    if (picks.IsSceneEmpty())
        return;
    float vertex[3];
    const int found = picks.HoverVertex(x, y, vertex);
    // HoverVertex returns 0 when no vertex is found, 2 when the vertex is hidden, and any other
    // value when a visible vertex is found.
    if (found == 2)
        return; // hidden behind a surface: the marker stays as it is
    if (found == 0) {
        if (m_hover.vertexMarkerShown)
            ShowHoverItems(MarkerItems(m_hover.vertexMarker), false);
        m_hover.vertexMarkerShown = 0;
        // With no vertex, the stored position follows the cursor. A vertex found later is drawn
        // anyway, because nothing is marked as shown.
        m_hover.vertexMarker = WindowPoint{x, y};
        return;
    }
    const WindowPoint p = Project(picks, vertex);
    // If the marker is already shown at the same pixel, nothing is redrawn.
    if (!Moved(p, m_hover.vertexMarker) && m_hover.vertexMarkerShown)
        return;
    if (m_hover.vertexMarkerShown)
        ShowHoverItems(MarkerItems(m_hover.vertexMarker), false);
    ShowHoverItems(MarkerItems(p), true);
    m_hover.vertexMarker = p;
    m_hover.vertexMarkerShown = 1;
}

void InteractionView::ReportStraightEdgeClick() {
    // The clicked edge and its two ends are drawn in every view that DocumentViews returns.
    for (InteractionView* view : DocumentViews()) {
        view->DrawPickLine(g_PickedPoint1[0], g_PickedPoint1[1], g_PickedPoint1[2],
                           g_PickedPoint2[0], g_PickedPoint2[1], g_PickedPoint2[2]);
        view->DrawPickMarker(g_PickedPoint1[0], g_PickedPoint1[1], g_PickedPoint1[2]);
        view->DrawPickMarker(g_PickedPoint2[0], g_PickedPoint2[1], g_PickedPoint2[2]);
    }
    GetViewHost().SetMeasurementText(StraightEdgeText(m_hover.edgeLength));
    GetViewHost().ShowPrompt(kPromptPickStraightEdge);
    // After a click, the flags are reset without taking the items away, so the clicked highlight
    // stays on the screen. The next track call draws a new highlight instead of erasing this one.
    FreezeEdgeHighlight();
}

void InteractionView::ReportArcEdgeClick() {
    for (InteractionView* view : DocumentViews()) {
        // The arc's model points, its ends and its centre are drawn in every view that
        // DocumentViews returns.
        m_hover.arc.DrawAsPickPolyline(*view);
        for (const float* p : {g_PickedPoint1, g_PickedPoint2, g_PickedPoint3})
            view->DrawPickMarker(p[0], p[1], p[2]);
    }
    GetViewHost().SetMeasurementText(ArcEdgeText(m_hover.arc.radius, m_hover.arc.centre));
    GetViewHost().ShowPrompt(kPromptPickArcEdge);
    FreezeArcHighlight();
}

void InteractionView::FreezeEdgeHighlight() {
    m_hover.edgeHighlightHidden = 1;
    m_hover.edgeHighlightShown = 0;
}

void InteractionView::FreezeArcHighlight() {
    m_hover.arcHighlightHidden = 1;
    m_hover.arcHighlightShown = 0;
}
