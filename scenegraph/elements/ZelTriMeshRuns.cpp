// The straight-run pick of a mesh: the nearest shown edge under the cursor, grown along the
// collinear feature edges it belongs to (a straight edge of the modelled part, cut into several
// triangle edges), or, when the section outline is hit nearer, the straight run of the outline.
//
// The run is grown edge by edge in a loop (a large regular mesh has long rows of collinear
// edges). Two cases the rules leave open are decided here: a slight bend met while growing
// inside the behind side sees the behind growth as not (yet) succeeded, so it ends the run there;
// and once a slight bend ahead has grown the behind side, the start does not grow it again, and
// that one growth's result and ends are kept.
#include "scenegraph/elements/ZelPolyLine.h"
#include "scenegraph/elements/ZelTriMesh.h"
#include "scenegraph/elements/ZelTriMeshDetail.h"
#include "scenegraph/elements/ZelTriMeshWalk.h"

#include <cmath>
#include <utility>

using namespace ZelTriMeshDetail;

namespace {

enum class Side { Ahead, Behind };

ZelUnitVector DirectionOf(const ZelCartesianTriplette& from, const ZelCartesianTriplette& to) {
    return ZelUnitVector(ZelVector(to.x - from.x, to.y - from.y, to.z - from.z));
}

class StraightRun {
public:
    StraightRun(const ZelTriMesh& mesh, const ZelTriangle* start, int edge)
        : m_mesh(mesh), m_startTriangle(start), m_startEdge(edge) {}

    bool Grow(int32_t& first, int32_t& second) {
        const ZelTriangle* t = m_startTriangle;
        const int e = m_startEdge;
        if (t->Neighbour(e) != nullptr && t->IsSmoothEdge(e) != 0) {
            return false;
        }
        m_length = 0.0f;
        m_length += EdgeLength(*t, e);
        if (!Follow(t, e, &first, &second, Side::Ahead, false)) {
            return false;
        }
        if (m_behindGrown) {
            return m_behindOk;
        }
        return Follow(t, e, &first, &second, Side::Behind, false);
    }

private:
    // What a search at one end of an edge finds: the best continuing edge (smallest direction
    // angle, the first of equal ones), its kind (1: it starts at the vertex, 2: it ends there)
    // and length, and the largest angle of the others met before a better one.
    struct Search {
        float best = 179.0f;
        float others = 0.0f;
        const ZelTriangle* triangle = nullptr;
        int edge = -1;
        int kind = 0;
        float length = 0.0f;
    };

    ZelPoint Vertex(const ZelTriangle& t, int corner) const {
        return m_mesh.vertexArray[static_cast<size_t>(t.v[corner])];
    }
    float EdgeLength(const ZelTriangle& t, int e) const {
        return Vertex(t, e).Distance(Vertex(t, (e + 1) % 3));
    }

    Search SearchAt(int32_t x, const ZelTriangle* from, const ZelUnitVector& d, Side side) const {
        Search s;
        if (x < 0 || static_cast<size_t>(x) >= m_mesh.vertexTriangles.size()) {
            return s;
        }
        const ZelPoint at = m_mesh.vertexArray[static_cast<size_t>(x)];
        m_mesh.vertexTriangles[static_cast<size_t>(x)].ForEach([&](ZelTriangle* u) {
            if (u == from) {
                return;
            }
            int i = 0;
            while (i < 3 && u->v[i] != x) {
                ++i;
            }
            if (i == 3) {
                return;
            }
            for (int kind = 1; kind <= 2; ++kind) {
                const int edge = kind == 1 ? i : (i + 2) % 3;
                const ZelTriangle* n = u->Neighbour(edge);
                if (!(n == nullptr || (u->IsSmoothEdge(edge) == 0 && n != from))) {
                    continue;
                }
                const ZelPoint other = Vertex(*u, kind == 1 ? (i + 1) % 3 : (i + 2) % 3);
                const ZelUnitVector dir =
                    side == Side::Ahead ? DirectionOf(at, other) : DirectionOf(other, at);
                const float angle = ZelDirectionAngle(d, dir);
                if (angle < s.best) {
                    s.best = angle;
                    s.triangle = u;
                    s.edge = edge;
                    s.kind = kind;
                    s.length = EdgeLength(*u, edge);
                } else if (angle > s.others) {
                    s.others = angle;
                }
            }
        });
        return s;
    }

