// A mesh's smooth normals and feature edges by the threshold angle, its transforms, bounds,
// surface area and display switches.
#include "scenegraph/elements/ZelTriMesh.h"

#include "scenegraph/elements/ZelAngleLimit.h"
#include "scenegraph/elements/ZelTriMeshDetail.h"
#include "scenegraph/elements/ZelTriMeshPickIndex.h"
#include "scenegraph/geometry/ZelGlobals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>

using namespace ZelTriMeshDetail;

namespace {

// Smoothing's scratch, kept from one mesh to the next; a large mesh's goes back afterwards.
constexpr size_t kKeepScratchBytes = size_t{1} << 20;
struct SmoothScratch {
    std::vector<uint8_t> near;
    std::vector<int32_t> remaining;
    void Trim() {
        if (remaining.capacity() * sizeof(int32_t) > kKeepScratchBytes) {
            std::vector<int32_t>().swap(remaining);
        }
        if (near.capacity() > kKeepScratchBytes) {
            std::vector<uint8_t>().swap(near);
        }
    }
};
ZelSpare<SmoothScratch> spareSmoothing;

} // namespace

void ZelTriMesh::ComputeSmoothNormals() {
    GeometryChanged();
    if (normalsValid) {
        return;
    }
    SmoothNormals(TrianglesInOrder());
}

void ZelTriMesh::SmoothNormals(ZelTriangleSpan triangles) {
    SmoothNormals(triangles, false);
}

