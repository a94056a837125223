// The vector taker of the import: layers to parts, colours to elements, polylines and faces to
// the scene graph.
#include "translators/drafton/SceneVectorTaker.h"

#include "cadkit/db/ColorIndex.h"
#include "cadkit/draw/FaceTriangulator.h"
#include "platform/com/Bstr.h"

#include <algorithm>
#include <cmath>

namespace {

// Byte to component, as the colour table's bytes are scaled.
constexpr float kByteToUnit = 0.003921569f;
// The tolerance a polyline's part instance gets, so no point of a polyline is merged away.
constexpr float kPolylinePointTolerance = 1e-16f;
// Two polyline points closer than this on every axis are the same point.
constexpr float kSamePointTolerance = 1e-4f;

bool SamePoint(const float a[3], const float b[3]) {
    for (int k = 0; k < 3; ++k)
        if (std::fabs(a[k] - b[k]) > kSamePointTolerance)
            return false;
    return true;
}

void ToFloats(const cadkit::Point3& p, float out[3]) {
    out[0] = static_cast<float>(p.x);
    out[1] = static_cast<float>(p.y);
    out[2] = static_cast<float>(p.z);
}

// Where the triangles of a face of more than four corners go.
struct TriangleTarget {
    ISceneGraph* sceneGraph;
    LONG part;
    float factor;
};

void AddTriangleCallback(const cadkit::Point3 corners[3], int /*triangleNumber*/, void* user) {
    const auto* target = static_cast<const TriangleTarget*>(user);
    float p[9];
    for (int k = 0; k < 3; ++k) {
        ToFloats(corners[k], p + 3 * k);
        for (int a = 0; a < 3; ++a)
            p[3 * k + a] *= target->factor;
    }
    LONG errCode = 0;
    target->sceneGraph->AddTriangle3P(target->part, p, &errCode);
}

} // namespace

SceneVectorTaker::SceneVectorTaker(ISceneGraph* sceneGraph, int unit, ZExtents* extents,
                                   ImportProgress* progress)
    : SceneVectorTaker(sceneGraph, UnitFactor(unit), extents, progress) {}

SceneVectorTaker::SceneVectorTaker(ISceneGraph* sceneGraph, float unitFactor, ZExtents* extents,
                                   ImportProgress* progress)
    : m_sceneGraph(sceneGraph), m_extents(extents), m_progress(progress), m_unitFactor(unitFactor) {
    m_sceneGraph->AddRef();
}

SceneVectorTaker::~SceneVectorTaker() = default;

void SceneVectorTaker::ColorFromIndex(int index, float rgb[3]) {
    // Entry 0 (by block) reaches the scene only where no block gave a colour: black.
    const cadkit::IndexRgb c = index == 0 ? cadkit::IndexRgb{} : cadkit::indexColor(index);
    rgb[0] = static_cast<float>(c.r) * kByteToUnit;
    rgb[1] = static_cast<float>(c.g) * kByteToUnit;
    rgb[2] = static_cast<float>(c.b) * kByteToUnit;
}

float SceneVectorTaker::UnitFactor(int unit) {
    switch (unit) {
    case 1:
        return 25.4f;
    case 2:
        return 10.0f;
    case 3:
        return 1000.0f;
    case 4:
        return 304.8f;
    default:
        return 1.0f;
    }
}

void SceneVectorTaker::Scale(float p[3]) const {
    const float factor = m_unitFactor;
    if (factor == 1.0f)
        return;
    for (int k = 0; k < 3; ++k)
        p[k] *= factor;
}

void SceneVectorTaker::TrackZ(float z) {
    if (z < m_extents->minZ)
        m_extents->minZ = z;
    if (z > m_extents->maxZ)
        m_extents->maxZ = z;
}

LayerEntry* SceneVectorTaker::FindLayer(int layerId) {
    for (LayerEntry& entry : m_layers)
        if (entry.layerId == layerId)
            return &entry;
    return nullptr;
}

void SceneVectorTaker::ResetLayerParts() {
    for (LayerEntry& entry : m_layers)
        entry.part = -1;
}

void SceneVectorTaker::EndCurrentElement() {
    LONG errCode = 0;
    if (m_polylineCurrent)
        m_sceneGraph->EndPolyLine(m_currentPart, &errCode);
    else
        m_sceneGraph->EndTriMesh(m_currentPart, &errCode);
}

