// The model view as a window: construction, context, painting, the active-pane frame, the
// selection highlight.
#include "viewer/view/pane/CMyKalvexView.h"

#include "viewer/core/CameraMath.h"
#include "viewer/core/Geometry.h"
#include "viewer/core/GlMatrix.h"
#include "viewer/core/GridLayout.h"
#include "viewer/core/ViewerState.h"
#include "viewer/core/Notices.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/FKalvexDimension.h"
#include "viewer/document/SceneQueries.h"
#include "platform/ui/MessageBox.h"
#include "viewer/view/commands/DisplayCommands.h"
#include "viewer/view/jobs/CrossSectionCommands.h"
#include "viewer/view/jobs/DimensionCommands.h"
#include "viewer/view/pane/FirstFrameClock.h"
#include "viewer/view/feedback/GlyphLists.h"
#include "viewer/view/jobs/MeasureCommands.h"
#include "viewer/view/jobs/NoteCommands.h"
#include "viewer/view/picking/SelectionCommands.h"
#include "viewer/view/storedviews/StoredViewCommands.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QSurfaceFormat>
#include <QTimer>
#include <QWindow>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

std::vector<CMyKalvexView*>& Views() {
    static std::vector<CMyKalvexView*> views;
    return views;
}

std::function<void()>& BeforeDrawHook() {
    static std::function<void()> hook;
    return hook;
}

const char kGridTooFineText[] = "Warning. Grid has been switched off because the grid\nstep it "
                                "was too small for the current view settings.";
const char kLowColorText[] =
    "Your display is set for 256 colors.\n\nYou need to set it to 32768 (32K) colors,\nHi-Color or "
    "True Color to run Kalvex.\n\nYou can change the number of colors by:\n    1. Open the "
    "Windows 'Control Panel'\n    2. Select: 'Display' item\n    3. Select: 'Settings' Tab (top "
    "menu)\n    4. In 'Color Palette' select: 32768,\n        Hi-Color or True Color\n    5. "
    "Restart Kalvex\n";
const char kNoContextText[] = "Error! Cannot create the OpenGL context of the view.";

} // namespace

// Compatibility profile (immediate mode), depth and stencil.
static QSurfaceFormat PaneFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    return format;
}

bool CMyKalvexView::CanMakeContext() {
    static int known = -1;
    if (known == -1) {
        QOffscreenSurface surface;
        surface.setFormat(PaneFormat());
        surface.create();
        QOpenGLContext probe;
        probe.setFormat(PaneFormat());
        bool ok = surface.isValid() && probe.create() && probe.makeCurrent(&surface);
        if (ok) {
            ok = glGetString(GL_VERSION) != nullptr;
            probe.doneCurrent();
        }
        known = ok ? 1 : 0;
        if (!ok)
            kx::MessageBox(kNoContextText, "Kalvex", kx::MB_OK | kx::MB_ICONERROR);
    }
    return known == 1;
}

void CMyKalvexView::setVisible(bool visible) {
    QOpenGLWidget::setVisible(visible && CanMakeContext());
}

CMyKalvexView::CMyKalvexView(CMyKalvexDoc* document, QWidget* parent)
    : QOpenGLWidget(parent), m_pDocument(document) {
    setFormat(PaneFormat());
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The framebuffer keeps its picture between paints: a frame painted at once stays there.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    WatchFirstFrame(this);

    NormalizeVector(&Camera().m_dUp[0], &Camera().m_dUp[1], &Camera().m_dUp[2]);
    OrthonormalizeUp();
    SavePreviousView();
    ForgetPreviousView();
    g_bXSectFrom2Points = 0;
    // A new pane starts from the camera of the view drawn last.
    TakeSharedCamera();
    AddDisplayCommands(*this, *this);
    m_output.BindCommands();
    // The view-type commands among them reach the pane that is active when they route.
    m_navigation.BindCommands();
    AddMeasureCommands(*this, *this);
    AddNoteCommands(*this, *this, m_interaction);
    AddDimensionCommands(*this, *this, m_interaction);
    AddSelectionCommands(*this, *this);
    AddCrossSectionCommands(*this, *this);
    AddStoredViewCommands(*this, *this);
    Views().push_back(this);
    PaneRoster::Enter(this);
}

