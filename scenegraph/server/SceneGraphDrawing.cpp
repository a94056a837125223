// The drawing methods of ISceneGraph: the scene, one node, the simple and exploded pictures and
// the square that marks the section plane, issued into the OpenGL context current on the
// calling thread on top of the projection and model-view matrices the caller set.
#include "scenegraph/server/SceneGraphLookups.h"

#include "scenegraph/elements/ZelBasicElement.h"
#include "scenegraph/nodes/ZelCallOutGO.h"

#include <cmath>

namespace {

// The size notes are drawn with.
constexpr float kNoteSize = 3.0f;

} // namespace

HRESULT SceneGraph::Draw(LONG nodeID, LONG mode, LONG* errCode) {
    if (errCode == nullptr) {
        return E_POINTER;
    }
    if (nodeID == RootNodeID) {
        // Every opaque surface, then every transparent one over them, then the vertex points;
        // the notes' leaders last, the newest first.
        for (int pass : {zelPassOpaque, zelPassTransparent, zelPassOptions}) {
            m_root->Draw(ZelTransform(), mode, pass, 0);
        }
        for (POSITION pos = m_notes.GetHeadPosition(); pos != nullptr;) {
            static_cast<ZelCallOutGO*>(m_notes.GetNext(pos))->Draw(kNoteSize);
        }
        *errCode = 1;
        return S_OK;
    }
    // One node where it stands in the scene: its ancestors' placement once, no vertex pass and
    // no notes.
    return OnNode(nodeID, errCode, [mode](ZelAssemblyEntity* node) {
        ZelTransform t;
        node->ComposeAncestors(t);
        node->DrawNode(t, mode, zelPassOpaque, 0);
        node->DrawNode(t, mode, zelPassTransparent, 0);
    });
}

HRESULT SceneGraph::DrawSimple(LONG nodeID, LONG* errCode) {
    return OnNode(nodeID, errCode,
                  [](ZelAssemblyEntity* node) { node->DrawSimple(ZelTransform()); });
}

HRESULT SceneGraph::DrawExplode(LONG nodeID, LONG* errCode) {
    return OnNode(nodeID, errCode, [](ZelAssemblyEntity* node) { node->DrawExplode(); });
}

HRESULT SceneGraph::DrawClipPlane(LONG nodeID, FLOAT* ptOfPlane, FLOAT* vectOfPlane,
                                  LONG* errCode) {
    if (ptOfPlane == nullptr || vectOfPlane == nullptr) {
        return E_POINTER;
    }
    const ZelVector direction(vectOfPlane[0], vectOfPlane[1], vectOfPlane[2]);
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y +
                                   direction.z * direction.z);
    // A normal of no length, or one that is not a number, names no plane: nothing is drawn.
    const bool plane = std::isfinite(length) && length > 0.0f;
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* node) {
        if (plane) {
            node->DrawClipPlane(ZelPoint(ptOfPlane[0], ptOfPlane[1], ptOfPlane[2]),
                                ZelUnitVector(direction));
        }
    });
}
