// The ISceneGraph methods through which a translator fills parts and the viewer sets and reads
// node settings, transforms, names and dates.
#include "server/SceneGraph.h"

#include "nodes/ZelCallOutGO.h"
#include "nodes/ZelPart.h"
#include "nodes/ZelPartInstance.h"

#include "platform/com/Bstr.h"

#include <cstdlib>
#include <ctime>

// --- lookups ---------------------------------------------------------------------------------

template <class F> HRESULT SceneGraph::OnPart(LONG partID, LONG* errCode, Needs state, F f) {
    if (errCode == nullptr) {
        return E_POINTER;
    }
    ZelPart* part = m_root->FindPart(partID);
    if (part == nullptr) {
        *errCode = 0;
        return E_FAIL;
    }
    bool ready = false;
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
    if (!ready) {
        *errCode = -1;
        return E_FAIL;
    }
    f(part);
    *errCode = 1;
    return S_OK;
}

template <class F> HRESULT SceneGraph::OnNode(LONG nodeID, LONG* errCode, F f) {
    if (errCode == nullptr) {
        return E_POINTER;
    }
    ZelAssemblyEntity* node = FindNode(nodeID);
    if (node == nullptr) {
        *errCode = 0;
        return E_FAIL;
    }
    f(node);
    *errCode = 1;
    return S_OK;
}

template <class F> HRESULT SceneGraph::OnPartInstance(LONG nodeID, LONG* errCode, F f) {
    if (errCode == nullptr) {
        return E_POINTER;
    }
    ZelAssemblyEntity* node = m_root->FindNode(nodeID);
    if (node == nullptr || node->GetNodeType() != 1) {
        *errCode = 0;
        return E_FAIL;
    }
    f(node);
    *errCode = 1;
    return S_OK;
}

template <class F> HRESULT SceneGraph::OnTransform(LONG nodeID, LONG* errCode, F f) {
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { f(n->nodeTransform, n); });
}

namespace {
HRESULT Answered(LONG* errCode) {
    if (errCode == nullptr) {
        return E_POINTER;
    }
    *errCode = 1;
    return S_OK;
}
} // namespace

// --- building --------------------------------------------------------------------------------

HRESULT SceneGraph::BeginTriMesh(LONG partID, LONG* errCode) {
    return OnPart(partID, errCode, Needs::Nothing, [](ZelPart* p) { p->BeginTriMesh(); });
}

HRESULT SceneGraph::AddTriangle3P(LONG partID, FLOAT* p, LONG* errCode) {
    if (p == nullptr) {
        return E_POINTER;
    }
    return OnPart(partID, errCode, Needs::Mesh, [&](ZelPart* part) { part->AddTriangle3P(p); });
}

HRESULT SceneGraph::EndTriMesh(LONG partID, LONG* errCode) {
    return OnPart(partID, errCode, Needs::Mesh, [](ZelPart* p) { p->EndTriMesh(); });
}

HRESULT SceneGraph::AddTriangle3P3N(LONG partID, FLOAT* points, FLOAT* normals, LONG* errCode) {
    if (points == nullptr || normals == nullptr) {
        return E_POINTER;
    }
    return OnPart(partID, errCode, Needs::Mesh,
                  [&](ZelPart* p) { p->AddTriangle3P3N(points, normals); });
}

HRESULT SceneGraph::AddTriangle3P4N(LONG partID, FLOAT* points, FLOAT* normals, FLOAT* triNorm,
                                    LONG* errCode) {
    if (points == nullptr || normals == nullptr || triNorm == nullptr) {
        return E_POINTER;
    }
    return OnPart(partID, errCode, Needs::Mesh,
                  [&](ZelPart* p) { p->AddTriangle3P4N(points, normals, triNorm); });
}

HRESULT SceneGraph::SetTriMeshExternalColor(LONG partID, FLOAT red, FLOAT green, FLOAT blue,
                                            LONG* errCode) {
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
    return OnPart(partID, errCode, Needs::Nothing, [](ZelPart* p) { p->BeginPolyLine(); });
}

