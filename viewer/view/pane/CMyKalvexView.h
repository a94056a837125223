// The model view: one OpenGL pane of the main window with its own context, camera and view type.
// It paints at once when told (OnDraw), keeps the pick feedback of the step in progress in its
// overlay list until the next "redraw now", draws the note and dimension labels over each frame
// and prints through the off-screen renderer.
#pragma once

#include "viewer/core/CameraRotation.h"
#include "viewer/core/CommandTarget.h"
#include "viewer/core/NavigationSteps.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/FKalvexGraphicObject.h"
#include "viewer/document/FKalvexSavedView.h"
#include "viewer/view/interaction/InteractionController.h"
#include "viewer/view/panebase/InteractionView.h"
#include "viewer/view/panebase/CrossSectionPlane.h"
#include "viewer/view/panebase/KeptPicture.h"
#include "viewer/view/panebase/PaneNavigation.h"
#include "viewer/view/output/PaneOutput.h"
#include "viewer/view/panebase/PaneRoster.h"
#include "viewer/view/pane/ScenePicks.h"
#include "viewer/view/feedback/OverlayList.h"
#include "viewer/view/feedback/StepFeedback.h"
#include "viewer/view/panebase/ViewHost.h"

#include <QOpenGLWidget>

#include <functional>
#include <memory>
#include <vector>

class CMyKalvexDoc;
class QFont;
class QPainter;
class QPrinter;
struct ProjectionState;

class CMyKalvexView : public QOpenGLWidget, public InteractionView, public CommandTarget {
public:
    explicit CMyKalvexView(CMyKalvexDoc* document, QWidget* parent = nullptr);
    ~CMyKalvexView() override;

    CMyKalvexDoc* GetDocument() const override { return m_pDocument; }
    bool IsActivePane() const override;

    // The main frame's active view; the first view made is active until the frame says otherwise.
    static void SetActiveView(CMyKalvexView* view);
    static CMyKalvexView* GetActiveView();
    // Every view, in the order they were made.
    static const std::vector<CMyKalvexView*>& AllViews();
    // Run before every frame of every view (outside the paint): the document's pending zoom fit.
    static void SetBeforeDrawHook(std::function<void()> hook);

    // Redraw now: the overlay list is emptied, RestorePickFeedback adds what the current step
    // needs, and the pane paints at once, the model included (a new kept picture).
    void OnDraw();
    // Printing (PaneOutput). The print path: the frame off screen at twice the pane's size on
    // white, fitted to the page. A PDF printed to a file is written beside the file and renamed
    // over it once whole, so a failed print leaves no part of a file.
    void OnDraw(QPrinter* printer) { m_output.PrintPage(printer); }
    // One page; unless previewing, the print dialog, and false when the user cancels it.
    bool OnPreparePrinting(QPrinter* printer, bool preview) {
        return m_output.PreparePrinting(printer, preview);
    }
    void OnBeginPrinting(QPrinter*) {}
    void OnEndPrinting(QPrinter*) {}
    // File > Print: the dialog, then the page on the printer the host keeps.
    void OnFilePrint() { m_output.Print(); }
    // File > Print Preview: the page as printed, in the host's preview until it is closed.
    void OnFilePrintPreview() { m_output.PrintPreview(); }
    // Print, the preview and the picture exports are greyed while the scene is empty.
    void OnUpdatePictureCommand(CmdUI& ui) { m_output.UpdatePictureCommand(ui); }
    void OnActivateView(bool activate, CMyKalvexView* activated, CMyKalvexView* deactivated);
    // The active-pane frame shown at once over the kept picture (the overlay list stays).
    void PaintActiveFrame();
    // The selected nodes' highlight over the picture until the next redraw.
    void DrawSelectionHighlight();
    // Re-adds the feedback of the interaction step in progress (the lines and markers of the
    // points picked so far) and shows its prompt again; called by every redraw now.
    virtual void RestorePickFeedback() {
        if (const char* prompt = m_stepFeedback.Restore())
            GetViewHost().ShowPrompt(prompt);
    }
    OverlayList& Overlays() { return m_overlays; }
    // The overlay list shown at once over the kept picture, without a redraw of the feedback;
    // the model is drawn only when the picture is stale (the camera, the size or a view setting
    // changed since it was taken).
    void ShowOverlays();

