// The wire element: a chain of points, each carrying the stipple code of the segment that ends
// at it. Callers hand it points between BeginPolyLine and EndPolyLine; the points gather in a
// list while building (cheap at either end) and move once into the point array at the end.
#pragma once

#include "elements/ZelBasicElement.h"
#include "elements/ZelSectionAndSilhouette.h"

#include <cstdint>
#include <deque>
#include <vector>

// Stipple codes: the line pattern of the segment that ends at a point (factor 1). Any other
// code keeps the pattern in force.
enum ZelStippleCode : int8_t {
    zelStippleSolid = 0,  // 0xFFFF
    zelStippleDashed = 1, // 0x3333, 2 pixels on, 2 off
};

// The pattern a code selects; false for a code that keeps the pattern in force.
bool ZelStipplePattern(int8_t code, uint16_t& pattern);

// A point of a polyline with its stipple code. It stays a ZelPoint to the archive: same
// run-time class, and its record is x, y, z only.
class PolyLinePoint : public ZelPoint {
public:
    PolyLinePoint() = default;
    PolyLinePoint(float x, float y, float z, int8_t code = zelStippleSolid)
        : ZelPoint(x, y, z), code(code) {}
    PolyLinePoint(const PolyLinePoint& o) : ZelPoint(o), code(o.code) {}
    PolyLinePoint& operator=(const PolyLinePoint& o) {
        ZelPoint::operator=(o);
        code = o.code;
        return *this;
    }

    int8_t code = zelStippleSolid;
};

// Two unit directions compared in degrees: 0 for a cosine of 1 or more, 179 for -1 or less or
// not a number (a zero-length segment has no direction, so a repeated point is a sharp turn),
// else the arc cosine, taken in double precision.
float ZelDirectionAngle(const ZelCartesianTriplette& u, const ZelCartesianTriplette& v);

// Where a run is looked for: an ordinary polyline, or the temporary polyline that holds a mesh's
// section outline (whose straight runs bend less and whose arcs are looser).
enum ZelRunSource : int { zelRunPolyLine = 0, zelRunSectionChain = 1 };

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

// The point pick the polyline and the point set share: every point taken to world with the node
// transform, the section side rule, the screen test, nearest to the eye. best and picked are
// updated only by a strictly nearer hit (or the first one); returns whether any point hit.
template <class Points>
bool ZelPickNearestPoint(const ZelBasicElement& element, const Points& points,
                         const ZelPickRequest& req, const ZelTransform& t, float& best,
                         ZelPoint& picked) {
    bool hit = false;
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
        const float distance = p.Distance(req.eye);
        if (ZelBasicElement::IsNearerHit(distance, best)) {
            best = distance;
            picked = p;
            hit = true;
        }
    }
    return hit;
}

class ZelPolyLine : public ZelBasicElement {
    DECLARE_SERIAL(ZelPolyLine)
public:
    // Bytes of one point in the geometry block: x, y, z as floats, then the code.
    static constexpr int64_t kPointEntrySize = 13;

    ZelPolyLine() = default;

    // The archive record: current stipple code, point count, wire-frame visible, building flag.
    // The points themselves travel in the geometry block.
    void Serialize(CArchive& ar) override;

    // Element interface.
    int IsWire() override;
    void Draw(const ZelTransform& t, int drawType, int pass) override;
    void DrawSimple(const ZelTransform& t) override;
    void Transform(const ZelTransform& t) override;
    ZelBoundBox GetBoundBox(const ZelTransform& t) override;
    void SwitchWireFrameVisibility(int flag) override;
    void Clear() override;
    // The VRML line set through all points in order, taken through the transform.
    void WriteVRML(std::FILE* out, const ZelTransform& t, int mirrored) override;
    int64_t GeometrySize() override;
    void WriteGeometry(ZelGeometryBuffer& buffer, size_t& offset) override;
    void ReadGeometry(ZelGeometryBuffer& buffer, size_t& offset) override;
    int PickPoint(const ZelPickRequest& req, ZelPickResult& out, const ZelTransform& t) override;
    int PickEdge(const ZelPickRequest& req, ZelPickResult& out, const ZelTransform& t) override;
    int PickPartInstance(const ZelPickRequest& req, ZelPickResult& out,
                         const ZelTransform& t) override;
    int PickCrossSectionPoint(const ZelPickRequest& req, ZelPickResult& out,
                              const ZelTransform& t) override;
    // The straight run, or the arc, through the segment under the cursor nearest to the eye:
    // the hit point, and the run's two ends or the arc's centre and point list (ArcPointList).
    int PickSegment(const ZelPickRequest& req, ZelPickResult& out, const ZelTransform& t) override;
    int PickArc(const ZelPickRequest& req, ZelPickResult& out, const ZelTransform& t) override;

