// The dimension commands on a pane: the Dimensions menu, End Dimensioning and the dimension
// popup's Move and Flip.
#include "viewer/view/jobs/DimensionCommands.h"

#include "viewer/core/CommandIds.h"
#include "viewer/core/CommandTarget.h"
#include "viewer/core/PickingJobs.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/FKalvexAngleDim.h"
#include "viewer/document/FKalvexArcDim.h"
#include "viewer/document/FKalvexDistanceDim.h"
#include "viewer/document/FKalvexGraphObjList.h"
#include "viewer/document/FKalvexVertexDim.h"
#include "platform/ui/MessageBox.h"
#include "viewer/view/interaction/InteractionController.h"
#include "viewer/view/panebase/InteractionView.h"
#include "viewer/view/popups/PopupMenus.h"
#include "viewer/view/panebase/ViewHost.h"

namespace {

// A job that picks vertices: its command and its first step. The command shows checked in
// every step of the job.
struct VertexDimensionJob {
    // Command id under which AddDimensionCommands registers both the command and its update
    // handler.
    int id;
    // The job's first step, looked up with StepOfMode when the command runs and compared through
    // JobOfMode when the menu updates.
    int mode;
};

// The update handler checks an entry while the current mode's JobOfMode equals that of its first
// step, so a later step of the same job, such as the second vertex of a distance, keeps the
// command checked.
constexpr VertexDimensionJob kVertexJobs[] = {
    {ID_DIM_VERTEX, MODE_DIMVERTEX_PICK},
    {ID_DIM_DISTANCE, MODE_DIMDIST_FIRST},
    {ID_DIM_DISTANCE_X, MODE_DIMX_FIRST},
    {ID_DIM_DISTANCE_Y, MODE_DIMY_FIRST},
    {ID_DIM_DISTANCE_Z, MODE_DIMZ_FIRST},
    {ID_DIM_ANGLE, MODE_DIMANGLE_FIRST},
    {ID_DIM_3_VERTICES_RADIUS, MODE_DIMRADIUS_FIRST},
};

// A job that picks an edge by hovering.
struct EdgeDimensionJob {
    int id;
    EdgeJob job;
};

// The job value also chooses which step variable OnInsertEdgeDimension resets: the straight-edge
// one for kDimensionStraightEdge, the arc one for any other value.
const EdgeDimensionJob kEdgeJobs[] = {
    {ID_DIM_STRAIGHT_EDGE, EdgeJob::kDimensionStraightEdge},
    {ID_DIM_ARC_EDGE, EdgeJob::kDimensionArcEdge},
};

// Enters the first step with that step's own picking setting, so the views are redrawn only when
// EnterStep reports that picking changed.
void OnInsertVertexDimension(const VertexDimensionJob& job, InteractionView& view) {
    const PickingStep& first = *StepOfMode(job.mode);
    const bool pickingChanged = EnterStep(first.mode, first.picking);
    GetViewHost().ShowPrompt(first.prompt);
    // A hovering edge job is ended here, so starting a vertex dimension stops an edge dimension
    // that was waiting.
    EndEdgeJob();
    if (pickingChanged)
        view.RedrawDocumentViews(); // drawn again with their vertices
}

// Empty scene: disabled and End Dimensioning hidden. While a two-point cross-section is placed:
// unchecked and disabled. Otherwise enabled, and checked with End Dimensioning shown while this
// job runs.
void OnUpdateInsertVertexDimension(const VertexDimensionJob& job, InteractionView& view,
                                   CmdUI& ui) {
    if (view.Picks().IsSceneEmpty()) {
        ui.Enable(false);
        GetViewHost().ShowEndDimensioning(0);
        return;
    }
    if (g_bXSectFrom2Points) {
        ui.SetCheck(0);
        ui.Enable(false);
        return;
    }
    const bool own = JobOfMode(g_nInteractionMode) == JobOfMode(job.mode);
    ui.SetCheck(own ? 1 : 0);
    ui.Enable(true);
    if (own)
        GetViewHost().ShowEndDimensioning(1);
}

// The dimension starts again at its edge, as its prompt asks: the edge a label step was waiting
// with lives in the picked points, which the jobs run meanwhile may have overwritten. The views
// are not drawn again.
void OnInsertEdgeDimension(const EdgeDimensionJob& job) {
    const PickingStep& first = *FirstEdgeJobStep(job.job);
    GetViewHost().ShowPrompt(first.prompt);
    g_EdgeJob = job.job;
    (job.job == EdgeJob::kDimensionStraightEdge ? g_StraightEdgeDimensionStep
                                                : g_ArcEdgeDimensionStep) =
        EdgeDimensionStep::kEdge;
    // The interaction mode goes to none because the edge job is tracked by g_EdgeJob, not by a
    // picking mode; only the picking switch comes from the first step.
    EnterStep(MODE_NONE, first.picking);
}

void OnUpdateInsertEdgeDimension(const EdgeDimensionJob& job, InteractionView& view, CmdUI& ui) {
    if (view.Picks().IsSceneEmpty()) {
        ui.Enable(false);
        ui.SetCheck(0);
        return;
    }
    // Checked only while g_EdgeJob equals this entry's job; the other edge job's command stays
    // unchecked.
    const bool runs = g_EdgeJob == job.job;
    ui.Enable(true);
    ui.SetCheck(runs ? 1 : 0);
    if (runs)
        GetViewHost().ShowEndDimensioning(1);
}

void OnDimensionsVisible(InteractionView& view) {
    // Any nonzero value counts as visible and becomes 0; zero becomes 1.
    g_bDimensionsVisible = g_bDimensionsVisible ? 0 : 1;
    view.RedrawDocumentViews();
}

void OnUpdateDimensionsVisible(InteractionView& view, CmdUI& ui) {
    if (view.Picks().IsSceneEmpty()) {
        ui.Enable(false);
        return;
    }
    ui.Enable(true);
    ui.SetCheck(g_bDimensionsVisible ? 1 : 0);
}

// Without a document, or with any answer but Yes, nothing changes. Otherwise the dimensions go and
// the document is marked modified before the panes are checked.
void OnDeleteAllDimensions(InteractionView& view) {
    CMyKalvexDoc* doc = view.GetDocument();
    if (!doc || kx::MessageBox("Delete all dimensions?", "Kalvex",
                               kx::MB_YESNO | kx::MB_ICONQUESTION) != kx::IDYES)
        return;
    doc->m_graphObjList.DeleteAllDimensions();
    doc->SetModifiedFlag();
    // No pane keeps a choice that is gone.
    for (InteractionView* each : view.DocumentViews())
        if (each->ChosenForPopup().object && !each->DocumentHolds(each->ChosenForPopup().object))
            each->SetPopupObject(nullptr);
    // The panes are redrawn before the explorer drops its dimension entries.
    view.RedrawDocumentViews();
    GetViewHost().RemoveAllDimensionsFromExplorer();
}

// Enabled only with a document, a non-empty scene and at least one dimension in the list.
void OnUpdateDeleteAllDimensions(InteractionView& view, CmdUI& ui) {
    CMyKalvexDoc* doc = view.GetDocument();
    ui.Enable(doc && !view.Picks().IsSceneEmpty() && doc->m_graphObjList.HasDimensions());
}

// The pane's chosen object as a dimension of that kind, while the document still holds it.
template <typename Kind> Kind* Chosen(InteractionView& view) {
    // The holding check comes before dynamic_cast, so the cast never reads a pointer to an object
    // the list has dropped; an object of another kind also yields null.
    if (!view.DocumentHolds(view.ChosenForPopup().object))
        return nullptr;
    return dynamic_cast<Kind*>(view.ChosenForPopup().object);
}

void OnFlipArcDimension(InteractionView& view) {
    FKalvexArcDim* arc = Chosen<FKalvexArcDim>(view);
    if (!arc)
        return;
    // The toggle only switches the arc dimension's flip flag; the redraw shows the change.
    arc->m_bFlip = arc->m_bFlip ? 0 : 1;
    view.RedrawDocumentViews();
}

} // namespace