HRESULT SceneGraph::AddPolyLinePoint(LONG partID, FLOAT* point, LONG* errCode) {
    if (point == nullptr) {
        return E_POINTER;
    }
    return OnPart(partID, errCode, Needs::PolyLine,
                  [&](ZelPart* p) { p->AddPolyLinePoint(point); });
}

HRESULT SceneGraph::SetLineStipple(LONG partID, LONG code, LONG* errCode) {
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
    return OnPart(partID, errCode, Needs::Nothing, [](ZelPart* p) { p->BeginPointSet(); });
}

HRESULT SceneGraph::AddPointSetPoint(LONG partID, FLOAT* point, LONG* errCode) {
    if (point == nullptr) {
        return E_POINTER;
    }
    return OnPart(partID, errCode, Needs::PointSet,
                  [&](ZelPart* p) { p->AddPointSetPoint(point); });
}

HRESULT SceneGraph::EndPointSet(LONG partID, LONG* errCode) {
    return OnPart(partID, errCode, Needs::PointSet, [](ZelPart* p) { p->EndPointSet(); });
}

// --- node settings ---------------------------------------------------------------------------

HRESULT SceneGraph::SetExternalColor(LONG nodeID, FLOAT r, FLOAT g, FLOAT b, LONG* errCode) {
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { n->SetExternalColor(r, g, b); });
}

HRESULT SceneGraph::SetInternalColor(LONG nodeID, FLOAT r, FLOAT g, FLOAT b, LONG* errCode) {
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { n->SetInternalColor(r, g, b); });
}

HRESULT SceneGraph::SetBackgroundColor(LONG nodeID, FLOAT r, FLOAT g, FLOAT b, LONG* errCode) {
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { n->SetBackgroundColor(r, g, b); });
}

HRESULT SceneGraph::SetBorderColor(LONG nodeID, FLOAT r, FLOAT g, FLOAT b, LONG* errCode) {
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { n->SetBorderColor(r, g, b); });
}

HRESULT SceneGraph::SetEdgeColor(LONG nodeID, FLOAT r, FLOAT g, FLOAT b, LONG* errCode) {
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { n->SetEdgeColor(r, g, b); });
}

HRESULT SceneGraph::SetPointTolerance(LONG nodeID, FLOAT tolerance, LONG* errCode) {
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { n->SetPointTolerance(tolerance); });
}

HRESULT SceneGraph::SetThresholdAngle(LONG nodeID, FLOAT tolerance, LONG* errCode) {
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { n->SetThresholdAngle(tolerance); });
}

HRESULT SceneGraph::SetShadeMode(LONG nodeID, SHORT zelcode, LONG* errCode) {
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { n->SetShadeMode(zelcode); });
}

HRESULT SceneGraph::SetOptionsShadeMode(LONG nodeID, SHORT zelcode, LONG* errCode) {
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { n->SetOptionsShadeMode(zelcode); });
}

HRESULT SceneGraph::SetViewingType(LONG nodeID, SHORT zelcode, LONG* errCode) {
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { n->SetViewingType(zelcode); });
}

HRESULT SceneGraph::SetSimpleShadeMode(LONG nodeID, SHORT zelcode, LONG* errCode) {
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { n->SetSimpleShadeMode(zelcode); });
}

HRESULT SceneGraph::SetTransparency(LONG nodeID, FLOAT level, LONG* errCode) {
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { n->SetTransparency(level); });
}

HRESULT SceneGraph::Scale(LONG nodeID, FLOAT sx, FLOAT sy, FLOAT sz, LONG* errCode) {
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { n->Scale(sx, sy, sz); });
}

HRESULT SceneGraph::SetSelected(LONG nodeID, LONG status, LONG* errCode) {
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { n->SetSelected(status); });
}

HRESULT SceneGraph::SetUserName(LONG nodeID, BSTR name, LONG* errCode) {
    const std::string text = kx::BstrToCp1252(name);
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { n->SetUserName(text); });
}

HRESULT SceneGraph::SetDateAsNow(LONG nodeID, LONG* errCode) {
    return OnNode(nodeID, errCode, [](ZelAssemblyEntity* n) { n->SetDateAsNow(); });
}

