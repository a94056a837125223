// One pane's camera and frame, apart from its window: the projections loaded into the current
// OpenGL context, the frame (camera exchange, GL state, projection, grid, model axes, the viewer's
// objects, the scene graph's full or fast pass, the dimensions, the corner triad and label) and
// the active-pane frame. The pane holds its camera and hands it out; CMyKalvexView is this plus a
// window; tests draw a pane without one.
#pragma once

#include "viewer/core/CameraMath.h"
#include "viewer/core/ViewCamera.h"
#include "interfaces/ISceneGraph.h"

class CMyKalvexDoc;
class LabelBatch;
class QPainter;

// A camera drag of a pane: a zoom (a drag with Ctrl), a rotation (a plain drag) or a pan (a drag
// with Shift, or with the middle button).
enum class PaneMotion { kNone, kZooming, kRotating, kPanning };

class PaneDrawing {
public:
    PaneDrawing() = default;
    virtual ~PaneDrawing() = default;
    PaneDrawing(const PaneDrawing&) = delete;
    PaneDrawing& operator=(const PaneDrawing&) = delete;

    // The pane's camera: what every projection, pick and conversion of the pane reads.
    ViewCamera& Camera() { return m_camera; }
    const ViewCamera& Camera() const { return m_camera; }

    virtual CMyKalvexDoc* GetDocument() const = 0;
    // Whether this pane is the main frame's active view (its frame is red).
    virtual bool IsActivePane() const = 0;

    // The projection of m_nViewType with the pane's own camera (every pick, overlay and
    // conversion: callers pass (1, 1)).
    void SetProjection(int full, int noClear);
    // The camera of the last published frame and its picture projection, loaded into the
    // current context and read back (the labels are placed with it).
    ProjectionState LabelProjection();
    // The note and dimension labels over the picture: `projection` is the picture's
    // (LabelProjection), the window `windowHeight` device pixels high.
    void DrawModelLabels(QPainter* painter, const ProjectionState& projection, int windowHeight);
    void GetEyePoint(float* x, float* y, float* z) const;

    // One frame into the current context and draw buffer, ended by glFlush. offscreen: the scene
    // graph's background is the clear colour already set, and no corner; takeShared: the camera
    // comes from g_SharedCamera instead of going to it.
    void DrawScene(int offscreen, int takeShared);
    // The red (active) or white frame around the pane; leaves depth testing off.
    void DrawActiveFrameGL();
    // The box of node 0 unless the scene graph reports an empty scene (or there is none).
    SceneBox ReadSceneBox() const;
    // While a frame is under way its projections share one reading of the box (the scene does
    // not change inside a frame). Frames nest; the outermost reads the box. The frames of one
    // camera drag share the box read by its first: a drag moves the camera, never the scene,
    // and a large scene takes a noticeable part of a fast frame to measure.
    class FrameScope {
    public:
        explicit FrameScope(PaneDrawing& pane);
        ~FrameScope();
        FrameScope(const FrameScope&) = delete;
        FrameScope& operator=(const FrameScope&) = delete;

    private:
        PaneDrawing& m_pane;
    };
    ISceneGraph* SceneGraph() const;

    // The camera to and from g_SharedCamera: all twelve values, and the five a new pane takes.
    void PublishCamera() const;
    void TakeAllSharedCamera();
    void TakeSharedCamera();

    // The camera drag in progress: the fast pass draws while there is one.
    PaneMotion Motion() const { return m_motion; }
    void SetMotion(PaneMotion motion) { m_motion = motion; }
    bool IsMoving() const { return m_motion != PaneMotion::kNone; }

    // Turning a large model: while the camera moves (a drag, or a wheel or key step whose
    // frame is drawn before the motion settles) a pane whose whole frame took longer than the
    // frame budget draws the scene graph's lighter form, unless the setting is off. Whether a
    // frame drawn while moving would be the lighter form:
    bool WouldDrawLighter() const;
    // Whether the last frame drew the lighter form.
    bool DrewLighter() const { return m_bDrewLighter; }
    // The budget a whole frame must keep to be drawn while moving (seconds; tests lower it).
    static void SetTurningFrameBudget(double seconds);
    // Whether the frames drawn now are a wheel or key step's (lighter where WouldDrawLighter),
    // until the steps settle.
    void SetStepMoving(bool moving) { m_bStepMoving = moving; }

protected:
    bool m_bStepMoving = false;    // a wheel or key step's frame, redrawn whole when motion stops
    double m_fullFrameSeconds = 0; // the last whole frame at rest, 0 before the first
    // The scene's box of the frame under way (inside a FrameScope).
    const SceneBox& FrameBox() const { return m_frameBox; }
    // DrawScene without its glFlush, for a caller that draws more into the frame before it
    // flushes (a flush in the middle costs a software renderer a second pass over the picture).
    void DrawSceneUnflushed(int offscreen, int takeShared);

private:
    ViewCamera m_camera;
    PaneMotion m_motion = PaneMotion::kNone;
    bool m_bDrewLighter = false;
    int m_nFrameDepth = 0;
    SceneBox m_frameBox;
    bool m_bDragBoxRead = false; // m_frameBox is the box of the drag under way
    // What the last projection loaded (model-view identity: the viewer never selects it), so
    // label positions need no reading back.
    ProjectionState m_loaded{};

    void ApplyProjection(int viewType, const double target[3], double az, double el, double dist,
                         int full, int noClear);
    void DrawGrid();
    void DrawFullPass(int offscreen);
    void DrawFastPass();
    void SendCamera(ISceneGraph* sg);
    void DrawCorner();
};

// The model axes (or, forced, the corner triad) as three arrows of size s with their letters.
// With `letters` the arrows are one draw and the letters go to the batch for the caller to draw
// after them (the same picture where the depth test decides what covers what); without, arrow by
// arrow with each letter at once.
void DrawAxisTriad(float size, int force, LabelBatch* letters = nullptr);
// The white arrow and square of the cross-section's plane while the section is on.
void DrawCrossSectionFrame(float size);
// The viewer's own part of a full and of a fast frame.
void DrawViewerObjectsFull(CMyKalvexDoc* document, double distance);
void DrawViewerObjectsFast(CMyKalvexDoc* document, double distance);
// The six grid painters (h, v: the target on the view's horizontal and vertical axes). The labels
// go to `labels` for the caller to draw, or without one are drawn at once.
void DrawGridTop(double h, double v, double dist, double viewportWidth, double viewportHeight,
                 double aspect, LabelBatch* labels = nullptr);
void DrawGridBottom(double h, double v, double dist, double viewportWidth, double viewportHeight,
                    double aspect, LabelBatch* labels = nullptr);
void DrawGridFront(double h, double v, double dist, double viewportWidth, double viewportHeight,
                   double aspect, LabelBatch* labels = nullptr);
void DrawGridBack(double h, double v, double dist, double viewportWidth, double viewportHeight,
                  double aspect, LabelBatch* labels = nullptr);
void DrawGridRight(double h, double v, double dist, double viewportWidth, double viewportHeight,
                   double aspect, LabelBatch* labels = nullptr);
void DrawGridLeft(double h, double v, double dist, double viewportWidth, double viewportHeight,
                  double aspect, LabelBatch* labels = nullptr);
// Text at the current raster position through the glyph lists at base 1000.
void DrawGlText(const char* text);
