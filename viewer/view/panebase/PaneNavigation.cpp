// The pane's navigation: the camera steps, the keys, the wheel, the middle-button pan, the fits,
// Previous View, the view types and the spin step.
#include "viewer/view/panebase/PaneNavigation.h"

#include "viewer/core/CameraRotation.h"
#include "viewer/core/CommandIds.h"
#include "viewer/core/CommandTarget.h"
#include "viewer/core/PickingJobs.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/FKalvexSavedView.h"
#include "viewer/document/OpeningFit.h"
#include "viewer/document/SceneQueries.h"
#include "viewer/view/panebase/ViewHost.h"

#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <iterator>

namespace {

// Each rotate command turns the camera by this many degrees; the right and left commands, and the
// plane up and down commands, pass it with opposite signs.
constexpr double kRotationStep = 5.0; // degrees
// SpinStep replays this share of the last drag step's rotation. For example, a drag step of 20
// degrees about the up axis spins 0.15 × 20 = 3 degrees on each spin step.
constexpr double kSpinFactor = 0.15;

// Every pane's navigation in the order the panes were made: Zoom Fit fits each of a document.
std::vector<PaneNavigation*>& Navigations() {
    // The list is a function-local static, made on first use. Constructors append to it and
    // destructors erase from it, so it holds only live navigations.
    static std::vector<PaneNavigation*> navigations;
    return navigations;
}

// The camera values a fit sets or keeps.
std::vector<double> FitKey(const ViewCamera& c) {
    // The viewport size is not among these ten values; MarkOpeningFit keeps it apart in
    // m_openingFitSize. The view type is stored as a double so that one vector comparison covers
    // it too.
    return {c.m_dTarget[0], c.m_dTarget[1], c.m_dTarget[2], c.m_dAzimuth, c.m_dElevation,
            c.m_dDistance,  c.m_dUp[0],     c.m_dUp[1],     c.m_dUp[2],   double(c.m_nViewType)};
}

} // namespace

// Only these six Qt keys map to navigation keys. Every other code gives kOther, which
// RunKeyCommand hands to NavigationCommandOfKey like any other key.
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
    case Qt::Key_Home:
        return NavigationKey::kHome;
    default:
        return NavigationKey::kOther;
    }
}

// Registering here lets ZoomFitAll and HomeAll reach the sibling panes. The view, command map and
// window are held by reference, so they must outlive this object.
PaneNavigation::PaneNavigation(InteractionView& view, CommandTarget& commands, QWidget& window)
    : m_view(view), m_commands(commands), m_window(window) {
    Navigations().push_back(this);
}

// This erases every entry equal to this object, so a later ZoomFitAll or HomeAll never steps a
// destroyed navigation.
PaneNavigation::~PaneNavigation() {
    auto& navigations = Navigations();
    navigations.erase(std::remove(navigations.begin(), navigations.end(), this), navigations.end());
}

