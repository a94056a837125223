// The active-view glue: lookups through the installed frame and the forwarders.
#include "viewer/document/ActiveViewGlue.h"

#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/FKalvexSavedView.h"
#include "viewer/document/SceneQueries.h"
#include "interfaces/SceneGraphCodes.h"

int g_bZoomFitPending = 0;

namespace {

FrameGlue* g_pFrameGlue = nullptr;

// The active document's scene graph, or null.
ISceneGraph* ActiveSceneGraph() {
    CMyKalvexDoc* doc = g_pFrameGlue ? g_pFrameGlue->GetActiveDocument() : nullptr;
    return doc ? doc->GetSceneGraph() : nullptr;
}

} // namespace

void InstallFrameGlue(FrameGlue* frame) {
    g_pFrameGlue = frame;
}
FrameGlue* GetFrameGlue() {
    return g_pFrameGlue;
}

// The status bar and the Model Explorer are the main frame's; an embedded run shows neither.
static bool HasFrameBars() {
    return g_pFrameGlue && g_bEmbedded != 1;
}

void ShowStatusText(const std::string& text) {
    if (!HasFrameBars())
        return;
    g_pFrameGlue->SetStatusPaneText(text);
    g_pFrameGlue->DispatchPendingPaints();
}

#define KX_FORWARD(function, member, params, args)                                                 \
    void function params {                                                                         \
        if (HasFrameBars())                                                                        \
            g_pFrameGlue->member args;                                                             \
    }
KX_FORWARD(ResetViewsInExplorer, ResetViewsTree, (), ())
KX_FORWARD(AddStoredViewToExplorer, AddStoredView, (FKalvexSavedView * view), (view))
KX_FORWARD(ResetModelExplorer, ResetModelTree, (), ())
KX_FORWARD(AddNodeToModelExplorer, AddModelNode, (int nodeId), (nodeId))
KX_FORWARD(SelectNodeInModelExplorer, SelectModelNode, (int nodeId), (nodeId))
KX_FORWARD(RemoveNodeFromModelExplorer, RemoveModelNode, (int nodeId), (nodeId))
KX_FORWARD(AddNoteToModelExplorer, AddNote, (int noteId), (noteId))
KX_FORWARD(UpdateNoteInModelExplorer, UpdateNote, (int noteId, std::string label), (noteId, label))
KX_FORWARD(RemoveNoteFromModelExplorer, RemoveNote, (int noteId), (noteId))
KX_FORWARD(RemoveAllNotesFromModelExplorer, RemoveAllNotes, (), ())
KX_FORWARD(AddDimensionToModelExplorer, AddDimension, (FKalvexDimension * dimension), (dimension))
KX_FORWARD(RemoveDimensionFromModelExplorer, RemoveDimension, (int number), (number))
KX_FORWARD(RemoveAllDimensionsFromModelExplorer, RemoveAllDimensions, (), ())
KX_FORWARD(RefreshModelTree, RefreshModelTree, (), ())
#undef KX_FORWARD

FKalvexSavedView* FindStoredView(const std::string& name) {
    CMyKalvexDoc* doc = g_pFrameGlue ? g_pFrameGlue->GetActiveDocument() : nullptr;
    const POSITION found = doc ? FindSavedView(doc->m_savedViews, name) : nullptr;
    return found ? static_cast<FKalvexSavedView*>(doc->m_savedViews.GetAt(found)) : nullptr;
}

void RequestZoomFit() {
    if (!g_pFrameGlue)
        return;
    CMyKalvexDoc* doc = g_pFrameGlue->GetActiveDocument();
    if (g_bAlwaysFitOnRead == 1 || !doc || doc->m_graphObjList.GetCount() == 0)
        g_bZoomFitPending = 1;
}

void DoPendingZoomFit() {
    if (g_bZoomFitPending != 1 || !g_pFrameGlue)
        return;
    CMyKalvexDoc* doc = g_pFrameGlue->GetActiveDocument();
    if (doc && doc->m_bBusy != 0)
        return; // the opening that asked has not ended yet
    g_bZoomFitPending = 0;
    g_pFrameGlue->ZoomFitAllViewsAfterOpening();
}

void DrawHighlightInAllViews() {
    if (g_pFrameGlue)
        g_pFrameGlue->DrawHighlightInAllViews();
}

bool IsAnyViewAxisAligned() {
    return g_pFrameGlue && g_pFrameGlue->IsAnyViewAxisAligned();
}

void ToggleCrossSection() {
    g_bCrossSection = g_bCrossSection == 0 ? 1 : 0;
    ISceneGraph* sceneGraph = ActiveSceneGraph();
    if (SceneIsEmpty(sceneGraph))
        return;
    LONG err = 0;
    sceneGraph->SwitchCrossSectionPlane(0, g_bCrossSection, &err);
    sceneGraph->EnableNoteCrossSection(AllNotesID, g_bCrossSection, &err);
    if (g_bCrossSection == 0 && g_bTransparentXSection == 1)
        sceneGraph->EnableTransparentXSection(0, 0, &err);
    g_pFrameGlue->RedrawAllViews();
}

void SwitchOnCrossSection() {
    g_bCrossSection = 1;
    ISceneGraph* sceneGraph = ActiveSceneGraph();
    if (SceneIsEmpty(sceneGraph))
        return;
    LONG err = 0;
    sceneGraph->SwitchCrossSectionPlane(0, 1, &err);
}
