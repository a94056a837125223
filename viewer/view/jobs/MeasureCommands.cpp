#include "viewer/view/jobs/MeasureCommands.h"

#include "viewer/core/CommandIds.h"
#include "viewer/core/CommandTarget.h"
#include "viewer/core/Measurement.h"
#include "viewer/core/PickingJobs.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/view/panebase/InteractionView.h"
#include "viewer/view/panebase/ViewHost.h"

namespace {

// A measurement that picks vertices: its command and its job's first step. The command shows
// checked in every step of the job.
struct PickingMeasure {
    int id;
    int mode;
};

constexpr PickingMeasure kPickingMeasures[] = {
    {ID_MEASURE_VERTEX, MODE_VERTEX_COORD},
    {ID_MEASURE_2_VERTICES, MODE_DIST2V_FIRST},
    {ID_MEASURE_ANGLE, MODE_ANGLE_FIRST},
    {ID_MEASURE_3_VERTICES_RADIUS, MODE_RADIUS_FIRST},
};

bool NothingToMeasure(InteractionView& view) {
    CMyKalvexDoc* doc = view.GetDocument();
    return view.Picks().IsSceneEmpty() && (!doc || doc->m_graphObjList.GetCount() == 0);
}

bool IsAxisView(int type) {
    return type == kViewTop || type == kViewFront || type == kViewRight || type == kViewBottom ||
           type == kViewBack || type == kViewLeft;
}

void EnterPickingMeasure(const PickingMeasure& measure, InteractionView& view) {
    const PickingStep& first = *StepOfMode(measure.mode);
    const bool pickingChanged = EnterStep(first.mode, first.picking);
    GetViewHost().ShowPrompt(first.prompt);
    GetViewHost().ShowMeasurementOutput(1);
    EndEdgeJob();
    if (pickingChanged)
        view.RedrawDocumentViews(); // drawn again with their vertices
}

// 2 Points Distance picks no vertices: it switches picking off.
void OnMeasure2PointsDistance(InteractionView& view) {
    const PickingStep& first = *StepOfMode(MODE_DIST2P);
    const bool pickingChanged = EnterStep(first.mode, first.picking);
    GetViewHost().ShowPrompt(first.prompt);
    GetViewHost().ShowMeasurementOutput(1);
    EndEdgeJob();
    if (pickingChanged)
        view.RedrawDocumentViews();
}

void StartEdgeMeasure(EdgeJob job) {
    const PickingStep& first = *FirstEdgeJobStep(job);
    GetViewHost().ShowPrompt(first.prompt);
    g_EdgeJob = job;
    GetViewHost().ShowMeasurementOutput(1);
    EnterStep(MODE_NONE, first.picking);
}

void OnMeasureSceneExtent(InteractionView& view) {
    CMyKalvexDoc* doc = view.GetDocument();
    ISceneGraph* sg = doc ? doc->GetSceneGraph() : nullptr;
    if (!sg || view.Picks().IsSceneEmpty())
        return;
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    LONG err = 0;
    sg->GetBoundBox(RootNodeID, lo, hi, &err);
    // The box's 12 edges: corner i has bit 0 for x, bit 1 for y, bit 2 for z at the maximum.
    auto corner = [&](int i, float out[3]) {
        for (int k = 0; k < 3; ++k)
            out[k] = (i >> k) & 1 ? hi[k] : lo[k];
    };
    for (InteractionView* each : view.DocumentViews())
        for (int i = 0; i < 8; ++i)
            for (int k = 0; k < 3; ++k) {
                if ((i >> k) & 1)
                    continue;
                float a[3], b[3];
                corner(i, a);
                corner(i | (1 << k), b);
                each->DrawPickLine(a[0], a[1], a[2], b[0], b[1], b[2]);
            }
    GetViewHost().ShowMeasurementOutput(1);
    GetViewHost().SetMeasurementText(SceneExtentText(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]));
    EnterStep(MODE_SCENE_EXTENT, StepOfMode(MODE_SCENE_EXTENT)->picking);
    EndEdgeJob();
}

void OnPickArc() {
    const PickingStep& first = *StepOfMode(MODE_PICK_ARC);
    EnterStep(first.mode, first.picking);
    GetViewHost().ShowPrompt(first.prompt);
    GetViewHost().ShowMeasurementOutput(1);
}

void UpdatePickingMeasure(const PickingMeasure& measure, InteractionView& view, CmdUI& ui) {
    if (NothingToMeasure(view)) {
        ui.Enable(false);
        if (measure.id == ID_MEASURE_VERTEX)
            ui.SetCheck(0);
        GetViewHost().ShowMeasurementOutput(0);
        return;
    }
    if (!IsMeasuringMode())
        GetViewHost().ShowMeasurementOutput(0);
    if (g_bXSectFrom2Points) {
        ui.SetCheck(0);
        ui.Enable(false);
        return;
    }
    const bool own = JobOfMode(g_nInteractionMode) == JobOfMode(measure.mode);
    ui.SetCheck(own ? 1 : 0);
    ui.Enable(true);
}

