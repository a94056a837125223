// A pane's projections and frame.
#include "viewer/view/panebase/PaneDrawing.h"

#include "interfaces/ISceneGraphLooks.h"
#include "interfaces/ISceneGraphMotion.h"

#include "viewer/core/GlMatrix.h"
#include "viewer/core/GridLayout.h"
#include "viewer/core/ViewLooks.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/SceneQueries.h"
#include "viewer/view/feedback/LabelText.h"
#include "viewer/view/feedback/ModelLabels.h"
#include "interfaces/SceneGraphDrawModes.h"

#include <GL/gl.h>

#include <cstring>

// Draws one pane's frame into the current OpenGL context. DrawSceneUnflushed opens a FrameScope so
// every projection of the frame shares one scene box, then exchanges the camera with
// g_SharedCamera, sets GL state, loads the projection and draws grid and axes. It then tells the
// scene graph whether to draw its lighter form, runs the fast pass while dragging or the full pass
// otherwise, and finally draws the corner triad. Each projection is also recorded in m_loaded, so
// label batches place text without reading matrices back from GL.
void DrawGlText(const char* text) {
    glListBase(kGlyphListBase);
    glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
}

// A pane with no document yields a null scene graph, which the callers check for.
ISceneGraph* PaneDrawing::SceneGraph() const {
    CMyKalvexDoc* doc = GetDocument();
    return doc ? doc->GetSceneGraph() : nullptr;
}

// The box stays default-constructed unless GetBoundBox returns S_OK with err 1; only then is empty
// cleared.
SceneBox PaneDrawing::ReadSceneBox() const {
    SceneBox box;
    ISceneGraph* sg = SceneGraph();
    if (SceneIsEmpty(sg))
        return box;
    LONG err = 0;
    if (sg->GetBoundBox(0, box.minPoint, box.maxPoint, &err) == S_OK && err == 1)
        box.empty = false;
    return box;
}

// The post-increment lets only the outermost scope, the one that found depth 0, read the box. When
// not dragging, every frame reads it. During a drag, the first frame reads it (m_bDragBoxRead
// still false) and later frames reuse it. Storing `dragging` makes the first frame after the drag,
// and the first of the next drag, read it again.
PaneDrawing::FrameScope::FrameScope(PaneDrawing& pane) : m_pane(pane) {
    if (m_pane.m_nFrameDepth++ != 0)
        return;
    const bool dragging = m_pane.IsMoving();
    if (!dragging || !m_pane.m_bDragBoxRead)
        m_pane.m_frameBox = m_pane.ReadSceneBox();
    m_pane.m_bDragBoxRead = dragging;
}

// Only the counter drops; the box stays for FrameBox and for later projections.
PaneDrawing::FrameScope::~FrameScope() {
    --m_pane.m_nFrameDepth;
}

// Lights 0 and 1 and the ambient light as `l` gives them, in model coordinates (the model-view
// matrix is the identity here).
static void ApplyLights(const SceneLights& l) {
    // The lights' own ambient is zero, so only the model ambient lights unlit sides.
    const GLfloat none[4] = {0, 0, 0, 1};
    const GLfloat key[4] = {l.keyDiffuse, l.keyDiffuse, l.keyDiffuse, 1};
    const GLfloat fill[4] = {l.fillDiffuse, l.fillDiffuse, l.fillDiffuse, 1};
    const GLfloat ambient[4] = {l.ambient, l.ambient, l.ambient, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_POSITION, l.keyPosition);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, key);
    glLightfv(GL_LIGHT0, GL_AMBIENT, none);
    // Light 1 is disabled when the fill strength is zero or less, so a fill from an earlier frame
    // does not linger.
    if (l.fillDiffuse > 0) {
        glLightfv(GL_LIGHT1, GL_POSITION, l.fillPosition);
        glLightfv(GL_LIGHT1, GL_DIFFUSE, fill);
        glLightfv(GL_LIGHT1, GL_AMBIENT, none);
        glLightfv(GL_LIGHT1, GL_SPECULAR, none);
        glEnable(GL_LIGHT1);
    } else {
        glDisable(GL_LIGHT1);
    }
}