    // Grows one side from edge (t, e), continuing along collinear edges; the outputs swap
    // whenever the next edge points back towards the run.
    bool Follow(const ZelTriangle* t, int e, int32_t* first, int32_t* second, Side side,
                bool countEdge) {
        for (;;) {
            if (t->Neighbour(e) != nullptr && t->IsSmoothEdge(e) != 0) {
                return false;
            }
            if (countEdge) {
                m_length += EdgeLength(*t, e);
            }
            countEdge = true;
            const int32_t p = t->v[e];
            const int32_t w = t->v[(e + 1) % 3];
            const ZelUnitVector d = DirectionOf(Vertex(*t, e), Vertex(*t, (e + 1) % 3));
            const Search s = SearchAt(side == Side::Ahead ? w : p, t, d, side);
            if (s.best < 0.01f) {
                // Straight on: an edge that starts at the end keeps the side, one that ends
                // there runs the other way.
                const bool starts = s.kind == 1;
                if ((side == Side::Ahead) != starts) {
                    std::swap(first, second);
                }
                side = starts ? Side::Ahead : Side::Behind;
                t = s.triangle;
                e = s.edge;
                continue;
            }
            if (s.best == 0.01f || s.best > 30.0f) {
                // A sharp end; behind it must turn by more than 40 degrees.
                const float least = side == Side::Ahead ? 30.0f : 40.0f;
                if (!((s.best > least && s.best < 179.2f) || s.others > 30.0f)) {
                    return false;
                }
                *(side == Side::Ahead ? second : first) = side == Side::Ahead ? w : p;
                return true;
            }
            // A slight bend: the run ends here when the bending edge is short beside it.
            if (side == Side::Ahead) {
                if (!m_behindGrown) {
                    m_behindGrown = true;
                    const float start = EdgeLength(*m_startTriangle, m_startEdge);
                    m_behindOk =
                        Follow(m_startTriangle, m_startEdge, first, second, Side::Behind, true);
                    m_length -= start;
                }
                if (!(m_behindOk && s.length < 0.2f * m_length)) {
                    return false;
                }
                *second = w;
                return true;
            }
            if (!(s.length < 0.2f * m_length)) {
                return false;
            }
            *first = p;
            return true;
        }
    }

    const ZelTriMesh& m_mesh;
    const ZelTriangle* m_startTriangle;
    int m_startEdge;
    float m_length = 0.0f;
    bool m_behindGrown = false;
    bool m_behindOk = false;
};

} // namespace

bool ZelTriMesh::GrowStraightChain(const ZelTriangle* t, int edge, int32_t& first,
                                   int32_t& second) const {
    if (t == nullptr || edge < 0 || edge > 2) {
        return false;
    }
    return StraightRun(*this, t, edge).Grow(first, second);
}

int ZelTriMesh::PickSegment(const ZelPickRequest& req, ZelPickResult& out, const ZelTransform& t) {
    if (surfaceVisible == 0) {
        return 0;
    }
    const ShownEdgeHit edge = NearestShownEdge(req, t);
    if (edge.triangle != nullptr) {
        PutPicked(edge.point, out);
    }
    ZelPolyLine chain;
    ZelPoint hit;
    int32_t front = 0;
    if (OutlineWins(req, t, edge, chain, hit, front)) {
        PutPicked(hit, out);
        ZelPoint start, end;
        if (chain.PickSegmentOnChain(front, start, end, t) == 0) {
            return 0;
        }
        Put3(start, out.start);
        Put3(end, out.end);
        return 1;
    }
    if (edge.triangle == nullptr) {
        return 0;
    }
    int32_t first = -1, second = -1;
    if (!GrowStraightChain(edge.triangle, edge.edge, first, second) || first < 0 || second < 0) {
        return 0;
    }
    ZelPoint g = vertexArray[static_cast<size_t>(first)];
    ZelPoint f = vertexArray[static_cast<size_t>(second)];
    g.Transform(t);
    f.Transform(t);
    CutToKeptSide(g, f); // a run that leaves the kept side ends at the plane
    Put3(g, out.start);
    Put3(f, out.end);
    return 1;
}
