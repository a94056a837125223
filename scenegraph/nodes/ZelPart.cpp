/*
 * Holds a part's settings and owns its list of elements: triangle meshes, polylines and point
 * sets. Serialize stores or reads the settings and then the element list in one fixed field order.
 * A Begin call creates an element in m_building, and Add calls feed it. The matching End call
 * moves it into the list, or deletes it when nothing was added. Setting calls copy a part value
 * onto every element. HandDown remembers the tolerance and angle already given and the last list
 * position reached, so repeating an unchanged value reaches only elements added since. Drawing,
 * export, measurement, the geometry block and picking all visit the elements in list order.
 */
#include "scenegraph/nodes/ZelPart.h"

#include "scenegraph/elements/ZelBasicElement.h"
#include "scenegraph/geometry/ZelGlobals.h"
#include "scenegraph/elements/ZelPointSet.h"
#include "scenegraph/elements/ZelPolyLine.h"
#include "scenegraph/elements/ZelTriMesh.h"
#include "scenegraph/nodes/ZelAssemblyEntity.h"
#include "scenegraph/nodes/ZelOwnedList.h"

#include <GL/gl.h>

#include <cstring>

IMPLEMENT_SERIAL(ZelPart, CObject, 0)

ZelPart::ZelPart() : thresholdAngle(zelThresholdAngle), pointTolerance(zelPointTolerance) {
    // A part's box starts valid and at the origin, unlike the empty box of the value type.
    box.xmin = box.xmax = box.ymin = box.ymax = box.zmin = box.zmax = 0.0f;
    box.valid = 1;
}

ZelPart::~ZelPart() {
    // The part owns its elements and any element still being built, so both are freed here.
    DeleteElements();
    delete m_building;
}

void ZelPart::DeleteElements() {
    while (!m_elements.IsEmpty()) {
        delete m_elements.RemoveHead();
    }
    // The remembered hand-down positions point into the list that was just emptied, so they are
    // cleared with it.
    ForgetHandedDown();
}

template <class F> void ZelPart::ForEachElement(F f) const {
    for (POSITION pos = m_elements.GetHeadPosition(); pos != nullptr;) {
        f(static_cast<ZelBasicElement*>(m_elements.GetNext(pos)));
    }
}

// --- the record ------------------------------------------------------------------------------

namespace {
// A shade or viewing code travels as its 16-bit value.
template <class Code> void WriteCode(CArchive& ar, Code code) {
    // Writing and reading both use 16 bits, so the codes keep the record's byte layout in step
    // between storing and loading.
    ar << static_cast<int16_t>(code);
}
template <class Code> void ReadCode(CArchive& ar, Code& code) {
    int16_t value = 0;
    ar >> value;
    code = static_cast<Code>(value);
}
} // namespace

// Storing and loading must visit the fields in exactly this order; any field added on one side
// must be added at the same place on the other, or every later field is misread.
void ZelPart::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        WriteCode(ar, simpleShadeMode);
        ar << useCount << partId;
    } else {
        ReadCode(ar, simpleShadeMode);
        ar >> useCount >> partId;
    }
    sectionPoint.Serialize(ar);
    sectionNormal.Serialize(ar);
    box.Serialize(ar);
    if (ar.IsStoring()) {
        ar << thresholdAngle << pointTolerance;
    } else {
        ar >> thresholdAngle >> pointTolerance;
    }
    eye.Serialize(ar);
    target.Serialize(ar);
    // The five colors travel as three floats each, in this array's order, on both sides.
    float* colors[] = {externalColor, internalColor, backgroundColor, borderColor, edgeColor};
    if (ar.IsStoring()) {
        ar << sectionOn << sectionPlaneSwitch << buildingMesh << buildingPolyLine;
        WriteCode(ar, shadeMode);
        ar << optionsShadeMode;
        WriteCode(ar, viewingType);
        for (float* c : colors)
            ar << c[0] << c[1] << c[2];
        ar << transparency << cachedVolume << volumePrecision;
        // Storing uses the list's own record; loading goes through ReadOwnedList, which also
        // rejects entries of another class and references to objects already read.
        m_elements.Serialize(ar);
        return;
    }
    ar >> sectionOn >> sectionPlaneSwitch >> buildingMesh >> buildingPolyLine;
    ReadCode(ar, shadeMode);
    ar >> optionsShadeMode;
    ReadCode(ar, viewingType);
    for (float* c : colors)
        ar >> c[0] >> c[1] >> c[2];
    ar >> transparency >> cachedVolume >> volumePrecision;

    // Each element belongs to exactly one part, once; what was read before a failure goes
    // with the part, which the archive then deletes.
    ForgetHandedDown();
    ReadOwnedList(ar, m_elements, RUNTIME_CLASS(ZelBasicElement));
}

