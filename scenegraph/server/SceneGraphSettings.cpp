// The ISceneGraph methods that set node settings, names, dates and transforms, and the settings
// the viewer gives the whole scene (camera, zoom factor, pick tolerance).
#include "scenegraph/server/SceneGraphLookups.h"

#include "platform/com/Bstr.h"

// --- node settings ---------------------------------------------------------------------------

HRESULT SceneGraph::SetExternalColor(LONG nodeID, FLOAT r, FLOAT g, FLOAT b, LONG* errCode) {
    // The node setters pass the caller's values straight to the node, with no range checks at this
    // level.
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
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) {
        // The SHORT code is cast to ZelShadeMode as given. SetOptionsShadeMode below passes its
        // code on with no cast at all.
        n->SetShadeMode(static_cast<ZelShadeMode>(zelcode));
    });
}

HRESULT SceneGraph::SetOptionsShadeMode(LONG nodeID, SHORT zelcode, LONG* errCode) {
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { n->SetOptionsShadeMode(zelcode); });
}

HRESULT SceneGraph::SetViewingType(LONG nodeID, SHORT zelcode, LONG* errCode) {
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) {
        // The code is cast to ZelViewingType without checking that it names one of its values.
        n->SetViewingType(static_cast<ZelViewingType>(zelcode));
    });
}

HRESULT SceneGraph::SetSimpleShadeMode(LONG nodeID, SHORT zelcode, LONG* errCode) {
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) {
        n->SetSimpleShadeMode(static_cast<ZelShadeMode>(zelcode));
    });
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
    // The name is converted before the lookup, so the conversion happens even when the node is not
    // found.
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
    // Writes the node field directly instead of calling a node method.
    return OnNode(nodeID, errCode, [&](ZelAssemblyEntity* n) { n->drawBoundBox = status; });
}

HRESULT SceneGraph::EnableDrawing(LONG nodeID, LONG status, LONG* errCode) {
    // This is the field IsDrawingEnable reads back.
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
    // The point is copied out of the caller's array before the lookup, so the lambda does not read
    // the array.
    const ZelPoint p(point[0], point[1], point[2]);
    // The normal goes on as given; the nodes and the notes make their own unit copies.
    ZelUnitVector n;
    n.Set(normal[0], normal[1], normal[2]);
    const HRESULT hr =
        OnNode(nodeID, errCode, [&](ZelAssemblyEntity* node) { node->SetCrossSectionPlane(p, n); });
    // The notes plane follows only when the node lookup returns exactly S_OK. A failed lookup
    // leaves the notes on their old plane.
    if (hr == S_OK) {
        SetNotesPlane(p, ZelVector(normal[0], normal[1], normal[2]));
    }
    return hr;
}

// --- node transforms -------------------------------------------------------------------------

HRESULT SceneGraph::RotateX(LONG nodeID, FLOAT val, LONG* errCode) {
    // The rotations and the translation change only the transform that OnTransform hands in; the
    // node argument is unused.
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
        // Every mirror flips the flag, so two mirrors in any planes bring it back. For example, 0
        // becomes 1 after MirrorXY and returns to 0 after a following MirrorXZ.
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
    // The root settings act on m_root directly, with no node lookup, and report through Answered.
    if (camPoint == nullptr || targetPoint == nullptr) {
        return E_POINTER;
    }
    m_root->SetCamera(ZelPoint(camPoint[0], camPoint[1], camPoint[2]),
                      ZelPoint(targetPoint[0], targetPoint[1], targetPoint[2]));
    return Answered(errCode);
}

HRESULT SceneGraph::SetZoomFactor(FLOAT zoomFactor, LONG* errCode) {
    // The zoom factor reaches the root unchecked, with no zero or sign test here.
    m_root->SetZoomFactor(zoomFactor);
    return Answered(errCode);
}

HRESULT SceneGraph::SetPickTolerance(FLOAT pickTol, LONG* errCode) {
    // The pick tolerance is passed to the root as given; it is not part of any single pick
    // request.
    m_root->SetPickTolerance(pickTol);
    return Answered(errCode);
}
