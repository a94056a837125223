// Building a mesh: the triangles of a Begin/End pair, welding their corners by the point
// tolerance, linking neighbours and orienting them, and welding again at a new tolerance.
#include "scenegraph/elements/ZelTriMesh.h"

#include "scenegraph/elements/ZelTriMeshDetail.h"
#include "interfaces/ISceneGraphBatch.h"
#include "scenegraph/geometry/ZelGlobals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>

using namespace ZelTriMeshDetail;

namespace {

// Vertex array beyond the triangle count when welding, at most; a small mesh takes as many
// spare entries as it has triangles.
constexpr size_t kVertexSpare = 300;
constexpr size_t kShrinkBelowBytes = size_t{1} << 20;
constexpr float kFlatAxis = 1e-5f;
constexpr float kMargin = 0.001f;
constexpr double kCellsPerTriangle = 10.0; // about one weld cell per ten triangles
constexpr float kZeroNormalSquared = 1e-10f;
// Scratch a thread keeps from one mesh to the next, at most: a large mesh's goes back.
constexpr size_t kKeepScratchBytes = size_t{1} << 20;

// Where the vertices of a mesh whose room fits in kShrinkBelowBytes are welded, kept for the
// next mesh: the mesh then takes an array of exactly its vertices, once.
ZelSpare<std::vector<ZelVertex>> spareWelded;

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

// unit(unit(P1 - P0) x unit(P2 - P0))
ZelUnitVector FaceNormalOf(const ZelPoint& p0, const ZelPoint& p1, const ZelPoint& p2) {
    return UnitCross(Minus(p1, p0), ZelUnitVector(Minus(p2, p0)));
}

// The side test of ZelTriangle::IsOnPositiveSide, always against corner p0, in single precision.
bool Agrees(const ZelCartesianTriplette& f, const ZelPoint& p0, const float* n) {
    const float d = -(f.x * p0.x + f.y * p0.y + f.z * p0.z);
    return f.x * (p0.x + n[0]) + f.y * (p0.y + n[1]) + f.z * (p0.z + n[2]) + d > 0.0f;
}

void Negate(ZelUnitNormal& n) {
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

// At most as many cells across an extent as keep each as wide as the tolerance: a point then
// finds its twins in the cells next to its own, where narrower cells would have it read every
// cell its tolerance reaches, which for a tolerance near the model's size is the whole grid.
int32_t NoNarrowerThan(int32_t cells, double extent, double tol) {
    const double widest = std::floor(std::fabs(extent) / tol);
    if (!(tol > 0.0) || !(widest < static_cast<double>(cells))) {
        return cells;
    }
    return widest >= 1.0 ? static_cast<int32_t>(widest) : 1;
}

} // namespace

void ZelTriMesh::BeginTriMesh() {
    GeometryChanged();
    building = 1;
    stripsValid = 0;
    ReturnSoup();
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

void* ZelTriMesh::TailSlot() {
    FollowMovedTriangles(triangleList.Reserve(1));
    return triangleList.SlotAt(triangleList.Size());
}

void ZelTriMesh::AppendTriangle(const ZelPoint& p0, const ZelPoint& p1, const ZelPoint& p2) {
    GeometryChanged();
    if (!m_soup) {
        TakeSoup();
    }
    RawPoints& rawPoints = m_soup->rawPoints;
    rawPoints.PushBack({p0.x, p0.y, p0.z});
    rawPoints.PushBack({p1.x, p1.y, p1.z});
    rawPoints.PushBack({p2.x, p2.y, p2.z});
    triangleList.Made(1);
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
    auto* t = ::new (TailSlot()) ZelTriangle(0, 1, 2, f, f, f);
    t->faceNormal = f;
    AppendTriangle(p0, p1, p2);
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
    bool reversed = false;
    const ZelTriangle* t = MakeWithNormals(
        points, normals, triNorm, [this] { return TailSlot(); }, reversed);
    if (t != nullptr) {
        const ZelPoint p0(points[0], points[1], points[2]), p1(points[3], points[4], points[5]),
            p2(points[6], points[7], points[8]);
        reversed ? AppendTriangle(p0, p2, p1) : AppendTriangle(p0, p1, p2);
    }
}

template <class Slot>
ZelTriangle* ZelTriMesh::MakeWithNormals(const float points[9], const float normals[9],
                                         const float* triNorm, Slot&& slot, bool& reversed) const {
    reversed = false;
    const ZelPoint p0(points[0], points[1], points[2]), p1(points[3], points[4], points[5]),
        p2(points[6], points[7], points[8]);
    ZelUnitVector computed;
    if (IsDegenerate(p0, p1, p2, computed)) {
        return nullptr;
    }
    float given[9];
    std::memcpy(given, normals, sizeof given);
    ZelVector f;
    if (!triNorm) {
        for (int i = 0; i < 3; ++i) {
            if (SquaredLength(given + 3 * i) < kZeroNormalSquared) {
                // As AddTriangle3P makes it: the face normal at every corner, smoothed later.
                auto* t = ::new (slot()) ZelTriangle(0, 1, 2, computed, computed, computed);
                t->faceNormal = computed;
                return t;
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
    auto* t = ::new (slot()) ZelTriangle(0, 1, 2, given);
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
    if (votes == 2 || votes == 1) {
        for (int i = 0; i < 3; ++i) {
            if (agrees[i] == (votes == 1)) {
                Negate(t->cn[i]);
            }
        }
        reversed = votes == 1;
    } else if (votes == 0) {
        reversed = true;
    }
    if (reversed) {
        const ZelCartesianTriplette n1(t->cn[1]);
        t->cn[1].Set(t->cn[2].x, t->cn[2].y, t->cn[2].z);
        t->cn[2].Set(n1.x, n1.y, n1.z);
        f = ZelUnitVector(ZelVector(-f.x, -f.y, -f.z));
    }
    t->faceNormal = f;
    return t;
}

void ZelTriMesh::AddTriangles(size_t count, const void* points, const void* normals) {
    if (!building || count == 0) {
        return;
    }
    constexpr size_t kTriangleBytes = 9 * sizeof(float);
    const auto* pointBytes = static_cast<const unsigned char*>(points);
    const auto* normalBytes = static_cast<const unsigned char*>(normals);
    auto corners = [&](size_t i, float p[9]) {
        std::memcpy(p, pointBytes + i * kTriangleBytes, kTriangleBytes);
    };
    GeometryChanged();
    if (!m_soup) {
        TakeSoup();
    }
    // Room first: once triangles are made, nothing but handing them over is left to do. Each
    // triangle is made in the slot its position in the batch gives; those that follow a
    // dropped one then move up, in order.
    FollowMovedTriangles(triangleList.Reserve(count));
    const size_t base = triangleList.Size();
    // Per triangle: 0 dropped, 1 made, 2 made with its last two corners swapped.
    enum : uint8_t { kDropped, kMade, kReversed };
    std::vector<uint8_t> outcome(count);
    InSlices(count, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            float p[9], n[9];
            corners(i, p);
            if (normalBytes != nullptr) {
                std::memcpy(n, normalBytes + i * kTriangleBytes, kTriangleBytes);
            } else {
                FaceNormalAtCorners(p, n);
            }
            bool reversed = false;
            const ZelTriangle* t = MakeWithNormals(
                p, n, nullptr, [&] { return triangleList.SlotAt(base + i); }, reversed);
            outcome[i] = t == nullptr ? kDropped : reversed ? kReversed : kMade;
        }
    });
    RawPoints& rawPoints = m_soup->rawPoints;
    const size_t rawBefore = rawPoints.Size();
    size_t made = 0;
    try {
        for (size_t i = 0; i < count; ++i) {
            if (outcome[i] == kDropped) {
                continue;
            }
            float p[9];
            corners(i, p);
            const int second = outcome[i] == kReversed ? 6 : 3, third = 9 - second;
            rawPoints.PushBack({p[0], p[1], p[2]});
            rawPoints.PushBack({p[second], p[second + 1], p[second + 2]});
            rawPoints.PushBack({p[third], p[third + 1], p[third + 2]});
            if (made != i) {
                // Not linked yet: its bytes are all of it.
                std::memcpy(triangleList.SlotAt(base + made), triangleList.SlotAt(base + i),
                            sizeof(ZelTriangle));
            }
            ++made;
        }
    } catch (...) {
        // Room for the corners ran out part way: the batch is taken back whole.
        rawPoints.Truncate(rawBefore);
        throw;
    }
    triangleList.Made(made);
    triangleCount += static_cast<int32_t>(made);
}

void ZelTriMesh::EndTriMesh() {
    GeometryChanged();
    building = 0;
    if (!m_soup || m_soup->rawPoints.Empty()) {
        return;
    }
    const RawPoints& rawPoints = m_soup->rawPoints;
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

    ZelTriangleSpan triangles = TrianglesInOrder();
    Weld(triangles);
    // Linking leaves no triangle visited. When no linked pair is wound against another, the
    // orientation flood would flip nothing, and it leaves no mark either: it is skipped.
    if (LinkNeighbours(triangles)) {
        Orient(triangles);
    }
}

ZelSpare<ZelTriMesh::Soup>& ZelTriMesh::SpareSoup() {
    static ZelSpare<Soup> spare;
    return spare;
}

void ZelTriMesh::TakeSoup() {
    m_soup = SpareSoup().Take();
    if (!m_soup) {
        m_soup = std::make_unique<Soup>();
    }
}

void ZelTriMesh::ReturnSoup() {
    if (!m_soup) {
        return;
    }
    m_soup->rawPoints.ClearKeepingFirst();
    m_soup->weldGrid.Reset(kKeepScratchBytes);
    SpareSoup().Give(std::move(m_soup));
}

// Each raw point becomes the earliest vertex it equals in its own grid cell; when its cell has
// none, the earliest it equals in the cells its tolerance reaches (a point just across a cell
// boundary from its twin), else a new vertex.
void ZelTriMesh::Weld(ZelTriangleSpan triangles) {
    const RawPoints& rawPoints = m_soup->rawPoints;
    WeldGrid& weldGrid = m_soup->weldGrid;
    const size_t count = triangles.size();
    const double dx = static_cast<double>(boxMax.x) - boxMin.x;
    const double dy = static_cast<double>(boxMax.y) - boxMin.y;
    const double dz = static_cast<double>(boxMax.z) - boxMin.z;
    const double tol = zelPointTolerance;
    const int32_t nx = NoNarrowerThan(CellCount(static_cast<double>(count), dx, dy), dx, tol);
    const int32_t ny = NoNarrowerThan(CellCount(static_cast<double>(count), dy, dx), dy, tol);
    const int32_t width = nx + 1, height = ny + 1;
    const double scaleX = nx / std::fabs(dx), scaleY = ny / std::fabs(dy);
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
    // touched: a closed mesh has about half as many vertices as triangles. A small mesh welds
    // into the thread's scratch and takes exactly its vertices afterwards; a large one welds
    // in place, in room whose unused pages are never touched, as copying would cost more.
    const size_t room = count + std::min(count, kVertexSpare);
    const bool inScratch = room * sizeof(ZelVertexTriangles) < kShrinkBelowBytes;
    std::unique_ptr<std::vector<ZelVertex>> scratch;
    if (inScratch) {
        scratch = spareWelded.Take();
        if (!scratch) {
            scratch = std::make_unique<std::vector<ZelVertex>>();
        }
    }
    std::vector<ZelVertex>& welded = inScratch ? *scratch : vertexArray;
    vertexArray.clear();
    welded.clear();
    welded.reserve(room);
    vertexTriangles.clear();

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
        auto equals = [&](int32_t k) { return SamePoint(welded[static_cast<size_t>(k)], p, tol); };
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
            welded.emplace_back(p.x, p.y, p.z);
            weldGrid.Add(cx, cy, p.z, k);
        }
        t->v[c] = k;
    }
    vertexCount = next;
    ReturnSoup();
    if (inScratch) {
        std::vector<ZelVertex>(welded.begin(), welded.end()).swap(vertexArray);
        welded.clear();
        spareWelded.Give(std::move(scratch));
    }
    // The per-vertex table once the vertices are counted, in the order of the corners, made
    // once at its size. `triangles` is the triangle list itself, which the table's numbers
    // index.
    vertexTriangles.Build(static_cast<size_t>(next), corners);
}

namespace {

// A triangle whose corners welded onto fewer than three vertices has an edge of no length; it
// shares no edge with any triangle.
bool HasThreeCorners(const ZelTriangle* t) {
    return t->v[0] != t->v[1] && t->v[1] != t->v[2] && t->v[2] != t->v[0];
}

// The edge of t that joins vertices p and q, or -1.
int EdgeJoining(const ZelTriangle* t, int32_t p, int32_t q) {
    for (int f = 0; f < 3; ++f) {
        const int32_t a = t->v[f], b = t->v[(f + 1) % 3];
        if ((a == p && b == q) || (a == q && b == p)) {
            return f;
        }
    }
    return -1;
}

// Triangles looked at for one edge, at most: more than this many only around both ends of an
// edge, where corners welded together by the thousand; such an edge may stay unlinked.
constexpr size_t kMostLinkLooks = 1024;

} // namespace

// Each triangle, in array order, links each of its edges not linked yet with the latest later
// triangle across that edge whose own edge there is free, as a scan of its three per-vertex lists
// would: the lists hold their triangles latest first, and the edges of one triangle link
// independently of each other (a triangle with all three of its corners links across its edge 0
// only). Only the shorter of an edge's two lists is walked, so the centre of a large fan costs
// its fan once per edge that reaches it from a vertex of few. The link mark keeps a triangle
// that was already a centre from linking again. After its turn a triangle gains no more links,
// so its neighbours are then looked at for a pair wound against each other, while they are still
// in cache: the answer says whether orienting can change anything.
bool ZelTriMesh::LinkNeighbours(ZelTriangleSpan triangles) {
    bool opposed = false;
    auto look = [&opposed](const ZelTriangle* a) {
        for (int e = 0; e < 3 && !opposed; ++e) {
            opposed = a->Neighbour(e) && a->RunsSameWay(e, a->Neighbour(e));
        }
    };
    auto listOf = [this](int32_t k) -> std::optional<ZelVertexTrianglesView> {
        if (k >= 0 && static_cast<size_t>(k) < vertexTriangles.size()) {
            return vertexTriangles[static_cast<size_t>(k)];
        }
        return std::nullopt;
    };
    for (ZelTriangle* a : triangles) {
        a->SetFlag(ZelTriangle::kLinkMark);
        a->ClearFlag(ZelTriangle::kVisited);
        if (!HasThreeCorners(a)) {
            continue;
        }
        for (int e = 0; e < 3; ++e) {
            const int32_t p = a->v[e], q = a->v[(e + 1) % 3], r = a->v[(e + 2) % 3];
            const std::optional<ZelVertexTrianglesView> atP = listOf(p), atQ = listOf(q);
            if (a->Neighbour(e) || !atP || !atQ) {
                continue;
            }
            const ZelVertexTrianglesView walk = atP->GetCount() <= atQ->GetCount() ? *atP : *atQ;
            const size_t looks = std::min(walk.GetCount(), kMostLinkLooks);
            for (size_t i = 0; i < looks; ++i) {
                ZelTriangle* b = walk.At(i);
                if (b == a || (b->flags & ZelTriangle::kLinkMark) || !HasThreeCorners(b) ||
                    (e != 0 && (b->v[0] == r || b->v[1] == r || b->v[2] == r))) {
                    continue;
                }
                const int f = EdgeJoining(b, p, q);
                if (f >= 0 && !b->Neighbour(f)) {
                    a->SetNeighbour(e, b);
                    b->SetNeighbour(f, a);
                    break;
                }
            }
        }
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
bool ZelTriMesh::OrientByWinding(ZelTriangleSpan triangles) {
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
                ZelTriangle* n = t->Neighbour(e);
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

void ZelTriMesh::Orient(ZelTriangleSpan triangles) {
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
    GeometryChanged();
    pointTolerance = tolerance;
    ZelScopedTolerances scope(tolerance, thresholdAngle);

    std::vector<size_t> removed;
    for (size_t i = 0; i < triangleList.Size(); ++i) {
        ZelTriangle* t = triangleList[i];
        const ZelPoint p0 = CornerOf(t, 0), p1 = CornerOf(t, 1), p2 = CornerOf(t, 2);
        if (p0.IsEqual(p1) || p1.IsEqual(p2) || p2.IsEqual(p0)) {
            Unlink(t);
            removed.push_back(i);
        }
    }
    RemoveUnlinked(removed);

    const int32_t count = static_cast<int32_t>(UsedVertexCount());
    const int32_t lists = static_cast<int32_t>(std::min<size_t>(vertexTriangles.size(), INT32_MAX));
    for (int32_t n = 0; n < count - 1 && n < lists; ++n) {
        for (int32_t i = n + 1; i < count && i < lists; ++i) {
            if (vertexTriangles[static_cast<size_t>(i)].IsEmpty() ||
                !vertexArray[static_cast<size_t>(n)].IsEqual(vertexArray[static_cast<size_t>(i)])) {
                continue;
            }
            ZelVertexTriangles& from = vertexTriangles.List(static_cast<size_t>(i));
            from.ForEach([i, n](ZelTriangle* t) {
                for (int c = 0; c < 3; ++c) {
                    if (t->v[c] == i) {
                        t->v[c] = n;
                        return;
                    }
                }
                ZelShowMessage("Errors in Triangles!!!");
            });
            ZelVertexTriangles& into = vertexTriangles.List(static_cast<size_t>(n));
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
    const size_t at = triangleList.IndexOf(t);
    if (at != SIZE_MAX) {
        Unlink(t);
        RemoveUnlinked({at});
    }
}

void ZelTriMesh::RemoveUnlinked(const std::vector<size_t>& positions) {
    if (positions.empty()) {
        return;
    }
    vertexTriangles.Renumber(positions);
    triangleList.RemoveAt(positions);
    triangleCount -= static_cast<int32_t>(positions.size());
}

void ZelTriMesh::Unlink(ZelTriangle* t) {
    GeometryChanged();
    stripsValid = 0;
    for (int e = 0; e < 3; ++e) {
        if (ZelTriangle* n = t->Neighbour(e)) {
            const int j = n->NeighbourIndexOf(t);
            if (j >= 0) {
                n->ClearFlag(static_cast<uint8_t>(ZelTriangle::kSmoothEdge0 << j));
                n->SetNeighbour(j, nullptr);
            } else {
                ZelShowMessage("Cazzo!");
            }
        }
        t->SetNeighbour(e, nullptr);
        const size_t k = static_cast<size_t>(t->v[e]);
        if (t->v[e] >= 0 && k < vertexTriangles.size()) {
            vertexTriangles.List(k).RemoveFirst(t);
        }
    }
}