    // The picture's projection, computed from this pane's own camera and the box of the kept
    // picture (the scene has not changed since: a change redraws).
    ProjectionState OverlayProjection() const;

    // Camera (PaneNavigation).
    // The fit of an opening: remembered, so that a new window size can fit again while the
    // camera has not moved since.
    void MarkOpeningFit() { m_navigation.MarkOpeningFit(); }
    bool ShowsOpeningFit() const { return m_navigation.ShowsOpeningFit(); }
    // Whether the pane's size is no longer the one its opening fit was made for.
    bool ResizedSinceOpeningFit() const { return m_navigation.ResizedSinceOpeningFit(); }
    // The pane fits the scene to its own size just before it next paints: a pane just made
    // always, one resized by a new layout while it still shows the opening's fit (its size is
    // known only once the layout is applied).
    void FitBeforeNextPaint(bool onlyOpeningFit) {
        m_nFitBeforePaint = onlyOpeningFit ? kFitIfOpeningFit : kFitAlways;
    }
    // The view type shown at once; the view-type commands keep the camera as the previous view
    // first.
    void SetViewType(int type) { m_navigation.SetViewType(type); }
    void OnViewPerspective() { m_navigation.SwitchViewType(kViewPerspective); }
    void OnViewTop() { m_navigation.SwitchViewType(kViewTop); }
    void OnViewFront() { m_navigation.SwitchViewType(kViewFront); }
    void OnViewRight() { m_navigation.SwitchViewType(kViewRight); }
    void OnViewBottom() { m_navigation.SwitchViewType(kViewBottom); }
    void OnViewLeft() { m_navigation.SwitchViewType(kViewLeft); }
    void OnViewBack() { m_navigation.SwitchViewType(kViewBack); }
    // Picking (window points in device pixels, y from the top; see core/PickGeometry.h). A pane
    // without a client area picks nothing.
    // The scene's box a pick's matrix is made with: the kept picture's while it is current.
    SceneBox PickBox() const;
    // 1 and the vertex under the cursor: an annotation object's first, else the scene's nearest
    // to the eye unless a surface hides it; else 0 (the pane's picks, ScenePicks).
    int PickVertex(int x, int y, float* ox, float* oy, float* oz) {
        return m_scenePicks.PickVertex(x, y, ox, oy, oz);
    }
    int FindVertex(int x, int y, bool clipObjects, float* out) {
        return m_scenePicks.FindVertex(x, y, clipObjects, out);
    }
    int PickObjectVertex(int x, int y, float* ox, float* oy, float* oz) {
        return m_scenePicks.PickObjectVertex(x, y, ox, oy, oz);
    }
    // 1 and the point on the scene's edge under the cursor, else 0.
    int PickEdgePoint(int x, int y, float* ox, float* oy, float* oz) {
        return m_scenePicks.PickEdgePoint(x, y, ox, oy, oz);
    }
    // The pick feedback, shown at once over the kept picture until the next redraw now.
    void DrawPickMarker(float x, float y, float z) override {
        const float p[3] = {x, y, z};
        m_stepFeedback.AddMarker(p);
        ShowOverlays();
    }
    void DrawPickLine(float x1, float y1, float z1, float x2, float y2, float z2) override {
        const float p[3] = {x1, y1, z1}, q[3] = {x2, y2, z2};
        m_stepFeedback.AddLine(p, q);
        ShowOverlays();
    }
    void DrawPickPolyline(int count, const double* xs, const double* ys,
                          const double* zs) override {
        m_stepFeedback.AddPolyline(count, xs, ys, zs);
        ShowOverlays();
    }
    void ProjectPointToWindow(double x, double y, double z, int* out) {
        m_scenePicks.ProjectPointToWindow(x, y, z, out);
    }

