#include "elements/ZelTriMesh.h"

#include "geometry/ZelGlobals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>

IMPLEMENT_SERIAL(ZelTriMesh, ZelBasicElement, 0)

ZelVertexTriangles::~ZelVertexTriangles() {
    Release();
}

void ZelVertexTriangles::Release() {
    if (m_data != m_inline) {
        delete[] m_data;
    }
    m_data = m_inline;
    m_size = 0;
    m_capacity = kInline;
}

ZelVertexTriangles::ZelVertexTriangles(ZelVertexTriangles&& o) noexcept {
    *this = std::move(o);
}

ZelVertexTriangles& ZelVertexTriangles::operator=(ZelVertexTriangles&& o) noexcept {
    if (this == &o) {
        return *this;
    }
    Release();
    if (o.m_data == o.m_inline) {
        std::copy(o.m_inline, o.m_inline + o.m_size, m_inline);
    } else {
        m_data = o.m_data;
        m_capacity = o.m_capacity;
        o.m_data = o.m_inline;
        o.m_capacity = kInline;
    }
    m_size = o.m_size;
    o.m_size = 0;
    return *this;
}

void ZelVertexTriangles::Reserve(uint32_t capacity) {
    if (capacity <= m_capacity) {
        return;
    }
    const uint32_t grown = std::max(capacity, m_capacity * 2);
    auto* data = new ZelTriangle*[grown];
    std::copy(m_data, m_data + m_size, data);
    if (m_data != m_inline) {
        delete[] m_data;
    }
    m_data = data;
    m_capacity = grown;
}

void ZelVertexTriangles::AddHead(ZelTriangle* t) {
    Reserve(m_size + 1);
    m_data[m_size++] = t;
}

void ZelVertexTriangles::AddTail(ZelTriangle* t) {
    Reserve(m_size + 1);
    std::copy_backward(m_data, m_data + m_size, m_data + m_size + 1);
    m_data[0] = t;
    ++m_size;
}

bool ZelVertexTriangles::RemoveFirst(const ZelTriangle* t) {
    for (uint32_t i = m_size; i-- > 0;) {
        if (m_data[i] == t) {
            std::copy(m_data + i + 1, m_data + m_size, m_data + i);
            --m_size;
            return true;
        }
    }
    return false;
}

void ZelVertexTriangles::MoveAllToTailOf(ZelVertexTriangles& dest) {
    // Reversed storage: the tail of dest is the front of its array.
    dest.Reserve(dest.m_size + m_size);
    std::copy_backward(dest.m_data, dest.m_data + dest.m_size, dest.m_data + dest.m_size + m_size);
    std::copy(m_data, m_data + m_size, dest.m_data);
    dest.m_size += m_size;
    Release();
}