// With decideEdges, every shared edge is decided as soon as the corner normals at both its ends
// are final, which is once the last triangle around each end has had its turn: the triangles
// around are then still in cache, and the flags come out as a pass of their own afterwards
// would leave them, since the decision reads both sides alike and smoothing never reads them.
bool ZelTriMesh::SmoothNormals(ZelTriangleSpan triangles, bool decideEdges) {
    const ZelAngleLimit limit(thresholdAngle);
    auto within = [&limit](const ZelTriangle* a, const ZelTriangle* b) {
        return !limit.Reached(a->faceNormal, b->faceNormal, false);
    };
    std::unique_ptr<SmoothScratch> kept = spareSmoothing.Take();
    if (!kept) {
        kept = std::make_unique<SmoothScratch>();
    }
    SmoothScratch& scratch = *kept;
    // Whether each triangle around the corner lies within the angle, worked out once for the
    // sum and reused for the corners the sum is given to.
    std::vector<uint8_t>& near = scratch.near;
    // Per vertex, the turns still to come of the triangles around it.
    constexpr int32_t kUnseen = std::numeric_limits<int32_t>::min();
    std::vector<int32_t>& remaining = scratch.remaining;
    remaining.assign(decideEdges ? vertexTriangles.size() : 0, kUnseen);
    bool followed = true;
    auto finished = [&remaining](int32_t k) {
        return k >= 0 && static_cast<size_t>(k) < remaining.size() &&
               remaining[static_cast<size_t>(k)] == 0;
    };
    auto decideAround = [&](int32_t k) {
        vertexTriangles[static_cast<size_t>(k)].ForEach([&](ZelTriangle* u) {
            for (int c = 0; c < 3; ++c) {
                if (u->v[c] != k) {
                    continue;
                }
                // The two edges that meet at corner c, each with its other end.
                const int edges[2] = {c, (c + 2) % 3};
                const int32_t ends[2] = {u->v[(c + 1) % 3], u->v[(c + 2) % 3]};
                for (int m = 0; m < 2; ++m) {
                    ZelTriangle* n = u->Neighbour(edges[m]);
                    if (n && std::less<const ZelTriangle*>()(u, n) && finished(ends[m])) {
                        u->DecideEdge(edges[m], n);
                    }
                }
            }
        });
    };
    for (ZelTriangle* t : triangles) {
        if ((t->flags & ZelTriangle::kSmoothedCorners) != ZelTriangle::kSmoothedCorners &&
            !(t->normalSource & ZelTriangle::kExplicitNormals)) {
            for (int i = 0; i < 3; ++i) {
                const uint8_t bit = static_cast<uint8_t>(ZelTriangle::kSmoothedCorner0 << i);
                const size_t k = static_cast<size_t>(t->v[i]);
                if ((t->flags & bit) || t->v[i] < 0 || k >= vertexTriangles.size()) {
                    continue;
                }
                const ZelVertexTrianglesView around = vertexTriangles[k];
                const size_t count = around.GetCount();
                near.resize(count);
                ZelVector sum(t->faceNormal);
                for (size_t j = 0; j < count; ++j) {
                    const ZelTriangle* u = around.At(j);
                    near[j] = u != t && within(u, t);
                    if (near[j]) {
                        sum = sum + u->faceNormal;
                    }
                }
                const ZelUnitVector n(sum);
                if (t->IsOnPositiveSide(vertexArray, n)) {
                    t->cn[i].Set(n.x, n.y, n.z);
                    t->SetFlag(bit);
                }
                for (size_t j = 0; j < count; ++j) {
                    ZelTriangle* u = around.At(j);
                    if (!near[j] || !u->IsOnPositiveSide(vertexArray, n)) {
                        continue;
                    }
                    // Every corner of u at this vertex: corners welded together would
                    // otherwise each average the whole list again, once per such triangle.
                    for (int c = 0; c < 3; ++c) {
                        if (u->v[c] == t->v[i]) {
                            u->cn[c] = sum;
                            u->SetFlag(static_cast<uint8_t>(ZelTriangle::kSmoothedCorner0 << c));
                        }
                    }
                }
            }
        }
        if (!decideEdges || !followed) {
            continue;
        }
        for (int i = 0; i < 3; ++i) {
            const size_t k = static_cast<size_t>(t->v[i]);
            if (t->v[i] < 0 || k >= remaining.size()) {
                followed = false;
                break;
            }
            if (remaining[k] == kUnseen) {
                remaining[k] = static_cast<int32_t>(
                    std::min<size_t>(vertexTriangles[k].GetCount(), INT32_MAX));
            }
            if (--remaining[k] < 0) {
                followed = false;
                break;
            }
        }
        for (int i = 0; i < 3 && followed; ++i) {
            if (finished(t->v[i])) {
                decideAround(t->v[i]);
            }
        }
    }
    normalsValid = 1;
    if (!decideEdges) {
        scratch.Trim();
        spareSmoothing.Give(std::move(kept));
        return false;
    }
    // Every vertex reached must have been finished, or some edge may be undecided.
    for (size_t k = 0; k < remaining.size() && followed; ++k) {
        followed = remaining[k] == kUnseen || remaining[k] == 0;
    }
    scratch.Trim();
    spareSmoothing.Give(std::move(kept));
    return followed;
}

void ZelTriMesh::ComputeEdgeFlags() {
    GeometryChanged();
    EdgeFlags(TrianglesInOrder());
}

void ZelTriMesh::EdgeFlags(ZelTriangleSpan triangles) {
    for (ZelTriangle* t : triangles) {
        t->ComputeEdgeFlagsOnce();
    }
}

// A part gives every mesh its angle after each mesh is ended; a mesh whose normals and flags
// already follow that angle is left as it is, which is what computing them again would give.
void ZelTriMesh::SetThresholdAngle(float degrees) {
    StopStripBuild();
    if (NormalsValidFor(degrees)) {
        thresholdAngle = degrees;
        normalsValid = 1;
        stripsValid = 0;
        return;
    }
    ZelScopedTolerances scope(zelPointTolerance, degrees);
    thresholdAngle = degrees;
    normalsValid = 0;
    // The pick index knows which edges are smooth.
    m_pickIndex.reset();
    ZelTriangleSpan triangles = TrianglesInOrder();
    for (ZelTriangle* t : triangles) {
        t->ClearFlag(ZelTriangle::kSmoothedCorners);
    }
    if (!SmoothNormals(triangles, true)) {
        EdgeFlags(triangles);
    }
    stripsValid = 0;
    m_anglesValid = true;
    m_validAngle = degrees;
}