CMyKalvexView::~CMyKalvexView() {
    auto& views = Views();
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
    PaneRoster::Leave(this);
}

bool CMyKalvexView::IsActivePane() const {
    return PaneRoster::Active() == this;
}

void CMyKalvexView::SetActiveView(CMyKalvexView* view) {
    CMyKalvexView* previous = GetActiveView();
    PaneRoster::SetActive(view);
    if (view)
        view->OnActivateView(true, view, previous != view ? previous : nullptr);
}

CMyKalvexView* CMyKalvexView::GetActiveView() {
    // Only window panes enter the roster.
    return static_cast<CMyKalvexView*>(PaneRoster::Active());
}

const std::vector<CMyKalvexView*>& CMyKalvexView::AllViews() {
    return Views();
}

void CMyKalvexView::SetBeforeDrawHook(std::function<void()> hook) {
    BeforeDrawHook() = std::move(hook);
}

void CMyKalvexView::ReportLater(const char* text, unsigned type) {
    // Shown after the current paint: no dialog runs inside a paint.
    const std::string message = text;
    QTimer::singleShot(0, [message, type] { kx::MessageBox(message, "Kalvex", type); });
}

void CMyKalvexView::initializeGL() {
    QOpenGLContext* ctx = context();
    if (!ctx || !ctx->isValid() || !glGetString(GL_VERSION)) {
        if (!m_bContextReported)
            ReportLater(kNoContextText, kx::MB_OK | kx::MB_ICONERROR);
        m_bContextReported = true;
        return;
    }
    const QSurfaceFormat f = ctx->format();
    const int colorBits = f.redBufferSize() + f.greenBufferSize() + f.blueBufferSize();
    if (colorBits > 0 && colorBits <= 8) {
        if (!m_bLowColorWarned)
            kx::MessageBox(kLowColorText, "Kalvex", kx::MB_OK | kx::MB_ICONERROR);
        m_bLowColorWarned = 1;
        // The program cannot run on such a display: a failure, not a success.
        std::exit(1);
    }
    glClearColor(g_BackgroundColor[0], g_BackgroundColor[1], g_BackgroundColor[2], 1);
    MakeGlyphLists(GlyphFont());
    m_bContextReady = true;
}

void CMyKalvexView::resizeGL(int w, int h) {
    m_bFramePainted = false;
    m_keptPicture.Forget();
    const double ratio = devicePixelRatioF();
    Camera().m_dViewportWidth = static_cast<int>(w * ratio);
    Camera().m_dViewportHeight = static_cast<int>(h * ratio);
    glViewport(0, 0, static_cast<int>(Camera().m_dViewportWidth),
               static_cast<int>(Camera().m_dViewportHeight));
}

void CMyKalvexView::resizeEvent(QResizeEvent* event) {
    // The framebuffer is painted as soon as it is made, but a window not yet on the screen shows
    // none of it: a first showing resizes the pane as the layout settles and the opening's fit
    // follows the last size, so the scene waits for the paint that the window's appearance
    // brings.
    const QWindow* shown = window()->windowHandle();
    m_bSceneDeferred = !(shown && shown->isExposed());
    QOpenGLWidget::resizeEvent(event);
    if (m_bSceneDeferred) {
        m_bSceneDeferred = false;
        update();
    }
}

void CMyKalvexView::paintEvent(QPaintEvent* event) {
    if (m_bInPaint)
        return;
    m_bInPaint = true;
    if (m_nFitBeforePaint == kFitAlways ||
        (m_nFitBeforePaint == kFitIfOpeningFit && ShowsOpeningFit()))
        FitToPaneSize();
    m_nFitBeforePaint = kNoFit;
    if (!m_bFramePainted) {
        try {
            PrepareFrame();
        } catch (...) {
            ReportLater(kPaintErrorText, kx::MB_OK | kx::MB_ICONWARNING);
        }
    }
    QOpenGLWidget::paintEvent(event);
    m_bInPaint = false;
    if (!m_bContextReady && !m_bContextReported && (!context() || !context()->isValid())) {
        m_bContextReported = true;
        ReportLater(kNoContextText, kx::MB_OK | kx::MB_ICONERROR);
    }
}