HRESULT SceneGraph::EnableCrossSection(LONG nodeID, LONG status, LONG* errCode) {
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { n->EnableCrossSection(status); });
}

HRESULT SceneGraph::SwitchCrossSectionPlane(LONG nodeID, LONG status, LONG* errCode) {
    return OnNode(nodeID, errCode,
                  [&](ZelAssemblyEntity* n) { n->SwitchCrossSectionPlane(status); });
}

HRESULT SceneGraph::EnableTransparentXSection(LONG nodeID, LONG status, LONG* errCode) {
    return OnNode(nodeID, errCode,
                  [&](ZelAssemblyEntity* n) { n->EnableTransparentXSection(status); });
}

HRESULT SceneGraph::SwitchWireFrameVisibility(LONG nodeID, LONG status, LONG* errCode) {
    return OnNode(nodeID, errCode,
                  [&](ZelAssemblyEntity* n) { n->SwitchWireFrameVisibility(status); });
}

HRESULT SceneGraph::SwitchTriMeshVisibility(LONG nodeID, LONG status, LONG* errCode) {
    return OnNode(nodeID, errCode,
                  [&](ZelAssemblyEntity* n) { n->SwitchTriMeshVisibility(status); });
}

HRESULT SceneGraph::SetVertexVisible(LONG nodeID, LONG status, LONG* errCode) {
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { n->SetVertexVisible(status); });
}

HRESULT SceneGraph::EnableDrawBoundBox(LONG nodeID, LONG status, LONG* errCode) {
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { n->drawBoundBox = status; });
}

HRESULT SceneGraph::EnableDrawing(LONG nodeID, LONG status, LONG* errCode) {
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { n->drawingEnabled = status; });
}

HRESULT SceneGraph::SetNodeName(LONG nodeID, BSTR name, LONG* errCode) {
    const std::string text = kx::BstrToCp1252(name);
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { n->name = text; });
}

HRESULT SceneGraph::SetPropertyString(LONG nodeID, BSTR text, LONG* errCode) {
    const std::string value = kx::BstrToCp1252(text);
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { n->propertyString = value; });
}

HRESULT SceneGraph::SetCrossSectionPlane(LONG nodeID, FLOAT* point, FLOAT* normal, LONG* errCode) {
    if (point == nullptr || normal == nullptr) {
        return E_POINTER;
    }
    const ZelPoint p(point[0], point[1], point[2]);
    // The normal goes on as given; the nodes and the notes make their own unit copies.
    ZelUnitVector n;
    n.Set(normal[0], normal[1], normal[2]);
    const HRESULT hr =
        OnNode(nodeID, errCode, [&](ZelAssemblyEntity* node) { node->SetCrossSectionPlane(p, n); });
    if (hr == S_OK) {
        SetNotesPlane(p, ZelVector(normal[0], normal[1], normal[2]));
    }
    return hr;
}

// --- node transforms -------------------------------------------------------------------------

HRESULT SceneGraph::RotateX(LONG nodeID, FLOAT val, LONG* errCode) {
    return OnTransform(nodeID, errCode,
                       [&](ZelTransform& t, ZelAssemblyEntity*) { t.RotateX(val); });
}

HRESULT SceneGraph::RotateY(LONG nodeID, FLOAT val, LONG* errCode) {
    return OnTransform(nodeID, errCode,
                       [&](ZelTransform& t, ZelAssemblyEntity*) { t.RotateY(val); });
}

HRESULT SceneGraph::RotateZ(LONG nodeID, FLOAT val, LONG* errCode) {
    return OnTransform(nodeID, errCode,
                       [&](ZelTransform& t, ZelAssemblyEntity*) { t.RotateZ(val); });
}

HRESULT SceneGraph::Translate(LONG nodeID, FLOAT tx, FLOAT ty, FLOAT tz, LONG* errCode) {
    return OnTransform(nodeID, errCode,
                       [&](ZelTransform& t, ZelAssemblyEntity*) { t.Translate(tx, ty, tz); });
}

