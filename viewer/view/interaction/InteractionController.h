// The mouse in a model view, apart from the window: a press, a move, a release or a right click
// at a window point (client pixels, y from the top) becomes camera changes, interaction-mode
// steps, picked points, feedback items, prompts, results, new dimensions and notes, and popups.
// The pane only forwards its events (CMyKalvexView), and keeps the mouse while a button is down
// (the widget's own grab); tests drive one with a scripted pane.
//
// The jobs that take a second click (a note's label position, the second point of 2 Points
// Distance, the second point of the two-point cut) and the zoom window's rubber band wait here
// as a pending click: the next left press in this pane completes them; the right button or Esc
// gives them up. Files: InteractionPress.cpp (left button down and the waiting jobs),
// InteractionRelease.cpp (the steps on release), InteractionResults.cpp (results, dimensions,
// labels), InteractionDrag.cpp (moves and drags), InteractionRightButton.cpp (right button and
// popups), NoteMoves.cpp (the moves of a note's arrow and label), DimensionMoves.cpp (the move of
// a dimension's label).
#pragma once

#include "viewer/core/PickingJobs.h"
#include "viewer/view/panebase/InteractionView.h"
#include "viewer/view/popups/PopupMenus.h"

#include <optional>
#include <string>

class FKalvexDimension;

class InteractionController {
public:
    explicit InteractionController(InteractionView& view) : m_view(view) {}

    void OnLButtonDown(int x, int y, bool ctrl, bool shift);
    void OnLButtonUp(int x, int y);
    // One call per mouse-move message: every second one moves the camera.
    void OnMouseMove(int x, int y);
    void OnRButtonDown(int x, int y);
    // Esc: a job waiting for its second click (note, 2 Points Distance, two-point cut) or a
    // zoom window's band is given up; false when nothing waited.
    bool CancelWaitingClick();
    bool IsWaitingForClick() const { return m_wait.kind != Wait::kNone; }

    // The moves of a note's arrow or label (Move Arrow and Move Note, NoteMoves.cpp): the next
    // left press in this pane that can place it does (To Vertex only on a vertex, To Edge only
    // on an edge; other presses do nothing), and its release starts nothing. The right button
    // or Esc gives the move up, and so does a command that changes the mode meanwhile.
    enum class NoteMove { kArrowFreehand, kArrowToVertex, kArrowToEdge, kLabel };
    void StartNoteMove(NoteMove move, int noteID);

    // The move of a dimension's label (Move Dimension, DimensionMoves.cpp): the next left press
    // in this pane that gives a model point places the label there (an angle's label onto the
    // angle's plane), and its release starts nothing. The right button or Esc gives the move up,
    // and so do a command that changes the mode and the dimension leaving the document meanwhile.
    void StartDimensionMove(FKalvexDimension* dimension);

    // The popups of a note, a part instance and the background at a window point; each sets the
    // selection it acts on and runs the chosen command.
    void ShowNoteMenu(int x, int y, int noteID);
    void ShowPartInstanceMenu(int x, int y, int nodeID);
    void ShowBackgroundMenu(int x, int y);

private:
    enum class Wait {
        kNone,
        kNoteLabel,
        kSecondPoint,
        kCrossSectionPoint,
        kZoomBand,
        kNoteMove,
        kDimensionMove
    };
    struct WaitingClick {
        Wait kind = Wait::kNone;
        int mode = 0; // the note mode that waits; a note move: the mode it began in
        NoteMove move = NoteMove::kLabel;
        int note = -1; // the note a move places
        // The dimension a move places, known by its address and its number: it is looked up
        // in the document at each press, as it may have been deleted meanwhile.
        const FKalvexDimension* dimension = nullptr;
        int dimensionNumber = 0;
        int picking = 0;             // g_bPickingActive before a To Vertex move showed the vertices
        float first[3] = {0, 0, 0};  // arrow point, first point, a moved label's old place
        float distance = 0;          // from the eye to the label's click point
        bool depthFromFirst = false; // axis views: the label takes the arrow point's depth
        WindowPoint bandStart;
        WindowPoint bandEnd;
    };

