// The edge walk that the mesh's drawing and picking share: triangles in list order, edges 0, 1,
// 2, each edge shared by two triangles met once (from the earlier one), with its kind. Kept
// with the strips while they are valid, else walked afresh with the triangles' visited bits.
#pragma once

#include "scenegraph/elements/ZelTriMesh.h"
#include "scenegraph/elements/ZelPickTree.h"
#include "scenegraph/elements/ZelTriMeshPickIndex.h"

#include <algorithm>
#include <vector>

inline ZelTriMesh::EdgeKind ZelTriMesh::KindOf(const ZelTriangle& t, int j) {
    return t.Neighbour(j) == nullptr ? EdgeKind::Border
           : t.IsSmoothEdge(j) != 0  ? EdgeKind::Smooth
                                     : EdgeKind::Feature;
}

template <class F> void ZelTriMesh::ForEachWalkedEdge(F&& f) {
    if (stripsValid != 0 && m_drawCache && m_drawCache->edgesReady) {
        for (const WalkedEdge& w : m_drawCache->edges) {
            f(w);
        }
        return;
    }
    const bool keep = stripsValid != 0;
    std::vector<WalkedEdge>* kept = nullptr;
    if (keep) {
        kept = &Drawing().edges;
        kept->clear();
    } else if (m_drawCache) {
        m_drawCache->edges.clear();
    }
    ForEachTriangle([&](ZelTriangle* t) {
        t->SetFlag(ZelTriangle::kVisited);
        for (int j = 0; j < 3; ++j) {
            const ZelTriangle* n = t->Neighbour(j);
            if (n != nullptr && n->IsVisited()) {
                continue; // met from the neighbour already
            }
            const WalkedEdge w{t, static_cast<uint8_t>(j), KindOf(*t, j)};
            if (keep) {
                kept->push_back(w);
            }
            f(w);
        }
    });
    ClearTriangleFlags(ZelTriangle::kVisited);
    if (m_drawCache) {
        m_drawCache->edgesReady = keep;
    }
}

namespace ZelTriMeshDetail {

// The box of n points given as x, y, z rows.
template <class Test> bool PointsNear(const Test& near, const float (*p)[3], int n) {
    float lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        lo[k] = hi[k] = p[0][k];
        for (int i = 1; i < n; ++i) {
            lo[k] = std::min(lo[k], p[i][k]);
            hi[k] = std::max(hi[k], p[i][k]);
        }
    }
    return near(lo, hi);
}

} // namespace ZelTriMeshDetail

template <class Test, class F> void ZelTriMesh::ForEachTriangleNear(const Test& near, F&& f) const {
    const ZelTriMeshPickIndex* index = PickIndex();
    if (index == nullptr) {
        ForEachTriangle(f);
        return;
    }
    std::vector<uint32_t> found;
    index->FindTriangles(near, found);
    for (const uint32_t slot : found) {
        // The triangle's own box before the triangle itself: most of a leaf lies off the cursor.
        if (ZelTriMeshDetail::PointsNear(near, index->TriangleData(slot).corner, 3)) {
            f(index->Triangle(index->PositionOf(slot)));
        }
    }
}

template <class Test, class Bound, class F>
void ZelTriMesh::ForEachTriangleNearestFirst(const Test& near, const ZelEyeDistance& distance,
                                             float margin, const Bound& bound, F&& f) const {
    const ZelTriMeshPickIndex* index = PickIndex();
    if (index == nullptr) {
        uint32_t position = 0;
        ForEachTriangle([&](ZelTriangle* t) { f(t, position++); });
        return;
    }
    auto widened = [&](const float* lo, const float* hi) {
        const float l[3] = {lo[0] - margin, lo[1] - margin, lo[2] - margin};
        const float h[3] = {hi[0] + margin, hi[1] + margin, hi[2] + margin};
        return distance(l, h);
    };
    index->FindTrianglesNearestFirst(near, widened, bound, [&](uint32_t slot) {
        if (ZelTriMeshDetail::PointsNear(near, index->TriangleData(slot).corner, 3)) {
            const uint32_t position = index->PositionOf(slot);
            f(index->Triangle(position), position);
        }
    });
}

