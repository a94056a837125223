#include "elements/ZelPolyLine.h"

#include "geometry/ZelGlobals.h"

#include <cstring>
#include <limits>
#include <string>

IMPLEMENT_SERIAL(ZelPolyLine, ZelBasicElement, 0)

bool ZelStipplePattern(int8_t code, uint16_t& pattern) {
    switch (code) {
    case zelStippleSolid:
        pattern = 0xFFFF;
        return true;
    case zelStippleDashed:
        pattern = 0x3333;
        return true;
    default:
        return false;
    }
}

namespace {

ZelVector Minus(const ZelCartesianTriplette& a, const ZelCartesianTriplette& b) {
    return ZelVector(a.x - b.x, a.y - b.y, a.z - b.z);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Building

bool ZelPolyLine::IsSamePoint(const ZelCartesianTriplette& p,
                              const ZelCartesianTriplette& q) const {
    const ZelScopedTolerances own(pointTolerance, thresholdAngle);
    return p.IsEqual(q) != 0;
}

void ZelPolyLine::BeginPolyLine(int32_t, int32_t) {
    building = 1;
    arrayCount = static_cast<int32_t>(pointCount);
    boxMin.Set(0, 0, 0);
    boxMax.Set(0, 0, 0);
    stippleCode = zelStippleSolid;
}

void ZelPolyLine::AddPolyLinePoint(float x, float y, float z) {
    if (building == 0) {
        return;
    }
    PolyLinePoint p(x, y, z, stippleCode);
    // Only a continued build is joined onto its own end; a fresh one keeps repeated points.
    if (arrayCount != 0 && IsSamePoint(p, lastPoint)) {
        return;
    }
    buildingList.push_back(p);
    lastPoint = p;
    ++pointCount;
}

void ZelPolyLine::PrependPoint(float x, float y, float z) {
    if (building == 0) {
        return;
    }
    PolyLinePoint p(x, y, z, stippleCode);
    if (!buildingList.empty() && IsSamePoint(p, buildingList.front())) {
        return;
    }
    buildingList.push_front(p);
    ++pointCount;
}

void ZelPolyLine::SetLineStipple(int8_t code) {
    stippleCode = code;
}

void ZelPolyLine::EndPolyLine() {
    building = 0;
    if (pointCount < 2) {
        // Without a segment there is nothing to keep; the part deletes the empty polyline.
        buildingList.clear();
        pointArray.clear();
        pointCount = 0;
        arrayCount = 0;
        return;
    }
    pointArray.reserve(pointCount);
    pointArray.resize(static_cast<size_t>(arrayCount));
    for (const PolyLinePoint& p : buildingList) {
        pointArray.push_back(p);
        ++arrayCount;
    }
    buildingList.clear();
    ComputeBoundBox();
}

void ZelPolyLine::ComputeBoundBox() {
    KeepBox(ZelBoxOfPoints(pointArray, nullptr));
}

// ---------------------------------------------------------------------------------------------
// Element interface

int ZelPolyLine::IsWire() {
    return 1;
}

void ZelPolyLine::DrawSimple(const ZelTransform& t) {
    Draw(t, zelDrawSimple, zelPassOpaque);
}

void ZelPolyLine::Transform(const ZelTransform& t) {
    // The building list and the last point stay as they are.
    for (PolyLinePoint& p : pointArray) {
        p.Transform(t);
    }
    ComputeBoundBox();
}

ZelBoundBox ZelPolyLine::GetBoundBox(const ZelTransform& t) {
    if (wireFrameVisible == 0) {
        return ZelBoundBox();
    }
    return ZelBoxOfPoints(pointArray, &t);
}

void ZelPolyLine::SwitchWireFrameVisibility(int flag) {
    wireFrameVisible = flag;
}

void ZelPolyLine::Clear() {
    ZelBasicElement::Clear();
    pointArray.clear();
    buildingList.clear();
    pointCount = 0;
    arrayCount = 0;
}

// ---------------------------------------------------------------------------------------------
// Picks

int ZelPolyLine::PickPoint(const ZelPickRequest& req, ZelPickResult& out, const ZelTransform& t) {
    float best = kNoHit;
    ZelPoint picked;
    bool hit = ZelPickNearestPoint(*this, pointArray, req, t, best, picked);
    // The section crossings are offered whatever the plane switch says.
    if (sectionOn != 0) {
        ZelPickRequest crossingReq = req;
        crossingReq.direction.Set(1.0f, 0.0f, 0.0f);
        ZelPickResult crossing;
        if (PickCrossSectionPoint(crossingReq, crossing, t) != 0) {
            const ZelPoint c(crossing.x, crossing.y, crossing.z);
            const float distance = c.Distance(req.eye);
            if (!hit || distance < best) {
                picked = c;
                hit = true;
            }
        }
    }
    if (!hit) {
        return 0;
    }
    out.x = picked.x;
    out.y = picked.y;
    out.z = picked.z;
    return 1;
}

bool ZelPolyLine::NearestSegmentHit(const ZelPickRequest& req, const ZelTransform& t,
                                    SegmentHit& hit) const {
    float best = kNoHit;
    for (size_t i = 0; i + 1 < pointArray.size(); ++i) {
        ZelPoint a(pointArray[i]);
        ZelPoint b(pointArray[i + 1]);
        a.Transform(t);
        b.Transform(t);
        // Only the part of the segment on the kept side counts.
        if (!CutToKeptSide(a, b)) {
            continue;
        }
        float hx, hy, hz;
        if (!ScreenSegmentHit(a, b, req.worldToScreen, req.cursorX, req.cursorY, req.diagonal, hx,
                              hy, hz)) {
            continue;
        }
        const ZelPoint h(hx, hy, hz);
        const float distance = h.Distance(req.eye);
        if (IsNearerHit(distance, best)) {
            best = distance;
            hit.index = static_cast<int32_t>(i);
            hit.point = h;
            hit.a = a;
            hit.b = b;
        }
    }
    return hit.index >= 0;
}

int ZelPolyLine::PickEdge(const ZelPickRequest& req, ZelPickResult& out, const ZelTransform& t) {
    SegmentHit segment;
    bool hit = NearestSegmentHit(req, t, segment);
    bool onSegment = hit; // a segment, not a section crossing, holds the result
    ZelPoint picked = segment.point;
    if (SectionApplies()) {
        ZelPickResult crossing;
        if (PickCrossSectionPoint(req, crossing, t) != 0) {
            const ZelPoint c(crossing.x, crossing.y, crossing.z);
            if (!hit || c.Distance(req.eye) < picked.Distance(req.eye)) {
                picked = c;
                hit = true;
                onSegment = false;
            }
        }
    }
    if (!hit) {
        return 0;
    }
    if (onSegment) {
        // The point of the segment's line nearest to the eye ray, not the screen-interpolated one.
        int inFront = 0;
        ClosestPointToLine(req.eye, req.direction, segment.a, Minus(segment.b, segment.a), inFront,
                           picked.x, picked.y, picked.z);
    }
    out.x = picked.x;
    out.y = picked.y;
    out.z = picked.z;
    return 1;
}

int ZelPolyLine::PickPartInstance(const ZelPickRequest& req, ZelPickResult& out,
                                  const ZelTransform& t) {
    return PickEdge(req, out, t);
}

int ZelPolyLine::PickCrossSectionPoint(const ZelPickRequest& req, ZelPickResult& out,
                                       const ZelTransform& t) {
    const ZelSectionPlane plane = ZelSectionPlaneInElement(*this, t);
    float best = kNoHit;
    bool hit = false;
    ZelPoint picked;
    for (size_t i = 0; i + 1 < pointArray.size(); ++i) {
        const PolyLinePoint& p = pointArray[i];
        const PolyLinePoint& q = pointArray[i + 1];
        const float sp = plane.Side(p);
        const float sq = plane.Side(q);
        // An end exactly on the plane is no crossing.
        if (!((sp > 0.0f && sq < 0.0f) || (sp < 0.0f && sq > 0.0f))) {
            continue;
        }
        int inFront = 0;
        ZelPoint x = IntersectRayPlane(p, Minus(q, p), plane.normal, plane.d, inFront);
        x.Transform(t);
        double xs, ys;
        ProjectToScreen(req.worldToScreen, x, xs, ys);
        if (!IsNearCursor(xs, ys, req.cursorX, req.cursorY, req.diagonal)) {
            continue;
        }
        const float distance = x.Distance(req.eye);
        if (IsNearerHit(distance, best)) {
            best = distance;
            picked = x;
            hit = true;
        }
    }
    if (!hit) {
        return 0;
    }
    out.x = picked.x;
    out.y = picked.y;
    out.z = picked.z;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Geometry record and archive record

int64_t ZelPolyLine::GeometrySize() {
    return ZelBasicElement::GeometrySize() + kPointEntrySize * static_cast<int64_t>(pointCount);
}

void ZelPolyLine::WriteGeometry(ZelGeometryBuffer& buffer, size_t& offset) {
    // The reader takes the count from the archive record, so exactly that many entries must
    // follow: refused before anything is written when the points held do not add up to it.
    if (pointArray.size() + buildingList.size() != pointCount) {
        throw CArchiveException(CArchiveException::generic,
                                "polyline holds " +
                                    std::to_string(pointArray.size() + buildingList.size()) +
                                    " points, its count says " + std::to_string(pointCount));
    }
    ZelBasicElement::WriteGeometry(buffer, offset);
    auto put = [&](const PolyLinePoint& p) {
        uint8_t entry[kPointEntrySize];
        const float xyz[3] = {p.x, p.y, p.z};
        std::memcpy(entry, xyz, sizeof xyz);
        std::memcpy(entry + 12, &p.code, 1);
        buffer.Put(offset, entry, sizeof entry);
    };
    // Points still being built follow in the place EndPolyLine would give them.
    for (const PolyLinePoint& p : pointArray) {
        put(p);
    }
    for (const PolyLinePoint& p : buildingList) {
        put(p);
    }
}

void ZelPolyLine::ReadGeometry(ZelGeometryBuffer& buffer, size_t& offset) {
    // The count came from the archive record: the block must hold every entry it promises
    // before anything is allocated or changed.
    const uint64_t header = fileVersion >= kCurrentFileVersion ? kHeaderSize : kOldHeaderSize;
    const uint64_t payload = static_cast<uint64_t>(kPointEntrySize) * pointCount;
    if (buffer.Remaining(offset) < header + payload) {
        throw CArchiveException(CArchiveException::endOfFile,
                                "polyline geometry cut short: " + std::to_string(pointCount) +
                                    " points need " + std::to_string(header + payload) +
                                    " bytes, " + std::to_string(buffer.Remaining(offset)) +
                                    " remain");
    }
    ZelBasicElement::ReadGeometry(buffer, offset);
    std::vector<PolyLinePoint> points;
    if (buffer.arrival == nullptr) {
        points.reserve(pointCount);
    }
    buffer.ForEachEntry(offset, pointCount, kPointEntrySize, [&points](const uint8_t* entry) {
        float xyz[3];
        std::memcpy(xyz, entry, sizeof xyz);
        PolyLinePoint& p = points.emplace_back();
        p.Set(xyz[0], xyz[1], xyz[2]);
        std::memcpy(&p.code, entry + 12, 1);
    });
    pointArray.swap(points);
}

void ZelPolyLine::Serialize(CArchive& ar) {
    ZelBasicElement::Serialize(ar);
    if (ar.IsStoring()) {
        if (pointCount > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
            throw CArchiveException(CArchiveException::generic,
                                    "polyline too large to save: " + std::to_string(pointCount) +
                                        " points");
        }
        ar << static_cast<BYTE>(stippleCode) << static_cast<int32_t>(pointCount) << wireFrameVisible
           << building;
        return;
    }
    BYTE code = 0;
    int32_t count = 0, visible = 0, inBuild = 0;
    ar >> code >> count >> visible >> inBuild;
    if (count < 0) {
        throw CArchiveException(CArchiveException::generic,
                                "negative polyline point count " + std::to_string(count));
    }
    // The points arrive with the geometry block, which is where their count is checked; no
    // array is sized from the record alone.
    stippleCode = static_cast<int8_t>(code);
    pointCount = static_cast<uint32_t>(count);
    wireFrameVisible = visible;
    building = inBuild;
    arrayCount = count;
    pointArray.clear();
    buildingList.clear();
}

// ---------------------------------------------------------------------------------------------
// Scene file body

void ZelPolyLine::WriteVRML(std::FILE* out, const ZelTransform& t, int) {
    std::fputs("\r\n\tSeparator {\r\n", out);
    std::fprintf(out, "\r\n\t\tMaterial {\r\n\t\t\tdiffuseColor %f %f %f\r\n\t\t}\r\n",
                 externalColor[0], externalColor[1], externalColor[2]);
    std::fputs("\r\n\t    NormalBinding {\r\n\t\tvalue PER_VERTEX_INDEXED\r\n\t    }\r\n", out);
    std::fputs("\r\n\tCoordinate3 {\r\n\t\tpoint [\r\n", out);
    auto put = [&](const PolyLinePoint& p) {
        ZelPoint q(p.x, p.y, p.z);
        q.Transform(t);
        std::fprintf(out, "\t\t\t%f %f %f,\r\n", q.x, q.y, q.z);
    };
    for (const PolyLinePoint& p : pointArray) {
        put(p);
    }
    for (const PolyLinePoint& p : buildingList) {
        put(p);
    }
    std::fputs("  \t\t\t]}\r\n", out);
    std::fputs("\r\n\t\tIndexedLineSet {\r\n\t\t\tcoordIndex [\r\n", out);
    const size_t n = pointArray.size() + buildingList.size();
    for (size_t i = 0; i < n; ++i) {
        std::fprintf(out, " \t\t\t\t\t%zu,\r\n", i);
    }
    std::fputs("\t\t\t\t  -1 ]\r\n\t\t\t\t}\r\n", out);
    std::fputs("\t\t\t}\r\n", out);
}
