// The view's navigation: the camera toolbar's rotation, pan and zoom steps and the keys that
// give them, Esc, the wheel, the middle-button pan, Zoom Fit, the entries of Zoom Window and
// Re-Center, Previous View, the Iso and Cross-Section view commands, the spin step and the
// update handlers. The camera arithmetic is core/NavigationSteps' and core/CameraRotation's.
#include "viewer/view/pane/CMyKalvexView.h"

#include "viewer/core/CameraRotation.h"
#include "viewer/core/CommandIds.h"
#include "viewer/core/PickingJobs.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/SceneQueries.h"
#include "viewer/view/jobs/DimensionCommands.h"
#include "viewer/view/jobs/MeasureCommands.h"
#include "viewer/view/panebase/ViewHost.h"

#include <QMouseEvent>
#include <QWheelEvent>

namespace {

constexpr double kRotationStep = 5.0; // degrees
constexpr double kSpinFactor = 0.15;

} // namespace

NavigationKey NavigationKeyOf(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Left:
        return NavigationKey::kLeft;
    case Qt::Key_Up:
        return NavigationKey::kUp;
    case Qt::Key_Right:
        return NavigationKey::kRight;
    case Qt::Key_Down:
        return NavigationKey::kDown;
    case Qt::Key_Escape:
        return NavigationKey::kEscape;
    default:
        return NavigationKey::kOther;
    }
}

void CMyKalvexView::BindNavigationCommands() {
    OnCommand(ID_CAMERA_ROTATE_UP_RIGHT, [this] { OnRotateAboutUpRight(); });
    OnCommand(ID_CAMERA_ROTATE_UP_LEFT, [this] { OnRotateAboutUpLeft(); });
    OnCommand(ID_CAMERA_ROTATE_PLANE_UP, [this] { OnRotateAboutPlaneUp(); });
    OnCommand(ID_CAMERA_ROTATE_PLANE_DOWN, [this] { OnRotateAboutPlaneDown(); });
    OnCommand(ID_CAMERA_PAN_X_PLUS, [this] { OnPanXPlus(); });
    OnCommand(ID_CAMERA_PAN_X_MINUS, [this] { OnPanXMinus(); });
    OnCommand(ID_CAMERA_PAN_Y_PLUS, [this] { OnPanYPlus(); });
    OnCommand(ID_CAMERA_PAN_Y_MINUS, [this] { OnPanYMinus(); });
    OnCommand(ID_CAMERA_ZOOM_IN, [this] { OnZoomIn(); });
    OnCommand(ID_CAMERA_ZOOM_OUT, [this] { OnZoomOut(); });
    for (int id : {ID_VIEW_ZOOM_FIT, ID_TB_ZOOM_FIT}) {
        OnCommand(id, [this] { OnZoomFit(); });
        OnUpdate(id, [this](CmdUI& ui) { OnUpdateZoomFit(ui); });
    }
    OnCommand(ID_VIEW_ZOOM_FIT_THIS_VIEW, [this] { OnZoomFitThisView(); });
    OnCommand(ID_VIEW_ZOOM_WINDOW, [this] { OnZoomWindow(); });
    OnUpdate(ID_VIEW_ZOOM_WINDOW, [this](CmdUI& ui) { OnUpdateZoomWindow(ui); });
    OnCommand(ID_VIEW_RECENTER, [this] { OnReCenter(); });
    OnUpdate(ID_VIEW_RECENTER, [this](CmdUI& ui) { OnUpdateReCenter(ui); });
    OnCommand(ID_VIEW_PREVIOUS, [this] { OnPreviousView(); });
    OnUpdate(ID_VIEW_PREVIOUS, [this](CmdUI& ui) { OnUpdatePreviousView(ui); });
    OnCommand(ID_VIEW_ISO, [this] { OnViewIso(); });
    OnCommand(ID_VIEW_CROSS_SECTION, [this] { OnViewCrossSection(); });
}

