// The tables of the picking jobs and the one writer of the step in progress.
#include "viewer/core/PickingJobs.h"

#include "viewer/core/ViewerState.h"

#include <array>
#include <utility>

namespace {

using P = Picking;
using S = StepPick;
using A = AfterPick;
using Press = StepPress;
using H = StepHover;

constexpr StepLine k12{1, 2}, k23{2, 3};

constexpr PickingStep kMeasureVertex[] = {
    {.mode = MODE_VERTEX_COORD,
     .prompt = kPromptPickVertex,
     .picking = P::kOn,
     .pick = S::kKeepVertex,
     .then = A::kCoordinate},
};
constexpr PickingStep kMeasureTwoVertices[] = {
    {.mode = MODE_DIST2V_FIRST,
     .prompt = kPromptPickFirstVertex,
     .picking = P::kOn,
     .pick = S::kKeepVertex,
     .point = 1},
    {.mode = MODE_DIST2V_SECOND,
     .prompt = kPromptPickSecondVertex,
     .picking = P::kKeep,
     .pick = S::kKeepVertex,
     .point = 2,
     .pickLines = {k12},
     .then = A::kDistance,
     .shownMarkers = {1}},
};
constexpr PickingStep kMeasureTwoPoints[] = {
    {.mode = MODE_DIST2P,
     .prompt = kPromptFirstPoint,
     .picking = P::kOff,
     .pick = S::kOnPress,
     .press = Press::kTwoPoints},
};
constexpr PickingStep kMeasureAngle[] = {
    {.mode = MODE_ANGLE_FIRST,
     .prompt = kPromptPickFirstVertex,
     .picking = P::kOn,
     .pick = S::kKeepVertex,
     .point = 1},
    {.mode = MODE_ANGLE_SECOND,
     .prompt = kPromptPickSecondVertex,
     .picking = P::kKeep,
     .pick = S::kKeepVertex,
     .point = 2,
     .pickLines = {k12},
     .shownMarkers = {1}},
    {.mode = MODE_ANGLE_THIRD,
     .prompt = kPromptPickThirdVertex,
     .picking = P::kKeep,
     .pick = S::kKeepVertex,
     .point = 3,
     .pickLines = {k23},
     .then = A::kAngle,
     .shownLines = {k12},
     .shownMarkers = {1, 2}},
};
constexpr PickingStep kMeasureRadius[] = {
    {.mode = MODE_RADIUS_FIRST,
     .prompt = kPromptPickFirstOnArc,
     .picking = P::kOn,
     .pick = S::kKeepVertex,
     .point = 1},
    {.mode = MODE_RADIUS_SECOND,
     .prompt = kPromptPickSecondOnArc,
     .picking = P::kKeep,
     .pick = S::kKeepVertex,
     .point = 2,
     .shownMarkers = {1}},
    {.mode = MODE_RADIUS_THIRD,
     .prompt = kPromptPickThirdOnArc,
     .picking = P::kKeep,
     .pick = S::kKeepVertex,
     .point = 3,
     .then = A::kRadius,
     .shownMarkers = {1, 2}},
};
constexpr PickingStep kPickArc[] = {
    {.mode = MODE_PICK_ARC,
     .prompt = kPromptPickArc,
     .picking = P::kKeep,
     .pick = S::kOnPress,
     .press = Press::kTaken},
};
constexpr PickingStep kMeasureSceneExtent[] = {
    {.mode = MODE_SCENE_EXTENT, .prompt = nullptr, .picking = P::kOff, .pick = S::kNone},
};

constexpr PickingStep kNoteToVertex[] = {
    {.mode = MODE_NOTE_TO_VERTEX,
     .prompt = kPromptPickVertex,
     .picking = P::kOn,
     .pick = S::kOnPress,
     .press = Press::kNoteToVertex},
};
constexpr PickingStep kNoteFreehand[] = {
    {.mode = MODE_NOTE_FREEHAND,
     .prompt = kPromptArrowPosition,
     .picking = P::kOff,
     .pick = S::kOnPress,
     .press = Press::kNoteFreehand},
};
constexpr PickingStep kNoteToEdge[] = {
    {.mode = MODE_NOTE_TO_EDGE,
     .prompt = kPromptPickEdge,
     .picking = P::kOff,
     .pick = S::kOnPress,
     .press = Press::kNoteToEdge},
};

constexpr PickingStep kDimensionDistance[] = {
    {.mode = MODE_DIMDIST_FIRST,
     .prompt = kPromptPickFirstVertex,
     .picking = P::kOn,
     .pick = S::kKeepVertex,
     .point = 1},
    {.mode = MODE_DIMDIST_SECOND,
     .prompt = kPromptPickSecondVertex,
     .picking = P::kKeep,
     .pick = S::kKeepVertex,
     .point = 2,
     .pickLines = {k12},
     .refusesFirstPoint = true,
     .shownMarkers = {1}},
    {.mode = MODE_DIMDIST_LABEL,
     .prompt = kPromptPositionLabel,
     .picking = P::kOff,
     .pick = S::kPlaceLabel,
     .shownLines = {k12},
     .shownMarkers = {1, 2}},
};
constexpr PickingStep kDimensionVertex[] = {
    {.mode = MODE_DIMVERTEX_PICK,
     .prompt = kPromptPickVertex,
     .picking = P::kOn,
     .pick = S::kKeepVertex,
     .point = 1},
    {.mode = MODE_DIMVERTEX_LABEL,
     .prompt = kPromptPositionLabel,
     .picking = P::kOff,
     .pick = S::kPlaceLabel,
     .shownMarkers = {1}},
};
constexpr PickingStep kDimensionAngle[] = {
    {.mode = MODE_DIMANGLE_FIRST,
     .prompt = kPromptPickFirstVertex,
     .picking = P::kOn,
     .pick = S::kKeepVertex,
     .point = 1},
    {.mode = MODE_DIMANGLE_SECOND,
     .prompt = kPromptPickSecondVertex,
     .picking = P::kKeep,
     .pick = S::kKeepVertex,
     .point = 2,
     .pickLines = {k12},
     .shownMarkers = {1}},
    {.mode = MODE_DIMANGLE_THIRD,
     .prompt = kPromptPickThirdVertex,
     .picking = P::kKeep,
     .pick = S::kKeepVertex,
     .point = 3,
     .pickLines = {k12, k23},
     .then = A::kDimensionAngle,
     .shownLines = {k12},
     .shownMarkers = {1, 2}},
    {.mode = MODE_DIMANGLE_LABEL,
     .prompt = kPromptPositionLabel,
     .picking = P::kOff,
     .pick = S::kPlaceLabel,
     .shownLines = {k12, k23},
     .shownMarkers = {1, 2, 3}},
};
constexpr PickingStep kDimensionRadius[] = {
    {.mode = MODE_DIMRADIUS_FIRST,
     .prompt = kPromptPickFirstOnArc,
     .picking = P::kOn,
     .pick = S::kKeepVertex,
     .point = 1},
    {.mode = MODE_DIMRADIUS_SECOND,
     .prompt = kPromptPickSecondOnArc,
     .picking = P::kKeep,
     .pick = S::kKeepVertex,
     .point = 2,
     .pickLines = {k12},
     .shownMarkers = {1}},
    {.mode = MODE_DIMRADIUS_THIRD,
     .prompt = kPromptPickThirdOnArc,
     .picking = P::kKeep,
     .pick = S::kKeepVertex,
     .point = 3,
     .pickLines = {k12, k23},
     .then = A::kDimensionArc,
     .shownLines = {k12},
     .shownMarkers = {1, 2}},
    {.mode = MODE_DIMRADIUS_LABEL,
     .prompt = kPromptPositionLabel,
     .picking = P::kOff,
     .pick = S::kPlaceLabel,
     .shownLines = {k12, k23},
     .shownMarkers = {3, 1, 2}},
};
// The distances along one axis: their label step marks the second point first.
constexpr std::array<PickingStep, 3> AxisDimension(int first, int second, int label) {
    return {{
        {.mode = first,
         .prompt = kPromptPickFirstVertex,
         .picking = P::kOn,
         .pick = S::kKeepVertex,
         .point = 1},
        {.mode = second,
         .prompt = kPromptPickSecondVertex,
         .picking = P::kKeep,
         .pick = S::kKeepVertex,
         .point = 2,
         .pickLines = {k12},
         .shownMarkers = {1}},
        {.mode = label,
         .prompt = kPromptPositionLabel,
         .picking = P::kOff,
         .pick = S::kPlaceLabel,
         .shownLines = {k12},
         .shownMarkers = {2, 1}},
    }};
}
constexpr auto kDimensionX = AxisDimension(MODE_DIMX_FIRST, MODE_DIMX_SECOND, MODE_DIMX_LABEL);
constexpr auto kDimensionY = AxisDimension(MODE_DIMY_FIRST, MODE_DIMY_SECOND, MODE_DIMY_LABEL);
constexpr auto kDimensionZ = AxisDimension(MODE_DIMZ_FIRST, MODE_DIMZ_SECOND, MODE_DIMZ_LABEL);

constexpr PickingStep kCutThreeVertices[] = {
    {.mode = MODE_XSECT_3V_FIRST,
     .prompt = kPromptPickFirstVertex,
     .picking = P::kOn,
     .pick = S::kKeepVertex,
     .point = 1,
     .releaseAfterEdgeJob = true},
    {.mode = MODE_XSECT_3V_SECOND,
     .prompt = kPromptPickSecondVertex,
     .picking = P::kKeep,
     .pick = S::kKeepVertex,
     .point = 2,
     .shownMarkers = {1},
     .releaseAfterEdgeJob = true},
    {.mode = MODE_XSECT_3V_THIRD,
     .prompt = kPromptPickThirdVertex,
     .picking = P::kKeep,
     .pick = S::kKeepVertex,
     .point = 3,
     .then = A::kCrossSectionPlane,
     .shownMarkers = {2, 1},
     .releaseAfterEdgeJob = true},
};
constexpr PickingStep kCutYZ[] = {
    {.mode = MODE_XSECT_YZ,
     .prompt = kPromptPickVertex,
     .picking = P::kOn,
     .pick = S::kCutThroughVertex,
     .releaseAfterEdgeJob = true},
};
constexpr PickingStep kCutXZ[] = {
    {.mode = MODE_XSECT_XZ,
     .prompt = kPromptPickVertex,
     .picking = P::kOn,
     .pick = S::kCutThroughVertex,
     .releaseAfterEdgeJob = true},
};
constexpr PickingStep kCutXY[] = {
    {.mode = MODE_XSECT_XY,
     .prompt = kPromptPickVertex,
     .picking = P::kOn,
     .pick = S::kCutThroughVertex,
     .releaseAfterEdgeJob = true},
};

// The edge jobs run beside the mode and leave it at MODE_NONE: their steps have no mode. A
// measure's highlight is drawn before the vertex marker, a dimension's after it; a dimension
// hovers only while it waits for its edge.
constexpr PickingStep kMeasureStraightEdge = {.mode = MODE_NONE,
                                              .prompt = kPromptPickStraightEdge,
                                              .picking = P::kOff,
                                              .pick = S::kOnPress,
                                              .press = Press::kReportStraightEdge,
                                              .hover = H::kStraightEdge};
constexpr PickingStep kMeasureArcEdge = {.mode = MODE_NONE,
                                         .prompt = kPromptPickArcEdge,
                                         .picking = P::kOff,
                                         .pick = S::kOnPress,
                                         .press = Press::kReportArcEdge,
                                         .hover = H::kArcEdge};
constexpr PickingStep kStraightEdgeDimension[] = {
    {.mode = MODE_NONE,
     .prompt = kPromptPickStraightEdge,
     .picking = P::kOff,
     .pick = S::kStraightEdgeDimension,
     .hover = H::kStraightEdge,
     .hoverAfterVertex = true},
    {.mode = MODE_NONE,
     .prompt = kPromptPositionLabel,
     .picking = P::kKeep,
     .pick = S::kStraightEdgeDimension},
};
constexpr PickingStep kArcEdgeDimension[] = {
    {.mode = MODE_NONE,
     .prompt = kPromptPickArcEdge,
     .picking = P::kOff,
     .pick = S::kArcEdgeDimension,
     .hover = H::kArcEdge,
     .hoverAfterVertex = true},
    {.mode = MODE_NONE,
     .prompt = kPromptPositionLabel,
     .picking = P::kKeep,
     .pick = S::kArcEdgeDimension},
};

// Zoom Window and Re-Center interrupt a job for one press; they are no job of their own.
constexpr PickingStep kZoomWindow = {.mode = MODE_ZOOM_WINDOW,
                                     .prompt = nullptr,
                                     .picking = P::kKeep,
                                     .pick = S::kOnPress,
                                     .press = Press::kZoomBand};
constexpr PickingStep kReCenter = {.mode = MODE_RECENTER,
                                   .prompt = nullptr,
                                   .picking = P::kKeep,
                                   .pick = S::kOnPress,
                                   .press = Press::kReCenter};
// The cut through two points waits beside the mode, for two presses.
constexpr PickingStep kTwoPointCut = {.mode = MODE_NONE,
                                      .prompt = nullptr,
                                      .picking = P::kKeep,
                                      .pick = S::kOnPress,
                                      .press = Press::kCutPoint};

const PickingStep& DimensionStep(const PickingStep (&steps)[2], EdgeDimensionStep step) {
    return steps[step == EdgeDimensionStep::kEdge ? 0 : 1];
}

// The step of edge job `job` with each edge dimension at the step given.
const PickingStep* EdgeJobStepAt(EdgeJob job, EdgeDimensionStep straight, EdgeDimensionStep arc) {
    switch (job) {
    case EdgeJob::kNone:
        break;
    case EdgeJob::kMeasureStraightEdge:
        return &kMeasureStraightEdge;
    case EdgeJob::kMeasureArcEdge:
        return &kMeasureArcEdge;
    case EdgeJob::kDimensionStraightEdge:
        return &DimensionStep(kStraightEdgeDimension, straight);
    case EdgeJob::kDimensionArcEdge:
        return &DimensionStep(kArcEdgeDimension, arc);
    }
    return nullptr;
}

const PickingJob kJobs[] = {
    {"vertex coordinate", kMeasureVertex},
    {"distance between two vertices", kMeasureTwoVertices},
    {"distance between two points", kMeasureTwoPoints},
    {"angle", kMeasureAngle},
    {"radius through three vertices", kMeasureRadius},
    {"arc", kPickArc},
    {"scene extent", kMeasureSceneExtent},
    {"note to a vertex", kNoteToVertex},
    {"freehand note", kNoteFreehand},
    {"note to an edge", kNoteToEdge},
    {"distance dimension", kDimensionDistance},
    // Placed, the vertex dimension asks again for a first vertex.
    {"vertex dimension", kDimensionVertex, kPromptPickFirstVertex},
    {"angle dimension", kDimensionAngle},
    {"radius dimension", kDimensionRadius},
    {"distance dimension along x", kDimensionX},
    {"distance dimension along y", kDimensionY},
    {"distance dimension along z", kDimensionZ},
    {"cut through three vertices", kCutThreeVertices},
    {"cut parallel to YZ", kCutYZ},
    {"cut parallel to XZ", kCutXZ},
    {"cut parallel to XY", kCutXY},
};

// The job and the step's index in it, or a null job.
std::pair<const PickingJob*, size_t> Find(int mode) {
    if (mode == MODE_NONE)
        return {nullptr, 0};
    for (const PickingJob& job : kJobs)
        for (size_t i = 0; i < job.steps.size(); ++i)
            if (job.steps[i].mode == mode)
                return {&job, i};
    return {nullptr, 0};
}

} // namespace