// --- building --------------------------------------------------------------------------------

void ZelPart::CopyColorsInto(ZelBasicElement* e) const {
    for (int i = 0; i < 3; ++i) {
        e->externalColor[i] = externalColor[i];
        e->internalColor[i] = internalColor[i];
        e->backgroundColor[i] = backgroundColor[i];
        e->borderColor[i] = borderColor[i];
        e->edgeColor[i] = edgeColor[i];
    }
}

void ZelPart::BeginTriMesh() {
    // Returns without effect when a build is under way or an element is already held, so
    // m_building never drops an element it owns.
    if (IsBuilding() || m_building != nullptr) {
        return;
    }
    buildingMesh = 1;
    auto* mesh = new ZelTriMesh;
    m_building = mesh;
    // The new mesh starts with the part's colors, tolerance, angle and shade settings, so it
    // matches its siblings once it is added.
    CopyColorsInto(mesh);
    mesh->SetThresholdAngle(thresholdAngle);
    mesh->SetPointTolerance(pointTolerance);
    mesh->shadeMode = shadeMode;
    mesh->optionsShadeMode = optionsShadeMode;
    mesh->viewingType = viewingType;
    mesh->BeginTriMesh();
}

void ZelPart::AddTriangle3P(const float p[9]) {
    // Triangles are ignored unless a mesh build is under way, so a call after EndTriMesh changes
    // nothing.
    if (buildingMesh && m_building != nullptr) {
        static_cast<ZelTriMesh*>(m_building)->AddTriangle3P(p);
    }
}

void ZelPart::AddTriangle3P3N(const float p[9], const float n[9]) {
    if (buildingMesh && m_building != nullptr) {
        static_cast<ZelTriMesh*>(m_building)->AddTriangle3P3N(p, n);
    }
}

void ZelPart::AddTriangles(size_t count, const void* points, const void* normals) {
    if (buildingMesh && m_building != nullptr) {
        static_cast<ZelTriMesh*>(m_building)->AddTriangles(count, points, normals);
    }
}

void ZelPart::AddTriangle3P4N(const float p[9], const float n[9], const float triNorm[3]) {
    if (buildingMesh && m_building != nullptr) {
        static_cast<ZelTriMesh*>(m_building)->AddTriangle3P4N(p, n, triNorm);
    }
}

namespace {
void SetColor(float dst[3], float r, float g, float b) {
    dst[0] = r;
    dst[1] = g;
    dst[2] = b;
}
} // namespace

void ZelPart::SetTriMeshExternalColor(float r, float g, float b) {
    if (buildingMesh && m_building != nullptr)
        SetColor(m_building->externalColor, r, g, b);
}

void ZelPart::SetTriMeshInternalColor(float r, float g, float b) {
    if (buildingMesh && m_building != nullptr)
        SetColor(m_building->internalColor, r, g, b);
}

void ZelPart::SetTriMeshEdgeColor(float r, float g, float b) {
    if (buildingMesh && m_building != nullptr)
        SetColor(m_building->edgeColor, r, g, b);
}

void ZelPart::SetTriMeshBorderColor(float r, float g, float b) {
    if (buildingMesh && m_building != nullptr)
        SetColor(m_building->borderColor, r, g, b);
}

void ZelPart::EndTriMesh() {
    // Only the element of this kind is ended; the flag alone may come from a stored part.
    const bool mine = buildingMesh != 0;
    buildingMesh = 0;
    if (!mine || m_building == nullptr) {
        return;
    }
    auto* mesh = static_cast<ZelTriMesh*>(m_building);
    m_building = nullptr;
    mesh->EndTriMesh();
    // A mesh with no triangles is deleted rather than added, so the list never holds an empty
    // mesh.
    if (mesh->triangleList.IsEmpty()) {
        delete mesh;
        return;
    }
    m_elements.AddTail(mesh);
    // The cached volume no longer matches the list, so it is reset.
    cachedVolume = 0.0;
    // With the angle unchanged, HandDown starts after the last element it reached, so only the
    // mesh just appended receives it. For example, with A and B already given the angle and C
    // appended, only C is visited.
    ApplyThresholdAngle();
}

void ZelPart::BeginPolyLine() {
    if (IsBuilding()) {
        return;
    }
    buildingPolyLine = 1;
    auto* line = new ZelPolyLine;
    m_building = line;
    CopyColorsInto(line);
    line->BeginPolyLine();
}