void CMyKalvexView::CameraStep(void (*step)(ViewCamera&)) {
    SavePreviousView();
    step(Camera());
    DrawCameraStep();
}

void CMyKalvexView::OnRotateAboutUpRight() {
    CameraStep([](ViewCamera& c) { ::RotateAboutUp(c, kRotationStep); });
}

void CMyKalvexView::OnRotateAboutUpLeft() {
    CameraStep([](ViewCamera& c) { ::RotateAboutUp(c, -kRotationStep); });
}

void CMyKalvexView::OnRotateAboutPlaneUp() {
    CameraStep([](ViewCamera& c) { ::RotateAboutViewHorizontal(c, -kRotationStep); });
}

void CMyKalvexView::OnRotateAboutPlaneDown() {
    CameraStep([](ViewCamera& c) { ::RotateAboutViewHorizontal(c, kRotationStep); });
}

void CMyKalvexView::PanCommand(PanDirection direction) {
    SavePreviousView();
    PanStep(Camera(), direction);
    DrawCameraStep();
}

void CMyKalvexView::OnPanXPlus() {
    PanCommand(PanDirection::kXPlus);
}

void CMyKalvexView::OnPanXMinus() {
    PanCommand(PanDirection::kXMinus);
}

void CMyKalvexView::OnPanYPlus() {
    PanCommand(PanDirection::kYPlus);
}

void CMyKalvexView::OnPanYMinus() {
    PanCommand(PanDirection::kYMinus);
}

void CMyKalvexView::OnZoomIn() {
    CameraStep(ZoomInStep);
}

void CMyKalvexView::OnZoomOut() {
    CameraStep(ZoomOutStep);
}

void CMyKalvexView::OnZoomFit() {
    // A copy: the list must not move under the loop.
    const std::vector<CMyKalvexView*> views = AllViews();
    for (CMyKalvexView* view : views)
        if (view->GetDocument() == GetDocument()) {
            view->ZoomFit(0);
            // Like the opening's fit, it follows the pane's next size.
            view->MarkOpeningFit();
        }
}

void CMyKalvexView::OnZoomFitThisView() {
    ZoomFit(0);
    MarkOpeningFit();
}

void CMyKalvexView::OnZoomWindow() {
    if (g_nInteractionMode == MODE_ZOOM_WINDOW)
        return;
    SavePreviousView();
    g_nSavedInteractionMode = g_nInteractionMode;
    EnterStep(MODE_ZOOM_WINDOW);
    GetViewHost().ShowPrompt("Hold down the left mouse button while selecting the zoom area");
}

void CMyKalvexView::OnReCenter() {
    if (g_nInteractionMode == MODE_RECENTER)
        return;
    SavePreviousView();
    g_nSavedInteractionMode = g_nInteractionMode;
    if (EnterStep(MODE_RECENTER, Picking::kOn))
        RedrawAllViews(); // the scene shows its vertices while they are picked
    GetViewHost().ShowPrompt("Select new rotation center");
}

void CMyKalvexView::OnPreviousView() {
    RestorePreviousView();
    ForgetPreviousView();
    OnDraw();
}

void CMyKalvexView::OnViewIso() {
    SavePreviousView();
    SetViewType(kViewIso);
}

void CMyKalvexView::OnViewCrossSection() {
    SetViewType(kViewCrossSection);
}

void CMyKalvexView::OnUpdateZoomFit(CmdUI& ui) {
    ui.Enable(!SceneIsEmpty(SceneGraph()));
}

void CMyKalvexView::OnUpdateZoomWindow(CmdUI& ui) {
    const bool loaded = !SceneIsEmpty(SceneGraph());
    ui.Enable(loaded);
    ui.SetCheck(loaded && g_nInteractionMode == MODE_ZOOM_WINDOW ? 1 : 0);
}

void CMyKalvexView::OnUpdateReCenter(CmdUI& ui) {
    const bool loaded = !SceneIsEmpty(SceneGraph());
    ui.Enable(loaded);
    ui.SetCheck(loaded && g_nInteractionMode == MODE_RECENTER ? 1 : 0);
}