// A transform that does not keep angles changes what smoothing gives, so the normals no longer
// count as smoothed for any angle.
void ZelTriMesh::Transform(const ZelTransform& t) {
    GeometryChanged();
    const size_t used = UsedVertexCount();
    for (size_t i = 0; i < used; ++i) {
        vertexArray[i].Transform(t);
    }
    ForEachTriangle([&t](ZelTriangle* tri) {
        for (ZelUnitNormal& n : tri->cn) {
            n.Transform(t);
        }
        tri->faceNormal.Transform(t);
    });
    ComputeBoundBox();
    stripsValid = 0;
}

void ZelTriMesh::ComputeBoundBox() {
    const size_t used = UsedVertexCount();
    if (used == 0) {
        return;
    }
    ZelPoint lo = vertexArray[0], hi = vertexArray[0];
    for (size_t i = 1; i < used; ++i) {
        const ZelVertex& p = vertexArray[i];
        lo.Set(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi.Set(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    boxMin = lo;
    boxMax = hi;
}

ZelBoundBox ZelTriMesh::GetBoundBox(const ZelTransform& t) {
    ZelBoundBox box;
    const size_t used = UsedVertexCount();
    if (!surfaceVisible || triangleCount == 0 || used == 0) {
        return box;
    }
    // Picks ask on every mouse move, mostly through the same transform.
    if (m_boxCache && std::memcmp(m_boxCache->matrix, t.matrix, sizeof t.matrix) == 0) {
        return m_boxCache->box;
    }
    for (size_t i = 0; i < used; ++i) {
        ZelPoint p = vertexArray[i];
        p.Transform(t);
        if (i == 0) {
            box.xmin = box.xmax = p.x;
            box.ymin = box.ymax = p.y;
            box.zmin = box.zmax = p.z;
            continue;
        }
        box.xmin = std::min(box.xmin, p.x);
        box.xmax = std::max(box.xmax, p.x);
        box.ymin = std::min(box.ymin, p.y);
        box.ymax = std::max(box.ymax, p.y);
        box.zmin = std::min(box.zmin, p.z);
        box.zmax = std::max(box.zmax, p.z);
    }
    box.valid = 1;
    if (!m_boxCache) {
        m_boxCache = std::make_unique<BoxCache>();
    }
    std::memcpy(m_boxCache->matrix, t.matrix, sizeof t.matrix);
    m_boxCache->box = box;
    return box;
}

double ZelTriMesh::GetSurfaceArea() {
    if (cachedArea > 1e-16f) {
        return cachedArea;
    }
    double sum = 0.0;
    ForEachTriangle([this, &sum](const ZelTriangle* t) {
        const ZelPoint p0 = ZelTriangle::GetVertex(vertexArray, t->v[0]),
                       p1 = ZelTriangle::GetVertex(vertexArray, t->v[1]),
                       p2 = ZelTriangle::GetVertex(vertexArray, t->v[2]);
        const double a = p0.Distance(p1), b = p1.Distance(p2), c = p2.Distance(p0);
        const double s = (a + b + c) / 2.0;
        // A sliver whose product rounds below zero has no area, not a NaN one.
        const double product = s * (s - a) * (s - b) * (s - c);
        sum += product > 0.0 ? std::sqrt(product) : 0.0;
    });
    return sum;
}

void ZelTriMesh::SwitchTriMeshVisibility(int flag) {
    surfaceVisible = flag;
}

void ZelTriMesh::SetSimpleShadeMode(ZelShadeMode mode) {
    simpleShadeMode = mode;
}
