// The records every pane keeps for its mouse handling.
#include "viewer/view/panebase/InteractionView.h"

#include "viewer/core/CameraMath.h"
#include "viewer/core/CommandTarget.h"
#include "viewer/core/GlMatrix.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/FKalvexGraphObjList.h"
#include "viewer/document/SceneQueries.h"
#include "viewer/view/panebase/ViewHost.h"

#include <algorithm>

// Every camera value is narrowed from double to float here, so a store followed by RestoreCamera
// can give back a camera that differs from the live one by float rounding.
void InteractionView::StoreCamera(FKalvexSavedView& record) const {
    record.SetCamera(
        static_cast<float>(Camera().m_dTarget[0]), static_cast<float>(Camera().m_dTarget[1]),
        static_cast<float>(Camera().m_dTarget[2]), static_cast<float>(Camera().m_dAzimuth),
        static_cast<float>(Camera().m_dElevation), static_cast<float>(Camera().m_dDistance),
        static_cast<float>(Camera().m_dUp[0]), static_cast<float>(Camera().m_dUp[1]),
        static_cast<float>(Camera().m_dUp[2]), Camera().m_nViewType, Camera().m_fScreenZoom,
        Camera().m_fScreenPanX, Camera().m_fScreenPanY, Camera().m_bScreenZoom);
}

// Only one record is kept, so each call overwrites the previous view saved before it.
void InteractionView::SavePreviousView() {
    StoreCamera(m_PreviousView);
    m_bHasPreviousView = 1;
}

// The availability flag is left as it is; clearing it is up to the caller through
// ForgetPreviousView.
void InteractionView::RestorePreviousView() {
    RestoreCamera(m_PreviousView);
}

void InteractionView::SetPreviousView(const FKalvexSavedView& record) {
    m_PreviousView.CopyFrom(record);
    m_bHasPreviousView = 1;
}

// The start camera is copied as doubles, not through the float record, so rotations measured from
// the press keep full precision; start and last both begin at the press point, so the first move's
// delta is taken from there.
void InteractionView::BeginDrag(WindowPoint point) {
    DragCamera& start = m_drag.startCamera;
    start.azimuth = Camera().m_dAzimuth;
    start.elevation = Camera().m_dElevation;
    start.distance = Camera().m_dDistance;
    for (int i = 0; i < 3; ++i) {
        start.target[i] = Camera().m_dTarget[i];
        start.up[i] = Camera().m_dUp[i];
    }
    m_drag.start = m_drag.last = point;
}

// Screen zoom and pan come back together with the orbit values; the viewport size is not part of
// the record and keeps its current value.
void InteractionView::RestoreCamera(const FKalvexSavedView& p) {
    for (int i = 0; i < 3; ++i) {
        Camera().m_dTarget[i] = p.m_fTarget[i];
        Camera().m_dUp[i] = p.m_fUp[i];
    }
    Camera().m_dAzimuth = p.m_fAzimuth;
    Camera().m_dElevation = p.m_fElevation;
    Camera().m_dDistance = p.m_fDistance;
    Camera().m_nViewType = p.m_nViewType;
    Camera().m_fScreenZoom = p.m_fScreenZoom;
    Camera().m_fScreenPanX = p.m_fScreenPanX;
    Camera().m_fScreenPanY = p.m_fScreenPanY;
    Camera().m_bScreenZoom = p.m_bScreenZoom;
}

void InteractionView::ZoomFit(int nodeID) {
    if (FitCamera(nodeID))
        RedrawNow();
}

