// The arc pick of a mesh: the shown edge under the cursor grown into a ring of feature edges
// that follow one circle (the rim of a hole, the end of a cylinder), or, when the section
// outline is hit nearer, the arc of the outline.
//
// The growth never takes a vertex twice: a vertex already in the chain ends the growth there
// (only the picked edge's first vertex, met again, closes a ring), and the sweep limit stays as
// a second stop. A ring cut by the section is turned to start where it comes back into view,
// at most once around.
#include "scenegraph/elements/ZelPolyLine.h"
#include "scenegraph/elements/ZelTriMesh.h"
#include "scenegraph/elements/ZelTriMeshDetail.h"
#include "scenegraph/elements/ZelTriMeshWalk.h"

#include <cmath>
#include <unordered_set>
#include <vector>

using namespace ZelTriMeshDetail;

namespace {

constexpr int kSweepLimit = 5000;

ZelUnitVector DirectionOf(const ZelCartesianTriplette& from, const ZelCartesianTriplette& to) {
    return ZelUnitVector(ZelVector(to.x - from.x, to.y - from.y, to.z - from.z));
}

// The plain angle in degrees, without the limits of the direction angle.
float PlainAngle(const ZelCartesianTriplette& u, const ZelCartesianTriplette& v) {
    const float c = u.x * v.x + u.y * v.y + u.z * v.z;
    return static_cast<float>(std::acos(static_cast<double>(c)) * 57.29577951308232);
}

int CornerOf(const ZelTriangle& t, int32_t vertex) {
    for (int k = 0; k < 3; ++k) {
        if (t.v[k] == vertex) {
            return k;
        }
    }
    return -1;
}

class ArcGrowth {
public:
    ArcGrowth(const ZelTriMesh& mesh, const ZelTriangle* t0, int e, ZelArcRun& list,
              ZelPoint& centre)
        : m_mesh(mesh), m_t0(t0), m_e(e), m_list(list), m_centre(centre) {}

    int Grow() {
        const ZelTriangle& t0 = *m_t0;
        if (t0.IsSmoothEdge(m_e) != 0) {
            return 0;
        }
        const int32_t i0 = t0.v[m_e], i1 = t0.v[(m_e + 1) % 3], i2 = t0.v[(m_e + 2) % 3];
        const ZelPoint v0 = Point(i0);
        const ZelPoint v1 = Point(i1);
        const ZelUnitVector d0 = DirectionOf(v0, v1);
        if (!Seed(i0, i1, d0)) {
            return 0;
        }
        m_radius = m_c.Distance(v0);
        m_tolerance = 0.25f * m_radius;
        m_centre = m_c;
        m_v0 = i0;
        Take(i0, false);
        Take(i1, false);
        m_count = 0;
        // The third corner of the picked triangle, taken without an angle test or a count.
        End end{m_t0, (m_e + 1) % 3};
        if (t0.IsSmoothEdge((m_e + 1) % 3) == 0 && OnArc(Point(i2))) {
            Take(i2, false);
            end.corner = (m_e + 2) % 3;
        }
        bool closed = Extend(end, d0, true, i0);
        const size_t m = m_list.size();
        if (closed) {
            if (m > 5) {
                Refit(0, 1, m / 2, m - 1, m / 3 - 1, 2 * m / 3 - 1);
            }
            return 1;
        }
        if (m_count < 3) {
            m_count = 0;
        }
        closed = Extend(End{m_t0, m_e}, d0, false, i1);
        (void)closed;
        return Finish();
    }

private:
    struct End {
        const ZelTriangle* triangle;
        int corner;
    };

    ZelPoint Point(int32_t i) const { return m_mesh.vertexArray[static_cast<size_t>(i)]; }
    float Deviation(const ZelPoint& p) const { return std::fabs(p.Distance(m_c) - m_radius); }
    float PlaneDistance(const ZelPoint& p) const {
        int inFront = 0;
        return p.Distance(ZelBasicElement::IntersectRayPlane(p, m_normal, m_normal, m_d, inFront));
    }
    bool OnArc(const ZelPoint& p) const {
        return PlaneDistance(p) < 0.1f && Deviation(p) < m_tolerance;
    }