HRESULT SceneGraph::MirrorXY(LONG nodeID, LONG* errCode) {
    return OnTransform(nodeID, errCode, [](ZelTransform& t, ZelAssemblyEntity* n) {
        t.MirrorXY();
        n->mirrored = n->mirrored ? 0 : 1;
    });
}

HRESULT SceneGraph::MirrorXZ(LONG nodeID, LONG* errCode) {
    return OnTransform(nodeID, errCode, [](ZelTransform& t, ZelAssemblyEntity* n) {
        t.MirrorXZ();
        n->mirrored = n->mirrored ? 0 : 1;
    });
}

HRESULT SceneGraph::MirrorYZ(LONG nodeID, LONG* errCode) {
    return OnTransform(nodeID, errCode, [](ZelTransform& t, ZelAssemblyEntity* n) {
        t.MirrorYZ();
        n->mirrored = n->mirrored ? 0 : 1;
    });
}

// --- root settings ---------------------------------------------------------------------------

HRESULT SceneGraph::SetCamera(FLOAT* camPoint, FLOAT* targetPoint, LONG* errCode) {
    if (camPoint == nullptr || targetPoint == nullptr) {
        return E_POINTER;
    }
    m_root->SetCamera(ZelPoint(camPoint[0], camPoint[1], camPoint[2]),
                      ZelPoint(targetPoint[0], targetPoint[1], targetPoint[2]));
    return Answered(errCode);
}

HRESULT SceneGraph::SetZoomFactor(FLOAT zoomFactor, LONG* errCode) {
    m_root->SetZoomFactor(zoomFactor);
    return Answered(errCode);
}

HRESULT SceneGraph::SetPickTolerance(FLOAT pickTol, LONG* errCode) {
    m_root->SetPickTolerance(pickTol);
    return Answered(errCode);
}

// --- node readings ---------------------------------------------------------------------------

namespace {
template <class T, class G> HRESULT ReadFlag(T* status, G get) {
    if (status == nullptr) {
        return E_POINTER;
    }
    return get();
}

HRESULT GiveText(BSTR* out, const std::string& text) {
    *out = kx::BstrFromCp1252(text);
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}
} // namespace

HRESULT SceneGraph::IsSelected(LONG nodeID, LONG* status, LONG* errCode) {
    return ReadFlag(status, [&] {
        return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { *status = n->IsSelected(); });
    });
}

HRESULT SceneGraph::IsDrawingEnable(LONG nodeID, LONG* status, LONG* errCode) {
    return ReadFlag(status, [&] {
        return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { *status = n->drawingEnabled; });
    });
}

HRESULT SceneGraph::GetNodeCrossSectionStatus(LONG nodeID, LONG* status, LONG* errCode) {
    return ReadFlag(status, [&] {
        return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { *status = n->sectionFlag; });
    });
}

HRESULT SceneGraph::GetNodeWireFrameVisibility(LONG nodeID, LONG* status, LONG* errCode) {
    return ReadFlag(status, [&] {
        return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { *status = n->wireFrameFlag; });
    });
}

HRESULT SceneGraph::GetNodeSurfaceVisibility(LONG nodeID, LONG* status, LONG* errCode) {
    return ReadFlag(status, [&] {
        return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { *status = n->surfaceFlag; });
    });
}

HRESULT SceneGraph::GetVertexVisibility(LONG nodeID, LONG* status, LONG* errCode) {
    return ReadFlag(status, [&] {
        return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { *status = n->vertexFlag; });
    });
}

HRESULT SceneGraph::GetNumberOfPartInstance(LONG nodeID, LONG* num, LONG* errCode) {
    return ReadFlag(num, [&] {
        return OnNode(nodeID, errCode,
                      [&](ZelAssemblyEntity* n) { *num = n->CountPartInstances(); });
    });
}

HRESULT SceneGraph::GetNodeName(LONG nodeID, BSTR* name, LONG* errCode) {
    if (name == nullptr) {
        return E_POINTER;
    }
    HRESULT given = S_OK;
    const HRESULT hr =
        OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { given = GiveText(name, n->name); });
    return FAILED(hr) ? hr : given;
}