void CMyKalvexView::OnUpdatePreviousView(CmdUI& ui) {
    ui.Enable(!SceneIsEmpty(SceneGraph()) && HasPreviousView());
}

void CMyKalvexView::SpinStep() {
    if (IsMoving())
        return;
    RotateAboutUp(kSpinFactor * Drag().spinStepAboutUp);
    OrthonormalizeUp();
    RotateAboutViewHorizontal(kSpinFactor * Drag().spinStepAboutPlane);
    OrthonormalizeUp();
    OnDraw();
}

void CMyKalvexView::OnKeyDown(NavigationKey key, bool shift, bool ctrl) {
    if (const int command = NavigationCommandOfKey(key, shift, ctrl)) {
        ExecuteCommand(command);
        return;
    }
    if (key != NavigationKey::kEscape || shift || ctrl)
        return;
    ViewHost& host = GetViewHost();
    if (host.IsEndDimensioningVisible())
        EndDimensioning(this);
    else if (host.IsMeasurementOutputVisible())
        EndMeasurement(this);
}

bool CMyKalvexView::OnMouseWheel(int delta, double x, double y) {
    if (delta == 0)
        return true; // a horizontal turn, or the start or end of a touchpad scroll
    SavePreviousView();
    WheelZoomStep(Camera(), delta, g_bInvertWheelZoom != 0, x, y);
    DrawCameraStep();
    return true;
}

void CMyKalvexView::OnMButtonDown(WindowPoint point) {
    SetMotion(PaneMotion::kPanning);
    m_bMiddlePan = true;
    if (HasViewHost())
        GetViewHost().SetDragName("Pan");
    // The pane keeps the mouse until the release: Qt's implicit grab of a pressed button.
    BeginDrag(point);
    SavePreviousView();
}

void CMyKalvexView::OnMButtonUp(WindowPoint) {
    SetMotion(PaneMotion::kNone);
    m_bMiddlePan = false;
    if (HasViewHost())
        GetViewHost().SetDragName("");
    OrthonormalizeUp();
    OnDraw();
}

void CMyKalvexView::wheelEvent(QWheelEvent* event) {
    const double ratio = devicePixelRatioF();
    OnMouseWheel(event->angleDelta().y(), event->position().x() * ratio,
                 event->position().y() * ratio);
    event->accept();
}

bool CMyKalvexView::MiddleButtonEvent(QMouseEvent* event, WindowPoint point) {
    if (event->button() != Qt::MiddleButton)
        return false;
    if (event->type() == QEvent::MouseButtonPress)
        OnMButtonDown(point);
    else if (event->type() == QEvent::MouseButtonRelease && m_bMiddlePan)
        OnMButtonUp(point);
    return true;
}

// The camera values a fit sets or keeps.
static std::vector<double> FitKey(const ViewCamera& c) {
    return {c.m_dTarget[0], c.m_dTarget[1], c.m_dTarget[2], c.m_dAzimuth, c.m_dElevation,
            c.m_dDistance,  c.m_dUp[0],     c.m_dUp[1],     c.m_dUp[2],   double(c.m_nViewType)};
}

void CMyKalvexView::MarkOpeningFit() {
    m_openingFit = FitKey(Camera());
    m_openingFitSize[0] = Camera().m_dViewportWidth;
    m_openingFitSize[1] = Camera().m_dViewportHeight;
}

bool CMyKalvexView::ShowsOpeningFit() const {
    return !m_openingFit.empty() && m_openingFit == FitKey(Camera());
}

bool CMyKalvexView::ResizedSinceOpeningFit() const {
    // In device pixels, as the viewport is set when the pane is resized.
    const double ratio = devicePixelRatioF();
    return static_cast<int>(width() * ratio) != static_cast<int>(m_openingFitSize[0]) ||
           static_cast<int>(height() * ratio) != static_cast<int>(m_openingFitSize[1]);
}