    // Press.
    void StartDrag(int x, int y, bool ctrl, bool shift);
    // What a press does in the step, as its table row says: true when the press is done with
    // (no later step's press runs).
    bool RunStepPress(const PickingStep& step, int x, int y);
    bool CompleteWaitingClick(int x, int y);
    // A job that a command ended or replaced while it waited waits no more.
    void DropStaleWait();
    bool NoteToEdgeFirst(int x, int y);
    bool NoteFreehandFirst(int x, int y);
    bool NoteToVertexFirst(int x, int y);
    // The arrow point's marker, the prompt and the wait for the label's press; a distance below
    // 0 takes the arrow point's own distance from the eye and its depth.
    void WaitForNoteLabel(int mode, const float arrow[3], float distance);
    void FinishNote(int x, int y);
    // A note move's press: false when the press cannot place it (the move waits on).
    bool FinishNoteMove(int x, int y);
    // The dimension a move waits to place, null when it is no longer the document's.
    FKalvexDimension* MovedDimension();
    // A dimension move's press: false when the press gives no model point (the move waits on).
    bool FinishDimensionMove(int x, int y);
    void TwoPointsFirst(int x, int y);
    void TwoPointsSecond(int x, int y);
    bool ReCenter(int x, int y);
    void CrossSectionPoint(int x, int y, float out[3], bool everyView);
    void CrossSectionSecond(int x, int y);
    void FinishZoomWindow();
    void RestoreInterruptedMode();
    // The step a Zoom Window or Re-Center interrupted, with picking on again for a picking job.
    void EnterInterruptedStep();

    // Release.
    void RunReleaseStep(int x, int y);
    // What a click does in the step, as the step's table row says: false when the step does not
    // take the release.
    bool RunStepPick(const PickingStep& step, int x, int y);
    void KeepVertex(const PickingStep& step, const float p[3]);
    void EnterNextStep(const PickingStep& step);
    // The job's first step again, with picking on, after a measurement's result.
    void RestartJob(const PickingStep& step);
    // An angle or arc dimension's three points: the label step, or a refusal and the first step.
    void CheckDimensionPoints(const PickingStep& step);
    void CrossSectionThroughThreeVertices();
    void CrossSectionThroughVertex(int x, int y);
    void ArcEdgeDimensionClick(int x, int y);
    void StraightEdgeDimensionClick(int x, int y);

    // Results and dimensions (InteractionResults.cpp).
    void DistanceResult();
    void CoordinateResult(const float p[3]);
    void AngleResult();
    void RadiusResult();
    void CreateDimension(int mode, int x, int y);

    // Drags, and what a move without one shows in the step.
    void RunStepHover(const PickingStep& step, int x, int y);
    void RotateStep(int x, int y);
    void ZoomStep(int dy);
    void PanStep(int dx, int dy);
    // The model coordinates under (x, y) in an axis view as the status bar shows them; none
    // where the point cannot be found.
    std::optional<std::string> AxisCoordinates(int x, int y);

    // Helpers.
    bool HasArea() const;
    int PickVertexAt(int x, int y, float out[3]);
    // The model point of a window point: in perspective the cursor ray at `distance` from the
    // eye, in iso and cross-section the view's plane, in an axis view the in-plane coordinates
    // with the depth coordinate of `depth` (or 0 without one). false when it cannot be made.
    bool ClickPoint(int x, int y, float distance, const float* depth, float out[3]);
    // The label point L of a dimension with the reference point R, and the viewing direction
    // that moves a label into a plane.
    bool LabelPoint(int x, int y, const float reference[3], bool keepDepth, float out[3]);
    void ViewDirection(const float label[3], float out[3]) const;
    void MarkerEverywhere(const float p[3]);
    void LineEverywhere(const float a[3], const float b[3]);
    void RedrawEveryView();
    void Prompt(const char* text);
    void RunPopup(const PopupMenu& menu, int x, int y);

    InteractionView& m_view;
    WaitingClick m_wait;
    // The press placed a note or a moved label: its release starts nothing.
    bool m_bReleaseEndsMove = false;
};

// Two of the three points coincide: every coordinate difference of some pair is under 0.001.
bool ThreePointsCoincide(const float a[3], const float b[3], const float c[3]);
// Three points on one line have no circle through them.
bool OnOneLine(const float a[3], const float b[3], const float c[3]);
// The line of sight `v` that moves a label onto the plane through a, b and c: a plane seen
// edge-on has no meeting point with it, so the plane's normal is taken instead (the label moves
// square onto the plane).
void SightOntoPlane(const float a[3], const float b[3], const float c[3], float v[3]);
extern const char kAngleTooClose[];
extern const char kRadiusTooClose[];