void ZelPart::AddPolyLinePoint(const float p[3]) {
    if (buildingPolyLine && m_building != nullptr) {
        static_cast<ZelPolyLine*>(m_building)->AddPolyLinePoint(p[0], p[1], p[2]);
    }
}

void ZelPart::SetLineStipple(int32_t code) {
    if (buildingPolyLine && m_building != nullptr) {
        static_cast<ZelPolyLine*>(m_building)->SetLineStipple(code);
    }
}

void ZelPart::SetPolyLineColor(float r, float g, float b) {
    if (buildingPolyLine && m_building != nullptr)
        SetColor(m_building->externalColor, r, g, b);
}

void ZelPart::EndPolyLine() {
    // Only the element of this kind is ended; the flag alone may come from a stored part.
    const bool mine = buildingPolyLine != 0;
    buildingPolyLine = 0;
    if (!mine || m_building == nullptr) {
        return;
    }
    auto* line = static_cast<ZelPolyLine*>(m_building);
    m_building = nullptr;
    line->EndPolyLine();
    if (line->pointCount == 0) {
        delete line;
        return;
    }
    m_elements.AddTail(line);
    // A polyline is not given the threshold angle, unlike a mesh.
    cachedVolume = 0.0;
}

void ZelPart::BeginPointSet() {
    if (IsBuilding()) {
        return;
    }
    buildingPointSet = 1;
    auto* set = new ZelPointSet;
    m_building = set;
    CopyColorsInto(set);
    set->BeginPointSet();
}

void ZelPart::AddPointSetPoint(const float p[3]) {
    if (buildingPointSet && m_building != nullptr) {
        static_cast<ZelPointSet*>(m_building)->AddPointSetPoint(p[0], p[1], p[2]);
    }
}

void ZelPart::EndPointSet() {
    // Only the element of this kind is ended; the flag alone may come from a stored part.
    const bool mine = buildingPointSet != 0;
    buildingPointSet = 0;
    if (!mine || m_building == nullptr) {
        return;
    }
    auto* set = static_cast<ZelPointSet*>(m_building);
    m_building = nullptr;
    set->EndPointSet();
    if (set->pointCount == 0) {
        delete set;
        return;
    }
    m_elements.AddTail(set);
    cachedVolume = 0.0;
}

// --- settings --------------------------------------------------------------------------------

void ZelPart::ApplyColor(int kind) {
    // An unknown kind returns before any element is touched.
    const float* src = nullptr;
    switch (kind) {
    case External:
        src = externalColor;
        break;
    case Internal:
        src = internalColor;
        break;
    case Edge:
        src = edgeColor;
        break;
    case Border:
        src = borderColor;
        break;
    case Background:
        src = backgroundColor;
        break;
    default:
        return;
    }
    ForEachElement([&](ZelBasicElement* e) {
        // The same member chosen for src is chosen on each element, so each color kind copies onto
        // its own kind.
        float* dst = kind == External   ? e->externalColor
                     : kind == Internal ? e->internalColor
                     : kind == Edge     ? e->edgeColor
                     : kind == Border   ? e->borderColor
                                        : e->backgroundColor;
        SetColor(dst, src[0], src[1], src[2]);
    });
}

// Handing the same value to an element twice changes nothing the second time (a mesh keeps a
// coarser tolerance it has, and its normals for an angle it holds), so with the value unchanged
// only the elements after the last one that received it are visited.
template <class F> void ZelPart::HandDown(HandedDown& state, float value, F give) {
    // The comparison is bitwise, so 0.0 and -0.0 count as different, and a NaN equal to the stored
    // one counts as the same.
    const bool same = state.known && std::memcmp(&state.value, &value, sizeof value) == 0;
    POSITION pos = m_elements.GetHeadPosition();
    // The walk resumes after the last position reached; an empty list or a changed value starts at
    // the head.
    if (same && state.last != nullptr) {
        pos = state.last;
        m_elements.GetNext(pos);
    }
    state.known = true;
    state.value = value;
    while (pos != nullptr) {
        // When the walk ends, last holds the tail's position, so elements appended later are the
        // only ones the next unchanged call visits.
        state.last = pos;
        give(static_cast<ZelBasicElement*>(m_elements.GetNext(pos)));
    }
}

void ZelPart::ForgetHandedDown() {
    m_toleranceHeld = HandedDown{};
    m_angleHeld = HandedDown{};
}

