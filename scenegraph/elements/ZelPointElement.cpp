#include "scenegraph/elements/ZelPointElement.h"

#include "scenegraph/elements/ZelPolyLine.h"
#include "scenegraph/geometry/ZelGlobals.h"

#include <limits>
#include <string>

// ---------------------------------------------------------------------------------------------
// Building

template <class Point> void ZelPointElement<Point>::StartBuilding() {
    building = 1;
    arrayCount = static_cast<int32_t>(pointCount);
    boxMin.Set(0, 0, 0);
    boxMax.Set(0, 0, 0);
}

template <class Point>
bool ZelPointElement<Point>::IsSamePoint(const ZelCartesianTriplette& p,
                                         const ZelCartesianTriplette& q) const {
    const ZelScopedTolerances own(pointTolerance, thresholdAngle);
    return p.IsEqual(q) != 0;
}

template <class Point> void ZelPointElement<Point>::AppendPoint(const Point& p) {
    if (arrayCount != 0 && IsSamePoint(p, lastPoint)) {
        return;
    }
    buildingList.push_back(p);
    lastPoint = p;
    ++pointCount;
}

template <class Point> void ZelPointElement<Point>::FinishBuilding() {
    pointArray.reserve(pointCount);
    pointArray.resize(static_cast<size_t>(arrayCount));
    for (const Point& p : buildingList) {
        pointArray.push_back(p);
        ++arrayCount;
    }
    buildingList.clear();
    ComputeBoundBox();
}

template <class Point> void ZelPointElement<Point>::ComputeBoundBox() {
    KeepBox(ZelBoxOfPoints(pointArray, nullptr));
}

// ---------------------------------------------------------------------------------------------
// Element interface

template <class Point> int ZelPointElement<Point>::IsWire() {
    return 1;
}

template <class Point> void ZelPointElement<Point>::DrawSimple(const ZelTransform& t) {
    Draw(t, zelDrawSimple, zelPassOpaque);
}

template <class Point> void ZelPointElement<Point>::Transform(const ZelTransform& t) {
    for (Point& p : pointArray) {
        p.Transform(t);
    }
    ComputeBoundBox();
}

template <class Point> ZelBoundBox ZelPointElement<Point>::GetBoundBox(const ZelTransform& t) {
    return ZelBoxOfPoints(pointArray, &t);
}

template <class Point> void ZelPointElement<Point>::Clear() {
    ZelBasicElement::Clear();
    pointArray.clear();
    buildingList.clear();
    pointCount = 0;
    arrayCount = 0;
}

template <class Point>
int ZelPointElement<Point>::PickPoint(const ZelPickRequest& req, ZelPickResult& out,
                                      const ZelTransform& t) {
    ZelNearestPointHit nearest(req.eye);
    ZelPickNearestPoint(*this, pointArray, req, t, nearest);
    // A point set has no segment, so it finds no crossing.
    ZelPoint crossing;
    if (CrossingForPointPick(req, t, crossing)) {
        nearest.Offer(crossing);
    }
    return nearest.Answer(out);
}

// ---------------------------------------------------------------------------------------------
// Geometry record and archive record

template <class Point> int64_t ZelPointElement<Point>::GeometrySize() {
    return ZelBasicElement::GeometrySize() + kPointEntrySize * static_cast<int64_t>(pointCount);
}

template <class Point>
void ZelPointElement<Point>::WriteGeometry(ZelGeometryBuffer& buffer, size_t& offset) {
    // The reader takes the count from the archive record, so exactly that many entries must
    // follow: refused before anything is written when the points held do not add up to it.
    if (pointArray.size() + buildingList.size() != pointCount) {
        throw CArchiveException(CArchiveException::generic,
                                std::string(m_kindName) + " holds " +
                                    std::to_string(pointArray.size() + buildingList.size()) +
                                    " points, its count says " + std::to_string(pointCount));
    }
    ZelBasicElement::WriteGeometry(buffer, offset);
    auto put = [&](const Point& p) {
        uint8_t entry[kPointEntrySize];
        ZelPointEntry<Point>::Put(entry, p);
        buffer.Put(offset, entry, sizeof entry);
    };
    for (const Point& p : pointArray) {
        put(p);
    }
    for (const Point& p : buildingList) {
        put(p);
    }
}

template <class Point>
void ZelPointElement<Point>::ReadGeometry(ZelGeometryBuffer& buffer, size_t& offset) {
    // The count came from the archive record: the block must hold every entry it promises
    // before anything is allocated or changed.
    const uint64_t header = fileVersion >= kCurrentFileVersion ? kHeaderSize : kOldHeaderSize;
    const uint64_t payload = static_cast<uint64_t>(kPointEntrySize) * pointCount;
    if (buffer.Remaining(offset) < header + payload) {
        throw CArchiveException(
            CArchiveException::endOfFile,
            std::string(m_kindName) + " geometry cut short: " + std::to_string(pointCount) +
                " points need " + std::to_string(header + payload) + " bytes, " +
                std::to_string(buffer.Remaining(offset)) + " remain");
    }
    ZelBasicElement::ReadGeometry(buffer, offset);
    std::vector<Point> points;
    if (buffer.arrival == nullptr) {
        points.reserve(pointCount);
    }
    buffer.ForEachEntry(offset, pointCount, kPointEntrySize, [&points](const uint8_t* entry) {
        ZelPointEntry<Point>::Get(entry, points.emplace_back());
    });
    pointArray.swap(points);
}

template <class Point> int32_t ZelPointElement<Point>::RecordPointCount() const {
    if (pointCount > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        throw CArchiveException(CArchiveException::generic,
                                std::string(m_kindName) + " too large to save: " +
                                    std::to_string(pointCount) + " points");
    }
    return static_cast<int32_t>(pointCount);
}

template <class Point> void ZelPointElement<Point>::TakeRecordPointCount(int32_t count) {
    if (count < 0) {
        throw CArchiveException(CArchiveException::generic, "negative " + std::string(m_kindName) +
                                                                " point count " +
                                                                std::to_string(count));
    }
    // No array is sized from the record alone.
    pointCount = static_cast<uint32_t>(count);
    arrayCount = count;
    pointArray.clear();
    buildingList.clear();
}

template class ZelPointElement<ZelPoint>;
template class ZelPointElement<PolyLinePoint>;
