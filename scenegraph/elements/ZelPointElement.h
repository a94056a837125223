// What the point set and the polyline share. Points handed in while building gather in a list
// (cheap at either end) and move once into the point array when building ends. In the geometry
// block each point is one entry of ZelPointEntry<Point>::kSize bytes after the element header;
// the count travels in the archive record, and the block must hold every entry it promises
// before anything is read. The point pick takes the nearest point under the cursor, or the
// section crossing when that is nearer.
#pragma once

#include "scenegraph/elements/ZelBasicElement.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

// The points handed in while an element is built. The deque is made with the first point and
// let go when building ends: even an empty deque holds a block of its own, hundreds of bytes
// for every finished element of a scene that may hold millions of them.
template <class Point> class ZelBuildingPoints {
public:
    using const_iterator = typename std::deque<Point>::const_iterator;

    bool empty() const { return !m_points || m_points->empty(); }
    size_t size() const { return m_points ? m_points->size() : 0; }
    const Point& front() const { return m_points->front(); }
    void push_back(const Point& p) { Points().push_back(p); }
    void push_front(const Point& p) { Points().push_front(p); }
    void clear() { m_points.reset(); }
    const_iterator begin() const { return m_points ? m_points->cbegin() : const_iterator(); }
    const_iterator end() const { return m_points ? m_points->cend() : const_iterator(); }

private:
    std::deque<Point>& Points() {
        if (!m_points) {
            m_points = std::make_unique<std::deque<Point>>();
        }
        return *m_points;
    }
    std::unique_ptr<std::deque<Point>> m_points;
};

// The bytes of one point in the geometry block; the plain point is x, y, z as floats.
template <class Point> struct ZelPointEntry;

template <> struct ZelPointEntry<ZelPoint> {
    static constexpr int64_t kSize = 12;
    static void Put(uint8_t* entry, const ZelPoint& p) {
        const float xyz[3] = {p.x, p.y, p.z};
        std::memcpy(entry, xyz, sizeof xyz);
    }
    static void Get(const uint8_t* entry, ZelPoint& p) {
        float xyz[3];
        std::memcpy(xyz, entry, sizeof xyz);
        p.Set(xyz[0], xyz[1], xyz[2]);
    }
};

// The box of the points, each mapped by t first when given; empty when there is no point.
template <class Points> ZelBoundBox ZelBoxOfPoints(const Points& points, const ZelTransform* t) {
    ZelBoundBox box;
    bool first = true;
    for (const ZelPoint& point : points) {
        ZelPoint p(point);
        if (t) {
            p.Transform(*t);
        }
        if (first) {
            box.xmin = box.xmax = p.x;
            box.ymin = box.ymax = p.y;
            box.zmin = box.zmax = p.z;
            box.valid = 1;
            first = false;
            continue;
        }
        if (p.x < box.xmin)
            box.xmin = p.x;
        if (p.x > box.xmax)
            box.xmax = p.x;
        if (p.y < box.ymin)
            box.ymin = p.y;
        if (p.y > box.ymax)
            box.ymax = p.y;
        if (p.z < box.zmin)
            box.zmin = p.z;
        if (p.z > box.zmax)
            box.zmax = p.z;
    }
    return box;
}

// The point hit nearest to the eye so far: a point offered replaces it only when nearer by
// ZelBasicElement::IsNearerHit.
struct ZelNearestPointHit {
    explicit ZelNearestPointHit(const ZelPoint& eye) : eye(eye) {}
    void Offer(const ZelPoint& p) {
        const float distance = p.Distance(eye);
        if (ZelBasicElement::IsNearerHit(distance, best)) {
            best = distance;
            picked = p;
            hit = true;
        }
    }
    // The pick's answer: 1 with the point in out, or 0 leaving out as it was.
    int Answer(ZelPickResult& out) const {
        if (!hit) {
            return 0;
        }
        out.x = picked.x;
        out.y = picked.y;
        out.z = picked.z;
        return 1;
    }

    ZelPoint eye;
    float best = ZelBasicElement::kNoHit;
    ZelPoint picked;
    bool hit = false;
};

// Every point taken to world with the node transform, the section side rule, the screen test,
// then offered to nearest.
template <class Points>
void ZelPickNearestPoint(const ZelBasicElement& element, const Points& points,
                         const ZelPickRequest& req, const ZelTransform& t,
                         ZelNearestPointHit& nearest) {
    for (const ZelPoint& point : points) {
        ZelPoint p(point);
        p.Transform(t);
        if (!element.IsOnKeptSide(p)) {
            continue;
        }
        double xs, ys;
        ZelBasicElement::ProjectToScreen(req.worldToScreen, p, xs, ys);
        if (!ZelBasicElement::IsNearCursor(xs, ys, req.cursorX, req.cursorY, req.diagonal)) {
            continue;
        }
        nearest.Offer(p);
    }
}

template <class Point> class ZelPointElement : public ZelBasicElement {
public:
    // Bytes of one point in the geometry block.
    static constexpr int64_t kPointEntrySize = ZelPointEntry<Point>::kSize;

    // Element interface.
    int IsWire() override;
    void DrawSimple(const ZelTransform& t) override;
    // The point array; the building list and the last point stay as they are.
    void Transform(const ZelTransform& t) override;
    ZelBoundBox GetBoundBox(const ZelTransform& t) override;
    void Clear() override;
    int64_t GeometrySize() override;
    // The entries of the point array, then those still being built in the place that the end
    // of building would give them.
    void WriteGeometry(ZelGeometryBuffer& buffer, size_t& offset) override;
    void ReadGeometry(ZelGeometryBuffer& buffer, size_t& offset) override;
    // The nearest point; the section crossings are offered whatever the plane switch says.
    int PickPoint(const ZelPickRequest& req, ZelPickResult& out, const ZelTransform& t) override;

    void ComputeBoundBox();

    std::vector<Point> pointArray; // the points once building has ended
    int32_t arrayCount = 0;        // where the end of building puts the next building-list point
    uint32_t pointCount = 0;       // the point array plus the building list
    int32_t building = 0;
    ZelBuildingPoints<Point> buildingList;
    Point lastPoint;

protected:
    // kindName names the kind in the archive's error texts ("point set").
    explicit ZelPointElement(const char* kindName) : m_kindName(kindName) {}

    void StartBuilding();
    // Adds p at the end of the building list; a continued build (the array already holds
    // points) drops a p equal to the last point under the element's own tolerance, while a
    // fresh one keeps repeats.
    void AppendPoint(const Point& p);
    // Moves the building list behind the array and keeps the box of the points.
    void FinishBuilding();
    // Whether p equals q under the element's own point tolerance.
    bool IsSamePoint(const ZelCartesianTriplette& p, const ZelCartesianTriplette& q) const;

    // The count for the archive record; refused when the record's 32-bit field cannot hold it.
    int32_t RecordPointCount() const;
    // The count read from the record, refused when negative; the lists are emptied, since the
    // points arrive with the geometry block, where their count is checked.
    void TakeRecordPointCount(int32_t count);

private:
    const char* m_kindName;
};

extern template class ZelPointElement<ZelPoint>;