void ZelPart::ApplyPointTolerance() {
    // This must be computed before HandDown overwrites the stored value.
    const bool changed = !m_toleranceHeld.known ||
                         std::memcmp(&m_toleranceHeld.value, &pointTolerance, sizeof(float)) != 0;
    HandDown(m_toleranceHeld, pointTolerance,
             [&](ZelBasicElement* e) { e->SetPointTolerance(pointTolerance); });
    if (changed) {
        // A re-weld leaves a mesh without its normals until the angle reaches it again.
        m_angleHeld = HandedDown{};
    }
}

void ZelPart::ApplyThresholdAngle() {
    HandDown(m_angleHeld, thresholdAngle,
             [&](ZelBasicElement* e) { e->SetThresholdAngle(thresholdAngle); });
}

void ZelPart::ApplyShadeSettings() {
    ForEachElement([&](ZelBasicElement* e) {
        e->shadeMode = shadeMode;
        e->SetSimpleShadeMode(simpleShadeMode);
        e->optionsShadeMode = optionsShadeMode;
        e->viewingType = viewingType;
        // A transparency of 1.01 or more is not handed down, so each element keeps its own.
        if (transparency < 1.01f) {
            e->transparency = transparency;
        }
    });
}

void ZelPart::SetCamera(const ZelPoint& eyePoint, const ZelPoint& targetPoint) {
    eye = eyePoint;
    target = targetPoint;
    ApplyCamera();
}

void ZelPart::ApplyCamera() {
    ForEachElement([&](ZelBasicElement* e) { e->SetCamera(eye, target); });
}

void ZelPart::SetCrossSectionPlane(const ZelPoint& point, const ZelUnitVector& normal) {
    sectionPoint = point;
    // The normal is copied through its components.
    sectionNormal.Set(normal.x, normal.y, normal.z);
    ForEachElement(
        [&](ZelBasicElement* e) { e->SetCrossSectionPlane(point, ZelUnitVector(normal)); });
}

void ZelPart::EnableCrossSection(int flag) {
    sectionOn = flag;
    ForEachElement([&](ZelBasicElement* e) { e->sectionOn = flag; });
}

void ZelPart::SwitchCrossSectionPlane(int flag) {
    sectionPlaneSwitch = flag;
    ForEachElement([&](ZelBasicElement* e) { e->sectionPlaneSwitch = flag; });
}

void ZelPart::EnableTransparentXSection(int flag) {
    ForEachElement([&](ZelBasicElement* e) { e->transparentSection = flag; });
}

void ZelPart::SetVertexVisible(int flag) {
    ForEachElement([&](ZelBasicElement* e) { e->vertexVisible = flag; });
}

void ZelPart::SetZoomFactor(float factor) {
    ForEachElement([&](ZelBasicElement* e) { e->zoomFactor = factor; });
}

void ZelPart::SetPickTolerance(float tolerance) {
    ForEachElement([&](ZelBasicElement* e) { e->pickTolerance = tolerance; });
}

void ZelPart::SwitchWireFrameVisibility(int flag) {
    ForEachElement([&](ZelBasicElement* e) { e->SwitchWireFrameVisibility(flag); });
}

void ZelPart::SwitchTriMeshVisibility(int flag) {
    ForEachElement([&](ZelBasicElement* e) { e->SwitchTriMeshVisibility(flag); });
}

void ZelPart::SetFileVersion(int32_t version) {
    ForEachElement([&](ZelBasicElement* e) { e->fileVersion = version; });
}

void ZelPart::Scale(float sx, float sy, float sz) {
    ZelTransform t;
    t.Scale(sx, sy, sz);
    ForEachElement([&](ZelBasicElement* e) { e->Transform(t); });
    cachedVolume = 0.0;
    // Scaling changes every element's geometry, so the held values are forgotten and the next
    // Apply reaches every element again.
    ForgetHandedDown();
}

// --- drawing and output ----------------------------------------------------------------------

void ZelPart::Draw(const ZelTransform& t, int drawType, int pass, int mirrored) {
    // The second pass draws only parts whose optionsShadeMode is 2.
    if (pass == 2 && optionsShadeMode != 2) {
        return;
    }
    // A mirrored transform reverses the triangles' winding, so the front-face rule is flipped to
    // keep the same faces in front.
    glFrontFace(mirrored != 0 ? GL_CW : GL_CCW);
    ForEachElement([&](ZelBasicElement* e) { e->Draw(t, drawType, pass); });
}

void ZelPart::DrawSimple(const ZelTransform& t) {
    ForEachElement([&](ZelBasicElement* e) { e->DrawSimple(t); });
}