const PickingJob* JobOfMode(int mode) {
    return Find(mode).first;
}

const PickingStep* StepOfMode(int mode) {
    const auto [job, i] = Find(mode);
    return job ? &job->steps[i] : nullptr;
}

const PickingStep* NextStep(int mode) {
    const auto [job, i] = Find(mode);
    return job && i + 1 < job->steps.size() ? &job->steps[i + 1] : nullptr;
}

const PickingStep* FirstStepOfMode(int mode) {
    const PickingJob* job = JobOfMode(mode);
    return job ? &job->steps.front() : nullptr;
}

const char* RestartPromptOfMode(int mode) {
    const PickingJob* job = JobOfMode(mode);
    if (!job)
        return nullptr;
    return job->restartPrompt ? job->restartPrompt : job->steps.front().prompt;
}

const PickingStep* FirstEdgeJobStep(EdgeJob job) {
    return EdgeJobStepAt(job, EdgeDimensionStep::kEdge, EdgeDimensionStep::kEdge);
}

StepsInProgress CurrentSteps() {
    StepsInProgress steps;
    switch (g_nInteractionMode) {
    case MODE_ZOOM_WINDOW:
        steps.mode = &kZoomWindow;
        break;
    case MODE_RECENTER:
        steps.mode = &kReCenter;
        break;
    default:
        steps.mode = StepOfMode(g_nInteractionMode);
        break;
    }
    steps.edge = EdgeJobStepAt(g_EdgeJob, g_StraightEdgeDimensionStep, g_ArcEdgeDimensionStep);
    if (g_bXSectFrom2Points > 0)
        steps.twoPointCut = &kTwoPointCut;
    return steps;
}

bool EnterStep(int mode, Picking picking) {
    g_nInteractionMode = mode;
    const int before = g_bPickingActive;
    if (picking != Picking::kKeep)
        g_bPickingActive = picking == Picking::kOn ? 1 : 0;
    return g_bPickingActive != before;
}
