#include "elements/ZelPointSet.h"

#include "elements/ZelPolyLine.h"
#include "geometry/ZelGlobals.h"

#include <cstring>
#include <limits>
#include <string>

IMPLEMENT_SERIAL(ZelPointSet, ZelBasicElement, 0)

// ---------------------------------------------------------------------------------------------
// Building

void ZelPointSet::BeginPointSet(int32_t, int32_t) {
    building = 1;
    arrayCount = static_cast<int32_t>(pointCount);
    boxMin.Set(0, 0, 0);
    boxMax.Set(0, 0, 0);
}

void ZelPointSet::AddPointSetPoint(float x, float y, float z) {
    if (building == 0) {
        return;
    }
    const ZelPoint p(x, y, z);
    // Only a continued build drops a point equal to the one before; a fresh one keeps repeats.
    if (arrayCount != 0) {
        const ZelScopedTolerances own(pointTolerance, thresholdAngle);
        if (p.IsEqual(lastPoint) != 0) {
            return;
        }
    }
    buildingList.push_back(p);
    lastPoint = p;
    ++pointCount;
}

void ZelPointSet::EndPointSet() {
    building = 0;
    pointArray.reserve(pointCount);
    pointArray.resize(static_cast<size_t>(arrayCount));
    for (const ZelPoint& p : buildingList) {
        pointArray.push_back(p);
        ++arrayCount;
    }
    buildingList.clear();
    // With no point the box stays at the origin and the part deletes the empty set.
    ComputeBoundBox();
}

void ZelPointSet::ComputeBoundBox() {
    KeepBox(ZelBoxOfPoints(pointArray, nullptr));
}

// ---------------------------------------------------------------------------------------------
// Element interface

int ZelPointSet::IsWire() {
    return 1;
}

void ZelPointSet::DrawSimple(const ZelTransform& t) {
    Draw(t, zelDrawSimple, zelPassOpaque);
}

void ZelPointSet::Transform(const ZelTransform& t) {
    for (ZelPoint& p : pointArray) {
        p.Transform(t);
    }
    ComputeBoundBox();
}

ZelBoundBox ZelPointSet::GetBoundBox(const ZelTransform& t) {
    return ZelBoxOfPoints(pointArray, &t);
}

void ZelPointSet::Clear() {
    ZelBasicElement::Clear();
    pointArray.clear();
    buildingList.clear();
    pointCount = 0;
    arrayCount = 0;
}

int ZelPointSet::PickPoint(const ZelPickRequest& req, ZelPickResult& out, const ZelTransform& t) {
    float best = kNoHit;
    ZelPoint picked;
    bool hit = ZelPickNearestPoint(*this, pointArray, req, t, best, picked);
    // The polyline's last step; a point set has no segment, so its crossing pick finds nothing.
    if (sectionOn != 0) {
        ZelPickRequest crossingReq = req;
        crossingReq.direction.Set(1.0f, 0.0f, 0.0f);
        ZelPickResult crossing;
        if (PickCrossSectionPoint(crossingReq, crossing, t) != 0) {
            const ZelPoint c(crossing.x, crossing.y, crossing.z);
            if (!hit || c.Distance(req.eye) < best) {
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

// ---------------------------------------------------------------------------------------------
// Geometry record and archive record

int64_t ZelPointSet::GeometrySize() {
    return ZelBasicElement::GeometrySize() + kPointEntrySize * static_cast<int64_t>(pointCount);
}

void ZelPointSet::WriteGeometry(ZelGeometryBuffer& buffer, size_t& offset) {
    // The reader takes the count from the archive record, so exactly that many entries must
    // follow: refused before anything is written when the points held do not add up to it.
    if (pointArray.size() + buildingList.size() != pointCount) {
        throw CArchiveException(CArchiveException::generic,
                                "point set holds " +
                                    std::to_string(pointArray.size() + buildingList.size()) +
                                    " points, its count says " + std::to_string(pointCount));
    }
    ZelBasicElement::WriteGeometry(buffer, offset);
    auto put = [&](const ZelPoint& p) {
        const float xyz[3] = {p.x, p.y, p.z};
        buffer.Put(offset, xyz, sizeof xyz);
    };
    // Points still being built follow in the place EndPointSet would give them.
    for (const ZelPoint& p : pointArray) {
        put(p);
    }
    for (const ZelPoint& p : buildingList) {
        put(p);
    }
}

void ZelPointSet::ReadGeometry(ZelGeometryBuffer& buffer, size_t& offset) {
    // The count came from the archive record: the block must hold every entry it promises
    // before anything is allocated or changed.
    const uint64_t header = fileVersion >= kCurrentFileVersion ? kHeaderSize : kOldHeaderSize;
    const uint64_t payload = static_cast<uint64_t>(kPointEntrySize) * pointCount;
    if (buffer.Remaining(offset) < header + payload) {
        throw CArchiveException(CArchiveException::endOfFile,
                                "point set geometry cut short: " + std::to_string(pointCount) +
                                    " points need " + std::to_string(header + payload) +
                                    " bytes, " + std::to_string(buffer.Remaining(offset)) +
                                    " remain");
    }
    ZelBasicElement::ReadGeometry(buffer, offset);
    std::vector<ZelPoint> points;
    if (buffer.arrival == nullptr) {
        points.reserve(pointCount);
    }
    buffer.ForEachEntry(offset, pointCount, kPointEntrySize, [&points](const uint8_t* entry) {
        float xyz[3];
        std::memcpy(xyz, entry, sizeof xyz);
        points.emplace_back().Set(xyz[0], xyz[1], xyz[2]);
    });
    pointArray.swap(points);
}

void ZelPointSet::Serialize(CArchive& ar) {
    ZelBasicElement::Serialize(ar);
    if (ar.IsStoring()) {
        if (pointCount > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
            throw CArchiveException(CArchiveException::generic,
                                    "point set too large to save: " + std::to_string(pointCount) +
                                        " points");
        }
        ar << static_cast<int32_t>(pointCount) << building;
        return;
    }
    int32_t count = 0, inBuild = 0;
    ar >> count >> inBuild;
    if (count < 0) {
        throw CArchiveException(CArchiveException::generic,
                                "negative point set point count " + std::to_string(count));
    }
    // The points arrive with the geometry block, which is where their count is checked; no
    // array is sized from the record alone.
    pointCount = static_cast<uint32_t>(count);
    building = inBuild;
    arrayCount = count;
    pointArray.clear();
    buildingList.clear();
}
