// The Cross-Section commands and update handlers, acting on the process-wide cut state.
#include "viewer/view/jobs/CrossSectionCommands.h"

#include "viewer/core/CommandIds.h"
#include "viewer/core/CommandTarget.h"
#include "viewer/core/Geometry.h"
#include "viewer/core/PickingJobs.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/SceneQueries.h"
#include "interfaces/SceneGraphCodes.h"
#include "viewer/view/panebase/CrossSectionPlane.h"
#include "viewer/view/panebase/PaneRoster.h"
#include "viewer/view/panebase/InteractionView.h"
#include "viewer/view/panebase/ViewHost.h"

#include <algorithm>
#include <cmath>

namespace {

// A picking job that places the plane: its command and its first step. The command shows
// checked in every step of the job.
struct PlaneJob {
    int id;
    int firstMode;
};

constexpr PlaneJob kPlaneJobs[] = {
    {ID_XSECT_FROM_3_VERTICES, MODE_XSECT_3V_FIRST},
    {ID_XSECT_YZ, MODE_XSECT_YZ},
    {ID_XSECT_XZ, MODE_XSECT_XZ},
    {ID_XSECT_XY, MODE_XSECT_XY},
};

} // namespace

void ToggleCrossSection(InteractionView& view) {
    g_bCrossSection = g_bCrossSection == 0 ? 1 : 0;
    ISceneGraph* sg = view.SceneGraph();
    if (SceneIsEmpty(sg))
        return;
    LONG err = 0;
    sg->SwitchCrossSectionPlane(0, g_bCrossSection, &err);
    sg->EnableNoteCrossSection(AllNotesID, g_bCrossSection, &err);
    if (g_bCrossSection == 0 && g_bTransparentXSection == 1)
        sg->EnableTransparentXSection(0, 0, &err);
    RedrawAllViews();
}

