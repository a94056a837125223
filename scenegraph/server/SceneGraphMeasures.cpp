// Volume and surface area: a node answers the sum over its part instances of what their parts
// compute; a part's volume is cached in the part until it goes stale.
#include "scenegraph/server/SceneGraphLookups.h"

HRESULT SceneGraph::GetVolume(LONG nodeID, DOUBLE* volume, LONG* errCode) {
    if (volume == nullptr) {
        return E_POINTER;
    }
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { *volume = n->GetVolume(); });
}

HRESULT SceneGraph::GetSurfaceArea(LONG nodeID, DOUBLE* area, LONG* errCode) {
    if (area == nullptr) {
        return E_POINTER;
    }
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { *area = n->GetSurfaceArea(); });
}

HRESULT SceneGraph::SetVolumePrecision(LONG nodeID, FLOAT precision, LONG* errCode) {
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { n->SetVolumePrecision(precision); });
}

// Only a part instance knows a precision: any other node is not found.
HRESULT SceneGraph::GetVolumePrecision(LONG nodeID, FLOAT* precision, LONG* errCode) {
    if (precision == nullptr) {
        return E_POINTER;
    }
    return OnPartInstance(nodeID, errCode,
                          [&](ZelAssemblyEntity* n) { *precision = n->GetVolumePrecision(); });
}