    // Runs through segment a (point a to point a + 1), in element coordinates. A run may cross
    // the closing point of a closed polyline, so start may lie after end. The indexes are
    // written in any case.
    bool FindStraightRun(int32_t a, int32_t& start, int32_t& end, ZelRunSource source) const;
    // An arc through segment a -> b = a + 1: true with its points in `run` (empty on entry) and
    // its centre; false with `run` empty. No point is listed twice, also on a closed polyline
    // that lies on one circle.
    bool FindArcRun(ZelArcRun& run, int32_t a, int32_t b, ZelPoint& centre,
                    ZelRunSource source) const;
    // First and last point equal under the process-wide point tolerance.
    bool IsClosed() const;
    // The runs of a section chain held in this polyline, through chain segment `index`, in
    // world coordinates (mapped by t, never clipped); 1 when there is one.
    int PickSegmentOnChain(int32_t index, ZelPoint& start, ZelPoint& end,
                           const ZelTransform& t) const;
    int PickArcOnChain(int32_t index, ZelPoint& centre, float*& arcPoints,
                       const ZelTransform& t) const;

    // The ArcPointList of a run, in task memory that the caller frees: the float count - 0.2,
    // then x, y, z of each point mapped by t, then 8 bytes of zeros (12 (count + 1) bytes in
    // all). With `clip`, whose section is on with its plane switch set, only what lies on the
    // kept side: a visible point, and the crossing of each segment that passes the plane. Null
    // when fewer than two points remain, a coordinate is not finite, or memory runs out.
    static float* MakeArcPointList(const ZelArcRun& run, const ZelTransform& t,
                                   const ZelBasicElement* clip);
    // The ArcPointList of points already in world coordinates, in their order; null as above.
    static float* ArcPointBlock(const std::vector<ZelPoint>& points);

    // Building. The two arguments of BeginPolyLine are not used.
    void BeginPolyLine(int32_t unused1 = 0, int32_t unused2 = 0);
    void AddPolyLinePoint(float x, float y, float z);
    // Puts a point in front of the chain being built (section chains grow both ways).
    void PrependPoint(float x, float y, float z);
    void SetLineStipple(int8_t code);
    void EndPolyLine();

    void ComputeBoundBox();
    // The point markers and the section marks.
    void DrawPoints(const ZelTransform& t, int drawType);

    std::vector<PolyLinePoint> pointArray; // the points once building has ended
    int32_t wireFrameVisible = 1;
    int8_t stippleCode = zelStippleSolid; // given to every point added from now on
    int32_t arrayCount = 0;               // where EndPolyLine puts the next building-list point
    uint32_t pointCount = 0;              // the point array plus the building list
    int32_t building = 0;
    std::deque<PolyLinePoint> buildingList;
    PolyLinePoint lastPoint;

private:
    // The segment under the cursor nearest to the eye (the first wins ties), its ends mapped by
    // the node transform and, where the section applies, clipped to the kept side.
    struct SegmentHit {
        int32_t index = -1;
        ZelPoint point; // on the segment, world coordinates
        ZelPoint a, b;  // the segment's ends as tested
    };
    bool NearestSegmentHit(const ZelPickRequest& req, const ZelTransform& t, SegmentHit& hit) const;
    // Whether the section cuts the picks: its switch and its plane switch both set.
    bool SectionApplies() const { return sectionOn != 0 && sectionPlaneSwitch != 0; }

    // Whether p equals q under this polyline's own point tolerance.
    bool IsSamePoint(const ZelCartesianTriplette& p, const ZelCartesianTriplette& q) const;
};