// Reads the viewport already set. Only full projections use the scene box: inside a frame the
// shared one, otherwise a fresh reading. An invalid setup returns before any GL state changes.
void PaneDrawing::ApplyProjection(int viewType, const double target[3], double az, double el,
                                  double dist, int full, int noClear) {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Only the picture's projections read the scene's box (the corner's are fixed).
    SceneBox box;
    if (full == 1)
        box = m_nFrameDepth > 0 ? m_frameBox : ReadSceneBox();
    const ProjectionSetup s =
        ComputeProjection(Camera(), viewType, target, az, el, dist, full, box, viewport);
    if (!s.valid)
        return;
    if (s.smoothShade)
        glShadeModel(GL_SMOOTH);
    // Clears only full projections that allow it; overlays and labels pass noClear 1 to keep the
    // picture.
    if (full == 1 && noClear == 0)
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    // In a pick pass the current projection is pushed before the new one replaces it, so the
    // caller can pop back to it.
    if (m_camera.m_bPickPass == 1)
        glPushMatrix();
    glLoadMatrixd(s.matrix);
    // m_loaded mirrors what GL now holds, model-view as identity, for LabelBatch::SetProjection.
    GlIdentity(m_loaded.modelView);
    std::memcpy(m_loaded.projection, s.matrix, sizeof m_loaded.projection);
    std::memcpy(m_loaded.viewport, viewport, sizeof m_loaded.viewport);
    if (s.twoSided)
        glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, 0.5f);
    if (s.light)
        ApplyLights(s.lights);
    if (s.frontFaceCcw)
        glFrontFace(GL_CCW);
}

void PaneDrawing::SetProjection(int full, int noClear) {
    ApplyProjection(m_camera.m_nViewType, m_camera.m_dTarget, m_camera.m_dAzimuth,
                    m_camera.m_dElevation, m_camera.m_dDistance, full, noClear);
}

// Takes all twelve shared values, viewport and view type included, so labels follow the last
// published frame. The (1, 1) projection skips the clear.
ProjectionState PaneDrawing::LabelProjection() {
    TakeAllSharedCamera();
    SetProjection(1, 1);
    return CurrentGlProjection();
}

void PaneDrawing::DrawModelLabels(QPainter* painter, const ProjectionState& projection,
                                  int windowHeight) {
    // The cross-section view without a cut shows no notes.
    if (!(m_camera.m_nViewType == kViewCrossSection && g_bCrossSection == 0) &&
        g_bMarkupsVisible == 1)
        DrawNoteLabels(painter, GetDocument(), projection, windowHeight, m_camera.m_nViewType);
    DrawDimensionLabels(painter, GetDocument(), projection, windowHeight, m_camera.m_nViewType,
                        m_camera.m_dDistance);
}

// The eye is computed in double and narrowed to float.
void PaneDrawing::GetEyePoint(float* x, float* y, float* z) const {
    double eye[3];
    EyePoint(Camera(), eye);
    *x = static_cast<float>(eye[0]);
    *y = static_cast<float>(eye[1]);
    *z = static_cast<float>(eye[2]);
}

// Writes target, angles, distance, up, viewport size and view type. TakeSharedCamera reads back
// only target, angles, distance and up.
void PaneDrawing::PublishCamera() const {
    SharedCamera& c = g_SharedCamera;
    std::memcpy(c.target, m_camera.m_dTarget, sizeof c.target);
    c.azimuth = m_camera.m_dAzimuth;
    c.elevation = m_camera.m_dElevation;
    c.distance = m_camera.m_dDistance;
    std::memcpy(c.up, m_camera.m_dUp, sizeof c.up);
    c.viewportWidth = m_camera.m_dViewportWidth;
    c.viewportHeight = m_camera.m_dViewportHeight;
    c.viewType = m_camera.m_nViewType;
}