// The previous view is saved and the screen zoom dropped before any check, so even a false return
// leaves the camera unzoomed and Previous View pointing at the camera as it was.
bool InteractionView::FitCamera(int nodeID) {
    SavePreviousView();
    Camera().m_bScreenZoom = 0;
    Camera().m_fScreenZoom = 1.0f;
    ISceneGraph* sg = SceneGraph();
    if (SceneIsEmpty(sg))
        return false;
    SceneBox fit;
    LONG err = 0;
    sg->GetBoundBox(nodeID, fit.minPoint, fit.maxPoint, &err);
    // Any value other than 1 ends the fit with the target and distance unchanged.
    if (err != 1)
        return false;
    fit.empty = false;
    // Labels are gathered only for a whole-scene fit (node 0); their anchor points widen the box,
    // and their pixel extents are handled afterwards by KeepLabelsInside.
    const std::vector<LabelSpot> labels = nodeID == 0 ? FitLabels() : std::vector<LabelSpot>();
    for (const LabelSpot& label : labels)
        for (int i = 0; i < 3; ++i) {
            fit.minPoint[i] = std::min(fit.minPoint[i], label.point[i]);
            fit.maxPoint[i] = std::max(fit.maxPoint[i], label.point[i]);
        }
    fit.Centre(Camera().m_dTarget);
    Camera().m_dDistance = ZoomFitDistance(Camera(), fit, ReadSceneBox());
    KeepLabelsInside(labels);
    return true;
}

// Labels keep their size in pixels while the model shrinks with the distance: the camera moves
// back until each label's rectangle lies inside the pane, or gives up when one never fits.
void InteractionView::KeepLabelsInside(const std::vector<LabelSpot>& labels) {
    // 60 steps of 1.1 let the distance grow to at most about 304 times its fitted value (1.1^60)
    // before the loop gives up and leaves the camera there.
    constexpr int kSteps = 60;
    constexpr double kStep = 1.1;
    const SceneBox scene = ReadSceneBox();
    const double width = Camera().m_dViewportWidth, height = Camera().m_dViewportHeight;
    for (int step = 0; step < kSteps && !labels.empty(); ++step) {
        ProjectionState state;
        // The projection is rebuilt on each pass because the distance changed on the pass before.
        if (!PictureProjectionState(Camera(), scene, &state))
            return;
        bool inside = true;
        for (const LabelSpot& label : labels) {
            double wx = 0, wy = 0, wz = 0;
            if (!ProjectPoint(state, label.point[0], label.point[1], label.point[2], &wx, &wy,
                              &wz)) {
                inside = false;
                break;
            }
            // The label's left and top are pixel offsets from its projected point, and wy counts
            // from the bottom: with a height of 600, wy 550 and top -20, the top edge lies 30 px
            // below the pane's top.
            const double left = wx + label.left, top = height - wy + label.top;
            if (left < 0 || top < 0 || left + label.width > width || top + label.height > height) {
                inside = false;
                break;
            }
        }
        if (inside)
            return;
        Camera().m_dDistance *= kStep;
    }
}

void InteractionView::RedrawDocumentViews() {
    for (InteractionView* each : DocumentViews())
        each->RedrawNow();
}

void InteractionView::MarkDocumentModified() {
    if (CMyKalvexDoc* doc = GetDocument())
        doc->SetModifiedFlag();
}

// Only pointer identity is compared while walking the list, so the object is never dereferenced
// and a pointer to an object that is already gone is safely rejected.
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

// Only the field is cleared and the kind stays, so a pane can hold kind kObject with a null
// object.
void InteractionView::ForgetSelectedObject(const FKalvexGraphicObject* object) {
    for (InteractionView* each : DocumentViews())
        if (each->m_popupChoice.object == object)
            each->m_popupChoice.object = nullptr;
}

void InteractionView::ForgetSelectedNote(int noteID) {
    for (InteractionView* each : DocumentViews())
        if (each->m_popupChoice.noteID == noteID)
            each->m_popupChoice.noteID = -1;
}

// The kind and this one field are set; the object and note chosen earlier are kept.
void InteractionView::ChoosePartForPopup(int nodeID) {
    m_popupChoice.nodeID = nodeID;
    m_popupChoice.kind = PopupKind::kPartInstance;
}

void InteractionView::ChooseNoteForPopup(int noteID) {
    m_popupChoice.noteID = noteID;
    m_popupChoice.kind = PopupKind::kNote;
}

void InteractionView::ChooseObjectForPopup(FKalvexGraphicObject* object) {
    m_popupChoice.object = object;
    m_popupChoice.kind = PopupKind::kObject;
}

// The command's state and its execution both go to the host's routing unless a pane overrides
// these methods.
void InteractionView::UpdatePopupCommand(CmdUI& ui) {
    GetViewHost().UpdateCommand(ui);
}

void InteractionView::RunPopupCommand(int id) {
    GetViewHost().RouteCommand(id);
}