namespace {

bool IsThreeVertexJob(int mode) {
    return JobOfMode(mode) == JobOfMode(MODE_XSECT_3V_FIRST);
}

// A picking step is under way or a measure or dimension edge waits for its click.
bool Busy() {
    return g_nInteractionMode != MODE_NONE || g_EdgeJob != EdgeJob::kNone;
}

// The scene graph to call: none while the scene is empty.
ISceneGraph* FilledScene(InteractionView& view) {
    ISceneGraph* sg = view.SceneGraph();
    return sg && !view.Picks().IsSceneEmpty() ? sg : nullptr;
}

// The update pass's side effect on an empty scene: the cut goes off by itself, and the panes
// lose what it drew there (the reference frame).
void SectionOffWhenEmpty(InteractionView& view) {
    if (g_bCrossSection != 1)
        return;
    ToggleCrossSection(view);
    view.RedrawDocumentViews();
}

void StartPicking(InteractionView& view) {
    if (EnterStep(g_nInteractionMode, Picking::kOn))
        view.RedrawDocumentViews(); // drawn again with their vertices
}

void OnCrossSectionActive(InteractionView& view) {
    // The three-vertex job ends with the switch; the one-vertex and two-point jobs go on.
    if (IsThreeVertexJob(g_nInteractionMode)) {
        EnterStep(MODE_NONE, Picking::kOff);
        GetViewHost().ShowPrompt("");
    }
    const bool empty = view.Picks().IsSceneEmpty();
    ToggleCrossSection(view);
    // ToggleCrossSection has redrawn every view already unless the scene is empty.
    if (empty)
        view.RedrawDocumentViews();
}

// The typed normal as ApplyCrossSectionPlane takes it: exactly zero means the Z axis; any other
// is scaled by its largest component first, so that normalising it can neither overflow nor
// vanish.
void TypedNormal(const double typed[3], double normal[3]) {
    const double largest =
        std::max({std::fabs(typed[0]), std::fabs(typed[1]), std::fabs(typed[2])});
    for (int i = 0; i < 3; ++i)
        normal[i] = largest == 0 ? (i == 2 ? 1.0 : 0.0) : typed[i] / largest;
}

void OnSetCrossSectionPlane(InteractionView& view) {
    // The shifted point: with the slider back at the middle the plane stays where it shows.
    CrossSectionPlaneEntry shown{};
    ShiftedCrossSectionPoint(shown.point);
    for (int i = 0; i < 3; ++i) {
        shown.normal[i] = g_dXSectNormal[i];
        RoundToThousandths(&shown.normal[i]);
        RoundToThousandths(&shown.point[i]);
    }
    const std::optional<CrossSectionPlaneEntry> typed = GetViewHost().AskCrossSectionPlane(shown);
    if (typed) {
        SwitchOnCrossSection(view);
        double normal[3], point[3];
        TypedNormal(typed->normal, normal);
        std::copy_n(typed->point, 3, point);
        ApplyCrossSectionPlane(normal, point);
    }
    view.RedrawDocumentViews();
}

void OnCrossSectionFrom2Points(InteractionView& view) {
    g_bXSectFrom2Points = 1;
    StartPicking(view);
}

void EnterPlaneJob(const PlaneJob& job, InteractionView& view) {
    const PickingStep& first = *StepOfMode(job.firstMode);
    EnterStep(first.mode);
    GetViewHost().ShowPrompt(first.prompt);
    StartPicking(view);
}

void OnFlipCrossSection(InteractionView& view) {
    for (double& component : g_dXSectNormal)
        component = -component;
    g_dXSectDirection = g_dXSectDirection == -1.0 ? 1.0 : -1.0;
    // The scene graph takes the flipped plane with the frame.
    view.RedrawDocumentViews();
}

void OnTransparentCrossSection(InteractionView& view) {
    ISceneGraph* sg = FilledScene(view);
    LONG err = 0;
    auto pass = [&](LONG clip, LONG notes, LONG transparent) {
        if (!sg)
            return;
        sg->SwitchCrossSectionPlane(0, clip, &err);
        sg->EnableNoteCrossSection(AllNotesID, notes, &err);
        sg->EnableTransparentXSection(0, transparent, &err);
    };
    if (g_bTransparentXSection == 0) {
        // The model whole, no note hidden by the plane, the plane drawn at its place.
        g_bTransparentXSection = 1;
        pass(0, 0, 1);
    } else if (g_bTransparentXSection == 1) {
        g_bTransparentXSection = 0;
        pass(1, 1, 0);
    }
    view.RedrawDocumentViews();
}

void OnCrossSectionReferenceFrame(InteractionView& view) {
    g_bXSectReferenceFrame = g_bXSectReferenceFrame == 0 ? 1 : 0;
    view.RedrawDocumentViews();
}

void OnUpdateCrossSectionActive(InteractionView& view, CmdUI& ui) {
    const bool empty = view.Picks().IsSceneEmpty();
    ui.Enable(!empty);
    ui.SetCheck(empty ? 0 : g_bCrossSection);
}

void OnUpdateCrossSectionButton(InteractionView& view, CmdUI& ui) {
    OnUpdateCrossSectionActive(view, ui);
    GetViewHost().ShowCrossSectionSlider(g_bCrossSection);
}

void OnUpdateSetCrossSectionPlane(InteractionView& view, CmdUI& ui) {
    if (view.Picks().IsSceneEmpty()) {
        SectionOffWhenEmpty(view);
        ui.Enable(false);
        return;
    }
    ui.Enable(!Busy() && g_bXSectFrom2Points == 0);
}

void OnUpdateCrossSectionFrom2Points(InteractionView& view, CmdUI& ui) {
    if (view.Picks().IsSceneEmpty()) {
        SectionOffWhenEmpty(view);
        ui.Enable(false);
        return;
    }
    if (Busy()) {
        ui.Enable(false);
        return;
    }
    ui.SetCheck(g_bXSectFrom2Points != 0 ? 1 : 0);
}

void OnUpdatePlaneJob(const PlaneJob& job, InteractionView& view, CmdUI& ui) {
    if (view.Picks().IsSceneEmpty()) {
        SectionOffWhenEmpty(view);
        ui.Enable(false);
        return;
    }
    if (Busy()) {
        const bool own = JobOfMode(g_nInteractionMode) == JobOfMode(job.firstMode);
        ui.Enable(own);
        ui.SetCheck(own ? 1 : 0);
        return;
    }
    ui.Enable(g_bXSectFrom2Points == 0);
}

void OnUpdateFlipCrossSection(InteractionView& view, CmdUI& ui) {
    if (view.Picks().IsSceneEmpty()) {
        SectionOffWhenEmpty(view);
        ui.Enable(false);
        return;
    }
    ui.Enable(g_nInteractionMode == MODE_NONE && g_bCrossSection != 0);
}

void OnUpdateCrossSectionReferenceFrame(InteractionView& view, CmdUI& ui) {
    ui.Enable(!view.Picks().IsSceneEmpty() && g_bCrossSection != 0);
    ui.SetCheck(g_bXSectReferenceFrame);
}

void OnUpdateTransparentCrossSection(InteractionView& view, CmdUI& ui) {
    ISceneGraph* sg = view.SceneGraph();
    LONG err = 0;
    if (view.Picks().IsSceneEmpty()) {
        ui.Enable(false);
        if (sg)
            sg->EnableTransparentXSection(0, 0, &err);
        SectionOffWhenEmpty(view);
        return;
    }
    if (g_nInteractionMode != MODE_NONE || g_bCrossSection == 0) {
        ui.Enable(false);
        return;
    }
    ui.SetCheck(g_bTransparentXSection == 1 ? 1 : 0);
    if (sg)
        sg->EnableTransparentXSection(0, g_bTransparentXSection, &err);
}

} // namespace

