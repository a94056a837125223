// The ISceneGraph methods through which the viewer asks what lies under the cursor: a vertex, an
// edge, a part instance, a point or an edge of the section outline, a straight run or an arc.
// Each turns the request into a pick of the root; the root answers in temporaries, so a miss
// leaves every output as the caller set it.
#include "scenegraph/server/SceneGraph.h"
#include "scenegraph/server/SceneGraphGuard.h"

#include "platform/com/ComRuntime.h"

// Shared body of every pick method: it checks the pointers every pick needs, builds a
// ZelPickRequest from the eye point, the optional view direction, the world-to-screen matrix, the
// cursor and the diagonal, and asks the root to pick with an identity starting transform. It then
// lets give copy the temporary result into the caller's outputs. picked becomes 1 only when the
// root returns exactly 1 and give accepts the result. errCode is set to 1 whenever the pick
// completes, hit or miss.
template <class Give>
HRESULT SceneGraph::PickFromRoot(ZelPickKind kind, const FLOAT* pOfView, const FLOAT* vectView,
                                 const DOUBLE* trans2Screen, FLOAT xScreen, FLOAT yScreen,
                                 FLOAT diagonal, LONG* picked, LONG* errCode, Give give) {
    return Guarded([&]() -> HRESULT {
        // vectView is left out of this check because PickPoint passes no view direction.
        if (pOfView == nullptr || trans2Screen == nullptr || picked == nullptr ||
            errCode == nullptr) {
            return E_POINTER;
        }
        ZelPickRequest req;
        req.eye.Set(pOfView[0], pOfView[1], pOfView[2]);
        // With no view vector, the request keeps its default-constructed direction.
        if (vectView != nullptr) {
            req.direction.Set(vectView[0], vectView[1], vectView[2]);
        }
        req.worldToScreen.SetMatrix(trans2Screen);
        req.cursorX = xScreen;
        req.cursorY = yScreen;
        req.diagonal = diagonal;
        ZelPickResult result;
        // Any return other than exactly 1, including other positive values, counts as a miss
        // below.
        const int hit = m_root->Pick(kind, req, result, ZelTransform());
        *picked = hit == 1 && give(result) ? 1 : 0;
        // When the result is not handed out, the arc point block is released here, and
        // CoTaskMemFree does nothing for a null pointer. Only a taken arc skips this, which passes
        // ownership to the caller through pointsOfArc.
        if (*picked == 0) {
            CoTaskMemFree(result.arcPoints);
        }
        *errCode = 1;
        // A miss still returns S_OK; the caller tells hit from miss by picked.
        return S_OK;
    });
}

namespace {

// The hit point and the part instance, which every pick hands out.
bool GiveHit(const ZelPickResult& r, FLOAT* pPicked, LONG* nodePicked) {
    // Null output pointers turn a hit into a reported miss rather than an E_POINTER failure, and
    // nothing is written.
    if (pPicked == nullptr || nodePicked == nullptr) {
        return false;
    }
    pPicked[0] = r.x;
    pPicked[1] = r.y;
    pPicked[2] = r.z;
    *nodePicked = r.nodeId;
    return true;
}

void Copy3(const float from[3], FLOAT* to) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

} // namespace

// The point pick alone passes no view direction; the root then works from the eye point and the
// cursor.
HRESULT SceneGraph::PickPoint(FLOAT* pOfView, DOUBLE* trans2Screen, FLOAT xScreen, FLOAT yScreen,
                              FLOAT diagonal, LONG* picked, FLOAT* pPicked, LONG* nodePicked,
                              LONG* errCode) {
    return PickFromRoot(ZelPickKind::Point, pOfView, nullptr, trans2Screen, xScreen, yScreen,
                        diagonal, picked, errCode,
                        [&](const ZelPickResult& r) { return GiveHit(r, pPicked, nodePicked); });
}

// Edge, part-instance and both cross-section picks differ from this one only in the pick kind; all
// hand out the hit point and node id.
HRESULT SceneGraph::PickEdge(FLOAT* pOfView, FLOAT* vectView, DOUBLE* trans2Screen, FLOAT xScreen,
                             FLOAT yScreen, FLOAT diagonal, LONG* picked, FLOAT* pPicked,
                             LONG* nodePicked, LONG* errCode) {
    return PickFromRoot(ZelPickKind::Edge, pOfView, vectView, trans2Screen, xScreen, yScreen,
                        diagonal, picked, errCode,
                        [&](const ZelPickResult& r) { return GiveHit(r, pPicked, nodePicked); });
}