HRESULT SceneGraph::GetNodeUserName(LONG nodeID, BSTR* name, LONG* errCode) {
    if (name == nullptr) {
        return E_POINTER;
    }
    HRESULT given = S_OK;
    const HRESULT hr =
        OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { given = GiveText(name, n->userName); });
    return FAILED(hr) ? hr : given;
}

HRESULT SceneGraph::GetPropertyString(LONG nodeID, BSTR* text, LONG* errCode) {
    if (text == nullptr) {
        return E_POINTER;
    }
    HRESULT given = S_OK;
    const HRESULT hr = OnNode(
        nodeID, errCode, [&](ZelAssemblyEntity* n) { given = GiveText(text, n->propertyString); });
    return FAILED(hr) ? hr : given;
}

HRESULT SceneGraph::GetLastModifiedDate(LONG nodeID, LONG* sec, LONG* min, LONG* hour, LONG* day,
                                        LONG* month, LONG* year, LONG* errCode) {
    if (!sec || !min || !hour || !day || !month || !year) {
        return E_POINTER;
    }
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) {
        const std::time_t t = static_cast<std::time_t>(n->lastModified);
        std::tm local{};
        localtime_r(&t, &local);
        *sec = local.tm_sec;
        *min = local.tm_min;
        *hour = local.tm_hour;
        *day = local.tm_mday;
        *month = local.tm_mon + 1;
        *year = local.tm_year + 1900;
    });
}

HRESULT SceneGraph::GetBoundBox(LONG nodeID, FLOAT* minPoint, FLOAT* maxPoint, LONG* errCode) {
    if (minPoint == nullptr || maxPoint == nullptr) {
        return E_POINTER;
    }
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) {
        const ZelBoundBox b = n->GetBoundBox(ZelTransform());
        minPoint[0] = b.xmin;
        minPoint[1] = b.ymin;
        minPoint[2] = b.zmin;
        maxPoint[0] = b.xmax;
        maxPoint[1] = b.ymax;
        maxPoint[2] = b.zmax;
    });
}

HRESULT SceneGraph::GetNodeIDFromName(LONG nodeIDIN, BSTR nodeName, LONG* nodeID, LONG* errCode) {
    if (nodeID == nullptr) {
        return E_POINTER;
    }
    const std::string name = kx::BstrToCp1252(nodeName);
    return OnNode(nodeIDIN, errCode,
                  [&](ZelAssemblyEntity* n) { *nodeID = n->FindIdByName(name); });
}

// --- part-instance readings ------------------------------------------------------------------

HRESULT SceneGraph::GetExternalColor(LONG nodeID, FLOAT* red, FLOAT* green, FLOAT* blu,
                                     LONG* errCode) {
    if (!red || !green || !blu) {
        return E_POINTER;
    }
    return OnPartInstance(nodeID, errCode,
                          [&](ZelAssemblyEntity* n) { n->GetExternalColor(red, green, blu); });
}

HRESULT SceneGraph::GetInternalColor(LONG nodeID, FLOAT* red, FLOAT* green, FLOAT* blu,
                                     LONG* errCode) {
    if (!red || !green || !blu) {
        return E_POINTER;
    }
    return OnPartInstance(nodeID, errCode,
                          [&](ZelAssemblyEntity* n) { n->GetInternalColor(red, green, blu); });
}

HRESULT SceneGraph::GetBackgroundColor(LONG nodeID, FLOAT* red, FLOAT* green, FLOAT* blu,
                                       LONG* errCode) {
    if (!red || !green || !blu) {
        return E_POINTER;
    }
    return OnPartInstance(nodeID, errCode,
                          [&](ZelAssemblyEntity* n) { n->GetBackgroundColor(red, green, blu); });
}

HRESULT SceneGraph::GetBorderColor(LONG nodeID, FLOAT* red, FLOAT* green, FLOAT* blu,
                                   LONG* errCode) {
    if (!red || !green || !blu) {
        return E_POINTER;
    }
    return OnPartInstance(nodeID, errCode,
                          [&](ZelAssemblyEntity* n) { n->GetBorderColor(red, green, blu); });
}