void PaneNavigation::BindCommands() {
    // These seven view types go through SwitchViewType, which keeps the previous view and fits the
    // model. Iso is bound separately below. Cross-section goes to SetViewType, which neither keeps
    // a previous view nor fits.
    const std::pair<int, int> viewTypes[] = {{ID_VIEW_PERSPECTIVE, kViewPerspective},
                                             {ID_VIEW_TOP, kViewTop},
                                             {ID_VIEW_FRONT, kViewFront},
                                             {ID_VIEW_RIGHT, kViewRight},
                                             {ID_VIEW_BOTTOM, kViewBottom},
                                             {ID_VIEW_LEFT, kViewLeft},
                                             {ID_VIEW_BACK, kViewBack}};
    // Lambdas cannot capture structured bindings before C++20, so each binding is copied into an
    // init-capture.
    for (const auto& [id, type] : viewTypes)
        m_commands.OnCommand(id, [this, type = type] { SwitchViewType(type); });
    const std::pair<int, PanDirection> pans[] = {{ID_CAMERA_PAN_X_PLUS, PanDirection::kXPlus},
                                                 {ID_CAMERA_PAN_X_MINUS, PanDirection::kXMinus},
                                                 {ID_CAMERA_PAN_Y_PLUS, PanDirection::kYPlus},
                                                 {ID_CAMERA_PAN_Y_MINUS, PanDirection::kYMinus}};
    for (const auto& [id, direction] : pans)
        m_commands.OnCommand(id, [this, direction = direction] { Pan(direction); });
    m_commands.OnCommand(ID_CAMERA_ROTATE_UP_RIGHT, [this] { RotateAboutUpRight(); });
    m_commands.OnCommand(ID_CAMERA_ROTATE_UP_LEFT, [this] { RotateAboutUpLeft(); });
    m_commands.OnCommand(ID_CAMERA_ROTATE_PLANE_UP, [this] { RotateAboutPlaneUp(); });
    m_commands.OnCommand(ID_CAMERA_ROTATE_PLANE_DOWN, [this] { RotateAboutPlaneDown(); });
    m_commands.OnCommand(ID_CAMERA_ZOOM_IN, [this] { ZoomIn(); });
    m_commands.OnCommand(ID_CAMERA_ZOOM_OUT, [this] { ZoomOut(); });
    // Both the menu item and the toolbar button share one fit handler and one update handler.
    for (int id : {ID_VIEW_ZOOM_FIT, ID_TB_ZOOM_FIT}) {
        m_commands.OnCommand(id, [this] { ZoomFitAll(); });
        m_commands.OnUpdate(id, [this](CmdUI& ui) { UpdateZoomFit(ui); });
    }
    m_commands.OnCommand(ID_VIEW_ZOOM_FIT_THIS_VIEW, [this] { ZoomFitThis(); });
    m_commands.OnCommand(ID_VIEW_ZOOM_WINDOW, [this] { ZoomWindow(); });
    m_commands.OnUpdate(ID_VIEW_ZOOM_WINDOW, [this](CmdUI& ui) { UpdateZoomWindow(ui); });
    m_commands.OnCommand(ID_VIEW_RECENTER, [this] { ReCenter(); });
    m_commands.OnUpdate(ID_VIEW_RECENTER, [this](CmdUI& ui) { UpdateReCenter(ui); });
    m_commands.OnCommand(ID_VIEW_PREVIOUS, [this] { PreviousView(); });
    m_commands.OnUpdate(ID_VIEW_PREVIOUS, [this](CmdUI& ui) { UpdatePreviousView(ui); });
    m_commands.OnCommand(ID_VIEW_ISO, [this] { SwitchViewType(kViewIso); });
    m_commands.OnCommand(ID_VIEW_CROSS_SECTION, [this] { SetViewType(kViewCrossSection); });
    m_commands.OnCommand(ID_VIEW_HOME, [this] { HomeAll(); });
    m_commands.OnUpdate(ID_VIEW_HOME, [this](CmdUI& ui) { UpdateHome(ui); });
}

// The previous view is saved before the step, so Previous View returns to the camera as it was
// just before this step. The plain function pointer accepts only capture-less lambdas, which is
// what the rotate methods pass.
void PaneNavigation::CameraStep(void (*step)(ViewCamera&)) {
    m_view.SavePreviousView();
    step(m_view.Camera());
    DrawCameraStep();
}

void PaneNavigation::RotateAboutUpRight() {
    CameraStep([](ViewCamera& c) { RotateAboutUp(c, kRotationStep); });
}

void PaneNavigation::RotateAboutUpLeft() {
    CameraStep([](ViewCamera& c) { RotateAboutUp(c, -kRotationStep); });
}

void PaneNavigation::RotateAboutPlaneUp() {
    CameraStep([](ViewCamera& c) { RotateAboutViewHorizontal(c, -kRotationStep); });
}

void PaneNavigation::RotateAboutPlaneDown() {
    CameraStep([](ViewCamera& c) { RotateAboutViewHorizontal(c, kRotationStep); });
}

// Pan cannot use CameraStep, because PanStep needs the direction as well as the camera. It follows
// the same order: save, step, draw.
void PaneNavigation::Pan(PanDirection direction) {
    m_view.SavePreviousView();
    PanStep(m_view.Camera(), direction);
    DrawCameraStep();
}

void PaneNavigation::ZoomIn() {
    CameraStep(ZoomInStep);
}

void PaneNavigation::ZoomOut() {
    CameraStep(ZoomOutStep);
}

