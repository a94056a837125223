// The edge walk that the mesh's drawing and picking share: triangles in list order, edges 0, 1,
// 2, each edge shared by two triangles met once (from the earlier one), with its kind. Kept
// with the strips while they are valid, else walked afresh with the triangles' visited bits.
#pragma once

#include "elements/ZelTriMesh.h"

template <class F> void ZelTriMesh::ForEachWalkedEdge(F&& f) {
    if (stripsValid != 0 && m_draw.edgesReady) {
        for (const WalkedEdge& w : m_draw.edges) {
            f(w);
        }
        return;
    }
    const bool keep = stripsValid != 0;
    m_draw.edges.clear();
    ForEachTriangle([&](ZelTriangle* t) {
        t->SetFlag(ZelTriangle::kVisited);
        for (int j = 0; j < 3; ++j) {
            const ZelTriangle* n = t->nb[j];
            if (n != nullptr && n->IsVisited()) {
                continue; // met from the neighbour already
            }
            const EdgeKind kind = n == nullptr              ? EdgeKind::Border
                                  : t->IsSmoothEdge(j) != 0 ? EdgeKind::Smooth
                                                            : EdgeKind::Feature;
            const WalkedEdge w{t, static_cast<uint8_t>(j), kind};
            if (keep) {
                m_draw.edges.push_back(w);
            }
            f(w);
        }
    });
    ClearTriangleFlags(ZelTriangle::kVisited);
    m_draw.edgesReady = keep;
}

// The edges the shade mode shows, as the edge picks take them: every edge of every triangle in
// triangle mesh mode (a shared edge twice), the wire frame's edges (border, feature, and smooth
// ones on the silhouette) in the shaded, wire-frame and hidden-line modes, none in the others.
template <class F> void ZelTriMesh::ForEachShownEdge(const ZelTransform& t, F&& f) {
    if (shadeMode == ZelTriangleMesh) {
        ForEachTriangle([&](ZelTriangle* tri) {
            for (int j = 0; j < 3; ++j) {
                f(*tri, j);
            }
        });
        return;
    }
    if (shadeMode == ZelFlatShading || shadeMode == ZelSmoothShading || shadeMode == ZelWireFrame ||
        shadeMode == ZelHiddenLines || shadeMode == ZelSmoothShadingWithEdges) {
        const ZelSilhouetteJudge judge(*this, t);
        ForEachWalkedEdge([&](const WalkedEdge& w) {
            if (w.kind != EdgeKind::Smooth || judge.IsSilhouette(*w.triangle, w.edge)) {
                f(*w.triangle, w.edge);
            }
        });
    }
}