void SceneVectorTaker::MeshColours(int colorIndex) {
    float c[3];
    ColorFromIndex(colorIndex, c);
    LONG errCode = 0;
    m_sceneGraph->SetTriMeshExternalColor(m_currentPart, c[0], c[1], c[2], &errCode);
    m_sceneGraph->SetTriMeshInternalColor(m_currentPart, c[0], c[1], c[2], &errCode);
    m_sceneGraph->SetTriMeshEdgeColor(m_currentPart, c[0], c[1], c[2], &errCode);
    m_sceneGraph->SetTriMeshBorderColor(m_currentPart, c[0], c[1], c[2], &errCode);
}

void SceneVectorTaker::StartPolyline(int colorIndex) {
    LONG errCode = 0;
    m_sceneGraph->SetPointTolerance(m_currentInstance, kPolylinePointTolerance, &errCode);
    m_sceneGraph->BeginPolyLine(m_currentPart, &errCode);
    m_sceneGraph->SetPointTolerance(m_currentInstance, kPolylinePointTolerance, &errCode);
    float c[3];
    ColorFromIndex(colorIndex, c);
    m_sceneGraph->SetPolyLineColor(m_currentPart, c[0], c[1], c[2], &errCode);
    m_lineCode = ZelLineSolid;
    m_polylineCurrent = true;
    m_polylineEmpty = true;
}

void SceneVectorTaker::entityBegins(const cadkit::EntityNotice& notice) {
    if (m_progress != nullptr && m_progressTotal > 0) {
        ++m_progressCounter;
        m_progress->SetPosition(
            static_cast<int>(std::min<int64_t>(m_progressCounter * 100 / m_progressTotal, 100)));
    }
    m_entityAccepted = false;
    if (!notice.visible)
        return;
    LayerEntry* entry = FindLayer(notice.layer);
    if (entry == nullptr)
        return;
    m_entityAccepted = true;
    LONG errCode = 0;
    if (entry->part == -1) {
        if (m_currentPart != -1)
            EndCurrentElement();
        m_sceneGraph->CreatePart(&m_currentPart);
        m_sceneGraph->CreatePartInstance(&m_currentInstance);
        m_sceneGraph->SetPart(m_currentInstance, m_currentPart, &errCode);
        m_sceneGraph->SetParent(m_currentInstance, m_blockAssembly, &errCode);
        if (!m_propertyText.empty()) {
            kx::BstrHolder text(kx::BstrFromUtf8(m_propertyText));
            m_sceneGraph->SetPropertyString(m_currentInstance, text.get(), &errCode);
        }
        kx::BstrHolder name(kx::BstrFromUtf8(entry->name));
        m_sceneGraph->SetNodeName(m_currentInstance, name.get(), &errCode);
        entry->part = m_currentPart;
        m_sceneGraph->BeginTriMesh(m_currentPart, &errCode);
        m_polylineCurrent = false;
        MeshColours(m_currentColor);
    } else if (entry->part != m_currentPart) {
        EndCurrentElement();
        m_currentPart = entry->part;
        if (!m_polylineCurrent) {
            m_sceneGraph->BeginTriMesh(m_currentPart, &errCode);
            MeshColours(m_currentColor);
        } else {
            float c[3];
            ColorFromIndex(m_currentColor, c);
            m_sceneGraph->BeginPolyLine(m_currentPart, &errCode);
            m_sceneGraph->SetPolyLineColor(m_currentPart, c[0], c[1], c[2], &errCode);
            m_lineCode = ZelLineSolid;
        }
    }
}

void SceneVectorTaker::colorChanges(int colorIndex) {
    if (colorIndex != m_currentColor)
        ChangeColor(colorIndex);
}

void SceneVectorTaker::ChangeColor(int colorIndex) {
    m_currentColor = colorIndex;
    // Before the first part of the import there is no element to change.
    if (m_currentPart == -1)
        return;
    LONG errCode = 0;
    if (!m_polylineCurrent) {
        m_sceneGraph->EndTriMesh(m_currentPart, &errCode);
        m_sceneGraph->BeginTriMesh(m_currentPart, &errCode);
        MeshColours(colorIndex);
    } else {
        m_sceneGraph->EndPolyLine(m_currentPart, &errCode);
        StartPolyline(colorIndex);
    }
}

void SceneVectorTaker::polyline(const cadkit::PolylineRecord& record) {
    if (!m_entityAccepted || record.count == 0 || record.points == nullptr)
        return;
    AddPolylinePoints(record.points, record.count, record.closed, record.colorIndex,
                      record.lineWeight);
}