HRESULT SceneGraph::PickPartInstance(FLOAT* pOfView, FLOAT* vectView, DOUBLE* trans2Screen,
                                     FLOAT xScreen, FLOAT yScreen, FLOAT diagonal, LONG* picked,
                                     FLOAT* pPicked, LONG* nodePicked, LONG* errCode) {
    return PickFromRoot(ZelPickKind::PartInstance, pOfView, vectView, trans2Screen, xScreen,
                        yScreen, diagonal, picked, errCode,
                        [&](const ZelPickResult& r) { return GiveHit(r, pPicked, nodePicked); });
}

HRESULT SceneGraph::PickCrossSectionPoint(FLOAT* pOfView, FLOAT* vectView, DOUBLE* trans2Screen,
                                          FLOAT xScreen, FLOAT yScreen, FLOAT diagonal,
                                          LONG* picked, FLOAT* pPicked, LONG* nodePicked,
                                          LONG* errCode) {
    return PickFromRoot(ZelPickKind::CrossSectionPoint, pOfView, vectView, trans2Screen, xScreen,
                        yScreen, diagonal, picked, errCode,
                        [&](const ZelPickResult& r) { return GiveHit(r, pPicked, nodePicked); });
}

HRESULT SceneGraph::PickCrossSectionEdge(FLOAT* pOfView, FLOAT* vectView, DOUBLE* trans2Screen,
                                         FLOAT xScreen, FLOAT yScreen, FLOAT diagonal, LONG* picked,
                                         FLOAT* pPicked, LONG* nodePicked, LONG* errCode) {
    return PickFromRoot(ZelPickKind::CrossSectionEdge, pOfView, vectView, trans2Screen, xScreen,
                        yScreen, diagonal, picked, errCode,
                        [&](const ZelPickResult& r) { return GiveHit(r, pPicked, nodePicked); });
}

HRESULT SceneGraph::PickSegment(FLOAT* pOfView, FLOAT* vectView, DOUBLE* trans2Screen,
                                FLOAT xScreen, FLOAT yScreen, FLOAT diagonal, LONG* picked,
                                FLOAT* pPicked, FLOAT* pStart, FLOAT* pEnd, LONG* nodePicked,
                                LONG* errCode) {
    return Guarded([&]() -> HRESULT {
        return PickFromRoot(ZelPickKind::Segment, pOfView, vectView, trans2Screen, xScreen, yScreen,
                            diagonal, picked, errCode, [&](const ZelPickResult& r) {
                                // The endpoint pointers are checked before GiveHit runs, so a
                                // rejected segment writes none of the caller's outputs.
                                if (pStart == nullptr || pEnd == nullptr ||
                                    !GiveHit(r, pPicked, nodePicked)) {
                                    return false;
                                }
                                Copy3(r.start, pStart);
                                Copy3(r.end, pEnd);
                                return true;
                            });
    });
}

// The arc's point list is already the task-memory block the caller frees (12 (n + 1) bytes,
// the count first); it passes to the caller as it is.
HRESULT SceneGraph::PickArc(FLOAT* pOfView, FLOAT* vectView, DOUBLE* trans2Screen, FLOAT xScreen,
                            FLOAT yScreen, FLOAT diagonal, LONG* picked, FLOAT* pPicked,
                            FLOAT* center, FLOAT** pointsOfArc, LONG* nodePicked, LONG* errCode) {
    return Guarded([&]() -> HRESULT {
        return PickFromRoot(ZelPickKind::Arc, pOfView, vectView, trans2Screen, xScreen, yScreen,
                            diagonal, picked, errCode, [&](const ZelPickResult& r) {
                                // Every check, including the null point list, runs before GiveHit.
                                // An arc without points therefore counts as a miss and leaves
                                // every output unwritten.
                                if (center == nullptr || pointsOfArc == nullptr ||
                                    r.arcPoints == nullptr || !GiveHit(r, pPicked, nodePicked)) {
                                    return false;
                                }
                                Copy3(r.center, center);
                                *pointsOfArc = r.arcPoints;
                                return true;
                            });
    });
}
