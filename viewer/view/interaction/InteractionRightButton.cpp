// The right button: a Cross-Section from 3 Vertices job given up, a waiting second click given
// up, else what lies under the cursor (a dimension's label or an annotation object, a note, a
// part instance) chosen and its popup opened, else the background popup; and the popups.
#include "viewer/view/interaction/InteractionController.h"

#include "viewer/core/CommandIds.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/FKalvexDimension.h"
#include "platform/com/Bstr.h"
#include "viewer/view/picking/NoteData.h"
#include "viewer/view/panebase/ViewHost.h"

namespace {

bool JobRuns() {
    return g_nInteractionMode != MODE_NONE || g_EdgeJob != EdgeJob::kNone;
}

// A status of one node (wire frame, surface, vertices, cross-section): nonzero is on.
template <typename Get> bool NodeStatus(ISceneGraph* sg, int node, Get get) {
    LONG status = 0, err = 0;
    return sg && (sg->*get)(node, &status, &err) == S_OK && err == 1 && status != 0;
}

PopupMenu FromDimensionMenu(const DimensionMenu& source) {
    PopupMenu menu;
    menu.name = source.name;
    bool first = true;
    for (const DimensionMenuItem& item : source.items) {
        PopupEntry entry;
        entry.id = item.id;
        entry.text = item.text;
        entry.enabled = item.enabled;
        // The first entry names the kind: the default item, with no command of its own.
        entry.title = first;
        entry.bold = first;
        first = false;
        menu.entries.push_back(entry);
    }
    return menu;
}

} // namespace

void InteractionController::OnRButtonDown(int x, int y) {
    DropStaleWait();
    if (m_wait.kind != Wait::kNone) {
        // The waiting job ends; its prompt and feedback stay until the next redraw.
        CancelWaitingClick();
        return;
    }
    ViewPicks& picks = m_view.Picks();
    const bool sceneEmpty = picks.IsSceneEmpty();
    if (JobRuns()) {
        if (JobOfMode(g_nInteractionMode) == JobOfMode(MODE_XSECT_3V_FIRST)) {
            Prompt("");
            EnterStep(MODE_NONE);
        }
        ShowBackgroundMenu(x, y);
        Prompt("");
        return;
    }
    CMyKalvexDoc* doc = m_view.GetDocument();
    const bool hasObjects = doc && doc->m_graphObjList.m_pHead != nullptr;
    if (hasObjects) {
        m_view.Camera().AimPick(x, y);
        if (FKalvexGraphicObject* object = picks.PickObject(x, y)) {
            m_view.ChooseObjectForPopup(object);
            // Emptied before the chosen command runs: a move's prompt stays.
            Prompt("");
            if (auto* dimension = dynamic_cast<FKalvexDimension*>(object))
                RunPopup(FromDimensionMenu(dimension->GetContextMenu()), x, y);
            return;
        }
    }
    if (!sceneEmpty) {
        int note = 0;
        if (picks.PickNote(x, y, &note)) {
            ShowNoteMenu(x, y, note);
            return;
        }
        int node = 0;
        if (picks.PickPartInstance(x, y, &node)) {
            m_view.HighlightNode(node);
            GetViewHost().SelectNodeInExplorer(node);
            ShowPartInstanceMenu(x, y, node);
            return;
        }
    }
    ShowBackgroundMenu(x, y);
    Prompt("");
}

void InteractionController::ShowNoteMenu(int x, int y, int noteID) {
    m_view.ChooseNoteForPopup(noteID);
    NoteData note;
    const bool clipped = ReadNoteData(m_view.SceneGraph(), noteID, &note) && note.clipped == 1;
    RunPopup(NoteMenu(clipped, g_bCrossSection != 0), x, y);
}

void InteractionController::ShowPartInstanceMenu(int x, int y, int nodeID) {
    m_view.ChoosePartForPopup(nodeID);
    ISceneGraph* sg = m_view.SceneGraph();
    PartMenuState state;
    state.crossSectionOn = g_bCrossSection != 0;
    state.clipped = NodeStatus(sg, nodeID, &ISceneGraph::GetNodeCrossSectionStatus);
    state.wireFrame = NodeStatus(sg, nodeID, &ISceneGraph::GetNodeWireFrameVisibility);
    state.surface = NodeStatus(sg, nodeID, &ISceneGraph::GetNodeSurfaceVisibility);
    state.vertices = NodeStatus(sg, nodeID, &ISceneGraph::GetVertexVisibility);
    if (sg) {
        BSTR name = nullptr;
        LONG err = 0;
        if (sg->GetNodeName(nodeID, &name, &err) == S_OK && err == 1)
            state.name = kx::BstrToUtf8(name);
        SysFreeString(name);
    }
    RunPopup(PartInstanceMenu(state), x, y);
}

void InteractionController::ShowBackgroundMenu(int x, int y) {
    CMyKalvexDoc* doc = m_view.GetDocument();
    BackgroundMenuState state;
    state.viewType = m_view.Camera().m_nViewType;
    state.loaded =
        (doc && doc->m_graphObjList.m_pHead != nullptr) || !m_view.Picks().IsSceneEmpty();
    state.hasPreviousView = m_view.HasPreviousView();
    state.crossSectionOn = g_bCrossSection == 1;
    RunPopup(BackgroundMenu(state), x, y);
}

void InteractionController::RunPopup(const PopupMenu& source, int x, int y) {
    PopupMenu menu = source;
    ApplyCommandStates(menu.entries, [this](CmdUI& ui) { m_view.UpdatePopupCommand(ui); });
    const WindowPoint global = m_view.ToGlobal(WindowPoint{x, y});
    if (const int id = GetViewHost().TrackPopupMenu(menu, global.x, global.y))
        m_view.RunPopupCommand(id);
}
