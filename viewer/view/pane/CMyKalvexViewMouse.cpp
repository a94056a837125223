// The pane's mouse, its keys and its part of the interaction: the widget's button and move
// events go to the pane's InteractionController, the middle button's and the navigation keys'
// to its PaneNavigation, and Esc ends a measurement or dimensioning; the feedback the controller
// asks for becomes overlay items over the kept picture; popups and commands go through the view
// host.
#include "viewer/view/pane/CMyKalvexView.h"

#include "viewer/core/CommandTarget.h"
#include "viewer/core/Measurement.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/view/jobs/DimensionCommands.h"
#include "viewer/view/jobs/MeasureCommands.h"
#include "viewer/view/jobs/NoteCommands.h"
#include "viewer/view/pane/ScenePicks.h"
#include "viewer/view/panebase/ViewHost.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// Window pixels of an event: the device pixels every pixel rule of the view counts in.
WindowPoint DevicePoint(const QWidget* widget, const QMouseEvent* event) {
    const double ratio = widget->devicePixelRatioF();
    const QPointF p = event->position();
    return WindowPoint{static_cast<int>(p.x() * ratio), static_cast<int>(p.y() * ratio)};
}

} // namespace

void CMyKalvexView::mousePressEvent(QMouseEvent* event) {
    const WindowPoint p = DevicePoint(this, event);
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (m_navigation.MiddleButtonEvent(event, p))
        return;
    if (event->button() == Qt::LeftButton)
        m_interaction.OnLButtonDown(p.x, p.y, modifiers & Qt::ControlModifier,
                                    modifiers & Qt::ShiftModifier);
    else if (event->button() == Qt::RightButton)
        m_interaction.OnRButtonDown(p.x, p.y);
    QOpenGLWidget::mousePressEvent(event);
}

void CMyKalvexView::mouseReleaseEvent(QMouseEvent* event) {
    const WindowPoint p = DevicePoint(this, event);
    if (m_navigation.MiddleButtonEvent(event, p))
        return;
    if (event->button() == Qt::LeftButton)
        m_interaction.OnLButtonUp(p.x, p.y);
    QOpenGLWidget::mouseReleaseEvent(event);
}

// The second press of a double click: a note's link or its dialog, unless a job waits for a
// press here, which takes it as a press.
void CMyKalvexView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_interaction.IsWaitingForClick()) {
        mousePressEvent(event);
        return;
    }
    const WindowPoint p = DevicePoint(this, event);
    NoteDoubleClick(*this, p.x, p.y);
}

void CMyKalvexView::mouseMoveEvent(QMouseEvent* event) {
    // One event is one move: the every-second rule counts the events the pane receives.
    const WindowPoint p = DevicePoint(this, event);
    m_interaction.OnMouseMove(p.x, p.y);
    QOpenGLWidget::mouseMoveEvent(event);
}

void CMyKalvexView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        m_interaction.CancelWaitingClick();
    const Qt::KeyboardModifiers m = event->modifiers();
    OnKeyDown(NavigationKeyOf(event->key()), m.testFlag(Qt::ShiftModifier),
              m.testFlag(Qt::ControlModifier));
    QOpenGLWidget::keyPressEvent(event);
}

void CMyKalvexView::OnKeyDown(NavigationKey key, bool shift, bool ctrl) {
    if (m_navigation.RunKeyCommand(key, shift, ctrl))
        return;
    if (key != NavigationKey::kEscape || shift || ctrl)
        return;
    ViewHost& host = GetViewHost();
    if (host.IsEndDimensioningVisible())
        EndDimensioning(this);
    else if (host.IsMeasurementOutputVisible())
        EndMeasurement(this);
}

void CMyKalvexView::DrawRadiusCircle(const float first[3], const float centre[3], const float[3],
                                     const float normal[3]) {
    if (Camera().m_nViewType == kViewCrossSection && g_bCrossSection == 0)
        return;
    double points[kRadiusCirclePoints][3];
    RadiusCirclePoints(first, centre, normal, points);
    OverlayItem circle;
    circle.kind = OverlayItem::kPolyline;
    for (const auto& p : points)
        circle.points.insert(circle.points.end(), {p[0], p[1], p[2]});
    circle.color = QColor::fromRgbF(1, 0.5, 0.5);
    circle.width = 3;
    circle.stipple = 0x3333;
    m_overlays.Add(circle);
    ShowOverlays();
}

void CMyKalvexView::ShowHoverItems(const std::vector<OverlayItem>& items, bool show) {
    bool changed = false;
    for (const OverlayItem& item : items) {
        if (show == m_overlays.Contains(item))
            continue;
        if (show)
            m_overlays.Add(item);
        else
            m_overlays.Remove(item);
        changed = true;
    }
    if (changed)
        ShowOverlays();
}

void CMyKalvexView::SetRubberBand(const WindowPoint* from, const WindowPoint* to) {
    std::vector<OverlayItem> kept;
    for (const OverlayItem& item : m_overlays.Items())
        if (item.kind != OverlayItem::kRect2D)
            kept.push_back(item);
    m_overlays.Clear();
    for (const OverlayItem& item : kept)
        m_overlays.Add(item);
    if (from && to) {
        OverlayItem band;
        band.kind = OverlayItem::kRect2D;
        band.pixels = {QPoint(from->x, from->y), QPoint(to->x, to->y)};
        band.color = QColor(0, 0, 0);
        m_overlays.Add(band);
    }
    ShowOverlays();
}

void CMyKalvexView::HighlightNode(int nodeID) {
    OverlayItem highlight;
    highlight.kind = OverlayItem::kNodeHighlight;
    highlight.node = nodeID;
    m_overlays.Add(highlight);
    ShowOverlays();
}

std::vector<InteractionView*> CMyKalvexView::DocumentViews() {
    std::vector<InteractionView*> views;
    for (CMyKalvexView* view : AllViews())
        if (view->GetDocument() == m_pDocument)
            views.push_back(view);
    return views;
}

WindowPoint CMyKalvexView::ToGlobal(WindowPoint point) {
    const double ratio = devicePixelRatioF();
    const QPoint global =
        mapToGlobal(QPoint(static_cast<int>(point.x / ratio), static_cast<int>(point.y / ratio)));
    return WindowPoint{global.x(), global.y()};
}

void CMyKalvexView::UpdatePopupCommand(CmdUI& ui) {
    if (!UpdateCommand(ui) && !HasCommand(ui.m_nID))
        InteractionView::UpdatePopupCommand(ui);
}

void CMyKalvexView::RunPopupCommand(int id) {
    if (!ExecuteCommand(id))
        InteractionView::RunPopupCommand(id);
}
