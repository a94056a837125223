// The move of a dimension's label as a pending click of the pane's controller: the label goes
// where the next press lands, at its old distance from the eye in perspective, on the view's
// plane in iso and cross-section, and at its old depth in an axis view; an angle's label then
// goes onto the angle's plane along the line of sight.
#include "viewer/view/interaction/InteractionController.h"

#include "viewer/core/Geometry.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/FKalvexAngleDim.h"
#include "viewer/document/FKalvexDistanceDim.h"

#include <algorithm>

void InteractionController::StartDimensionMove(FKalvexDimension* dimension) {
    if (!m_view.DocumentHolds(dimension))
        return;
    WaitingClick job;
    job.kind = Wait::kDimensionMove;
    job.mode = g_nInteractionMode;
    job.dimension = dimension;
    job.dimensionNumber = dimension->m_nNumber;
    std::copy(dimension->m_fLabel, dimension->m_fLabel + 3, job.first);
    float eye[3];
    m_view.GetEyePoint(&eye[0], &eye[1], &eye[2]);
    job.distance = PointDistance(job.first, eye);
    m_wait = job;
    Prompt("New dimension position");
    m_view.TakeKeyboardFocus();
}

FKalvexDimension* InteractionController::MovedDimension() {
    // The address alone could be a new object's after a delete: the number must match too.
    if (!m_view.DocumentHolds(m_wait.dimension))
        return nullptr;
    auto* dimension = const_cast<FKalvexDimension*>(m_wait.dimension);
    return dimension->m_nNumber == m_wait.dimensionNumber ? dimension : nullptr;
}

bool InteractionController::FinishDimensionMove(int x, int y) {
    FKalvexDimension* dimension = MovedDimension();
    if (!dimension)
        return false;
    float t[3];
    if (!ClickPoint(x, y, m_wait.distance, m_wait.first, t))
        return false;
    if (auto* angle = dynamic_cast<FKalvexAngleDim*>(dimension)) {
        float v[3], onPlane[3];
        ViewDirection(t, v);
        SightOntoPlane(angle->m_fFirstPoint, angle->m_fVertex, angle->m_fThirdPoint, v);
        FKalvexAngleDim::IntersectPlane(angle->m_fFirstPoint, angle->m_fVertex,
                                        angle->m_fThirdPoint, t, v, onPlane);
        std::copy(onPlane, onPlane + 3, t);
    }
    m_wait = WaitingClick{};
    m_view.DrawPickMarker(t[0], t[1], t[2]);
    if (auto* distance = dynamic_cast<FKalvexDistanceDim*>(dimension)) {
        distance->SetLabelPosition(t[0], t[1], t[2]);
    } else {
        std::copy(t, t + 3, dimension->m_fLabel);
        dimension->ComputeGeometry();
    }
    m_view.MarkDocumentModified();
    RedrawEveryView();
    Prompt("");
    m_view.Drag().dragged = 0;
    return true;
}