// Adds the viewport size and view type to what TakeSharedCamera copies.
void PaneDrawing::TakeAllSharedCamera() {
    TakeSharedCamera();
    m_camera.m_dViewportWidth = g_SharedCamera.viewportWidth;
    m_camera.m_dViewportHeight = g_SharedCamera.viewportHeight;
    m_camera.m_nViewType = g_SharedCamera.viewType;
}

void PaneDrawing::TakeSharedCamera() {
    const SharedCamera& c = g_SharedCamera;
    std::memcpy(m_camera.m_dTarget, c.target, sizeof m_camera.m_dTarget);
    m_camera.m_dAzimuth = c.azimuth;
    m_camera.m_dElevation = c.elevation;
    m_camera.m_dDistance = c.distance;
    std::memcpy(m_camera.m_dUp, c.up, sizeof m_camera.m_dUp);
}

// The grid painter of each axis view and the target's coordinates it takes.
struct GridPainter {
    int type;
    void (*paint)(double, double, double, double, double, double, LabelBatch*);
    // Indices into the target: top and bottom take target[0], target[1]; front and back target[0],
    // target[2]; right and left target[1], target[2].
    int h, v;
};

// Perspective, iso and cross-section have no entry and so get no grid.
static constexpr GridPainter kGridPainters[] = {
    {kViewTop, DrawGridTop, 0, 1},     {kViewBottom, DrawGridBottom, 0, 1},
    {kViewFront, DrawGridFront, 0, 2}, {kViewBack, DrawGridBack, 0, 2},
    {kViewRight, DrawGridRight, 1, 2}, {kViewLeft, DrawGridLeft, 1, 2},
};

// Depth testing is off while the grid and its labels draw, so the model cannot hide them, and it
// is turned back on after. The aspect passed is width over height, for example 800/600 = 1.33.
void PaneDrawing::DrawGrid() {
    for (const GridPainter& g : kGridPainters) {
        if (g.type != m_camera.m_nViewType)
            continue;
        glDisable(GL_DEPTH_TEST);
        LabelBatch labels(CurrentGlyphAtlas());
        labels.SetProjection(m_loaded);
        g.paint(m_camera.m_dTarget[g.h], m_camera.m_dTarget[g.v], m_camera.m_dDistance,
                m_camera.m_dViewportWidth, m_camera.m_dViewportHeight,
                m_camera.m_dViewportWidth / m_camera.m_dViewportHeight, &labels);
        labels.Draw(m_loaded.viewport);
        glEnable(GL_DEPTH_TEST);
    }
}

namespace {

// A frame that takes longer than this is too slow to follow the mouse.
double g_turningFrameBudget = 0.050;

// Tells the scene graph how to draw the frames that follow; false when it cannot draw lighter.
bool SendMotion(ISceneGraph* sg, LONG state) {
    // False when there is no scene graph or it offers no motion interface; the queried interface
    // is released after the one call.
    ISceneGraphMotion* motion = nullptr;
    if (!sg ||
        sg->QueryInterface(IID_ISceneGraphMotion, reinterpret_cast<void**>(&motion)) != S_OK ||
        !motion)
        return false;
    motion->SetMotionDrawing(state);
    motion->Release();
    return true;
}

} // namespace

void PaneDrawing::SetTurningFrameBudget(double seconds) {
    g_turningFrameBudget = seconds;
}

// With the setting on, a last whole frame of 0.08 s against a 0.05 s budget gives true; 0.03 s
// gives false. Before the first whole frame m_fullFrameSeconds is 0, so this is false.
bool PaneDrawing::WouldDrawLighter() const {
    return g_bLighterWhileTurning && m_fullFrameSeconds > g_turningFrameBudget;
}

void PaneDrawing::DrawScene(int offscreen, int takeShared) {
    DrawSceneUnflushed(offscreen, takeShared);
    glFlush();
}

