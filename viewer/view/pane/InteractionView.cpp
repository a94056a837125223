// The records every pane keeps for its mouse handling.
#include "viewer/view/pane/InteractionView.h"

#include "viewer/core/CommandTarget.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/FKalvexGraphObjList.h"
#include "viewer/document/SceneQueries.h"
#include "viewer/view/pane/ViewHost.h"

void InteractionView::StoreCamera(FKalvexSavedView& record) const {
    record.SetCamera(static_cast<float>(m_dTarget[0]), static_cast<float>(m_dTarget[1]),
                     static_cast<float>(m_dTarget[2]), static_cast<float>(m_dAzimuth),
                     static_cast<float>(m_dElevation), static_cast<float>(m_dDistance),
                     static_cast<float>(m_dUp[0]), static_cast<float>(m_dUp[1]),
                     static_cast<float>(m_dUp[2]), m_nViewType, m_fScreenZoom, m_fScreenPanX,
                     m_fScreenPanY, m_bScreenZoom);
}

void InteractionView::SavePreviousView() {
    StoreCamera(m_PreviousView);
    m_bHasPreviousView = 1;
}

void InteractionView::RestorePreviousView() {
    RestoreCamera(m_PreviousView);
}

void InteractionView::RestoreCamera(const FKalvexSavedView& p) {
    for (int i = 0; i < 3; ++i) {
        m_dTarget[i] = p.m_fTarget[i];
        m_dUp[i] = p.m_fUp[i];
    }
    m_dAzimuth = p.m_fAzimuth;
    m_dElevation = p.m_fElevation;
    m_dDistance = p.m_fDistance;
    m_nViewType = p.m_nViewType;
    m_fScreenZoom = p.m_fScreenZoom;
    m_fScreenPanX = p.m_fScreenPanX;
    m_fScreenPanY = p.m_fScreenPanY;
    m_bScreenZoom = p.m_bScreenZoom;
}

void InteractionView::ZoomFit(int nodeID) {
    SavePreviousView();
    m_bScreenZoom = 0;
    m_fScreenZoom = 1.0f;
    ISceneGraph* sg = SceneGraph();
    if (SceneIsEmpty(sg))
        return;
    SceneBox fit;
    LONG err = 0;
    sg->GetBoundBox(nodeID, fit.minPoint, fit.maxPoint, &err);
    if (err != 1)
        return;
    fit.empty = false;
    fit.Centre(m_dTarget);
    m_dDistance = ZoomFitDistance(*this, fit, ReadSceneBox());
    RedrawNow();
}

void InteractionView::RedrawDocumentViews() {
    for (InteractionView* each : DocumentViews())
        each->RedrawNow();
}

bool InteractionView::DocumentHolds(const FKalvexGraphicObject* object) {
    CMyKalvexDoc* doc = GetDocument();
    if (!doc || !object)
        return false;
    for (const FKalvexGraphObjListItem* cell = doc->m_graphObjList.m_pHead; cell;
         cell = cell->m_pNext)
        if (cell->m_pObject == object)
            return true;
    return false;
}

void InteractionView::ForgetSelectedObject(const FKalvexGraphicObject* object) {
    for (InteractionView* each : DocumentViews())
        if (each->m_pSelectedObject == object)
            each->m_pSelectedObject = nullptr;
}

void InteractionView::ForgetSelectedNote(int noteID) {
    for (InteractionView* each : DocumentViews())
        if (each->m_nSelectedNoteID == noteID)
            each->m_nSelectedNoteID = -1;
}

void InteractionView::UpdatePopupCommand(CmdUI& ui) {
    GetViewHost().UpdateCommand(ui);
}

void InteractionView::RunPopupCommand(int id) {
    GetViewHost().RouteCommand(id);
}
