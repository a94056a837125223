// The lookups that every node and part method of the server starts with: find the node or the
// part, answer errCode 0 when there is none (-1 when the part is not in the state the call
// needs), else run the work and answer 1. Included only by the server's method files.
#pragma once

#include "scenegraph/nodes/ZelPart.h"
#include "scenegraph/nodes/ZelPartInstance.h"
#include "scenegraph/server/SceneGraph.h"
#include "scenegraph/server/SceneGraphGuard.h"

// What every lookup answers: errCode 0 when nothing was found, -1 when what was found is not in
// the state the call needs, else the work done and 1 (0, with the work's failure, when it
// throws).
template <class T, class F> HRESULT AnswerOn(T* found, bool ready, LONG* errCode, F f) {
    if (found == nullptr) {
        *errCode = 0;
        return E_FAIL;
    }
    if (!ready) {
        *errCode = -1;
        return E_FAIL;
    }
    const HRESULT hr = Guarded([&] {
        f(found);
        return S_OK;
    });
    *errCode = hr == S_OK ? 1 : 0;
    return hr;
}

template <class F> HRESULT SceneGraph::OnPart(LONG partID, LONG* errCode, Needs state, F f) {
    if (errCode == nullptr) {
        return E_POINTER;
    }
    ZelPart* part = m_index.FindPart(partID);
    bool ready = false;
    if (part != nullptr) {
        switch (state) {
        case Needs::Nothing:
            ready = !part->IsBuilding();
            break;
        case Needs::Mesh:
            ready = part->buildingMesh != 0;
            break;
        case Needs::PolyLine:
            ready = part->buildingPolyLine != 0;
            break;
        case Needs::PointSet:
            ready = part->buildingPointSet != 0;
            break;
        }
    }
    return AnswerOn(part, ready, errCode, f);
}

template <class F> HRESULT SceneGraph::OnNode(LONG nodeID, LONG* errCode, F f) {
    if (errCode == nullptr) {
        return E_POINTER;
    }
    return AnswerOn(FindNode(nodeID), true, errCode, f);
}

// A node of another kind is not found.
template <class F> HRESULT SceneGraph::OnPartInstance(LONG nodeID, LONG* errCode, F f) {
    if (errCode == nullptr) {
        return E_POINTER;
    }
    ZelAssemblyEntity* node = FindNode(nodeID);
    if (node != nullptr && node->GetNodeType() != ZelPartInstanceNode) {
        node = nullptr;
    }
    return AnswerOn(node, true, errCode, f);
}

template <class F> HRESULT SceneGraph::OnTransform(LONG nodeID, LONG* errCode, F f) {
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { f(n->nodeTransform, n); });
}

// The answer of a call that needs no lookup: done.
inline HRESULT Answered(LONG* errCode) {
    if (errCode == nullptr) {
        return E_POINTER;
    }
    *errCode = 1;
    return S_OK;
}