// The match is by document pointer, so this pane is always one of the panes stepped.
template <class Step> void PaneNavigation::ForEachOfItsDocument(Step step) {
    // A copy: the list must not move under the loop.
    const std::vector<PaneNavigation*> navigations = Navigations();
    for (PaneNavigation* navigation : navigations)
        if (navigation->m_view.GetDocument() == m_view.GetDocument())
            step(*navigation);
}

void PaneNavigation::ZoomFitAll() {
    ForEachOfItsDocument([](PaneNavigation& n) { n.ZoomFitThis(); });
}

void PaneNavigation::ZoomFitThis() {
    // MarkOpeningFit records the camera that ZoomFit just produced. ShowsOpeningFit can then tell
    // whether the camera is still untouched when the pane is later resized.
    m_view.ZoomFit(0);
    MarkOpeningFit();
}

void PaneNavigation::ZoomWindow() {
    // A second Zoom Window while already in this mode returns here. Without the guard it would
    // store MODE_ZOOM_WINDOW itself as the mode to go back to.
    if (g_nInteractionMode == MODE_ZOOM_WINDOW)
        return;
    // The camera before the zoom rectangle is kept, so Previous View can undo the zoom.
    m_view.SavePreviousView();
    g_nSavedInteractionMode = g_nInteractionMode;
    EnterStep(MODE_ZOOM_WINDOW);
    GetViewHost().ShowPrompt("Hold down the left mouse button while selecting the zoom area");
}

void PaneNavigation::ReCenter() {
    // This is the same guard as in ZoomWindow, so the saved mode stays the one that was active
    // before Re-Center.
    if (g_nInteractionMode == MODE_RECENTER)
        return;
    m_view.SavePreviousView();
    g_nSavedInteractionMode = g_nInteractionMode;
    if (EnterStep(MODE_RECENTER, Picking::kOn))
        RedrawAllViews(); // the scene shows its vertices while they are picked
    GetViewHost().ShowPrompt("Select new rotation center");
}

void PaneNavigation::PreviousView() {
    // The saved view is restored once and then forgotten, so it cannot be applied a second time.
    m_view.RestorePreviousView();
    m_view.ForgetPreviousView();
    m_view.RedrawNow();
}

void PaneNavigation::SetViewType(int type) {
    // Only the type changes here: there is no fit and no saved previous view, so the camera keeps
    // its target and distance.
    m_view.Camera().m_nViewType = type;
    m_view.RedrawNow();
}

void PaneNavigation::SwitchViewType(int type) {
    m_view.SavePreviousView();
    // Iso keeps the current camera. An empty scene has nothing to fit, so it only takes the new
    // type.
    if (type == kViewIso || SceneIsEmpty(m_view.SceneGraph())) {
        SetViewType(type);
        return;
    }
    // This copy is taken right after SavePreviousView, so it holds the camera as the command found
    // it; the fit would otherwise put its own starting camera in that place.
    FKalvexSavedView before;
    before.CopyFrom(m_view.PreviousView());
    // The type is set before the fit, so the fit is computed for the new view type.
    m_view.Camera().m_nViewType = type;
    FitKeepingPreviousView(before);
}

void PaneNavigation::FitKeepingPreviousView(const FKalvexSavedView& before) {
    // The fit keeps the camera it starts from as the previous view: the command's is wanted.
    // Nor is this fit the opening's: a new size would fit again and drop the previous view.
    m_view.FitCamera(0);
    // The previous view is put back after FitCamera, which replaced it.
    m_view.SetPreviousView(before);
    m_view.RedrawNow();
}

void PaneNavigation::HomeAll() {
    ForEachOfItsDocument([](PaneNavigation& n) { n.HomeThis(); });
}

void PaneNavigation::HomeThis() {
    // An empty scene returns before anything is saved, so Previous View stays as it was.
    if (SceneIsEmpty(m_view.SceneGraph()))
        return;
    m_view.SavePreviousView();
    FKalvexSavedView before;
    before.CopyFrom(m_view.PreviousView());
    // A negative opening means TakeHomeIfDue has recorded nothing yet. In that case Home only
    // refits with the current view type and direction.
    if (m_home.opening >= 0) {
        ViewCamera& camera = m_view.Camera();
        camera.m_nViewType = m_home.viewType;
        camera.m_dAzimuth = m_home.azimuth;
        camera.m_dElevation = m_home.elevation;
        std::copy(std::begin(m_home.up), std::end(m_home.up), camera.m_dUp);
    }
    FitKeepingPreviousView(before);
}