HRESULT SceneGraph::GetEdgeColor(LONG nodeID, FLOAT* red, FLOAT* green, FLOAT* blu, LONG* errCode) {
    if (!red || !green || !blu) {
        return E_POINTER;
    }
    return OnPartInstance(nodeID, errCode,
                          [&](ZelAssemblyEntity* n) { n->GetEdgeColor(red, green, blu); });
}

HRESULT SceneGraph::GetPointTolerance(LONG nodeID, FLOAT* pt, LONG* errCode) {
    return ReadFlag(pt, [&] {
        return OnPartInstance(nodeID, errCode,
                              [&](ZelAssemblyEntity* n) { *pt = n->GetPointTolerance(); });
    });
}

HRESULT SceneGraph::GetThresholdAngle(LONG nodeID, FLOAT* pt, LONG* errCode) {
    return ReadFlag(pt, [&] {
        return OnPartInstance(nodeID, errCode,
                              [&](ZelAssemblyEntity* n) { *pt = n->GetThresholdAngle(); });
    });
}

HRESULT SceneGraph::GetTransparency(LONG nodeID, FLOAT* tl, LONG* errCode) {
    return ReadFlag(tl, [&] {
        return OnPartInstance(nodeID, errCode,
                              [&](ZelAssemblyEntity* n) { *tl = n->GetTransparency(); });
    });
}

HRESULT SceneGraph::GetShadeMode(LONG nodeID, SHORT* zelcode, LONG* errCode) {
    return ReadFlag(zelcode, [&] {
        return OnPartInstance(nodeID, errCode,
                              [&](ZelAssemblyEntity* n) { *zelcode = n->GetShadeMode(); });
    });
}

HRESULT SceneGraph::GetOptionsShadeMode(LONG nodeID, LONG* mode, LONG* errCode) {
    return ReadFlag(mode, [&] {
        return OnPartInstance(nodeID, errCode,
                              [&](ZelAssemblyEntity* n) { *mode = n->GetOptionsShadeMode(); });
    });
}

// --- user names ------------------------------------------------------------------------------

void SceneGraph::FreeUserNames() {
    if (m_userNames != nullptr) {
        for (char** p = m_userNames; *p != nullptr; ++p) {
            std::free(*p);
        }
        std::free(m_userNames);
    }
    m_userNames = nullptr;
    m_userNameCursor = 0;
}

HRESULT SceneGraph::GetFirstUsername(LONG nodeID, BSTR* username, LONG* errCode) {
    if (username == nullptr || errCode == nullptr) {
        return E_POINTER;
    }
    FreeUserNames();
    ZelAssemblyEntity* node = FindNode(nodeID);
    if (node == nullptr) {
        *errCode = 0;
        return E_FAIL;
    }
    const int n = node->CountPartInstances();
    if (n <= 0) {
        *errCode = -1;
        return S_OK;
    }
    m_userNames = static_cast<char**>(std::calloc(static_cast<size_t>(n) + 1, sizeof(char*)));
    if (m_userNames == nullptr) {
        return E_OUTOFMEMORY;
    }
    int count = 0;
    node->CollectUserNames(m_userNames, count);
    if (m_userNames[0] == nullptr) {
        *errCode = -1;
        return S_OK;
    }
    *username = kx::BstrFromCp1252(m_userNames[0]);
    m_userNameCursor = 1;
    *errCode = 1;
    return S_OK;
}

HRESULT SceneGraph::GetNextUsername(BSTR* username, LONG* errCode) {
    if (username == nullptr || errCode == nullptr) {
        return E_POINTER;
    }
    if (m_userNames == nullptr || m_userNames[m_userNameCursor] == nullptr) {
        *errCode = -1;
        return S_OK;
    }
    *username = kx::BstrFromCp1252(m_userNames[m_userNameCursor]);
    ++m_userNameCursor;
    *errCode = 1;
    return S_OK;
}

void SceneGraph::SetNotesPlane(const ZelPoint& point, const ZelVector& normal) {
    const ZelUnitVector unit(normal);
    for (POSITION pos = m_notes.GetHeadPosition(); pos != nullptr;) {
        static_cast<ZelCallOutGO*>(m_notes.GetNext(pos))->SetPlane(point, unit);
    }
}
