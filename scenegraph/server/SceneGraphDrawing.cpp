// The drawing methods of ISceneGraph: the scene, one node, the simple and exploded pictures and
// the square that marks the section plane, issued into the OpenGL context current on the
// calling thread on top of the projection and model-view matrices the caller set.
#include "scenegraph/server/SceneGraphLookups.h"

#include "scenegraph/elements/ZelBasicElement.h"
#include "scenegraph/elements/ZelTriMesh.h"
#include "scenegraph/nodes/ZelCallOutGO.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The size notes are drawn with.
constexpr float kNoteSize = 3.0f;
// The triangles a moving picture may draw in all: the forms of a larger scene keep this share.
constexpr double kMovingTriangles = 400000.0;
constexpr double kMostLightShare = 0.25;
constexpr double kLeastLightShare = 0.01;
int32_t g_lastDrawTriangles = 0;

} // namespace

HRESULT SceneGraph::Draw(LONG nodeID, LONG mode, LONG* errCode) {
    if (errCode == nullptr) {
        return E_POINTER;
    }
    if (nodeID == RootNodeID) {
        if (ZelTriMesh::motionDrawing != ZelTriMesh::kMotionOff) {
            // The forms built from now on share the moving picture's triangles out.
            ZelTriangleTally tally;
            m_root->TallyTriangles(tally);
            const double share =
                kMovingTriangles / static_cast<double>(std::max<int64_t>(tally.triangles, 1));
            ZelTriMesh::lightShare = std::clamp(share, kLeastLightShare, kMostLightShare);
        }
        ZelTriMesh::drawnTriangles = 0;
        // Every opaque surface, then every transparent one over them, then the vertex points;
        // the notes' leaders last, the newest first.
        for (int pass : {zelPassOpaque, zelPassTransparent, zelPassOptions}) {
            m_root->Draw(ZelTransform(), mode, pass, 0);
        }
        for (POSITION pos = m_notes.GetHeadPosition(); pos != nullptr;) {
            static_cast<ZelCallOutGO*>(m_notes.GetNext(pos))->Draw(kNoteSize, m_root->background);
        }
        g_lastDrawTriangles = static_cast<int32_t>(
            std::min<int64_t>(ZelTriMesh::drawnTriangles, std::numeric_limits<int32_t>::max()));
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

// --- drawing while the view moves -------------------------------------------------------

HRESULT SceneGraph::SetMotionDrawing(LONG state) {
    return Guarded([&]() -> HRESULT {
        if (state < kMotionDrawingOff || state > kMotionDrawingMoving) {
            return E_INVALIDARG;
        }
        ZelTriMesh::motionDrawing = static_cast<int32_t>(state);
        return S_OK;
    });
}

HRESULT SceneGraph::GetMotionDrawingState(LONG* pendingForms, LONG* lastDrawTriangles) {
    return Guarded([&]() -> HRESULT {
        if (pendingForms == nullptr || lastDrawTriangles == nullptr) {
            return E_POINTER;
        }
        ZelTriangleTally tally;
        m_root->TallyTriangles(tally);
        *pendingForms = tally.pendingForms;
        *lastDrawTriangles = g_lastDrawTriangles;
        return S_OK;
    });
}