    // The first circle and the arc's plane from a neighbouring feature edge that turns a
    // little: at the picked edge's far end first, else at its near end.
    bool Seed(int32_t i0, int32_t i1, const ZelUnitVector& d0) {
        const ZelPoint v0 = Point(i0);
        const ZelPoint v1 = Point(i1);
        const float l0 = v0.Distance(v1);
        for (bool forward : {true, false}) {
            const int32_t at = forward ? i1 : i0;
            struct Turn {
                float angle;
                int32_t far = -1;
            } smallest{179.0f}, largest{0.0f};
            m_mesh.vertexTriangles[static_cast<size_t>(at)].ForEach([&](ZelTriangle* t) {
                if (t == m_t0) {
                    return;
                }
                const int k = CornerOf(*t, at);
                if (k < 0) {
                    return;
                }
                for (int kind = 0; kind < 2; ++kind) {
                    const int edge = kind == 0 ? k : (k + 2) % 3;
                    const int32_t w = t->v[kind == 0 ? (k + 1) % 3 : (k + 2) % 3];
                    if (t->IsSmoothEdge(edge) != 0 || t->Neighbour(edge) == m_t0) {
                        continue;
                    }
                    const ZelPoint pw = Point(w);
                    const ZelUnitVector u =
                        forward ? DirectionOf(Point(at), pw) : DirectionOf(pw, Point(at));
                    const float length = Point(at).Distance(pw);
                    const float theta = ZelDirectionAngle(d0, u);
                    bool becameSmallest = false;
                    if (theta < smallest.angle && l0 < 3.0f * length) {
                        smallest = {theta, w};
                        becameSmallest = true;
                    }
                    if (!(becameSmallest && !forward && kind == 1) && theta > largest.angle &&
                        l0 < 3.0f * length) {
                        largest = {theta, w};
                    }
                }
            });
            auto usable = [](const Turn& turn) {
                return turn.far >= 0 && turn.angle > 0.3f && turn.angle < 30.0f;
            };
            const int32_t w = usable(smallest) ? smallest.far : usable(largest) ? largest.far : -1;
            if (w < 0) {
                continue;
            }
            const ZelPoint pw = Point(w);
            if (forward) {
                m_c = ZelBasicElement::CircleCenter(v0, v1, pw);
                m_normal = UnitCross(d0, DirectionOf(v1, pw));
            } else {
                m_c = ZelBasicElement::CircleCenter(pw, v0, v1);
                m_normal = UnitCross(DirectionOf(pw, v0), d0);
            }
            m_d = -(m_normal.x * v0.x + m_normal.y * v0.y + m_normal.z * v0.z);
            return true;
        }
        return false;
    }

    // Adds a vertex at the forward (back of the list) or backward end; counted vertices drive
    // the one refit of the growth.
    void Take(int32_t i, bool counted, bool front = false) {
        if (front) {
            m_list.push_front(Point(i));
        } else {
            m_list.push_back(Point(i));
        }
        m_taken.insert(i);
        if (!counted) {
            return;
        }
        ++m_count;
        if (m_count == 1) {
            m_p1 = Point(i);
        } else if (m_count == 3) {
            m_c = ZelBasicElement::CircleCenter(Point(m_v0), m_p1, Point(i));
            m_centre = m_c;
            m_radius = Point(m_v0).Distance(m_c);
            m_tolerance = 0.1f * m_radius;
        }
    }

    // A vertex the chain may take next: on the arc, not turning too sharply, and not already
    // in the chain (unless it is the vertex that closes the ring).
    bool Accepts(const ZelTriangle& t, int edge, int32_t w, const ZelUnitVector& from,
                 const ZelUnitVector& step, int32_t closing) const {
        if (t.IsSmoothEdge(edge) != 0 || (w != closing && m_taken.count(w) != 0)) {
            return false;
        }
        return OnArc(Point(w)) && ZelDirectionAngle(from, step) < 45.0f;
    }

    // Sweeps from `end` along the ring; true when the ring closed (or the sweeps ran out).
    bool Extend(End end, ZelUnitVector direction, bool forward, int32_t closing) {
        for (int sweep = 0; sweep < kSweepLimit; ++sweep) {
            const int32_t e = end.triangle->v[end.corner];
            const ZelPoint pe = Point(e);
            bool accepted = false;
            bool closed = false;
            m_mesh.vertexTriangles[static_cast<size_t>(e)].ForEach([&](ZelTriangle* t) {
                if (accepted || t == end.triangle) {
                    return;
                }
                const int k = CornerOf(*t, e);
                if (k < 0) {
                    return;
                }
                for (int kind = 0; kind < 2 && !accepted; ++kind) {
                    const int edge = kind == 0 ? k : (k + 2) % 3;
                    const int wc = kind == 0 ? (k + 1) % 3 : (k + 2) % 3;
                    const int32_t w = t->v[wc];
                    if (t->Neighbour(edge) == end.triangle) {
                        continue;
                    }
                    const ZelUnitVector step =
                        forward ? DirectionOf(pe, Point(w)) : DirectionOf(Point(w), pe);
                    if (!Accepts(*t, edge, w, direction, step, closing)) {
                        continue;
                    }
                    accepted = true;
                    Take(w, true, !forward);
                    if (w == closing) {
                        closed = true;
                        return;
                    }
                    // The third corner of this triangle, through the edge joining it to w.
                    const int uc = kind == 0 ? (k + 2) % 3 : (k + 1) % 3;
                    const int32_t u = t->v[uc];
                    const int joining = (k + 1) % 3;
                    const ZelUnitVector next =
                        forward ? DirectionOf(Point(w), Point(u)) : DirectionOf(Point(u), Point(w));
                    if (t->Neighbour(joining) != end.triangle &&
                        Accepts(*t, joining, u, step, next, closing)) {
                        Take(u, true, !forward);
                        direction = next;
                        end = End{t, uc};
                        closed = u == closing;
                    } else {
                        direction = step;
                        end = End{t, wc};
                    }
                }
            });
            if (closed) {
                return true;
            }
            if (!accepted) {
                return false;
            }
        }
        return true;
    }