void ZelPart::DrawBoundBox() {
    // The stored box is drawn in the external color; it is not recomputed here.
    glColor3f(externalColor[0], externalColor[1], externalColor[2]);
    box.DrawWire();
}

void ZelPart::WritePoVRay(const ZelTransform& t, std::FILE* out) {
    ForEachElement([&](ZelBasicElement* e) { e->WritePoVRay(t, out); });
}

void ZelPart::WriteVRML(std::FILE* out, const ZelTransform& t, int mirrored) {
    ForEachElement([&](ZelBasicElement* e) { e->WriteVRML(out, t, mirrored); });
}

// --- measurement and the geometry block ------------------------------------------------------

ZelBoundBox ZelPart::GetBoundBox(const ZelTransform& t) {
    // An empty part answers a default box and leaves its stored box untouched.
    if (m_elements.IsEmpty()) {
        return ZelBoundBox();
    }
    bool started = false;
    ForEachElement([&](ZelBasicElement* e) {
        const ZelBoundBox b = e->GetBoundBox(t);
        // Until a non-empty box is seen, each element's box replaces the stored one, so leading
        // empty boxes never join the merge. For example, with E empty and then F: E is copied,
        // then F is copied, and later boxes merge into F's.
        if (!started) {
            box.Copy(b);
            started = !b.IsEmpty();
        } else if (!b.IsEmpty()) {
            box.Merge(b);
        }
    });
    // The result is also kept in box, which DrawBoundBox draws.
    return box;
}

double ZelPart::GetSurfaceArea() {
    double sum = 0.0;
    ForEachElement([&](ZelBasicElement* e) { sum += e->GetSurfaceArea(); });
    return sum;
}

void ZelPart::TallyTriangles(ZelTriangleTally& tally) const {
    ForEachElement([&](ZelBasicElement* e) {
        // Only meshes are counted; other element kinds add nothing to the tally.
        if (const auto* mesh = dynamic_cast<const ZelTriMesh*>(e)) {
            tally.triangles += mesh->triangleCount;
            tally.pendingForms += mesh->LightFormPending() ? 1 : 0;
        }
    });
}

int64_t ZelPart::GeometrySize() {
    int64_t sum = 0;
    // The size is summed in list order, the same order WriteGeometry and ReadGeometry use to
    // advance the offset.
    ForEachElement([&](ZelBasicElement* e) { sum += e->GeometrySize(); });
    return sum;
}

void ZelPart::WriteGeometry(ZelGeometryBuffer& buffer, size_t& offset) {
    ForEachElement([&](ZelBasicElement* e) { e->WriteGeometry(buffer, offset); });
}

void ZelPart::ReadGeometry(ZelGeometryBuffer& buffer, size_t& offset) {
    ForEachElement([&](ZelBasicElement* e) { e->ReadGeometry(buffer, offset); });
    // The elements' data has just been replaced, so the held tolerance and angle are forgotten and
    // the next Apply reaches every element.
    ForgetHandedDown();
}

// --- picking ---------------------------------------------------------------------------------

int ZelPart::Pick(ZelPickKind kind, const ZelPickRequest& req, ZelPickResult& out,
                  const ZelTransform& t) {
    // An instance pick first tests the ray against the transformed box and skips every element on
    // a miss; computing that box also refreshes the stored box.
    if (kind == ZelPickKind::PartInstance &&
        !ZelBasicElement::RayHitsBox(req.eye, req.direction, GetBoundBox(t))) {
        return 0;
    }
    // Each element's pick result of the requested kind is offered to nearest, and Finish writes
    // the outcome into out and answers it.
    ZelNearestHit nearest(req, out);
    ForEachElement([&](ZelBasicElement* e) {
        nearest.Offer([&](ZelPickResult& r) {
            switch (kind) {
            case ZelPickKind::Point:
                return e->PickPoint(req, r, t);
            case ZelPickKind::Edge:
                return e->PickEdge(req, r, t);
            case ZelPickKind::PartInstance:
                return e->PickPartInstance(req, r, t);
            case ZelPickKind::CrossSectionPoint:
                return e->PickCrossSectionPoint(req, r, t);
            case ZelPickKind::CrossSectionEdge:
                return e->PickCrossSectionEdge(req, r, t);
            case ZelPickKind::Segment:
                return e->PickSegment(req, r, t);
            case ZelPickKind::Arc:
                return e->PickArc(req, r, t);
            }
            return 0;
        });
    });
    return nearest.Finish(out);
}