void PaneDrawing::DrawSceneUnflushed(int offscreen, int takeShared) {
    // Held for the whole frame, so the picture, grid and axis projections share one box reading.
    const FrameScope frame(*this);
    if (takeShared)
        TakeAllSharedCamera();
    else
        PublishCamera();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHT0);
    glEnable(GL_LINE_STIPPLE);
    glEnable(GL_DITHER);
    // Only view types 0 through 8 load a projection here and get a grid and the axis triad.
    if (m_camera.m_nViewType >= 0 && m_camera.m_nViewType <= 8) {
        SetProjection(1, 0);
        DrawGrid();
        // The depth test is on: the letters may follow all three arrows.
        LabelBatch letters(CurrentGlyphAtlas());
        letters.SetProjection(m_loaded);
        // The triad scales with the camera: at distance 200 the arrows are 6 units long.
        DrawAxisTriad(static_cast<float>(0.03 * m_camera.m_dDistance), 0, &letters);
        letters.Draw(m_loaded.viewport);
    }
    const bool dragging = IsMoving();
    // Pictures off screen are always whole; the forms are built beside drawing from the first
    // frame on, so they are there when the user starts turning.
    const bool lighter = !offscreen && (dragging || m_bStepMoving) && WouldDrawLighter();
    ISceneGraph* sg = SceneGraph();
    // Off when the setting is off, Moving when this frame is lighter, AtRest otherwise.
    // m_bDrewLighter is true only when the interface took the message and the frame is lighter.
    m_bDrewLighter = SendMotion(sg, !g_bLighterWhileTurning ? kMotionDrawingOff
                                    : lighter               ? kMotionDrawingMoving
                                                            : kMotionDrawingAtRest) &&
                     lighter;
    // A wheel or key step is not a drag, so it takes the full pass, in the lighter form where
    // chosen.
    if (dragging)
        DrawFastPass();
    else
        DrawFullPass(offscreen);
    // Returns the scene graph to at-rest drawing so the next frame is whole unless it chooses
    // otherwise again.
    if (lighter)
        SendMotion(sg, kMotionDrawingAtRest);
    if (!offscreen)
        DrawCorner();
}

// Sends nothing when SceneGraphEye fails. Viewing type 0 is perspective and 1 any other view.
void PaneDrawing::SendCamera(ISceneGraph* sg) {
    double eye[3];
    if (!SceneGraphEye(Camera(), eye))
        return;
    float camPoint[3], targetPoint[3];
    for (int i = 0; i < 3; ++i) {
        camPoint[i] = static_cast<float>(eye[i]);
        targetPoint[i] = static_cast<float>(m_camera.m_dTarget[i]);
    }
    LONG err = 0;
    sg->SetCamera(camPoint, targetPoint, &err);
    sg->SetViewingType(0, m_camera.m_nViewType == kViewPerspective ? 0 : 1, &err);
    sg->SetZoomFactor(SceneGraphZoomFactor(Camera()), &err);
}

// The shifted section plane point and the normal as float.
// The looks the settings choose, for a scene graph that offers them.
static void SendLooks(ISceneGraph* sg) {
    // Scene graphs without the looks interface are skipped. Pixels per millimetre come from the
    // off-screen setting when it is positive, else the screen constant.
    ISceneGraphLooks* looks = nullptr;
    if (sg->QueryInterface(IID_ISceneGraphLooks, reinterpret_cast<void**>(&looks)) != S_OK ||
        !looks)
        return;
    looks->SetLineWeightsShown(g_bLineWeights);
    looks->SetContrastingEdgeColors(g_bContrastingEdges);
    looks->SetPixelsPerMillimetre(g_dOffscreenPixelsPerMm > 0 ? g_dOffscreenPixelsPerMm
                                                              : kScreenPixelsPerMillimetre);
    looks->Release();
}

static void SectionPlane(float point[3], float normal[3]) {
    double p[3];
    ShiftedCrossSectionPoint(p);
    for (int i = 0; i < 3; ++i) {
        point[i] = static_cast<float>(p[i]);
        normal[i] = static_cast<float>(g_dXSectNormal[i]);
    }
}