void CMyKalvexView::FitToPaneSize() {
    // The viewport of the size about to be painted: the context may not have been resized yet.
    const double ratio = devicePixelRatioF();
    Camera().m_dViewportWidth = static_cast<int>(width() * ratio);
    Camera().m_dViewportHeight = static_cast<int>(height() * ratio);
    if (Camera().m_dViewportWidth < 1 || Camera().m_dViewportHeight < 1 || !FitCamera(0))
        return;
    ForgetPreviousView();
    m_keptPicture.Forget();
    MarkOpeningFit();
}

void CMyKalvexView::PrepareFrame() {
    if (ISceneGraph* sg = SceneGraph()) {
        LONG empty = 0;
        sg->IsEmpty(&empty);
        if (empty == 1 && Camera().m_nViewType == kViewCrossSection)
            Camera().m_nViewType = kViewPerspective;
    }
    if (BeforeDrawHook())
        BeforeDrawHook()();
    m_navigation.TakeHomeIfDue();
    if (GridTooFine(Camera().m_nViewType, g_bGridVisible, g_nUnitOfMeasure, Camera().m_dDistance,
                    g_fGridStep)) {
        // Off for this session only: the setting is not written.
        g_bGridVisible = !g_bGridVisible;
        // Nothing to decide: a notice, posted after the paint like any message.
        QTimer::singleShot(0, [] { PostNotice(kGridTooFineText, kx::MB_ICONWARNING); });
    }
}