    // The picture of the pane out of the program (PaneOutput): BMP and JPEG files drawn again
    // off screen on the user's background, and the clipboard from the screen.
    void OnExportBmp() { m_output.ExportBmp(); }
    void OnExportJpeg() { m_output.ExportJpeg(); }
    void OnEditCopy() { m_output.CopyPicture(); }

    // Navigation (PaneNavigation): the camera toolbar's and the arrow keys' steps (each keeps the
    // previous view and redraws this pane), Zoom Fit of every pane or of this one, the entries of
    // Zoom Window and Re-Center (the press that completes them is the mouse handling's), Previous
    // View, the Iso and Cross-Section view commands, the spin step, and their update handlers.
    PaneNavigation& Navigation() { return m_navigation; }
    void OnRotateAboutUpRight() { m_navigation.RotateAboutUpRight(); }
    void OnRotateAboutUpLeft() { m_navigation.RotateAboutUpLeft(); }
    void OnRotateAboutPlaneUp() { m_navigation.RotateAboutPlaneUp(); }
    void OnRotateAboutPlaneDown() { m_navigation.RotateAboutPlaneDown(); }
    void OnPanXPlus() { m_navigation.Pan(PanDirection::kXPlus); }
    void OnPanXMinus() { m_navigation.Pan(PanDirection::kXMinus); }
    void OnPanYPlus() { m_navigation.Pan(PanDirection::kYPlus); }
    void OnPanYMinus() { m_navigation.Pan(PanDirection::kYMinus); }
    void OnZoomIn() { m_navigation.ZoomIn(); }
    void OnZoomOut() { m_navigation.ZoomOut(); }
    void OnZoomFit() { m_navigation.ZoomFitAll(); }
    void OnZoomFitThisView() { m_navigation.ZoomFitThis(); }
    void OnZoomWindow() { m_navigation.ZoomWindow(); }
    void OnReCenter() { m_navigation.ReCenter(); }
    void OnPreviousView() { m_navigation.PreviousView(); }
    void OnViewIso() { m_navigation.SwitchViewType(kViewIso); }
    void OnViewCrossSection() { m_navigation.SetViewType(kViewCrossSection); }
    void OnUpdateZoomFit(CmdUI& ui) { m_navigation.UpdateZoomFit(ui); }
    void OnUpdateZoomWindow(CmdUI& ui) { m_navigation.UpdateZoomWindow(ui); }
    void OnUpdateReCenter(CmdUI& ui) { m_navigation.UpdateReCenter(ui); }
    void OnUpdatePreviousView(CmdUI& ui) { m_navigation.UpdatePreviousView(ui); }
    // One step of spinning: replays part of the last rotate-drag step (nothing while a drag runs).
    void SpinStep() { m_navigation.SpinStep(); }
    // A navigation key with Shift and Ctrl as held; Esc ends a running measurement or
    // dimensioning.
    void OnKeyDown(NavigationKey key, bool shift, bool ctrl);
    // One zoom step per wheel message about the model point under (x, y) (device pixels): in
    // for a positive delta (turned away from the user), out for a negative one, the other way
    // round when the wheel setting inverts it; a message without a vertical turn does nothing.
    bool OnMouseWheel(int delta, double x, double y) { return m_navigation.Wheel(delta, x, y); }
    // The middle-button pan: from the press to the release the mouse's moves pan the camera
    // (the interaction's drag handling, as a Shift drag does).
    void OnMButtonDown(WindowPoint point) { m_navigation.MiddleButtonDown(point); }
    void OnMButtonUp(WindowPoint point) { m_navigation.MiddleButtonUp(point); }