// How the scene is drawn in `drawing` (0 normal, 1 simple, 2 section outline) while the plane
// cuts it: closed solids capped unless the user chose the hollow look.
static LONG CutDrawMode(LONG drawing) {
    // Adds the capped flag to the draw mode, for example 0 becomes ZelDrawCapped when capping is
    // on.
    return g_bCapCrossSections ? drawing + ZelDrawCapped : drawing;
}

// Whether the plane clips the scene (a transparent section shows the whole model).
static bool CutClips() {
    return g_bCrossSection == 1 && g_bTransparentXSection != 1;
}

// The cross-section view draws the capped outline. A transparent section switches the plane off,
// draws the whole model and then the plane. A clipping section switches the plane on and draws
// capped. Otherwise the model is drawn plainly.
void PaneDrawing::DrawFullPass(int offscreen) {
    CMyKalvexDoc* doc = GetDocument();
    DrawViewerObjectsFull(doc, m_camera.m_dDistance);
    ISceneGraph* sg = SceneGraph();
    if (sg) {
        LONG err = 0;
        SendCamera(sg);
        SendLooks(sg);
        if (offscreen) {
            // The picture's own clear colour (white paper for a print, the user's background for
            // an export): the scene graph fills hidden lines with it.
            GLfloat clear[4] = {1, 1, 1, 1};
            glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
            sg->SetBackgroundColor(0, clear[0], clear[1], clear[2], &err);
        } else
            sg->SetBackgroundColor(0, g_BackgroundColor[0], g_BackgroundColor[1],
                                   g_BackgroundColor[2], &err);
        sg->SetOptionsShadeMode(
            0, g_bPickingActive == 1 && g_bVerticesVisibleOnPicking == 1 ? 2 : 0, &err);
        if (m_camera.m_nViewType == kViewCrossSection) {
            sg->Draw(0, CutDrawMode(2), &err);
        } else if (g_bCrossSection == 1 && g_bTransparentXSection == 1) {
            float point[3], normal[3];
            SectionPlane(point, normal);
            sg->SwitchCrossSectionPlane(0, 0, &err);
            sg->Draw(0, 0, &err);
            sg->DrawClipPlane(0, point, normal, &err);
        } else if (g_bCrossSection == 1) {
            sg->SwitchCrossSectionPlane(0, 1, &err);
            sg->Draw(0, CutDrawMode(0), &err);
        } else {
            sg->Draw(0, 0, &err);
        }
    }
    // Depth testing is turned off before the dimensions so they draw over the model.
    glDisable(GL_DEPTH_TEST);
    if (doc)
        doc->m_graphObjList.DrawDimensions(m_camera.m_dDistance);
}

// Unlike the full pass, the background is always the user's and the shade mode is not sent.
// Without dynamic shading the simple mode 1 draws, capped only when the plane clips.
void PaneDrawing::DrawFastPass() {
    CMyKalvexDoc* doc = GetDocument();
    DrawViewerObjectsFast(doc, m_camera.m_dDistance);
    ISceneGraph* sg = SceneGraph();
    if (sg) {
        LONG err = 0;
        SendCamera(sg);
        SendLooks(sg);
        sg->SetBackgroundColor(0, g_BackgroundColor[0], g_BackgroundColor[1], g_BackgroundColor[2],
                               &err);
        if (m_camera.m_nViewType == kViewCrossSection) {
            sg->Draw(0, CutDrawMode(2), &err);
        } else if (!g_bDynamicShading) {
            sg->Draw(0, CutClips() ? CutDrawMode(1) : 1, &err);
        } else {
            sg->Draw(0, CutClips() ? CutDrawMode(0) : 0, &err);
            if (g_bCrossSection && g_bTransparentXSection == 1) {
                float point[3], normal[3];
                SectionPlane(point, normal);
                sg->DrawClipPlane(0, point, normal, &err);
            }
        }
    }
    glDisable(GL_DEPTH_TEST);
    if (doc)
        doc->m_graphObjList.DrawDimensions(m_camera.m_dDistance);
}

// The corner of each view type: the projection's target and distance, the shift of the axis
// views' triad, its size and the label.
struct CornerStyle {
    int type;
    bool axisView;
    double shift[3];
    float size;
    const char* label;
};

