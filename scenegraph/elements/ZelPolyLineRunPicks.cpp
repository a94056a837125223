// The polyline's segment and arc picks, which hand out the straight run or the arc through the
// segment under the cursor, the same two picks on a mesh's section chain, and the ArcPointList
// in which every arc pick hands out its points.
#include "scenegraph/elements/ZelPolyLine.h"

#include "platform/com/ComRuntime.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

void Put(const ZelPoint& p, float out[3]) {
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

bool IsFinite(const ZelPoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

float* ZelPolyLine::MakeArcPointList(const ZelArcRun& run, const ZelTransform& t,
                                     const ZelBasicElement* clip) {
    std::vector<ZelPoint> world;
    world.reserve(run.size());
    for (const ZelPoint& q : run) {
        ZelPoint p(q);
        p.Transform(t);
        world.push_back(p);
    }
    std::vector<ZelPoint> kept;
    if (clip == nullptr) {
        kept = world;
    } else {
        clip->KeepRunOnKeptSide(world, kept);
    }
    return ArcPointBlock(kept);
}

float* ZelPolyLine::ArcPointBlock(const std::vector<ZelPoint>& points) {
    if (points.size() < 2) {
        return nullptr;
    }
    for (const ZelPoint& p : points) {
        if (!IsFinite(p)) {
            return nullptr;
        }
    }
    const size_t count = points.size();
    auto* block = static_cast<float*>(CoTaskMemAlloc(12 * (count + 1)));
    if (block == nullptr) {
        return nullptr;
    }
    std::memset(block, 0, 12 * (count + 1));
    block[0] = static_cast<float>(count) - 0.2f;
    for (size_t k = 0; k < count; ++k) {
        Put(points[k], block + 1 + 3 * k);
    }
    return block;
}

int ZelPolyLine::PickSegment(const ZelPickRequest& req, ZelPickResult& out, const ZelTransform& t) {
    SegmentHit segment;
    if (!NearestSegmentHit(req, t, segment)) {
        return 0;
    }
    out.x = segment.point.x;
    out.y = segment.point.y;
    out.z = segment.point.z;
    int32_t start = 0, end = 0;
    if (!FindStraightRun(segment.index, start, end, zelRunPolyLine)) {
        return 0;
    }
    ZelPoint g(pointArray[static_cast<size_t>(start)]);
    ZelPoint f(pointArray[static_cast<size_t>(end)]);
    g.Transform(t);
    f.Transform(t);
    CutToKeptSide(g, f); // a run that leaves the kept side ends at the plane
    Put(g, out.start);
    Put(f, out.end);
    return 1;
}

int ZelPolyLine::PickArc(const ZelPickRequest& req, ZelPickResult& out, const ZelTransform& t) {
    SegmentHit segment;
    if (!NearestSegmentHit(req, t, segment)) {
        return 0;
    }
    out.x = segment.point.x;
    out.y = segment.point.y;
    out.z = segment.point.z;
    ZelArcRun run;
    ZelPoint centre;
    if (!FindArcRun(run, segment.index, segment.index + 1, centre, zelRunPolyLine)) {
        return 0;
    }
    float* list = MakeArcPointList(run, t, this);
    if (list == nullptr) {
        return 0;
    }
    centre.Transform(t);
    Put(centre, out.center);
    out.arcPoints = list;
    return 1;
}

int ZelPolyLine::PickSegmentOnChain(int32_t index, ZelPoint& start, ZelPoint& end,
                                    const ZelTransform& t) const {
    int32_t first = 0, last = 0;
    if (!FindStraightRun(index, first, last, zelRunSectionChain)) {
        return 0;
    }
    start = pointArray[static_cast<size_t>(first)];
    end = pointArray[static_cast<size_t>(last)];
    start.Transform(t);
    end.Transform(t);
    return 1;
}

int ZelPolyLine::PickArcOnChain(int32_t index, ZelPoint& centre, float*& arcPoints,
                                const ZelTransform& t) const {
    ZelArcRun run;
    ZelPoint c;
    if (!FindArcRun(run, index, index + 1, c, zelRunSectionChain)) {
        return 0;
    }
    float* list = MakeArcPointList(run, t, nullptr);
    if (list == nullptr) {
        return 0;
    }
    c.Transform(t);
    centre = c;
    arcPoints = list;
    return 1;
}
