// A pane as its mouse handling sees it: the camera and drag flags (PaneDrawing), the records of
// the press, the drag, the hover and the selection, the picks (ViewPicks) and what the handling
// asks of the pane: feedback items, redraws, the highlight of a node, the
// other panes of the document. CMyKalvexView is the window's one; tests script their own.
#pragma once

#include "viewer/document/FKalvexSavedView.h"
#include "viewer/view/feedback/ModelLabels.h"
#include "viewer/view/feedback/OverlayList.h"
#include "viewer/view/panebase/PaneDrawing.h"

#include <memory>
#include <string>
#include <vector>

class FKalvexGraphicObject;
struct CmdUI;

// The parts of a note's label that a note pick tells apart.
constexpr int kNoteZoneText = 1;
constexpr int kNoteZoneUrl = 2;
constexpr int kNoteZoneLabel = 3;

// The picks a click needs, answered by the pane's own pick helpers and the scene graph.
// Window points are client pixels with y from the top; points are model millimetres.
class ViewPicks {
public:
    virtual ~ViewPicks() = default;
    // 1 and the vertex under the point (the annotation objects first, then the scene), else 0.
    virtual int PickVertex(int x, int y, float* ox, float* oy, float* oz) = 0;
    // 1 and the point on the edge under the point, else 0.
    virtual int PickEdgePoint(int x, int y, float* ox, float* oy, float* oz) = 0;
    // In an axis view the two in-plane coordinates of the point (the depth coordinate 0) and
    // the view type; 0 and three zeros in the other views.
    virtual int ScreenToWorldInAxisView(int x, int y, double* ox, double* oy, double* oz) = 0;
    // The scene graph holds no node and no note.
    virtual bool IsSceneEmpty() = 0;
    // The annotation object under the point: a dimension's label first (while dimensions
    // show), then the objects' selection pass; null for none.
    virtual FKalvexGraphicObject* PickObject(int x, int y) = 0;
    // 1 and the note under the point, else 0.
    virtual int PickNote(int x, int y, int* noteID) = 0;
    // The same with the part of the note's label under the point: kNoteZoneText (the note-text
    // icon), kNoteZoneUrl (the hyperlink icon) or kNoteZoneLabel (the box).
    virtual int PickNoteZone(int x, int y, int* noteID, int* zone) {
        *zone = kNoteZoneLabel;
        return PickNote(x, y, noteID);
    }
    // 1 and the part instance under the point, else 0.
    virtual int PickPartInstance(int x, int y, int* nodeID) = 0;

    // The hover of the measuring and dimensioning jobs. A pane without a scene finds nothing.
    // The straight run of edges under the point and its two ends: 1, else 0.
    virtual int PickSegment(int, int, float*, float*) { return 0; }
    // The circular run of edges under the point: 1 with its centre and its points in order
    // (x, y, z each), else 0.
    virtual int PickArc(int, int, float*, std::vector<float>*) { return 0; }
    // The vertex a click would pick (the annotation objects first, then the scene): 0 none,
    // 1 a visible vertex, 2 a vertex that a surface hides.
    virtual int HoverVertex(int, int, float*) { return 0; }
    // A model point to window pixels (x, y from the top).
    virtual void ProjectToWindow(const float*, int* out) { out[0] = out[1] = 0; }
};

// The camera when a drag started.
struct DragCamera {
    double azimuth = 0;
    double elevation = 0;
    double distance = 0;
    double target[3] = {0, 0, 0};
    double up[3] = {0, 0, 1};
};

// The circular run of edges under the cursor while hovering: its radius (-1 when there is none),
// its centre and its points in order, in model coordinates.
struct HoverArc {
    float radius = -1;
    float centre[3] = {0, 0, 0};
    std::vector<double> xs, ys, zs;
    int PointCount() const { return static_cast<int>(xs.size()); }
    // Drawn as a pick polyline in every pane.
    void DrawAsPickPolyline(class InteractionView& view) const;
};

// A window point in client pixels, y from the top.
struct WindowPoint {
    int x = 0;
    int y = 0;
};