    // The final circle through three list elements spread along the chain: the first (a), the
    // middle (c) and the last (z) when the chord to the middle turns less than 45 degrees from
    // the first chord (a to b), else the first and the elements a third and two thirds along.
    void Refit(size_t a, size_t b, size_t c, size_t z, size_t third, size_t twoThirds) {
        const ZelPoint& pa = m_list[a];
        const float alpha = PlainAngle(DirectionOf(pa, m_list[b]), DirectionOf(pa, m_list[c]));
        if (alpha < 45.0f || std::isnan(alpha)) {
            m_c = ZelBasicElement::CircleCenter(pa, m_list[c], m_list[z]);
        } else {
            m_c = ZelBasicElement::CircleCenter(pa, m_list[third], m_list[twoThirds]);
        }
        m_centre = m_c;
    }

    // An open chain: refitted without its first point when long enough, trimmed to the points
    // on the final circle, kept with five points or more.
    int Finish() {
        const size_t m = m_list.size();
        if (m < 6) {
            m_list.clear();
            return 0;
        }
        if (m >= 9) {
            // Without the first point, which the growth's first fit placed least well.
            Refit(1, 2, (m - 1) / 2 + 1, m - 2, (m - 1) / 3 + 1, 2 * (m - 1) / 3 + 1);
        }
        const float trim = 0.25f * m_tolerance;
        ZelArcRun kept;
        for (const ZelPoint& p : m_list) {
            if (Deviation(p) <= trim) {
                kept.push_back(p);
            } else if (!kept.empty()) {
                break;
            }
        }
        m_list.swap(kept);
        if (m_list.size() < 5) {
            m_list.clear();
            return 0;
        }
        return 1;
    }

    const ZelTriMesh& m_mesh;
    const ZelTriangle* m_t0;
    int m_e;
    ZelArcRun& m_list;
    ZelPoint& m_centre;
    ZelPoint m_c;
    float m_radius = 0.0f;
    float m_tolerance = 0.0f;
    ZelUnitVector m_normal;
    float m_d = 0.0f;
    int32_t m_v0 = -1;
    int m_count = 0;
    ZelPoint m_p1;
    std::unordered_set<int32_t> m_taken;
};

} // namespace

int ZelTriMesh::GrowArcChain(const ZelTriangle* t, int edge, ZelArcRun& list,
                             ZelPoint& centre) const {
    list.clear();
    if (t == nullptr || edge < 0 || edge > 2 || vertexTriangles.size() < vertexArray.size()) {
        return 0;
    }
    return ArcGrowth(*this, t, edge, list, centre).Grow();
}

int ZelTriMesh::PickArc(const ZelPickRequest& req, ZelPickResult& out, const ZelTransform& t) {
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
        ZelPoint centre;
        float* list = nullptr;
        if (chain.PickArcOnChain(front, centre, list, t) == 0) {
            return 0;
        }
        Put3(centre, out.center);
        out.arcPoints = list;
        return 1;
    }
    if (edge.triangle == nullptr) {
        return 0;
    }
    ZelArcRun run;
    ZelPoint centre;
    if (GrowArcChain(edge.triangle, edge.edge, run, centre) == 0) {
        return 0;
    }
    std::vector<ZelPoint> world;
    for (ZelPoint p : run) {
        p.Transform(t);
        world.push_back(p);
    }
    if (!world.empty()) {
        // A ring cut by the plane starts where it comes back into view.
        std::vector<ZelPoint> kept;
        ZelPoint entry = world.front();
        if (KeepRunOnKeptSide(world, kept, &entry) && kept.size() >= 2) {
            if (kept.front().IsEqual(kept.back())) {
                kept.pop_back();
            }
            for (size_t turn = 0; turn < kept.size() && !kept.front().IsEqual(entry); ++turn) {
                kept.push_back(kept.front());
                kept.erase(kept.begin());
            }
        }
        world.swap(kept);
    }
    centre.Transform(t);
    if (!(std::isfinite(centre.x) && std::isfinite(centre.y) && std::isfinite(centre.z))) {
        return 0;
    }
    float* list = ZelPolyLine::ArcPointBlock(world);
    if (list == nullptr) {
        return 0;
    }
    Put3(centre, out.center);
    out.arcPoints = list;
    return 1;
}