void AddCrossSectionCommands(CommandTarget& target, InteractionView& view) {
    InteractionView* v = &view;
    for (int id : {ID_XSECT_ACTIVE, ID_TB_XSECT_TOGGLE})
        target.OnCommand(id, [v] { OnCrossSectionActive(*v); });
    target.OnUpdate(ID_XSECT_ACTIVE, [v](CmdUI& ui) { OnUpdateCrossSectionActive(*v, ui); });
    target.OnUpdate(ID_TB_XSECT_TOGGLE, [v](CmdUI& ui) { OnUpdateCrossSectionButton(*v, ui); });
    for (int id : {ID_XSECT_SET_PLANE, ID_TB_XSECT_SET_PLANE}) {
        target.OnCommand(id, [v] { OnSetCrossSectionPlane(*v); });
        target.OnUpdate(id, [v](CmdUI& ui) { OnUpdateSetCrossSectionPlane(*v, ui); });
    }
    for (int id : {ID_XSECT_FROM_2_POINTS, ID_TB_XSECT_FROM_2_POINTS}) {
        target.OnCommand(id, [v] { OnCrossSectionFrom2Points(*v); });
        target.OnUpdate(id, [v](CmdUI& ui) { OnUpdateCrossSectionFrom2Points(*v, ui); });
    }
    for (const PlaneJob& job : kPlaneJobs) {
        target.OnCommand(job.id, [v, &job] { EnterPlaneJob(job, *v); });
        target.OnUpdate(job.id, [v, &job](CmdUI& ui) { OnUpdatePlaneJob(job, *v, ui); });
    }
    for (int id : {ID_XSECT_FLIP, ID_TB_XSECT_FLIP}) {
        target.OnCommand(id, [v] { OnFlipCrossSection(*v); });
        target.OnUpdate(id, [v](CmdUI& ui) { OnUpdateFlipCrossSection(*v, ui); });
    }
    target.OnCommand(ID_XSECT_TRANSPARENT, [v] { OnTransparentCrossSection(*v); });
    target.OnUpdate(ID_XSECT_TRANSPARENT,
                    [v](CmdUI& ui) { OnUpdateTransparentCrossSection(*v, ui); });
    for (int id : {ID_XSECT_REFERENCE_FRAME, ID_TB_XSECT_REFERENCE_FRAME}) {
        target.OnCommand(id, [v] { OnCrossSectionReferenceFrame(*v); });
        target.OnUpdate(id, [v](CmdUI& ui) { OnUpdateCrossSectionReferenceFrame(*v, ui); });
    }
}