// One press of the left button and the drag after it: the camera when the button went down,
// where the drag began and last rotated, what the moves since the press did, and the last rotate
// step, which spinning replays after the drag.
struct DragRecord {
    FKalvexSavedView buttonDownView;
    WindowPoint start;
    WindowPoint last;
    DragCamera startCamera;
    int dragged = 0;              // a processed move since the press
    int moveToggle = 0;           // only the moves that flip it to 1 are processed
    double spinStepAboutUp = 1.0; // pixels
    double spinStepAboutPlane = 0.0;
};

// What lies under the cursor while hovering, and where the hover drawings stand on the screen.
struct HoverDrawings {
    // The straight edge's length (-1 when there is none), the arc, whether the vertex marker
    // shows, and whether the edge and arc highlights are hidden (frozen by a click or wiped by a
    // drag) or shown.
    float edgeLength = -1;
    HoverArc arc;
    int vertexMarkerShown = 0;
    int edgeHighlightHidden = 1;
    int edgeHighlightShown = 0;
    int arcHighlightHidden = 1;
    int arcHighlightShown = 0;
    // Window pixels: the marker's last position, the edge highlight's ends, the arc highlight's
    // polyline, first and last point and centre.
    WindowPoint vertexMarker;
    WindowPoint edgeScreen[2];
    std::vector<WindowPoint> arcScreenPolyline;
    WindowPoint arcScreenFirst, arcScreenLast, arcScreenCentre;
};

// What a right click (or the Model Explorer) chose for the popup commands: the kind, and the
// object, part instance or note of each kind. A new choice sets the kind and its own field; the
// others keep what was chosen before.
enum class PopupKind { kNone, kPartInstance, kNote, kObject };
struct PopupChoice {
    PopupKind kind = PopupKind::kNone;
    FKalvexGraphicObject* object = nullptr;
    int nodeID = -1;
    int noteID = -1;
};

class InteractionView : public PaneDrawing {
public:
    virtual ViewPicks& Picks() = 0;

    // Feedback until this pane's next redraw.
    virtual void DrawPickMarker(float x, float y, float z) = 0;
    virtual void DrawPickLine(float x1, float y1, float z1, float x2, float y2, float z2) = 0;
    virtual void DrawPickPolyline(int count, const double* xs, const double* ys,
                                  const double* zs) = 0;
    // The dashed circle from `first` about `centre` in the plane of `normal`.
    virtual void DrawRadiusCircle(const float first[3], const float centre[3],
                                  const float second[3], const float normal[3]) = 0;
    // The zoom window's rubber band between two window points; null takes it away.
    virtual void SetRubberBand(const WindowPoint* from, const WindowPoint* to) = 0;
    // The node shown selected over the picture at once.
    virtual void HighlightNode(int nodeID) = 0;

    // This pane repainted at once (the feedback of the step in progress drawn again).
    virtual void RedrawNow() = 0;
    // The panes of this pane's document in the document's order, this one among them.
    virtual std::vector<InteractionView*> DocumentViews() = 0;
    // Every pane of this pane's document repainted at once.
    void RedrawDocumentViews();
    // The document has a change a save would write (a note, a dimension, their edits).
    void MarkDocumentModified();
    // Whether the object is still one of the document's (a popup's choice may outlive it).
    bool DocumentHolds(const FKalvexGraphicObject* object);
    // Every pane of the document that chose this object or note holds null or -1 in its place
    // (the object or note is about to go); the kinds stay.
    void ForgetSelectedObject(const FKalvexGraphicObject* object);
    void ForgetSelectedNote(int noteID);
    // The camera fitted to the box of the node (0: the whole scene), the screen zoom dropped and
    // the camera kept as the previous view first; redrawn at once. Nothing more when the scene
    // is empty or has no such node.
    void ZoomFit(int nodeID);
    // The same fit without the redraw, for a pane about to paint anyway; false when nothing was
    // fitted.
    bool FitCamera(int nodeID);
    // The labels a fit of the whole scene keeps inside the pane (the notes').
    virtual std::vector<LabelSpot> FitLabels() { return {}; }
    void KeepLabelsInside(const std::vector<LabelSpot>& labels);
    // The point in global screen pixels, for a popup.
    virtual WindowPoint ToGlobal(WindowPoint point) = 0;
    // The keys go to this pane (Esc gives up a job that waits for a press here).
    virtual void TakeKeyboardFocus() {}

