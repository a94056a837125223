// A mesh's section outline, worked out from the triangles whenever a pick needs it: the pick of
// the outline segment under the cursor, and the chain of outline segments joined to it.
//
// Joining: every segment can be found from either end. Ends are filed in a spatial hash whose
// cells are twice the point tolerance, and a lookup probes the cell of the end and its
// neighbours, so two copies of one crossing (computed from the two triangles of an edge) always
// meet. Among the matches the first in table order wins: the segments that were the nearest hit
// when they were met come first (the later ones first), then the others in triangle order.
#include "scenegraph/elements/ZelPolyLine.h"
#include "scenegraph/elements/ZelTriMesh.h"
#include "scenegraph/elements/ZelTriMeshDetail.h"
#include "scenegraph/elements/ZelTriMeshWalk.h"
#include "scenegraph/elements/ZelPickTree.h"
#include "scenegraph/geometry/ZelGlobals.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

using namespace ZelTriMeshDetail;

namespace {

struct Segment {
    ZelPoint first;  // X1 of the triangle's cut
    ZelPoint second; // X2
    int64_t order;   // table order, smallest first
    bool used = false;
};

struct CellKey {
    int64_t x, y, z;
    bool operator==(const CellKey& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct CellHash {
    size_t operator()(const CellKey& k) const {
        uint64_t h = static_cast<uint64_t>(k.x) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<uint64_t>(k.y) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
        h ^= static_cast<uint64_t>(k.z) * 0xBF58476D1CE4E5B9ull + (h << 6) + (h >> 2);
        return static_cast<size_t>(h ^ (h >> 31));
    }
};

// The segments by the cell of one of their ends.
class EndTable {
public:
    explicit EndTable(double cell) : m_cell(cell) {}

    CellKey KeyOf(const ZelCartesianTriplette& p) const {
        return {Coordinate(p.x), Coordinate(p.y), Coordinate(p.z)};
    }
    void File(const ZelCartesianTriplette& end, int32_t segment) {
        m_cells[KeyOf(end)].push_back(segment);
    }
    // The unused segment, first in table order, whose end (chosen by `endOf`) equals p.
    template <class EndOf>
    int32_t Find(const std::vector<Segment>& segments, const ZelPoint& p, EndOf endOf) const {
        const CellKey c = KeyOf(p);
        int32_t best = -1;
        for (int64_t dx = -1; dx <= 1; ++dx) {
            for (int64_t dy = -1; dy <= 1; ++dy) {
                for (int64_t dz = -1; dz <= 1; ++dz) {
                    const auto it = m_cells.find({c.x + dx, c.y + dy, c.z + dz});
                    if (it == m_cells.end()) {
                        continue;
                    }
                    for (int32_t s : it->second) {
                        const Segment& seg = segments[static_cast<size_t>(s)];
                        if (!seg.used && endOf(seg).IsEqual(p) &&
                            (best < 0 || seg.order < segments[static_cast<size_t>(best)].order)) {
                            best = s;
                        }
                    }
                }
            }
        }
        return best;
    }

private:
    // Clamped well inside 64 bits, so neighbouring cells never wrap around.
    int64_t Coordinate(float v) const {
        const double q = std::floor(static_cast<double>(v) / m_cell);
        constexpr double kLimit = 4.0e18;
        if (!(q > -kLimit)) {
            return static_cast<int64_t>(-kLimit);
        }
        return q < kLimit ? static_cast<int64_t>(q) : static_cast<int64_t>(kLimit);
    }

    double m_cell;
    std::unordered_map<CellKey, std::vector<int32_t>, CellHash> m_cells;
};

// The point under the cursor of the cut x1, x2 (element coordinates) carried into world
// coordinates; false when the cursor misses it.
bool CutUnderCursor(const ZelPickRequest& req, const ZelTransform& t, ZelPoint x1, ZelPoint x2,
                    ZelPoint& hit) {
    x1.Transform(t);
    x2.Transform(t);
    float hx, hy, hz;
    if (!ZelBasicElement::ScreenSegmentHit(x1, x2, req.worldToScreen, req.cursorX, req.cursorY,
                                           req.diagonal, hx, hy, hz)) {
        return false;
    }
    hit = ZelPoint(hx, hy, hz);
    return true;
}

} // namespace

int ZelTriMesh::PickCrossSectionEdge(const ZelPickRequest& req, ZelPickResult& out,
                                     const ZelTransform& t) {
    if (surfaceVisible == 0) {
        return 0;
    }
    Nearest nearest(req.eye);
    ForEachSectionCut(ZelSectionPlaneInElement(*this, t), ZelScreenTest(req, t),
                      [&](const ZelPoint& x1, const ZelPoint& x2) {
                          ZelPoint hit;
                          if (CutUnderCursor(req, t, x1, x2, hit)) {
                              nearest.Offer(hit);
                          }
                      });
    if (!nearest.Hit()) {
        return 0;
    }
    nearest.Write(out);
    return 1;
}

int ZelTriMesh::CollectSectionChain(ZelPolyLine& chain, const ZelPickRequest& req,
                                    const ZelTransform& t, ZelPoint& hit,
                                    int32_t& frontCount) const {
    const ZelSectionPlane plane = ZelSectionPlaneInElement(*this, t);
    // The whole outline is worked out only when a segment of it is under the cursor.
    bool underCursor = false;
    ForEachSectionCut(plane, ZelScreenTest(req, t), [&](const ZelPoint& x1, const ZelPoint& x2) {
        ZelPoint hit;
        underCursor = underCursor || CutUnderCursor(req, t, x1, x2, hit);
    });
    if (!underCursor) {
        return 0;
    }
    std::vector<Segment> segments;
    Nearest nearest(req.eye);
    int32_t picked = -1;
    int64_t hits = 0;
    int64_t position = 0;
    const auto everyCut = [](const float*, const float*) { return true; };
    ForEachSectionCut(plane, everyCut, [&](const ZelPoint& x1, const ZelPoint& x2) {
        Segment seg;
        seg.first = x1;
        seg.second = x2;
        seg.order = ++position;
        ZelPoint hit;
        if (CutUnderCursor(req, t, x1, x2, hit) && nearest.Offer(hit)) {
            seg.order = -++hits; // to the head of the tables, ahead of earlier hits
            picked = static_cast<int32_t>(segments.size());
        }
        segments.push_back(seg);
    });
    if (picked < 0) {
        return 0;
    }
    const double tolerance = zelPointTolerance;
    EndTable byFirst(tolerance > 0.0 && std::isfinite(tolerance) ? 2.0 * tolerance : 1.0);
    EndTable bySecond = byFirst;
    for (size_t s = 0; s < segments.size(); ++s) {
        byFirst.File(segments[s].first, static_cast<int32_t>(s));
        bySecond.File(segments[s].second, static_cast<int32_t>(s));
    }
    Segment& start = segments[static_cast<size_t>(picked)];
    start.used = true;
    // The segment joined at c, and the point it leads to; -1 when none is left.
    auto next = [&](const ZelPoint& c, ZelPoint& to) {
        int32_t s =
            byFirst.Find(segments, c, [](const Segment& g) -> const ZelPoint& { return g.first; });
        if (s >= 0) {
            to = segments[static_cast<size_t>(s)].second;
        } else {
            s = bySecond.Find(segments, c,
                              [](const Segment& g) -> const ZelPoint& { return g.second; });
            if (s >= 0) {
                to = segments[static_cast<size_t>(s)].first;
            }
        }
        if (s >= 0) {
            segments[static_cast<size_t>(s)].used = true;
        }
        return s;
    };

    chain.BeginPolyLine(0, 0);
    chain.AddPolyLinePoint(start.first.x, start.first.y, start.first.z);
    chain.AddPolyLinePoint(start.second.x, start.second.y, start.second.z);
    const ZelPoint head = start.first;
    int32_t front = 0;
    bool closed = false;
    ZelPoint c = start.second;
    for (ZelPoint to; next(c, to) >= 0;) {
        c = to;
        chain.AddPolyLinePoint(c.x, c.y, c.z);
        if (c.IsEqual(head)) {
            closed = true;
            break;
        }
    }
    c = head;
    for (ZelPoint to; !closed && next(c, to) >= 0;) {
        c = to;
        const uint32_t before = chain.pointCount;
        chain.PrependPoint(c.x, c.y, c.z);
        if (chain.pointCount > before) {
            ++front;
        }
    }
    chain.EndPolyLine();
    hit = nearest.Point();
    frontCount = front;
    return 1;
}