void PaneNavigation::UpdateHome(CmdUI& ui) {
    ui.Enable(!SceneIsEmpty(m_view.SceneGraph()));
}

// When there is no document, the opening count is 0. Such a pane records one Home against 0 and
// then keeps it.
void PaneNavigation::TakeHomeIfDue() {
    const CMyKalvexDoc* document = m_view.GetDocument();
    const int opening = document ? document->Openings() : 0;
    // While an opening runs or its fit waits, the picture is not yet the one it shows first.
    if (m_home.opening == opening || (document && document->m_bBusy != 0) ||
        g_bZoomFitPending != 0 || SceneIsEmpty(m_view.SceneGraph()))
        return;
    const ViewCamera& camera = m_view.Camera();
    // Only the type, direction and up vector are kept; HomeThis lets the fit supply the target and
    // the distance.
    m_home.opening = opening;
    m_home.viewType = camera.m_nViewType;
    m_home.azimuth = camera.m_dAzimuth;
    m_home.elevation = camera.m_dElevation;
    std::copy(std::begin(camera.m_dUp), std::end(camera.m_dUp), m_home.up);
}

void PaneNavigation::UpdateZoomFit(CmdUI& ui) {
    ui.Enable(!SceneIsEmpty(m_view.SceneGraph()));
}

void PaneNavigation::UpdateZoomWindow(CmdUI& ui) {
    const bool loaded = !SceneIsEmpty(m_view.SceneGraph());
    ui.Enable(loaded);
    // The check mark shows only while a model is loaded and this mode is the current interaction.
    ui.SetCheck(loaded && g_nInteractionMode == MODE_ZOOM_WINDOW ? 1 : 0);
}

void PaneNavigation::UpdateReCenter(CmdUI& ui) {
    const bool loaded = !SceneIsEmpty(m_view.SceneGraph());
    ui.Enable(loaded);
    ui.SetCheck(loaded && g_nInteractionMode == MODE_RECENTER ? 1 : 0);
}

void PaneNavigation::UpdatePreviousView(CmdUI& ui) {
    // This needs both a model and a saved previous view.
    ui.Enable(!SceneIsEmpty(m_view.SceneGraph()) && m_view.HasPreviousView());
}

void PaneNavigation::SpinStep() {
    // Nothing spins while the view is moving. Spinning does not save a previous view, so it never
    // replaces the one a command kept.
    if (m_view.IsMoving())
        return;
    ViewCamera& camera = m_view.Camera();
    RotateAboutUp(camera, kSpinFactor * m_view.Drag().spinStepAboutUp);
    // Each rotation is followed by OrthonormalizeUp, so the second rotation starts from the camera
    // the first one left.
    OrthonormalizeUp(camera);
    RotateAboutViewHorizontal(camera, kSpinFactor * m_view.Drag().spinStepAboutPlane);
    OrthonormalizeUp(camera);
    m_view.RedrawNow();
}

bool PaneNavigation::RunKeyCommand(NavigationKey key, bool shift, bool ctrl) {
    // A command of 0 means the key gives none. The false return lets the caller handle the key
    // some other way.
    const int command = NavigationCommandOfKey(key, shift, ctrl);
    if (command == 0)
        return false;
    // The command goes through the command map, so a key runs the same handler as its toolbar
    // button, including that handler's saved previous view.
    m_commands.ExecuteCommand(command);
    return true;
}

// Every wheel call returns true, so the caller treats the event as handled even when nothing
// zooms.
bool PaneNavigation::Wheel(int delta, double x, double y) {
    if (delta == 0)
        return true; // a horizontal turn, or the start or end of a touchpad scroll
    m_view.SavePreviousView();
    // WheelZoomStep decides the direction from the sign of delta and the invert flag.
    WheelZoomStep(m_view.Camera(), delta, g_bInvertWheelZoom != 0, x, y);
    DrawCameraStep();
    return true;
}