    // A popup's command state and the command run, for this pane: the host's routing unless
    // the pane handles the command itself.
    virtual void UpdatePopupCommand(CmdUI& ui);
    virtual void RunPopupCommand(int id);

    // The hover and the edge click reports of the measuring and dimensioning commands
    // (EdgeHover.cpp). The hover drawings are window-pixel overlay items of this pane.
    void TrackVertexMarker(int x, int y);
    void TrackStraightEdge(int x, int y);
    void TrackArcEdge(int x, int y);
    void ReportStraightEdgeClick();
    void ReportArcEdgeClick();
    // Hover items shown (each added unless it is there) or taken away (each only when it is
    // there), and the pane's overlays shown at once.
    virtual void ShowHoverItems(const std::vector<OverlayItem>&, bool) {}
    // A full redraw wiped every hover drawing: nothing is shown any more.
    void ForgetHoverDrawings();

    // The camera kept as the previous view (Previous View becomes available), and back.
    void SavePreviousView();
    void RestorePreviousView();
    // Whether Previous View is available, and the view it restores.
    bool HasPreviousView() const { return m_bHasPreviousView == 1; }
    const FKalvexSavedView& PreviousView() const { return m_PreviousView; }
    // The record kept as the previous view (a drag keeps the camera of its press).
    void SetPreviousView(const FKalvexSavedView& record);
    // Previous View is no longer available (it was used, or the camera is where the pane starts).
    void ForgetPreviousView() { m_bHasPreviousView = 0; }

    // The press and the drag after it: the record, and its start here (the camera now, and the
    // point as where the drag began and last rotated).
    DragRecord& Drag() { return m_drag; }
    const DragRecord& Drag() const { return m_drag; }
    void BeginDrag(WindowPoint point);

    // What the hover found and drew (EdgeHover.cpp).
    const HoverDrawings& Hover() const { return m_hover; }
    // The vertex marker no longer shows (a redraw is about to wipe it).
    void ForgetVertexMarker() { m_hover.vertexMarkerShown = 0; }
    // A click on the edge or arc froze its highlight: the next hover draws it anew.
    void FreezeEdgeHighlight();
    void FreezeArcHighlight();

    // What the popup commands act on.
    const PopupChoice& ChosenForPopup() const { return m_popupChoice; }
    void ChoosePartForPopup(int nodeID);
    void ChooseNoteForPopup(int noteID);
    void ChooseObjectForPopup(FKalvexGraphicObject* object);
    // The object alone, the kind kept (null: the object is gone).
    void SetPopupObject(FKalvexGraphicObject* object) { m_popupChoice.object = object; }
    // The whole choice at once.
    void ChooseForPopup(const PopupChoice& choice) { m_popupChoice = choice; }

    // The camera as a stored view's values (floats), and back.
    void StoreCamera(FKalvexSavedView& record) const;
    void RestoreCamera(const FKalvexSavedView& record);

    // Stored views (StoredViews.cpp). Names are Windows-1252 and compared exactly; every lookup
    // in the document's m_savedViews takes the first match in list order.
    // The standard view, or the first stored view, of that name shown in this pane (the camera
    // kept as the previous view first): 1 when the name was handled (a standard name, a heading,
    // "", a stored view, or a document without stored views), 0 when none has that name.
    int ShowNamedView(const std::string& name);
    // This pane's camera and the cut under that name: the new record at the end of the list,
    // or null when the first of that name was overwritten (its user and time renewed).
    FKalvexSavedView* StoreViewAs(const std::string& name);
    // The first record of that name removed and deleted, or renamed; nothing when there is none.
    void DeleteNamedView(const std::string& name);
    void RenameNamedView(const std::string& oldName, const std::string& newName);
    // The record's camera, view type, screen zoom and cut in this pane, redrawn at once.
    void ApplySavedView(const FKalvexSavedView& view);
    // A record of this pane's camera and cut named "temporary_stored_view", in no list.
    std::unique_ptr<FKalvexSavedView> MakeTemporaryView() const;
    // This pane's camera and the process-wide cut written into the record.
    void CaptureView(FKalvexSavedView& record) const;

private:
    FKalvexSavedView m_PreviousView;
    int m_bHasPreviousView = 0;
    DragRecord m_drag;
    HoverDrawings m_hover;
    PopupChoice m_popupChoice;
};
