// The ISceneGraph methods through which a translator fills a part with triangle meshes,
// polylines and point sets.
#include "scenegraph/server/SceneGraphLookups.h"

// --- building --------------------------------------------------------------------------------

HRESULT SceneGraph::BeginTriMesh(LONG partID, LONG* errCode) {
    // BeginTriMesh is accepted only while the part builds nothing at all. With a mesh, polyline or
    // point set still open, OnPart answers errCode -1 and E_FAIL and never calls the part.
    return OnPart(partID, errCode, Needs::Nothing, [](ZelPart* p) { p->BeginTriMesh(); });
}

HRESULT SceneGraph::AddTriangle3P(LONG partID, FLOAT* p, LONG* errCode) {
    // A null vertex array is refused with E_POINTER before the lookup, so errCode is left
    // unwritten. Every pointer check in this file behaves the same way.
    if (p == nullptr) {
        return E_POINTER;
    }
    // Needs::Mesh admits a triangle only while the part's mesh is open. An unknown part answers
    // errCode 0 and a part with no open mesh answers -1, both with E_FAIL.
    return OnPart(partID, errCode, Needs::Mesh, [&](ZelPart* part) { part->AddTriangle3P(p); });
}

HRESULT SceneGraph::EndTriMesh(LONG partID, LONG* errCode) {
    // Closing a mesh requires the same open mesh that the adds require.
    return OnPart(partID, errCode, Needs::Mesh, [](ZelPart* p) { p->EndTriMesh(); });
}

HRESULT SceneGraph::AddTriangle3P3N(LONG partID, FLOAT* points, FLOAT* normals, LONG* errCode) {
    if (points == nullptr || normals == nullptr) {
        return E_POINTER;
    }
    return OnPart(partID, errCode, Needs::Mesh,
                  [&](ZelPart* p) { p->AddTriangle3P3N(points, normals); });
}

HRESULT SceneGraph::AddTriangles(LONG partID, LONG count, const void* points, const void* normals,
                                 LONG* errCode) {
    // A negative count is refused before any lookup. Zero passes and reaches the part as an empty
    // batch.
    if (count < 0) {
        return E_INVALIDARG;
    }
    // Null points are allowed only with count 0. Normals is not checked here and goes to the part
    // as given.
    if (points == nullptr && count > 0) {
        return E_POINTER;
    }
    return OnPart(partID, errCode, Needs::Mesh, [&](ZelPart* p) {
        // Count is known to be non-negative at this point, so the conversion keeps its value: 12
        // stays 12.
        p->AddTriangles(static_cast<size_t>(count), points, normals);
    });
}

HRESULT SceneGraph::AddTriangle3P4N(LONG partID, FLOAT* points, FLOAT* normals, FLOAT* triNorm,
                                    LONG* errCode) {
    // All three arrays are required: the three vertices, their normals and the triangle's own
    // normal.
    if (points == nullptr || normals == nullptr || triNorm == nullptr) {
        return E_POINTER;
    }
    return OnPart(partID, errCode, Needs::Mesh,
                  [&](ZelPart* p) { p->AddTriangle3P4N(points, normals, triNorm); });
}

HRESULT SceneGraph::SetTriMeshExternalColor(LONG partID, FLOAT red, FLOAT green, FLOAT blue,
                                            LONG* errCode) {
    // The four colour setters act only on an open mesh and pass the components through unchanged.
    // No range is enforced here.
    return OnPart(partID, errCode, Needs::Mesh,
                  [&](ZelPart* p) { p->SetTriMeshExternalColor(red, green, blue); });
}

HRESULT SceneGraph::SetTriMeshInternalColor(LONG partID, FLOAT red, FLOAT green, FLOAT blue,
                                            LONG* errCode) {
    return OnPart(partID, errCode, Needs::Mesh,
                  [&](ZelPart* p) { p->SetTriMeshInternalColor(red, green, blue); });
}

HRESULT SceneGraph::SetTriMeshEdgeColor(LONG partID, FLOAT red, FLOAT green, FLOAT blue,
                                        LONG* errCode) {
    return OnPart(partID, errCode, Needs::Mesh,
                  [&](ZelPart* p) { p->SetTriMeshEdgeColor(red, green, blue); });
}

HRESULT SceneGraph::SetTriMeshBorderColor(LONG partID, FLOAT red, FLOAT green, FLOAT blue,
                                          LONG* errCode) {
    return OnPart(partID, errCode, Needs::Mesh,
                  [&](ZelPart* p) { p->SetTriMeshBorderColor(red, green, blue); });
}

HRESULT SceneGraph::BeginPolyLine(LONG partID, LONG* errCode) {
    // The same rule as BeginTriMesh applies: the part must be building nothing.
    return OnPart(partID, errCode, Needs::Nothing, [](ZelPart* p) { p->BeginPolyLine(); });
}

HRESULT SceneGraph::AddPolyLinePoint(LONG partID, FLOAT* point, LONG* errCode) {
    if (point == nullptr) {
        return E_POINTER;
    }
    // Points, stipple and colour are accepted only between BeginPolyLine and EndPolyLine.
    // Otherwise the answer is errCode -1.
    return OnPart(partID, errCode, Needs::PolyLine,
                  [&](ZelPart* p) { p->AddPolyLinePoint(point); });
}

HRESULT SceneGraph::SetLineStipple(LONG partID, LONG code, LONG* errCode) {
    // The code is handed on as given; its meaning is decided by the part.
    return OnPart(partID, errCode, Needs::PolyLine, [&](ZelPart* p) { p->SetLineStipple(code); });
}

HRESULT SceneGraph::SetPolyLineColor(LONG partID, FLOAT red, FLOAT green, FLOAT blue,
                                     LONG* errCode) {
    return OnPart(partID, errCode, Needs::PolyLine,
                  [&](ZelPart* p) { p->SetPolyLineColor(red, green, blue); });
}

HRESULT SceneGraph::EndPolyLine(LONG partID, LONG* errCode) {
    return OnPart(partID, errCode, Needs::PolyLine, [](ZelPart* p) { p->EndPolyLine(); });
}

HRESULT SceneGraph::BeginPointSet(LONG partID, LONG* errCode) {
    // A point set opens only when the part has nothing else open.
    return OnPart(partID, errCode, Needs::Nothing, [](ZelPart* p) { p->BeginPointSet(); });
}

HRESULT SceneGraph::AddPointSetPoint(LONG partID, FLOAT* point, LONG* errCode) {
    if (point == nullptr) {
        return E_POINTER;
    }
    // A point is added only while the part's point set is open.
    return OnPart(partID, errCode, Needs::PointSet,
                  [&](ZelPart* p) { p->AddPointSetPoint(point); });
}

HRESULT SceneGraph::EndPointSet(LONG partID, LONG* errCode) {
    return OnPart(partID, errCode, Needs::PointSet, [](ZelPart* p) { p->EndPointSet(); });
}