void PaneNavigation::WheelEvent(QWheelEvent* event) {
    // Qt gives positions in logical pixels, and Wheel wants device pixels. At a ratio of 2, the
    // point (100, 50) becomes (200, 100). Only the vertical wheel delta is used.
    const double ratio = m_window.devicePixelRatioF();
    Wheel(event->angleDelta().y(), event->position().x() * ratio, event->position().y() * ratio);
    event->accept();
}

void PaneNavigation::MiddleButtonDown(WindowPoint point) {
    m_view.SetMotion(PaneMotion::kPanning);
    // The flag lets MiddleButtonEvent end a pan only when this pane started one.
    m_bMiddlePan = true;
    if (HasViewHost())
        GetViewHost().SetDragName("Pan");
    // The pane keeps the mouse until the release: Qt's implicit grab of a pressed button.
    m_view.BeginDrag(point);
    m_view.SavePreviousView();
}

void PaneNavigation::MiddleButtonUp(WindowPoint) {
    m_view.SetMotion(PaneMotion::kNone);
    m_bMiddlePan = false;
    if (HasViewHost())
        GetViewHost().SetDragName("");
    // When the pan ends, the up vector is orthonormalized and the whole frame is drawn.
    OrthonormalizeUp(m_view.Camera());
    m_view.RedrawNow();
}

bool PaneNavigation::MiddleButtonEvent(QMouseEvent* event, WindowPoint point) {
    // Every middle-button event returns true and is consumed, even a release with no pan under
    // way, which does nothing.
    if (event->button() != Qt::MiddleButton)
        return false;
    if (event->type() == QEvent::MouseButtonPress)
        MiddleButtonDown(point);
    else if (event->type() == QEvent::MouseButtonRelease && m_bMiddlePan)
        MiddleButtonUp(point);
    return true;
}

void PaneNavigation::DrawCameraStep() {
    // A pane too slow for the step draws the lighter model now and the whole one once the steps
    // stop coming (a held key repeats them, a wheel turns several).
    const bool lighter = m_view.WouldDrawLighter();
    // The lighter-drawing flag is set before RedrawNow, so this frame draws in the lighter mode
    // when the pane is too slow.
    m_view.SetStepMoving(lighter);
    m_view.RedrawNow();
    if (!lighter)
        return;
    // The timer is made once, when first needed. Its parent is the window, so Qt deletes it along
    // with the window.
    if (!m_settleTimer) {
        m_settleTimer = new QTimer(&m_window);
        m_settleTimer->setSingleShot(true);
        QObject::connect(m_settleTimer, &QTimer::timeout, &m_window, [this] {
            m_view.SetStepMoving(false);
            m_view.RedrawNow();
        });
    }
    // Calling start on a running timer restarts it. If a held key repeats every 30 ms, the lighter
    // model stays until 250 ms after the last repeat.
    m_settleTimer->start(kSettleMilliseconds);
}

void PaneNavigation::MarkOpeningFit() {
    // This fills the value that ShowsOpeningFit compares against and the size that
    // ResizedSinceOpeningFit compares against.
    m_openingFit = FitKey(m_view.Camera());
    m_openingFitSize[0] = m_view.Camera().m_dViewportWidth;
    m_openingFitSize[1] = m_view.Camera().m_dViewportHeight;
}

bool PaneNavigation::ShowsOpeningFit() const {
    // An empty key means no fit has been recorded. The comparison is exact, so any change to the
    // camera after the fit ends the match.
    return !m_openingFit.empty() && m_openingFit == FitKey(m_view.Camera());
}

bool PaneNavigation::ResizedSinceOpeningFit() const {
    // In device pixels, as the viewport is set when the pane is resized.
    const double ratio = m_window.devicePixelRatioF();
    // Both sides are cut to int. A width of 801 at a ratio of 1.25 gives 1001.25, which becomes
    // 1001 and equals a stored 1001.0.
    return static_cast<int>(m_window.width() * ratio) != static_cast<int>(m_openingFitSize[0]) ||
           static_cast<int>(m_window.height() * ratio) != static_cast<int>(m_openingFitSize[1]);
}