    // A camera step of the wheel, a key or a camera button drawn at once: lighter on a slow
    // pane, whole again once no step came for kSettleMilliseconds.
    void DrawCameraStep() { m_navigation.DrawCameraStep(); }
    static constexpr int kSettleMilliseconds = PaneNavigation::kSettleMilliseconds;

    void RotateAboutUp(double degrees) { ::RotateAboutUp(Camera(), degrees); }
    void RotateAboutViewHorizontal(double degrees) {
        ::RotateAboutViewHorizontal(Camera(), degrees);
    }
    void OrthonormalizeUp() { ::OrthonormalizeUp(Camera()); }

    // Whether the pane has a working OpenGL context (false after a failed creation: it paints
    // nothing).
    bool HasContext() const { return m_bContextReady; }
    // Whether this process can make the panes' OpenGL contexts at all; the first call that finds
    // it cannot says so once. A pane that cannot have a context stays hidden rather than take
    // its window down with it.
    static bool CanMakeContext();
    void setVisible(bool visible) override;
    // The picture of the pane as it shows now (device pixels).
    QImage GrabPicture() { return grabFramebuffer(); }

    // Whether the next Check for Updates of this view is the automatic one start-up began.
    bool IsAutomaticUpdateCheck() const { return m_bAutomaticUpdateCheck == 1; }
    void SetAutomaticUpdateCheck(bool automatic) { m_bAutomaticUpdateCheck = automatic ? 1 : 0; }

    // The mouse handling of this pane (the widget's events go to it).
    InteractionController& Interaction() { return m_interaction; }

    // InteractionView.
    ViewPicks& Picks() override { return m_scenePicks; }
    void DrawRadiusCircle(const float first[3], const float centre[3], const float second[3],
                          const float normal[3]) override;
    void SetRubberBand(const WindowPoint* from, const WindowPoint* to) override;
    void HighlightNode(int nodeID) override;
    void RedrawNow() override { OnDraw(); }
    void ShowHoverItems(const std::vector<OverlayItem>& items, bool show) override;
    std::vector<InteractionView*> DocumentViews() override;
    WindowPoint ToGlobal(WindowPoint point) override;
    void TakeKeyboardFocus() override { setFocus(); }
    void UpdatePopupCommand(CmdUI& ui) override;
    void RunPopupCommand(int id) override;

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintGL() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override { m_navigation.WheelEvent(event); }

private:
    // OnDraw's common start, before the paint: an empty scene leaves the cross-section view, the
    // pending zoom fit, the grid-too-fine rule.
    void PrepareFrame();
    void FitToPaneSize();
    std::vector<LabelSpot> FitLabels() override;
    // Whether the scene graph is missing or holds nothing.
    bool HasEmptyScene() const;
    void PaintScreen();
    // The scene, the grid, the triads and the labels: what the kept picture holds.
    void PaintPicture();
    // The active-pane frame and the overlay items over the picture.
    void PaintOverPicture();
    // Whether a note or a dimension may want a label (the painter is made only then).
    bool HasLabels() const;
    void PaintNow();
    void ReportLater(const char* text, unsigned type);

    CMyKalvexDoc* m_pDocument;
    int m_bLowColorWarned = 0;
    int m_bAutomaticUpdateCheck = 0;
    OverlayList m_overlays;
    StepFeedback m_stepFeedback{m_overlays, Camera()};
    KeptPicture m_keptPicture;
    InteractionController m_interaction{*this};
    ScenePicks m_scenePicks{*this};
    PaneNavigation m_navigation{*this, *this, *this};
    PaneOutput m_output{*this, *this, *this};
    SceneBox m_pictureBox; // the scene's box when the kept picture was drawn
    bool m_bContextReady = false;
    bool m_bContextReported = false;
    bool m_bInPaint = false;
    enum { kNoFit, kFitAlways, kFitIfOpeningFit } m_nFitBeforePaint = kNoFit;
    bool m_bFramePainted = false;  // painted at once, not yet composed
    bool m_bSceneDeferred = false; // a resize's paint while no window shows the pane
};