void SceneVectorTaker::AddPolylinePoints(const cadkit::Point3* points, size_t count, bool closed,
                                         int colorIndex, int lineWeight) {
    LONG errCode = 0;
    float p0[3];
    ToFloats(points[0], p0);
    if (!m_polylineCurrent) {
        m_sceneGraph->EndTriMesh(m_currentPart, &errCode);
        StartPolyline(colorIndex);
    } else if (!SamePoint(p0, m_lastPoint) && !m_polylineEmpty) {
        m_sceneGraph->EndPolyLine(m_currentPart, &errCode);
        StartPolyline(colorIndex);
    }
    // The weight travels as the line code of the segments that follow; a line without one
    // keeps the plain solid code, so drawings without weights are stored as before.
    const LONG lineCode = ZelLineWeightCode(lineWeight);
    if (lineCode != m_lineCode) {
        m_sceneGraph->SetLineStipple(m_currentPart, lineCode, &errCode);
        m_lineCode = lineCode;
    }
    for (size_t i = 0; i < count; ++i) {
        float p[3];
        ToFloats(points[i], p);
        TrackZ(p[2]);
        std::copy(p, p + 3, m_lastPoint);
        Scale(p);
        m_sceneGraph->AddPolyLinePoint(m_currentPart, p, &errCode);
        m_polylineEmpty = false;
    }
    if (closed) {
        std::copy(p0, p0 + 3, m_lastPoint);
        float p[3] = {p0[0], p0[1], p0[2]};
        Scale(p);
        m_sceneGraph->AddPolyLinePoint(m_currentPart, p, &errCode);
    }
}

void SceneVectorTaker::AddTriangle(const cadkit::Point3* corners[3],
                                   const cadkit::Point3* normals[3]) {
    float p[9];
    for (int k = 0; k < 3; ++k) {
        ToFloats(*corners[k], p + 3 * k);
        TrackZ(p[3 * k + 2]);
        Scale(p + 3 * k);
    }
    LONG errCode = 0;
    if (normals[0] != nullptr) {
        float n[9];
        for (int k = 0; k < 3; ++k)
            ToFloats(*normals[k], n + 3 * k);
        m_sceneGraph->AddTriangle3P3N(m_currentPart, p, n, &errCode);
    } else {
        m_sceneGraph->AddTriangle3P(m_currentPart, p, &errCode);
    }
}

void SceneVectorTaker::face(const cadkit::FaceRecord& record) {
    const size_t n = record.count;
    if (!m_entityAccepted || n < 3 || record.points == nullptr)
        return;
    if (m_flatRetry && !record.filled) {
        std::vector<cadkit::Point3> outline(record.points, record.points + n);
        outline.push_back(record.points[0]);
        AddPolylinePoints(outline.data(), outline.size(), false, record.colorIndex);
        return;
    }
    LONG errCode = 0;
    if (m_polylineCurrent) {
        m_sceneGraph->EndPolyLine(m_currentPart, &errCode);
        m_sceneGraph->BeginTriMesh(m_currentPart, &errCode);
        MeshColours(record.colorIndex);
        m_currentColor = record.colorIndex;
        m_polylineCurrent = false;
    }
    const cadkit::Point3* pts = record.points;
    const bool withNormals = record.normals != nullptr && record.normalCount == n;
    auto triangle = [&](size_t a, size_t b, size_t c) {
        const cadkit::Point3* corners[3] = {&pts[a], &pts[b], &pts[c]};
        const cadkit::Point3* normals[3] = {nullptr, nullptr, nullptr};
        if (withNormals) {
            normals[0] = &record.normals[a];
            normals[1] = &record.normals[b];
            normals[2] = &record.normals[c];
        }
        AddTriangle(corners, normals);
    };
    if (n == 3) {
        triangle(0, 1, 2);
    } else if (n == 4) {
        triangle(0, 1, 2);
        triangle(2, 3, 0);
    } else {
        std::vector<int> indexList(n + 1);
        indexList[0] = static_cast<int>(n);
        for (size_t i = 0; i < n; ++i)
            indexList[i + 1] = static_cast<int>(i);
        TriangleTarget target{m_sceneGraph.get(), m_currentPart, m_unitFactor};
        cadkit::triangulateFace(pts, n, indexList.data(), indexList.size(), cadkit::Point3{0, 0, 1},
                                AddTriangleCallback, &target);
    }
}