namespace {

constexpr size_t kVertexSpare = 300;    // vertex array beyond the triangle count when welding
constexpr size_t kReadVertexSpare = 10; // vertex array beyond the vertex count when reading
constexpr float kFlatAxis = 1e-5f;
constexpr float kMargin = 0.001f;
constexpr double kCellsPerTriangle = 10.0; // about one weld cell per ten triangles
constexpr float kZeroNormalSquared = 1e-10f;
constexpr int64_t kMaxStoredSize = std::numeric_limits<int32_t>::max();

// ZelCartesianTriplette::IsEqual (mine against other) with the tolerance passed in, so that
// callers neither install the process-wide tolerance nor copy a point per test.
bool WithinTolerance(float mine, float other, double tol) {
    return static_cast<double>(other) - tol <= mine && mine <= static_cast<double>(other) + tol;
}

template <class A, class B> bool SamePoint(const A& mine, const B& other, double tol) {
    return WithinTolerance(mine.x, other.x, tol) && WithinTolerance(mine.y, other.y, tol) &&
           WithinTolerance(mine.z, other.z, tol);
}

bool IsFinite(const ZelCartesianTriplette& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float SquaredLength(const float* n) {
    return n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
}

ZelVector Minus(const ZelCartesianTriplette& a, const ZelCartesianTriplette& b) {
    return ZelVector(a.x - b.x, a.y - b.y, a.z - b.z);
}

// unit(unit(P1 - P0) x unit(P2 - P0))
ZelUnitVector FaceNormalOf(const ZelPoint& p0, const ZelPoint& p1, const ZelPoint& p2) {
    return UnitCross(Minus(p1, p0), ZelUnitVector(Minus(p2, p0)));
}

// The side test of ZelTriangle::IsOnPositiveSide, always against corner p0, in single precision.
bool Agrees(const ZelCartesianTriplette& f, const ZelPoint& p0, const float* n) {
    const float d = -(f.x * p0.x + f.y * p0.y + f.z * p0.z);
    return f.x * (p0.x + n[0]) + f.y * (p0.y + n[1]) + f.z * (p0.z + n[2]) + d > 0.0f;
}

void Negate(ZelUnitVector& n) {
    n = ZelVector(-n.x, -n.y, -n.z);
}

// The weld cell of a coordinate: ceil((c - min) * scale), a 0 taken as 1, minus one; clamped to
// the grid, so queries that reach beyond the extent stay inside it.
int32_t CellOf(double c, double min, double scale, int32_t count) {
    const double q = std::ceil((c - min) * scale);
    if (!(q > 1.0)) {
        return 0;
    }
    if (q >= static_cast<double>(count)) {
        return count - 1;
    }
    return static_cast<int32_t>(q) - 1;
}

// ceil(sqrt(T * |a| / (|b| * 10))), kept inside int32 so that the grid's width plus one fits.
int32_t CellCount(double triangles, double a, double b) {
    const double n =
        std::ceil(std::sqrt(triangles * std::fabs(a) / (std::fabs(b) * kCellsPerTriangle)));
    if (!(n >= 1.0)) {
        return 1;
    }
    constexpr double kLimit = std::numeric_limits<int32_t>::max() - 1;
    return n < kLimit ? static_cast<int32_t>(n) : static_cast<int32_t>(kLimit);
}

} // namespace

ZelTriMesh::ZelTriMesh() {
    transparency = 1.05f;
}

ZelTriMesh::~ZelTriMesh() {
    ZelTriMesh::Clear();
}

void ZelTriMesh::Clear() {
    InvalidateNormals();
    ZelBasicElement::Clear();
    DeleteTriangles();
    vertexArray.clear();
    vertexTriangles.clear();
    stripBuffer.clear();
    stripBuffer.shrink_to_fit();
    m_order.clear();
    m_order.shrink_to_fit();
    m_orderChanges = UINT64_MAX;
    vertexCount = 0;
    normalsValid = 0;
    building = 0;
}

void ZelTriMesh::DeleteTriangles() {
    while (!triangleList.IsEmpty()) {
        delete static_cast<ZelTriangle*>(triangleList.RemoveHead());
    }
    triangleCount = 0;
}

void ZelTriMesh::ResetVertexTriangles(size_t count) {
    vertexTriangles.clear();
    vertexTriangles.resize(count);
}

void ZelTriMesh::ClearTriangleFlags(uint8_t bits) {
    InvalidateNormals();
    ForEachTriangle([bits](ZelTriangle* t) { t->ClearFlag(bits); });
}

const std::vector<ZelTriangle*>& ZelTriMesh::TrianglesInOrder() {
    if (m_orderChanges != triangleList.GetChangeCount()) {
        m_order = TriangleArray();
        m_orderChanges = triangleList.GetChangeCount();
    }
    return m_order;
}

std::vector<ZelTriangle*> ZelTriMesh::TriangleArray() const {
    std::vector<ZelTriangle*> triangles;
    triangles.reserve(static_cast<size_t>(std::max(triangleList.GetCount(), 0)));
    ForEachTriangle([&triangles](ZelTriangle* t) { triangles.push_back(t); });
    return triangles;
}

namespace {
void ClearFlags(const std::vector<ZelTriangle*>& triangles, uint8_t bits) {
    for (ZelTriangle* t : triangles) {
        t->ClearFlag(bits);
    }
}
} // namespace

size_t ZelTriMesh::UsedVertexCount() const {
    return std::min(static_cast<size_t>(std::max(vertexCount, 0)), vertexArray.size());
}

// ---------------------------------------------------------------------------------------------
// Building

void ZelTriMesh::BeginTriMesh() {
    InvalidateNormals();
    building = 1;
    rawPoints.Clear();
    TrianglesInOrder(); // the adds extend it
    boxMin.Set(0, 0, 0);
    boxMax.Set(0, 0, 0);
    cachedArea = 0.0f;
}

// Two corners at one point, or three corners on one line (whose normal would be 0/0 and spoil
// the smoothing around it), make no face.
bool ZelTriMesh::IsDegenerate(const ZelPoint& p0, const ZelPoint& p1, const ZelPoint& p2,
                              ZelUnitVector& faceNormal) const {
    const double tol = pointTolerance;
    if (SamePoint(p0, p1, tol) || SamePoint(p0, p2, tol) || SamePoint(p1, p2, tol)) {
        return true;
    }
    // Set, not assigned: a unit vector's assignment normalises again, which can move a bit.
    const ZelUnitVector n = FaceNormalOf(p0, p1, p2);
    faceNormal.Set(n.x, n.y, n.z);
    return !IsFinite(n);
}

void ZelTriMesh::AppendTriangle(ZelTriangle* t, const ZelPoint& p0, const ZelPoint& p1,
                                const ZelPoint& p2) {
    InvalidateNormals();
    rawPoints.PushBack({p0.x, p0.y, p0.z});
    rawPoints.PushBack({p1.x, p1.y, p1.z});
    rawPoints.PushBack({p2.x, p2.y, p2.z});
    t->ownedByMesh = true;
    const bool inOrder = m_orderChanges == triangleList.GetChangeCount();
    triangleList.AddTail(t);
    if (inOrder) {
        m_order.push_back(t);
        m_orderChanges = triangleList.GetChangeCount();
    }
    ++triangleCount;
}

void ZelTriMesh::AddTriangle3P(const float p[9]) {
    if (!building) {
        return;
    }
    const ZelPoint p0(p[0], p[1], p[2]), p1(p[3], p[4], p[5]), p2(p[6], p[7], p[8]);
    ZelUnitVector f;
    if (IsDegenerate(p0, p1, p2, f)) {
        return;
    }
    auto* t = new ZelTriangle(0, 1, 2, f, f, f);
    t->faceNormal = f;
    AppendTriangle(t, p0, p1, p2);
}

void ZelTriMesh::AddTriangle3P3N(const float points[9], const float normals[9]) {
    AddWithNormals(points, normals, nullptr);
}

void ZelTriMesh::AddTriangle3P4N(const float points[9], const float normals[9],
                                 const float triNorm[3]) {
    AddWithNormals(points, normals, triNorm);
}

void ZelTriMesh::AddWithNormals(const float points[9], const float normals[9],
                                const float* triNorm) {
    if (!building) {
        return;
    }
    ZelPoint p0(points[0], points[1], points[2]), p1(points[3], points[4], points[5]),
        p2(points[6], points[7], points[8]);
    ZelUnitVector computed;
    if (IsDegenerate(p0, p1, p2, computed)) {
        return;
    }
    float given[9];
    std::memcpy(given, normals, sizeof given);
    ZelVector f;
    if (!triNorm) {
        for (int i = 0; i < 3; ++i) {
            if (SquaredLength(given + 3 * i) < kZeroNormalSquared) {
                AddTriangle3P(points);
                return;
            }
        }
        f = computed;
    } else {
        // With a given triangle normal, a zero normal (triangle or corner) would become 0/0:
        // the one computed from the corners stands in for it.
        f.Set(triNorm[0], triNorm[1], triNorm[2]);
        if (SquaredLength(triNorm) < kZeroNormalSquared) {
            f = computed;
        }
        const ZelUnitVector faceUnit(f);
        for (int i = 0; i < 3; ++i) {
            if (SquaredLength(given + 3 * i) < kZeroNormalSquared) {
                given[3 * i] = faceUnit.x;
                given[3 * i + 1] = faceUnit.y;
                given[3 * i + 2] = faceUnit.z;
            }
        }
    }
    auto* t = new ZelTriangle(0, 1, 2, given);
    t->normalSource = static_cast<uint8_t>(t->normalSource | ZelTriangle::kExplicitNormals);
    t->SetFlag(ZelTriangle::kSmoothedCorners);

    // The winding follows the majority of the given normals; no corner normal is left pointing
    // to the back of the final face.
    bool agrees[3];
    int votes = 0;
    for (int i = 0; i < 3; ++i) {
        agrees[i] = Agrees(f, p0, given + 3 * i);
        votes += agrees[i] ? 1 : 0;
    }
    bool reverse = false;
    if (votes == 2 || votes == 1) {
        for (int i = 0; i < 3; ++i) {
            if (agrees[i] == (votes == 1)) {
                Negate(t->cn[i]);
            }
        }
        reverse = votes == 1;
    } else if (votes == 0) {
        reverse = true;
    }
    if (reverse) {
        std::swap(p1, p2);
        const ZelCartesianTriplette n1(t->cn[1]);
        t->cn[1].Set(t->cn[2].x, t->cn[2].y, t->cn[2].z);
        t->cn[2].Set(n1.x, n1.y, n1.z);
        f = ZelUnitVector(ZelVector(-f.x, -f.y, -f.z));
    }
    t->faceNormal = f;
    AppendTriangle(t, p0, p1, p2);
}

void ZelTriMesh::EndTriMesh() {
    InvalidateNormals();
    building = 0;
    if (rawPoints.Empty()) {
        return;
    }
    ZelScopedTolerances scope(pointTolerance, thresholdAngle);

    ZelPoint lo(rawPoints[0].x, rawPoints[0].y, rawPoints[0].z), hi = lo;
    for (size_t i = 0; i < rawPoints.Size(); ++i) {
        const RawPoint& p = rawPoints[i];
        lo.Set(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi.Set(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    float* mins[3] = {&lo.x, &lo.y, &lo.z};
    float* maxs[3] = {&hi.x, &hi.y, &hi.z};
    for (int a = 0; a < 3; ++a) {
        if (std::fabs(*mins[a] - *maxs[a]) < kFlatAxis) {
            *maxs[a] += 0.5f;
            *mins[a] -= 0.5f;
        }
        *mins[a] -= std::fabs(*mins[a] * kMargin);
        *maxs[a] += std::fabs(*maxs[a] * kMargin);
    }
    boxMin = lo;
    boxMax = hi;

    const std::vector<ZelTriangle*>& triangles = TrianglesInOrder();
    Weld(triangles);
    // Linking leaves no triangle visited. When no linked pair is wound against another, the
    // orientation flood would flip nothing, and it leaves no mark either: it is skipped.
    if (LinkNeighbours(triangles)) {
        Orient(triangles);
    }
}

// Each raw point becomes the earliest vertex it equals in its own grid cell; when its cell has
// none, the earliest it equals in the cells its tolerance reaches (a point just across a cell
// boundary from its twin), else a new vertex.
void ZelTriMesh::Weld(const std::vector<ZelTriangle*>& triangles) {
    const size_t count = triangles.size();
    const double dx = static_cast<double>(boxMax.x) - boxMin.x;
    const double dy = static_cast<double>(boxMax.y) - boxMin.y;
    const double dz = static_cast<double>(boxMax.z) - boxMin.z;
    const int32_t nx = CellCount(static_cast<double>(count), dx, dy);
    const int32_t ny = CellCount(static_cast<double>(count), dy, dx);
    const int32_t width = nx + 1, height = ny + 1;
    const double scaleX = nx / std::fabs(dx), scaleY = ny / std::fabs(dy);
    const double tol = zelPointTolerance;
    // Slices about as high as a cell is wide, so a cell's slice holds a handful of vertices
    // whatever the height of the column; never thinner than twice the tolerance, so a lookup
    // reads at most two of them.
    double slice = std::min(std::fabs(dx) / nx, std::fabs(dy) / ny);
    if (!(2.0 * tol <= slice)) {
        slice =
            std::max(2.0 * tol, std::fabs(dz) / static_cast<double>(std::max<size_t>(count, 1)));
    }
    // A closed mesh has about half as many vertices as triangles.
    weldGrid.Build(width, height, boxMin.z, slice, count / 2 + 1);

    // Room for as many vertices as corners could need, but only the vertices made are
    // touched: a closed mesh has about half as many vertices as triangles.
    vertexArray.clear();
    vertexArray.reserve(count + kVertexSpare);
    vertexTriangles.clear();
    vertexTriangles.reserve(count + kVertexSpare);

    // The bounds the equality test accepts, P -/+ tolerance in double, widened a hair.
    auto low = [tol](float v) { return (v - tol) - (std::fabs(v) * 1e-12 + 1e-30); };
    auto high = [tol](float v) { return (v + tol) + (std::fabs(v) * 1e-12 + 1e-30); };
    // Where each point is looked up is worked out a few points ahead and its slot in the grid
    // fetched meanwhile: the slices of a large mesh do not stay in cache between the points
    // that share them.
    struct Lookup {
        int32_t cx, cy;
        int64_t s0, s1;
    };
    constexpr size_t kAhead = 16; // a power of two
    Lookup ahead[kAhead];
    auto lookupOf = [&](const RawPoint& p) {
        const Lookup l{CellOf(p.x, boxMin.x, scaleX, width), CellOf(p.y, boxMin.y, scaleY, height),
                       weldGrid.SliceOf(low(p.z)), weldGrid.SliceOf(high(p.z))};
        weldGrid.Prefetch(l.cx, l.cy, l.s0);
        return l;
    };
    const size_t corners = std::min(3 * count, rawPoints.Size() / 3 * 3);
    for (size_t r = 0; r < kAhead && r < corners; ++r) {
        ahead[r] = lookupOf(rawPoints[r]);
    }
    int32_t next = 0;
    for (size_t raw = 0; raw < corners; ++raw) {
        ZelTriangle* t = triangles[raw / 3];
        const int c = static_cast<int>(raw % 3);
        const RawPoint& p = rawPoints[raw];
        const Lookup here = ahead[raw % kAhead];
        if (raw + kAhead < corners) {
            ahead[raw % kAhead] = lookupOf(rawPoints[raw + kAhead]);
        }
        const int32_t cx = here.cx, cy = here.cy;
        const int64_t s0 = here.s0, s1 = here.s1;
        auto equals = [&](int32_t k) {
            return SamePoint(vertexArray[static_cast<size_t>(k)], p, tol);
        };
        int32_t k = weldGrid.FindFirst(cx, cy, s0, s1, equals);
        if (k < 0) {
            const int32_t x0 = CellOf(low(p.x), boxMin.x, scaleX, width);
            const int32_t x1 = CellOf(high(p.x), boxMin.x, scaleX, width);
            const int32_t y0 = CellOf(low(p.y), boxMin.y, scaleY, height);
            const int32_t y1 = CellOf(high(p.y), boxMin.y, scaleY, height);
            for (int32_t y = y0; y <= y1; ++y) {
                for (int32_t x = x0; x <= x1; ++x) {
                    if (x == cx && y == cy) {
                        continue;
                    }
                    const int32_t found = weldGrid.FindFirst(x, y, s0, s1, equals);
                    if (found >= 0 && (k < 0 || found < k)) {
                        k = found;
                    }
                }
            }
        }
        if (k < 0) {
            k = next++;
            const size_t at = static_cast<size_t>(k);
            vertexArray.resize(at + 1);
            vertexTriangles.resize(at + 1);
            vertexArray[at].Set(p.x, p.y, p.z);
            weldGrid.Add(cx, cy, p.z, k);
        }
        t->v[c] = k;
        vertexTriangles[static_cast<size_t>(k)].AddHead(t);
    }
    vertexCount = next;
    weldGrid.Free();
    rawPoints.Clear();
}

// Each triangle, in array order, links with the later triangles around its three vertices; the
// link mark keeps a triangle that was already a centre from being scanned again. A centre's own
// visited bit is cleared at the end of its turn: with its link mark set no later centre reads it.
// After its turn a triangle gains no more links, so its neighbours are then looked at for a pair
// wound against each other, while they are still in cache: the answer says whether orienting
// can change anything.
bool ZelTriMesh::LinkNeighbours(const std::vector<ZelTriangle*>& triangles) {
    bool opposed = false;
    auto look = [&opposed](const ZelTriangle* a) {
        for (int e = 0; e < 3 && !opposed; ++e) {
            opposed = a->nb[e] && a->RunsSameWay(e, a->nb[e]);
        }
    };
    for (ZelTriangle* a : triangles) {
        a->vertices = &vertexArray;
        a->SetFlag(ZelTriangle::kLinkMark);
        if (a->HasAllNeighbours()) {
            a->ClearFlag(ZelTriangle::kVisited);
            look(a);
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            const size_t k = static_cast<size_t>(a->v[c]);
            if (k >= vertexTriangles.size()) {
                continue;
            }
            vertexTriangles[k].ForEach([a](ZelTriangle* b) {
                if (b->flags & (ZelTriangle::kVisited | ZelTriangle::kLinkMark)) {
                    return;
                }
                if (!b->HasAllNeighbours()) {
                    a->LinkTriangles(b);
                    b->SetFlag(ZelTriangle::kVisited);
                }
            });
        }
        for (int c = 0; c < 3; ++c) {
            const size_t k = static_cast<size_t>(a->v[c]);
            if (k < vertexTriangles.size()) {
                vertexTriangles[k].ForEach(
                    [](ZelTriangle* b) { b->ClearFlag(ZelTriangle::kVisited); });
            }
        }
        a->ClearFlag(ZelTriangle::kVisited);
        look(a);
    }
    return opposed;
}

// Each connected patch takes the orientation of its first triangle in list order. Breadth first
// from that triangle, every triangle reached learns whether it is wound against it: across a
// shared edge the winding changes exactly when the two run the edge the same way. Then those
// triangles are flipped, each once. Whenever a patch can be oriented at all this is what the
// depth-first flood gives, and the breadth-first walk reads a large mesh far more in sequence.
// The link mark, set on every triangle by linking, marks the triangles not reached yet, and the
// visited bit those to flip. A patch that cannot be oriented (two windings that disagree, a
// one-sided link, a shared edge whose ends do not match) leaves everything as it was and
// answers false.
bool ZelTriMesh::OrientByWinding(const std::vector<ZelTriangle*>& triangles) {
    std::vector<ZelTriangle*> queue;
    queue.reserve(triangles.size());
    bool orientable = true;
    for (ZelTriangle* seed : triangles) {
        if (!orientable || !(seed->flags & ZelTriangle::kLinkMark)) {
            continue;
        }
        seed->ClearFlag(ZelTriangle::kLinkMark);
        queue.clear();
        queue.push_back(seed);
        for (size_t head = 0; head < queue.size() && orientable; ++head) {
            ZelTriangle* t = queue[head];
            const bool flipT = t->IsVisited();
            for (int e = 0; e < 3; ++e) {
                ZelTriangle* n = t->nb[e];
                if (!n) {
                    continue;
                }
                const int j = n->NeighbourIndexOf(t);
                if (j < 0) {
                    orientable = false;
                    break;
                }
                const int32_t a = t->v[e], b = t->v[(e + 1) % 3];
                const int32_t c = n->v[j], d = n->v[(j + 1) % 3];
                const bool same = a == c && b == d;
                if (same == (a == d && b == c)) {
                    orientable = false;
                    break;
                }
                const bool flipN = flipT != same;
                if (n->flags & ZelTriangle::kLinkMark) {
                    n->ClearFlag(ZelTriangle::kLinkMark);
                    if (flipN) {
                        n->SetFlag(ZelTriangle::kVisited);
                    }
                    queue.push_back(n);
                } else if (n->IsVisited() != flipN) {
                    orientable = false;
                    break;
                }
            }
        }
    }
    for (ZelTriangle* t : triangles) {
        if (orientable && t->IsVisited()) {
            t->Flip();
        }
        t->ClearFlag(ZelTriangle::kVisited);
        t->SetFlag(ZelTriangle::kLinkMark);
    }
    return orientable;
}

void ZelTriMesh::Orient(const std::vector<ZelTriangle*>& triangles) {
    if (OrientByWinding(triangles)) {
        return;
    }
    std::vector<ZelTriangle::OrientFrame> stack;
    stack.reserve(triangles.size());
    for (ZelTriangle* t : triangles) {
        if (!t->IsVisited()) {
            t->PropagateOrientation(stack);
        }
    }
    ClearFlags(triangles, ZelTriangle::kVisited);
}

// ---------------------------------------------------------------------------------------------
// Re-weld and removal

void ZelTriMesh::SetPointTolerance(float tolerance) {
    if (triangleCount > 0 && tolerance < pointTolerance) {
        return; // a finer tolerance never splits vertices
    }
    if (triangleCount == 0) {
        pointTolerance = tolerance;
        return;
    }
    if (tolerance == pointTolerance) {
        return;
    }
    InvalidateNormals();
    pointTolerance = tolerance;
    ZelScopedTolerances scope(tolerance, thresholdAngle);

    auto vertexOf = [this](const ZelTriangle* t, int c) { return t->GetVertex(t->v[c]); };
    for (POSITION pos = triangleList.GetHeadPosition(); pos;) {
        const POSITION at = pos;
        auto* t = static_cast<ZelTriangle*>(triangleList.GetNext(pos));
        const ZelPoint p0 = vertexOf(t, 0), p1 = vertexOf(t, 1), p2 = vertexOf(t, 2);
        if (p0.IsEqual(p1) || p1.IsEqual(p2) || p2.IsEqual(p0)) {
            RemoveTriangleAt(at, t);
        }
    }

    const int32_t count = static_cast<int32_t>(UsedVertexCount());
    const int32_t lists = static_cast<int32_t>(std::min<size_t>(vertexTriangles.size(), INT32_MAX));
    for (int32_t n = 0; n < count - 1 && n < lists; ++n) {
        for (int32_t i = n + 1; i < count && i < lists; ++i) {
            ZelVertexTriangles& from = vertexTriangles[static_cast<size_t>(i)];
            if (from.IsEmpty() ||
                !vertexArray[static_cast<size_t>(n)].IsEqual(vertexArray[static_cast<size_t>(i)])) {
                continue;
            }
            from.ForEach([i, n](ZelTriangle* t) {
                for (int c = 0; c < 3; ++c) {
                    if (t->v[c] == i) {
                        t->v[c] = n;
                        return;
                    }
                }
                ZelShowMessage("Errors in Triangles!!!");
            });
            ZelVertexTriangles& into = vertexTriangles[static_cast<size_t>(n)];
            from.MoveAllToTailOf(into);
            for (size_t s = 0; s < into.GetCount(); ++s) {
                for (size_t u = s + 1; u < into.GetCount(); ++u) {
                    if (!into.At(u)->HasAllNeighbours()) {
                        into.At(s)->LinkTriangles(into.At(u));
                    }
                }
            }
        }
    }

    normalsValid = 0;
    ClearTriangleFlags(ZelTriangle::kSmoothedCorners);
    ComputeSmoothNormals();
    ComputeEdgeFlags();
    stripsValid = 0;
}

void ZelTriMesh::RemoveTriangle(ZelTriangle* t) {
    const POSITION pos = triangleList.Find(t);
    if (pos) {
        RemoveTriangleAt(pos, t);
    }
}

void ZelTriMesh::RemoveTriangleAt(POSITION pos, ZelTriangle* t) {
    InvalidateNormals();
    for (int e = 0; e < 3; ++e) {
        if (ZelTriangle* n = t->nb[e]) {
            const int j = n->NeighbourIndexOf(t);
            if (j >= 0) {
                n->ClearFlag(static_cast<uint8_t>(ZelTriangle::kSmoothEdge0 << j));
                n->nb[j] = nullptr;
            } else {
                ZelShowMessage("Cazzo!");
            }
        }
        t->nb[e] = nullptr;
        const size_t k = static_cast<size_t>(t->v[e]);
        if (t->v[e] >= 0 && k < vertexTriangles.size()) {
            vertexTriangles[k].RemoveFirst(t);
        }
    }
    triangleList.RemoveAt(pos);
    delete t;
    --triangleCount;
}

// ---------------------------------------------------------------------------------------------
// Normals, edges, transforms, bounds, area

void ZelTriMesh::ComputeSmoothNormals() {
    InvalidateNormals();
    if (normalsValid) {
        return;
    }
    SmoothNormals(TriangleArray());
}

void ZelTriMesh::SmoothNormals(const std::vector<ZelTriangle*>& triangles) {
    SmoothNormals(triangles, false);
}

// With decideEdges, every shared edge is decided as soon as the corner normals at both its ends
// are final, which is once the last triangle around each end has had its turn: the triangles
// around are then still in cache, and the flags come out as a pass of their own afterwards
// would leave them, since the decision reads both sides alike and smoothing never reads them.
bool ZelTriMesh::SmoothNormals(const std::vector<ZelTriangle*>& triangles, bool decideEdges) {
    const float limit = thresholdAngle;
    auto within = [limit](const ZelTriangle* a, const ZelTriangle* b) {
        return !(ZelTriangle::AngleBetween(a->faceNormal, b->faceNormal) >= limit);
    };
    // Whether each triangle around the corner lies within the angle, worked out once for the
    // sum and reused for the corners the sum is given to.
    std::vector<uint8_t> near;
    // Per vertex, the turns still to come of the triangles around it.
    constexpr int32_t kUnseen = std::numeric_limits<int32_t>::min();
    std::vector<int32_t> remaining(decideEdges ? vertexTriangles.size() : 0, kUnseen);
    bool followed = true;
    auto finished = [&remaining](int32_t k) {
        return k >= 0 && static_cast<size_t>(k) < remaining.size() &&
               remaining[static_cast<size_t>(k)] == 0;
    };
    auto decideAround = [&](int32_t k) {
        vertexTriangles[static_cast<size_t>(k)].ForEach([&](ZelTriangle* u) {
            for (int c = 0; c < 3; ++c) {
                if (u->v[c] != k) {
                    continue;
                }
                // The two edges that meet at corner c, each with its other end.
                const int edges[2] = {c, (c + 2) % 3};
                const int32_t ends[2] = {u->v[(c + 1) % 3], u->v[(c + 2) % 3]};
                for (int m = 0; m < 2; ++m) {
                    ZelTriangle* n = u->nb[edges[m]];
                    if (n && std::less<const ZelTriangle*>()(u, n) && finished(ends[m])) {
                        u->DecideEdge(edges[m], n);
                    }
                }
            }
        });
    };
    for (ZelTriangle* t : triangles) {
        if ((t->flags & ZelTriangle::kSmoothedCorners) != ZelTriangle::kSmoothedCorners &&
            !(t->normalSource & ZelTriangle::kExplicitNormals)) {
            for (int i = 0; i < 3; ++i) {
                const uint8_t bit = static_cast<uint8_t>(ZelTriangle::kSmoothedCorner0 << i);
                const size_t k = static_cast<size_t>(t->v[i]);
                if ((t->flags & bit) || t->v[i] < 0 || k >= vertexTriangles.size()) {
                    continue;
                }
                const ZelVertexTriangles& around = vertexTriangles[k];
                const size_t count = around.GetCount();
                near.resize(count);
                ZelVector sum(t->faceNormal);
                for (size_t j = 0; j < count; ++j) {
                    const ZelTriangle* u = around.At(j);
                    near[j] = u != t && within(u, t);
                    if (near[j]) {
                        sum = sum + u->faceNormal;
                    }
                }
                const ZelUnitVector n(sum);
                if (t->IsOnPositiveSide(n)) {
                    t->cn[i].Set(n.x, n.y, n.z);
                    t->SetFlag(bit);
                }
                for (size_t j = 0; j < count; ++j) {
                    ZelTriangle* u = around.At(j);
                    if (!near[j] || !u->IsOnPositiveSide(n)) {
                        continue;
                    }
                    const int c = u->v[0] == t->v[i] ? 0 : (u->v[1] == t->v[i] ? 1 : 2);
                    u->cn[c] = sum;
                    u->SetFlag(static_cast<uint8_t>(ZelTriangle::kSmoothedCorner0 << c));
                }
            }
        }
        if (!decideEdges || !followed) {
            continue;
        }
        for (int i = 0; i < 3; ++i) {
            const size_t k = static_cast<size_t>(t->v[i]);
            if (t->v[i] < 0 || k >= remaining.size()) {
                followed = false;
                break;
            }
            if (remaining[k] == kUnseen) {
                remaining[k] = static_cast<int32_t>(
                    std::min<size_t>(vertexTriangles[k].GetCount(), INT32_MAX));
            }
            if (--remaining[k] < 0) {
                followed = false;
                break;
            }
        }
        for (int i = 0; i < 3 && followed; ++i) {
            if (finished(t->v[i])) {
                decideAround(t->v[i]);
            }
        }
    }
    normalsValid = 1;
    if (!decideEdges) {
        return false;
    }
    // Every vertex reached must have been finished, or some edge may be undecided.
    for (size_t k = 0; k < remaining.size() && followed; ++k) {
        followed = remaining[k] == kUnseen || remaining[k] == 0;
    }
    return followed;
}

void ZelTriMesh::ComputeEdgeFlags() {
    InvalidateNormals();
    EdgeFlags(TriangleArray());
}

void ZelTriMesh::EdgeFlags(const std::vector<ZelTriangle*>& triangles) {
    for (ZelTriangle* t : triangles) {
        t->ComputeEdgeFlagsOnce();
    }
}

// A part gives every mesh its angle after each mesh is ended; a mesh whose normals and flags
// already follow that angle is left as it is, which is what computing them again would give.
void ZelTriMesh::SetThresholdAngle(float degrees) {
    if (NormalsValidFor(degrees)) {
        thresholdAngle = degrees;
        normalsValid = 1;
        stripsValid = 0;
        return;
    }
    ZelScopedTolerances scope(zelPointTolerance, degrees);
    thresholdAngle = degrees;
    normalsValid = 0;
    const std::vector<ZelTriangle*>& triangles = TrianglesInOrder();
    for (ZelTriangle* t : triangles) {
        t->ClearFlag(ZelTriangle::kSmoothedCorners);
    }
    if (!SmoothNormals(triangles, true)) {
        EdgeFlags(triangles);
    }
    // The array is kept only from a build to its threshold step.
    m_order.clear();
    m_order.shrink_to_fit();
    m_orderChanges = UINT64_MAX;
    stripsValid = 0;
    m_anglesValid = true;
    m_validAngle = degrees;
}

// A transform that does not keep angles changes what smoothing gives, so the normals no longer
// count as smoothed for any angle.
void ZelTriMesh::Transform(const ZelTransform& t) {
    InvalidateNormals();
    const size_t used = UsedVertexCount();
    for (size_t i = 0; i < used; ++i) {
        vertexArray[i].Transform(t);
    }
    ForEachTriangle([&t](ZelTriangle* tri) {
        for (ZelUnitVector& n : tri->cn) {
            n.Transform(t);
        }
        tri->faceNormal.Transform(t);
    });
    ComputeBoundBox();
    stripsValid = 0;
}

void ZelTriMesh::ComputeBoundBox() {
    const size_t used = UsedVertexCount();
    if (used == 0) {
        return;
    }
    ZelPoint lo = vertexArray[0], hi = vertexArray[0];
    for (size_t i = 1; i < used; ++i) {
        const ZelPoint& p = vertexArray[i];
        lo.Set(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi.Set(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    boxMin = lo;
    boxMax = hi;
}

ZelBoundBox ZelTriMesh::GetBoundBox(const ZelTransform& t) {
    ZelBoundBox box;
    const size_t used = UsedVertexCount();
    if (!surfaceVisible || triangleCount == 0 || used == 0) {
        return box;
    }
    for (size_t i = 0; i < used; ++i) {
        ZelPoint p = vertexArray[i];
        p.Transform(t);
        if (i == 0) {
            box.xmin = box.xmax = p.x;
            box.ymin = box.ymax = p.y;
            box.zmin = box.zmax = p.z;
            continue;
        }
        box.xmin = std::min(box.xmin, p.x);
        box.xmax = std::max(box.xmax, p.x);
        box.ymin = std::min(box.ymin, p.y);
        box.ymax = std::max(box.ymax, p.y);
        box.zmin = std::min(box.zmin, p.z);
        box.zmax = std::max(box.zmax, p.z);
    }
    box.valid = 1;
    return box;
}

double ZelTriMesh::GetSurfaceArea() {
    if (cachedArea > 1e-16f) {
        return cachedArea;
    }
    double sum = 0.0;
    ForEachTriangle([&sum](const ZelTriangle* t) {
        const ZelPoint p0 = t->GetVertex(t->v[0]), p1 = t->GetVertex(t->v[1]),
                       p2 = t->GetVertex(t->v[2]);
        const double a = p0.Distance(p1), b = p1.Distance(p2), c = p2.Distance(p0);
        const double s = (a + b + c) / 2.0;
        // A sliver whose product rounds below zero has no area, not a NaN one.
        const double product = s * (s - a) * (s - b) * (s - c);
        sum += product > 0.0 ? std::sqrt(product) : 0.0;
    });
    return sum;
}

void ZelTriMesh::SwitchTriMeshVisibility(int flag) {
    surfaceVisible = flag;
}

void ZelTriMesh::SetSimpleShadeMode(ZelShadeMode mode) {
    simpleShadeMode = mode;
}

// ---------------------------------------------------------------------------------------------
// Geometry record and archive record

int64_t ZelTriMesh::GeometrySize() {
    return ZelBasicElement::GeometrySize() + 12 * static_cast<int64_t>(vertexCount) +
           48 * static_cast<int64_t>(triangleCount);
}

void ZelTriMesh::CheckStorable() {
    const int64_t size = GeometrySize();
    if (size > kMaxStoredSize) {
        throw CArchiveException(CArchiveException::generic,
                                "triangle mesh too large to save: its geometry takes " +
                                    std::to_string(size) + " bytes, the format holds at most " +
                                    std::to_string(kMaxStoredSize));
    }
    if (vertexCount < 0 || static_cast<size_t>(vertexCount) > vertexArray.size() ||
        triangleCount != triangleList.GetCount()) {
        throw CArchiveException(CArchiveException::generic,
                                "triangle mesh counts do not match its data");
    }
}

void ZelTriMesh::WriteGeometry(ZelGeometryBuffer& buffer, size_t& offset) {
    CheckStorable();
    ZelBasicElement::WriteGeometry(buffer, offset);
    for (int32_t i = 0; i < vertexCount; ++i) {
        const ZelPoint& p = vertexArray[static_cast<size_t>(i)];
        const float xyz[3] = {p.x, p.y, p.z};
        buffer.Put(offset, xyz, sizeof xyz);
    }
    ForEachTriangle([&](const ZelTriangle* t) {
        uint8_t record[48];
        for (int c = 0; c < 3; ++c) {
            const float n[3] = {t->cn[c].x, t->cn[c].y, t->cn[c].z};
            std::memcpy(record + 12 * c, n, sizeof n);
        }
        std::memcpy(record + 36, t->v, sizeof t->v);
        buffer.Put(offset, record, sizeof record);
    });
}

void ZelTriMesh::ReadGeometry(ZelGeometryBuffer& buffer, size_t& offset) {
    ZelBasicElement::ReadGeometry(buffer, offset);
    if (vertexCount < 0 || triangleCount != triangleList.GetCount()) {
        throw CArchiveException(CArchiveException::generic,
                                "triangle mesh counts do not match its triangle list");
    }
    const uint64_t vertices = static_cast<uint64_t>(vertexCount);
    const uint64_t triangles = static_cast<uint64_t>(triangleCount);
    if (buffer.Remaining(offset) < 12 * vertices + 48 * triangles) {
        throw CArchiveException(CArchiveException::endOfFile, "triangle mesh geometry cut short");
    }
    // Everything is read and checked before the mesh changes.
    std::vector<ZelPoint> positions(vertices + kReadVertexSpare);
    for (uint64_t i = 0; i < vertices; ++i) {
        float xyz[3];
        buffer.Get(offset, xyz, sizeof xyz);
        positions[i].Set(xyz[0], xyz[1], xyz[2]);
    }
    struct Stored {
        float normals[9];
        int32_t index[3];
    };
    std::vector<Stored> stored(triangles);
    for (Stored& s : stored) {
        uint8_t record[48];
        buffer.Get(offset, record, sizeof record);
        std::memcpy(s.normals, record, sizeof s.normals);
        std::memcpy(s.index, record + 36, sizeof s.index);
        for (const int32_t k : s.index) {
            if (k < 0 || k >= vertexCount) {
                throw CArchiveException(CArchiveException::generic,
                                        "triangle corner index " + std::to_string(k) +
                                            " outside the " + std::to_string(vertexCount) +
                                            " vertices");
            }
        }
    }

    vertexArray.swap(positions);
    size_t at = 0;
    ForEachTriangle([&](ZelTriangle* t) {
        const Stored& s = stored[at++];
        for (int c = 0; c < 3; ++c) {
            t->cn[c] = ZelVector(s.normals[3 * c], s.normals[3 * c + 1], s.normals[3 * c + 2]);
            t->v[c] = s.index[c];
            t->nb[c] = nullptr;
        }
        const ZelPoint& p0 = vertexArray[static_cast<size_t>(t->v[0])];
        const ZelPoint& p1 = vertexArray[static_cast<size_t>(t->v[1])];
        const ZelPoint& p2 = vertexArray[static_cast<size_t>(t->v[2])];
        t->faceNormal = UnitCross(ZelUnitVector(Minus(p1, p0)), ZelUnitVector(Minus(p2, p0)));
    });
    ResetVertexTriangles(vertices + kReadVertexSpare);
    const std::vector<ZelTriangle*> list = TriangleArray();
    for (ZelTriangle* t : list) {
        for (int c = 0; c < 3; ++c) {
            vertexTriangles[static_cast<size_t>(t->v[c])].AddHead(t);
        }
    }
    // The edge flags follow the process-wide angle, not one SetThresholdAngle was given.
    InvalidateNormals();
    ClearFlags(list, ZelTriangle::kVisited | ZelTriangle::kLinkMark);
    LinkNeighbours(list);
    EdgeFlags(list);
    ClearFlags(list, ZelTriangle::kVisited | ZelTriangle::kLinkMark);
}

void ZelTriMesh::Serialize(CArchive& ar) {
    ZelBasicElement::Serialize(ar);
    if (ar.IsStoring()) {
        CheckStorable();
        ar << simpleShadeMode << vertexCount << triangleCount;
        ar.WriteCount(static_cast<DWORD>(triangleList.GetCount()));
        ForEachTriangle([&ar](const ZelTriangle* t) { ar.WriteObject(t); });
        ar << surfaceVisible << normalsValid << building << cachedArea;
        return;
    }
    int16_t simple = 0;
    int32_t vertices = 0, triangles = 0;
    ar >> simple >> vertices >> triangles;
    if (vertices < 0 || triangles < 0) {
        throw CArchiveException(CArchiveException::generic, "negative triangle mesh count");
    }
    const DWORD listed = ar.ReadCount();
    if (listed != static_cast<DWORD>(triangles)) {
        throw CArchiveException(CArchiveException::generic,
                                "triangle mesh holds " + std::to_string(listed) +
                                    " triangles, its count says " + std::to_string(triangles));
    }
    // Each triangle takes at least its two-byte tag.
    ar.EnsureRemaining(listed, 2);
    InvalidateNormals();
    DeleteTriangles();
    vertexArray.clear();
    vertexTriangles.clear();
    simpleShadeMode = simple;
    vertexCount = vertices;
    for (DWORD i = 0; i < listed; ++i) {
        ZelTriangle* t = ar.ReadObjectAs<ZelTriangle>();
        if (!t) {
            throw CArchiveException(CArchiveException::generic, "triangle mesh entry is empty");
        }
        if (t->ownedByMesh) {
            throw CArchiveException(CArchiveException::generic,
                                    "triangle stored twice in the triangle meshes");
        }
        t->ownedByMesh = true;
        triangleList.AddTail(t);
        ++triangleCount;
    }
    ar >> surfaceVisible >> normalsValid >> building >> cachedArea;
    stripsValid = 0;
}
