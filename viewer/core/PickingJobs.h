// The picking jobs: each measurement, dimension, note placement and cut that runs through steps
// is one table of its steps in order, each with its prompt, what it shows again after a repaint
// and what the mouse does in it: a press, a release and a move without a drag. EnterStep is the
// one writer of the step in progress (g_nInteractionMode) and of the vertex-picking flag
// (g_bPickingActive); the view's controller asks the steps in progress (CurrentSteps) what each
// mouse event does, and navigates only where no step takes the event.
#pragma once

#include "viewer/core/InteractionMode.h"
#include "viewer/core/ViewerState.h"

#include <span>

// The prompts of the picking jobs, shown in status pane 2.
inline constexpr char kPromptPickVertex[] = "Pick vertex";
inline constexpr char kPromptPickFirstVertex[] = "Pick first vertex";
inline constexpr char kPromptPickSecondVertex[] = "Pick second vertex";
inline constexpr char kPromptPickThirdVertex[] = "Pick third vertex";
inline constexpr char kPromptPickFirstOnArc[] = "Pick first vertex on the arc";
inline constexpr char kPromptPickSecondOnArc[] = "Pick second vertex on the arc";
inline constexpr char kPromptPickThirdOnArc[] = "Pick third vertex on the arc";
inline constexpr char kPromptPositionLabel[] = "Position label";
inline constexpr char kPromptPickEdge[] = "Pick edge";
inline constexpr char kPromptArrowPosition[] = "Arrow position";
inline constexpr char kPromptPositionNote[] = "Position note";
inline constexpr char kPromptNewArrowPosition[] = "New arrow position";
inline constexpr char kPromptNewNotePosition[] = "New note position";
inline constexpr char kPromptFirstPoint[] = "First point";
inline constexpr char kPromptSecondPoint[] = "Second point";
inline constexpr char kPromptPickArc[] = "Pick arc";
// The edge jobs (g_EdgeJob in viewer/core/ViewerState.h) pick what the cursor hovers.
inline constexpr char kPromptPickStraightEdge[] = "Pick straight edge";
inline constexpr char kPromptPickArcEdge[] = "Pick arc/circle edge";

// What entering a step does to vertex picking: switches it on or off, or leaves it.
enum class Picking { kKeep, kOn, kOff };

// What the left button's press does in a step. The press is the step's, and starts no camera
// drag, except where it says it navigates.
enum class StepPress {
    kNavigate,     // a camera drag starts; the step waits for the release
    kTaken,        // the press is the step's and does nothing (Pick Arc)
    kNoteToVertex, // the note's arrow point, then a wait for its label's press
    kNoteFreehand,
    kNoteToEdge,
    kTwoPoints,          // the first of 2 Points Distance, then a wait for the second press
    kZoomBand,           // Zoom Window's band from the press to the release
    kReCenter,           // navigates; a vertex under the press re-centres on it and stops the drag
    kReportStraightEdge, // navigates, and reports a hovered straight edge
    kReportArcEdge,      // navigates, and reports a hovered arc
    kCutPoint,           // the two-point cut's first point, then a wait for the second press
};

// Whether a press in the step keeps the camera drag from starting.
constexpr bool TakesPress(StepPress press) {
    return press != StepPress::kNavigate && press != StepPress::kReCenter &&
           press != StepPress::kReportStraightEdge && press != StepPress::kReportArcEdge;
}

// What a move without a drag shows in a step besides the vertex marker, which follows
// g_bPickingActive in every step.
enum class StepHover { kNone, kStraightEdge, kArcEdge };

// What a left click (the release) in a step does.
enum class StepPick {
    kOnPress,    // the release is not the step's: an edge job beside it may take it
    kNone,       // the release is taken and nothing happens (the scene extent is shown at once)
    kKeepVertex, // keeps the picked vertex (see PickingStep::point), marks it, draws the
                 // step's lines, then does PickingStep::then
    kPlaceLabel, // places the dimension's label and creates the dimension
    kCutThroughVertex, // the cut through the vertex, parallel to the axis plane of the step
    // An edge dimension's click with its edge hovered: the edge step keeps it, the label step
    // places the label and creates the dimension. Without a hovered edge the release is not taken.
    kStraightEdgeDimension,
    kArcEdgeDimension,
};

// What follows a kept vertex.
enum class AfterPick {
    kNextStep, // the table's next step
    kDistance, // the measurements' results; each job then starts again
    kCoordinate,
    kAngle,
    kRadius,
    kDimensionAngle, // the three points are checked before the label step
    kDimensionArc,
    kCrossSectionPlane, // the cut through the three vertices
};

// A line between two of the picked points g_PickedPoint1..3, by number; {0, 0} is no line.
struct StepLine {
    int from, to;
};

struct PickingStep {
    int mode;
    const char* prompt; // shown on entering the step; null leaves the status text
    Picking picking;    // what entering the step from the one before does to picking
    StepPick pick;
    int point = 0;              // the picked point (1 to 3) a kept vertex goes to; 0 keeps none
    StepLine pickLines[2] = {}; // drawn after the kept vertex's marker
    AfterPick then = AfterPick::kNextStep;
    bool refusesFirstPoint = false; // a second vertex on the first is not taken
    // Shown again after a repaint (no step shows anything before its job's first pick).
    StepLine shownLines[2] = {};
    int shownMarkers[3] = {}; // picked points by number, 0 ends the list
    StepPress press = StepPress::kNavigate;
    StepHover hover = StepHover::kNone;
    bool hoverAfterVertex = false; // the edge's highlight follows the vertex marker's
    // The release goes to an edge job running beside the step first (the cuts, which an edge
    // dimension may outlast); every other step's release comes before the edge job's.
    bool releaseAfterEdgeJob = false;
};

struct PickingJob {
    const char* name;
    std::span<const PickingStep> steps;
    // The prompt when the job starts again after its result or dimension; null: its first
    // step's.
    const char* restartPrompt = nullptr;
};

// The job the mode is a step of, and that step: null for no job (none, zoom window, re-center).
const PickingJob* JobOfMode(int mode);
const PickingStep* StepOfMode(int mode);
// The step after the one in mode, or null at the job's last step.
const PickingStep* NextStep(int mode);
// The first step of the job the mode is a step of; null for no job.
const PickingStep* FirstStepOfMode(int mode);
// The prompt of that first step when the job starts again after its result or dimension.
const char* RestartPromptOfMode(int mode);

// The first step of an edge job (null for EdgeJob::kNone), whose prompt and picking its command
// enters with; an edge dimension then goes on from the step it was at.
const PickingStep* FirstEdgeJobStep(EdgeJob job);

// The steps the mouse asks, each null where none is in progress: the mode's (a job's step, or
// Zoom Window's or Re-Center's, which interrupt a job), the edge job's, which runs beside the
// mode, and the two-point cut's while it waits for its points. A press runs the edge job's, then
// the mode's, then the cut's unless the mode's finished it; a release the mode's (unless it comes
// after the edge job's), then the edge job's, until one takes it.
struct StepsInProgress {
    const PickingStep* mode = nullptr;
    const PickingStep* edge = nullptr;
    const PickingStep* twoPointCut = nullptr;
};
StepsInProgress CurrentSteps();

// Enters the step (or leaves the jobs with MODE_NONE): the one place that writes the mode and
// the picking flag. Answers whether the picking flag changed, for callers that draw the views
// again with or without their vertices. EnterStep(g_nInteractionMode, ...) changes picking only.
bool EnterStep(int mode, Picking picking = Picking::kKeep);