void OnUpdateMeasure2PointsDistance(InteractionView& view, CmdUI& ui) {
    GetViewHost().ShowMeasurementOutput(IsMeasuringMode() ? 1 : 0);
    bool axisView = false;
    for (InteractionView* each : view.DocumentViews())
        axisView = axisView || IsAxisView(each->Camera().m_nViewType);
    if (!axisView || g_bXSectFrom2Points) {
        ui.Enable(false);
        ui.SetCheck(0);
        return;
    }
    if (g_nInteractionMode == MODE_NONE) {
        ui.SetCheck(0);
        ui.Enable(true);
        if (!EdgeMeasureRuns())
            GetViewHost().ShowMeasurementOutput(0);
    } else if (g_nInteractionMode == MODE_DIST2P) {
        ui.SetCheck(1);
        ui.Enable(true);
    } else {
        ui.SetCheck(0);
    }
}

void OnUpdateMeasureSceneExtent(InteractionView& view, CmdUI& ui) {
    if (view.Picks().IsSceneEmpty()) {
        ui.Enable(false);
        GetViewHost().ShowMeasurementOutput(0);
        return;
    }
    if (!IsMeasuringMode() && !EdgeDimensionRuns())
        GetViewHost().ShowMeasurementOutput(0);
    if (g_bXSectFrom2Points) {
        ui.SetCheck(0);
        ui.Enable(false);
    } else if (g_nInteractionMode == MODE_NONE) {
        ui.SetCheck(0);
        ui.Enable(true);
    } else if (g_nInteractionMode == MODE_SCENE_EXTENT) {
        ui.SetCheck(1);
        ui.Enable(true);
    } else {
        ui.SetCheck(0);
    }
}

// Straight Edge tests the two-point cut; Arc Edge does not.
void OnUpdateEdgeMeasure(InteractionView& view, CmdUI& ui, EdgeJob job, bool twoPointCutGreys) {
    if (view.Picks().IsSceneEmpty()) {
        ui.Enable(false);
        ui.SetCheck(0);
        GetViewHost().ShowMeasurementOutput(0);
        if (g_EdgeJob == job)
            EndEdgeJob();
        return;
    }
    if (twoPointCutGreys && g_bXSectFrom2Points) {
        ui.SetCheck(0);
        ui.Enable(false);
        return;
    }
    ui.Enable(true);
    ui.SetCheck(g_EdgeJob == job ? 1 : 0);
}

} // namespace

void AddMeasureCommands(CommandTarget& target, InteractionView& view) {
    InteractionView* v = &view;
    for (const PickingMeasure& measure : kPickingMeasures) {
        target.OnCommand(measure.id, [v, &measure] { EnterPickingMeasure(measure, *v); });
        target.OnUpdate(measure.id,
                        [v, &measure](CmdUI& ui) { UpdatePickingMeasure(measure, *v, ui); });
    }
    target.OnCommand(ID_MEASURE_2_POINTS, [v] { OnMeasure2PointsDistance(*v); });
    target.OnUpdate(ID_MEASURE_2_POINTS,
                    [v](CmdUI& ui) { OnUpdateMeasure2PointsDistance(*v, ui); });
    target.OnCommand(ID_MEASURE_STRAIGHT_EDGE,
                     [] { StartEdgeMeasure(EdgeJob::kMeasureStraightEdge); });
    target.OnUpdate(ID_MEASURE_STRAIGHT_EDGE, [v](CmdUI& ui) {
        OnUpdateEdgeMeasure(*v, ui, EdgeJob::kMeasureStraightEdge, true);
    });
    target.OnCommand(ID_MEASURE_ARC_EDGE, [] { StartEdgeMeasure(EdgeJob::kMeasureArcEdge); });
    target.OnUpdate(ID_MEASURE_ARC_EDGE, [v](CmdUI& ui) {
        OnUpdateEdgeMeasure(*v, ui, EdgeJob::kMeasureArcEdge, false);
    });
    target.OnCommand(ID_MEASURE_SCENE_EXTENT, [v] { OnMeasureSceneExtent(*v); });
    target.OnUpdate(ID_MEASURE_SCENE_EXTENT,
                    [v](CmdUI& ui) { OnUpdateMeasureSceneExtent(*v, ui); });
    target.OnCommand(ID_PICK_ARC, [] { OnPickArc(); });
}

void EndMeasurement(InteractionView* view) {
    EnterStep(MODE_NONE, Picking::kOff);
    GetViewHost().ShowMeasurementOutput(0);
    if (EdgeMeasureRuns())
        EndEdgeJob();
    if (view)
        view->RedrawDocumentViews();
}