void CMyKalvexView::paintGL() {
    if (!m_bContextReady)
        return;
    if (m_bSceneDeferred) {
        glClearColor(g_BackgroundColor[0], g_BackgroundColor[1], g_BackgroundColor[2], 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    if (m_bFramePainted) {
        m_bFramePainted = false; // the frame painted at once is still in the framebuffer
        return;
    }
    try {
        PaintScreen();
    } catch (...) {
        g_bRenderingOffscreen = 0;
        g_nOffscreenWidth = 0;
        g_nOffscreenHeight = 0;
        ReportLater(kPaintErrorText, kx::MB_OK | kx::MB_ICONWARNING);
    }
}

void CMyKalvexView::PaintScreen() {
    // One flush when the frame, its labels and overlays are all drawn.
    struct FlushAtEnd {
        ~FlushAtEnd() { glFlush(); }
    } flush;
    // A wheel or key step drawn lighter is a moving frame like a drag's: never kept.
    const int dragging = IsMoving() || m_bStepMoving;
    const std::vector<double> key = KeptPicture::KeyOf(Camera(), dragging);
    const int width = static_cast<int>(Camera().m_dViewportWidth);
    const int height = static_cast<int>(Camera().m_dViewportHeight);
    if (m_keptPicture.Holds(key)) {
        // Only a node's highlight tests depth against the picture.
        const auto& items = m_overlays.Items();
        const bool depth = std::any_of(items.begin(), items.end(), [](const OverlayItem& i) {
            return i.kind == OverlayItem::kNodeHighlight;
        });
        m_keptPicture.Restore(context(), defaultFramebufferObject(), depth);
    } else {
        const auto start = std::chrono::steady_clock::now();
        PaintPicture();
        // A drag replaces its picture at every step: nothing is drawn over it meanwhile.
        if (dragging) {
            m_keptPicture.Forget();
        } else {
            m_keptPicture.Keep(context(), defaultFramebufferObject(), width, height, key);
            // A whole frame at rest, timed to its end: what a moving frame would cost.
            glFinish();
            m_fullFrameSeconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
    PaintOverPicture();
}

void CMyKalvexView::PaintPicture() {
    // The frame, its labels and the feedback over it share one reading of the scene's box.
    const FrameScope frame(*this);
    m_pictureBox = FrameBox();
    // The frame starts from the state the viewer expects whatever the label painter left.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, static_cast<int>(Camera().m_dViewportWidth),
               static_cast<int>(Camera().m_dViewportHeight));
    glClearColor(g_BackgroundColor[0], g_BackgroundColor[1], g_BackgroundColor[2], 1);
    DrawSceneUnflushed(0, 0);
    NotePicturePainted(!m_pictureBox.empty);
    const bool dragging = IsMoving();
    if ((dragging && !g_bDynamicShading) || !HasLabels())
        return;
    const ProjectionState projection = LabelProjection();
    const int height = static_cast<int>(Camera().m_dViewportHeight);
    QPainter painter(this);
    const double ratio = devicePixelRatioF();
    painter.scale(1 / ratio, 1 / ratio); // every label rule is in device pixels
    DrawModelLabels(&painter, projection, height);
    painter.end();
    // The label painter's shader must not stay bound for the next fixed-function drawing.
    context()->functions()->glUseProgram(0);
}

ProjectionState CMyKalvexView::OverlayProjection() const {
    ProjectionState state{};
    ViewCamera camera = Camera();
    camera.m_bPickPass = 0;
    const ProjectionSetup setup = PictureProjection(camera, m_pictureBox);
    GlIdentity(state.modelView);
    std::copy(setup.matrix, setup.matrix + 16, state.projection);
    state.viewport[2] = static_cast<int>(Camera().m_dViewportWidth);
    state.viewport[3] = static_cast<int>(Camera().m_dViewportHeight);
    return state;
}

void CMyKalvexView::PaintOverPicture() {
    DrawActiveFrameGL();
    const auto& items = m_overlays.Items();
    const bool glItems =
        std::any_of(items.begin(), items.end(), [](const OverlayItem& i) { return i.IsGl(); });
    const bool flatItems =
        std::any_of(items.begin(), items.end(), [](const OverlayItem& i) { return !i.IsGl(); });
    if (glItems) {
        const ProjectionState projection = OverlayProjection();
        glViewport(0, 0, static_cast<int>(Camera().m_dViewportWidth),
                   static_cast<int>(Camera().m_dViewportHeight));
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixd(projection.modelView);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixd(projection.projection);
        glDisable(GL_CLIP_PLANE0);
        m_overlays.DrawGl(SceneGraph());
    }
    if (flatItems) {
        QPainter painter(this);
        const double ratio = devicePixelRatioF();
        painter.scale(1 / ratio, 1 / ratio);
        m_overlays.Draw2D(painter);
        painter.end();
        context()->functions()->glUseProgram(0);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
}

bool CMyKalvexView::HasLabels() const {
    if (m_pDocument && m_pDocument->m_graphObjList.HasDimensions())
        return true;
    ISceneGraph* sg = SceneGraph();
    LONG id = 0, err = 0;
    return sg && sg->GetFirstNoteID(&id, &err) == S_OK && err == 1;
}

void CMyKalvexView::PaintNow() {
    // A paint asked for during a paint is the paint under way: it already shows the change.
    if (m_bInPaint || !isVisible())
        return;
    if (!isValid() || !m_bContextReady) {
        update();
        return;
    }
    // The frame goes into the pane's framebuffer at once; the window shows it when it next
    // composes (update), which keeps the frame rather than drawing it again.
    m_bInPaint = true;
    try {
        PrepareFrame();
    } catch (...) {
        ReportLater(kPaintErrorText, kx::MB_OK | kx::MB_ICONWARNING);
    }
    makeCurrent();
    m_bFramePainted = false;
    paintGL();
    doneCurrent();
    m_bFramePainted = true;
    m_bInPaint = false;
    update();
}

void CMyKalvexView::OnDraw() {
    m_keptPicture.Forget();
    m_overlays.Clear();
    ForgetHoverDrawings();
    RestorePickFeedback();
    PaintNow();
}

void CMyKalvexView::ShowOverlays() {
    PaintNow();
}

void CMyKalvexView::PaintActiveFrame() {
    PaintNow();
}

void CMyKalvexView::OnActivateView(bool activate, CMyKalvexView* activated,
                                   CMyKalvexView* deactivated) {
    if (!activate)
        return;
    if (activated)
        activated->PaintActiveFrame();
    if (deactivated)
        deactivated->PaintActiveFrame();
}

void CMyKalvexView::DrawSelectionHighlight() {
    if (HasEmptyScene())
        return;
    OverlayItem highlight;
    highlight.kind = OverlayItem::kNodeHighlight;
    const auto& items = m_overlays.Items();
    if (std::find(items.begin(), items.end(), highlight) == items.end())
        m_overlays.Add(highlight);
    ShowOverlays();
}

bool CMyKalvexView::HasEmptyScene() const {
    return SceneIsEmpty(SceneGraph());
}