template <class Test, class F>
void ZelTriMesh::ForEachSectionCut(const ZelSectionPlane& plane, const Test& near, F&& f) const {
    ForEachTriangleNear(ZelBothTests(ZelPlaneTest(plane), near), [&](const ZelTriangle* tri) {
        ZelPoint x1, x2;
        if (CutOf(*tri, plane, x1, x2)) {
            f(x1, x2);
        }
    });
}

// The walk's rule by list position: an edge is met from the earlier of its two triangles, so
// the candidates alone give the walk's edges among them, in the walk's order. Index nodes whose
// triangles have no border or feature edge and whose faces all turn the same way to the view
// hold no edge the wire frame shows, and are passed over whole.
template <class Test, class F>
void ZelTriMesh::ForEachWireEdgeNear(const ZelSilhouetteJudge& judge, const Test& near, F&& f) {
    auto shown = [&judge](const WalkedEdge& w) {
        return w.kind != EdgeKind::Smooth || judge.IsSilhouette(*w.triangle, w.edge);
    };
    const ZelTriMeshPickIndex* index = PickIndex();
    if (index == nullptr) {
        ForEachWalkedEdge([&](const WalkedEdge& w) {
            if (shown(w)) {
                f(w);
            }
        });
        return;
    }
    std::vector<uint32_t> found;
    index->FindTriangles(
        [&](const float* lo, const float* hi, uint32_t node) {
            const ZelTriMeshPickIndex::EdgeRange& edges = index->EdgesOf(node);
            return near(lo, hi) &&
                   (edges.fixed || judge.MayBeSilhouette(lo, hi, edges.lo, edges.hi));
        },
        found);
    for (const uint32_t slot : found) {
        const uint32_t i = index->PositionOf(slot);
        const ZelTriMeshPickIndex::TriangleSlot& d = index->TriangleData(slot);
        for (int j = 0; j < 3; ++j) {
            const uint32_t n = d.neighbour[j];
            if (n != ZelTriMeshPickIndex::kNone && n != ZelTriMeshPickIndex::kOutside && n <= i) {
                continue;
            }
            const float ends[2][3] = {
                {d.corner[j][0], d.corner[j][1], d.corner[j][2]},
                {d.corner[(j + 1) % 3][0], d.corner[(j + 1) % 3][1], d.corner[(j + 1) % 3][2]}};
            if (!ZelTriMeshDetail::PointsNear(near, ends, 2)) {
                continue;
            }
            const ZelTriangle* t = index->Triangle(i);
            const WalkedEdge w{t, static_cast<uint8_t>(j), KindOf(*t, j)};
            if (shown(w)) {
                f(w);
            }
        }
    }
}

template <class Test, class Bound, class F>
void ZelTriMesh::ForEachVertexNearestFirst(const Test& near, const ZelEyeDistance& distance,
                                           const Bound& bound, F&& f) const {
    const ZelTriMeshPickIndex* index = PickIndex();
    if (index == nullptr) {
        const size_t count = UsedVertexCount();
        for (size_t i = 0; i < count; ++i) {
            f(vertexArray[i], static_cast<uint32_t>(i));
        }
        return;
    }
    index->FindVerticesNearestFirst(near, distance, bound, [&](uint32_t slot) {
        const float* p = index->VertexData(slot);
        if (near(p, p)) {
            const uint32_t i = index->VertexOf(slot);
            f(vertexArray[i], i);
        }
    });
}

// The edges the shade mode shows, as the edge picks take them: every edge of every triangle in
// triangle mesh mode (a shared edge twice), the wire frame's edges (border, feature, and smooth
// ones on the silhouette) in the shaded, wire-frame and hidden-line modes, none in the others.
template <class Test, class F>
void ZelTriMesh::ForEachShownEdge(const ZelTransform& t, const Test& near, F&& f) {
    if (shadeMode == ZelTriangleMesh) {
        ForEachTriangleNear(near, [&](ZelTriangle* tri) {
            for (int j = 0; j < 3; ++j) {
                f(*tri, j);
            }
        });
        return;
    }
    if (shadeMode == ZelFlatShading || shadeMode == ZelSmoothShading || shadeMode == ZelWireFrame ||
        shadeMode == ZelHiddenLines || shadeMode == ZelSmoothShadingWithEdges) {
        ForEachWireEdgeNear(ZelSilhouetteJudge(*this, vertexArray, t), near,
                            [&](const WalkedEdge& w) { f(*w.triangle, w.edge); });
    }
}