static constexpr CornerStyle kCorners[] = {
    {kViewPerspective, false, {0, 0, 0}, 0.08f, "Persp"},
    {kViewIso, false, {0, 0, 0}, 0.1f, "Iso"},
    {kViewTop, true, {-10, -10, 0}, 5, "Top"},
    {kViewBottom, true, {-10, -10, 0}, 5, "Bottom"},
    {kViewFront, true, {-10, 0, -10}, 5, "Front"},
    {kViewBack, true, {-10, 0, -10}, 5, "Back"},
    {kViewRight, true, {0, -10, -10}, 5, "Right"},
    {kViewLeft, true, {0, -10, -10}, 5, "Left"},
    {kViewCrossSection, false, {0, 0, 0}, 0.1f, "XSection"},
};

// The last table entry matching the view type is used; a type with no entry draws no corner.
void PaneDrawing::DrawCorner() {
    const CornerStyle* corner = nullptr;
    for (const CornerStyle& c : kCorners)
        if (c.type == m_camera.m_nViewType)
            corner = &c;
    if (!corner)
        return;
    // The triad goes into a 60x60 square at the window's lower left.
    glViewport(0, 0, 60, 60);
    // Axis views keep the pane's target at distance 30 and shift the triad; other views centre it
    // on the origin at distance 1.
    if (corner->axisView) {
        ApplyProjection(m_camera.m_nViewType, m_camera.m_dTarget, m_camera.m_dAzimuth,
                        m_camera.m_dElevation, 30, 0, 0);
        glTranslated(corner->shift[0], corner->shift[1], corner->shift[2]);
    } else {
        const double origin[3] = {0, 0, 0};
        ApplyProjection(m_camera.m_nViewType, origin, m_camera.m_dAzimuth, m_camera.m_dElevation, 1,
                        0, 0);
    }
    glDisable(GL_DEPTH_TEST);
    DrawAxisTriad(corner->size, 1);
    const int width = static_cast<int>(m_camera.m_dViewportWidth);
    const int height = static_cast<int>(m_camera.m_dViewportHeight);
    // Back to the whole pane with a pixel orthographic projection; `window` mirrors it so the
    // label batch places text in pixels.
    glViewport(0, 0, width, height);
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    ProjectionState window{};
    GlIdentity(window.modelView);
    GlIdentity(window.projection);
    GlOrtho(window.projection, 0, width, 0, height, -1, 1);
    window.viewport[2] = width;
    window.viewport[3] = height;
    const float olive[3] = {0.6f, 0.6f, 0.2f}, yellow[3] = {1, 1, 0};
    const float* color = LightBackground() ? olive : yellow;
    LabelBatch label(CurrentGlyphAtlas());
    label.SetProjection(window);
    // The label sits near the top-left corner: for a height of 600 its baseline is at y 586.5.
    const double at[3] = {3.5, height - 13.5, 0};
    label.Add(at, color, corner->label);
    label.Draw(window.viewport);
    glEnable(GL_DEPTH_TEST);
}

// Leaves the projection matrix selected and depth testing off.
void PaneDrawing::DrawActiveFrameGL() {
    const int width = static_cast<int>(m_camera.m_dViewportWidth);
    const int height = static_cast<int>(m_camera.m_dViewportHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glViewport(0, 0, width, height);
    glOrtho(0, width, 0, height, -1, 1);
    if (IsActivePane())
        glColor3f(1, 0, 0);
    else
        glColor3f(1, 1, 1);
    glDisable(GL_DEPTH_TEST);
    glBegin(GL_LINE_STRIP);
    // Half-pixel offsets put the lines on pixel centres: for a width of 800 the strip runs from x
    // 0.5 to 799.5, covering the first and last columns.
    glVertex2d(0.5, 0.5);
    glVertex2d(width - 0.5, 0.5);
    glVertex2d(width - 0.5, height - 0.5);
    glVertex2d(0.5, height - 0.5);
    glVertex2d(0.5, 0.5);
    glEnd();
}