// The lambdas keep raw pointers to the view and controller, and references to entries of the
// static tables, so view and controller must outlive the target's handlers. The Move commands pass
// whatever Chosen returns, including null.
void AddDimensionCommands(CommandTarget& target, InteractionView& view,
                          InteractionController& control) {
    InteractionView* v = &view;
    InteractionController* c = &control;
    target.OnCommand(ID_DIM_VISIBLE, [v] { OnDimensionsVisible(*v); });
    target.OnUpdate(ID_DIM_VISIBLE, [v](CmdUI& ui) { OnUpdateDimensionsVisible(*v, ui); });
    target.OnCommand(ID_DIM_DELETE_ALL, [v] { OnDeleteAllDimensions(*v); });
    target.OnUpdate(ID_DIM_DELETE_ALL, [v](CmdUI& ui) { OnUpdateDeleteAllDimensions(*v, ui); });
    for (const VertexDimensionJob& job : kVertexJobs) {
        target.OnCommand(job.id, [v, &job] { OnInsertVertexDimension(job, *v); });
        target.OnUpdate(job.id,
                        [v, &job](CmdUI& ui) { OnUpdateInsertVertexDimension(job, *v, ui); });
    }
    for (const EdgeDimensionJob& job : kEdgeJobs) {
        // Neither view nor redraw is needed: OnInsertEdgeDimension only sets the prompt, the edge
        // job and its step.
        target.OnCommand(job.id, [&job] { OnInsertEdgeDimension(job); });
        target.OnUpdate(job.id, [v, &job](CmdUI& ui) { OnUpdateInsertEdgeDimension(job, *v, ui); });
    }
    target.OnCommand(ID_DIM_MOVE_DISTANCE,
                     [v, c] { c->StartDimensionMove(Chosen<FKalvexDistanceDim>(*v)); });
    target.OnCommand(ID_DIM_MOVE_VERTEX,
                     [v, c] { c->StartDimensionMove(Chosen<FKalvexVertexDim>(*v)); });
    target.OnCommand(ID_DIM_MOVE_ANGLE,
                     [v, c] { c->StartDimensionMove(Chosen<FKalvexAngleDim>(*v)); });
    target.OnCommand(ID_DIM_MOVE_ARC, [v, c] { c->StartDimensionMove(Chosen<FKalvexArcDim>(*v)); });
    target.OnCommand(ID_DIM_FLIP_ARC, [v] { OnFlipArcDimension(*v); });
}

// Clears the picking mode, ends a running edge dimension, and resets both edge step variables so
// the next edge dimension starts at its edge. It then hides End Dimensioning, clears the prompt
// and switches picking off. A null view skips the redraw.
void EndDimensioning(InteractionView* view) {
    EnterStep(MODE_NONE);
    if (EdgeDimensionRuns())
        EndEdgeJob();
    g_StraightEdgeDimensionStep = EdgeDimensionStep::kEdge;
    g_ArcEdgeDimensionStep = EdgeDimensionStep::kEdge;
    GetViewHost().ShowEndDimensioning(0);
    // The edge job's prompt would otherwise stay until the cursor moved.
    GetViewHost().ShowPrompt("");
    EnterStep(MODE_NONE, Picking::kOff);
    if (view)
        view->RedrawDocumentViews();
}
