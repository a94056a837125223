#include "scenegraph/elements/ZelTriangle.h"

#include "scenegraph/elements/ZelAngleLimit.h"
#include "scenegraph/elements/ZelBasicElement.h"
#include "scenegraph/geometry/ZelGlobals.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <functional>
#include <utility>

const CRuntimeClass ZelTriangle::classZelTriangle = {"ZelTriangle", sizeof(ZelTriangle), 0, nullptr,
                                                     RUNTIME_CLASS(CObject)};
static const CClassRegistration kxClassReg_ZelTriangle(&ZelTriangle::classZelTriangle);

void ZelUnitNormal::SetUnit(float nx, float ny, float nz) {
    Set(nx, ny, nz);
    if (!ZelIsUnitWithinRounding(nx, ny, nz)) {
        Normalize();
    }
}

ZelUnitNormal& ZelUnitNormal::Transform(const ZelTransform& t) {
    ZelVector turned(x, y, z);
    turned.Transform(t);
    Set(turned.x, turned.y, turned.z);
    Normalize();
    return *this;
}

namespace {

// Face normals further apart than this never make a smooth edge, whatever the threshold.
constexpr float kMaxSmoothFaceAngle = 50.0f;

// Divides by the length rounded to single precision; a zero vector stays zero.
void NormalizeRaw(ZelUnitNormal& n) {
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (length > 0.0f) {
        n.Set(n.x / length, n.y / length, n.z / length);
    }
}

ZelUnitVector Negated(const ZelCartesianTriplette& n) {
    return ZelUnitVector(-n.x, -n.y, -n.z);
}

} // namespace

ZelTriangle::ZelTriangle() {
    for (ZelUnitNormal& n : cn) {
        n.z = 1.0f;
    }
}

ZelTriangle::ZelTriangle(int32_t i0, int32_t i1, int32_t i2, const ZelUnitVector& n0,
                         const ZelUnitVector& n1, const ZelUnitVector& n2)
    : v{i0, i1, i2} {
    cn[0].Set(n0.x, n0.y, n0.z);
    cn[1].Set(n1.x, n1.y, n1.z);
    cn[2].Set(n2.x, n2.y, n2.z);
}

ZelTriangle::ZelTriangle(int32_t i0, int32_t i1, int32_t i2, const float normals[9])
    : v{i0, i1, i2} {
    for (int i = 0; i < 3; ++i) {
        cn[i].Set(normals[3 * i], normals[3 * i + 1], normals[3 * i + 2]);
        NormalizeRaw(cn[i]);
    }
}

ZelTriangle* ZelTriangle::MakeStored(void* slot, uint16_t stored) {
    ZelTriangle* t = ::new (slot) ZelTriangle();
    t->flags = static_cast<uint8_t>(stored);
    t->normalSource = static_cast<uint8_t>(stored >> 8);
    return t;
}

void ZelTriangle::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        uint8_t record[kStoredRecordBytes];
        StoreRecord(record);
        ar.Write(record, sizeof record);
    } else {
        // One read for the record: a large mesh reads a million of them.
        uint8_t record[kStoredRecordBytes];
        ar.Read(record, sizeof record);
        float angle = 0.0f;
        std::memcpy(&angle, record + 2, sizeof angle);
        flags = record[0];
        normalSource = record[1];
        zelThresholdAngle = angle;
    }
}

void ZelTriangle::StoreRecord(uint8_t record[kStoredRecordBytes]) const {
    record[0] = static_cast<uint8_t>(flags);
    record[1] = static_cast<uint8_t>(normalSource);
    uint32_t angle;
    std::memcpy(&angle, &zelThresholdAngle, sizeof angle);
    for (int i = 0; i < 4; ++i) {
        record[2 + i] = static_cast<uint8_t>(angle >> (8 * i));
    }
}

double ZelTriangle::AngleBetween(const ZelCartesianTriplette& a, const ZelCartesianTriplette& b) {
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z;
    return std::acos(static_cast<double>(dot)) * kDegreesPerRadian;
}

int ZelTriangle::NeighbourIndexOf(const ZelTriangle* t) const {
    for (int j = 0; j < 3; ++j) {
        if (Neighbour(j) == t) {
            return j;
        }
    }
    return -1;
}

namespace {
// The edge two corners make: {0, 1} is edge 0, {1, 2} edge 1, any other pair edge 2.
int EdgeOfCorners(int a, int b) {
    if ((a == 0 && b == 1) || (a == 1 && b == 0)) {
        return 0;
    }
    if ((a == 1 && b == 2) || (a == 2 && b == 1)) {
        return 1;
    }
    return 2;
}
} // namespace

namespace {
bool RepeatsACorner(const ZelTriangle* t) {
    return t->v[0] == t->v[1] || t->v[1] == t->v[2] || t->v[2] == t->v[0];
}
} // namespace

int ZelTriangle::LinkTriangles(ZelTriangle* other) {
    // An edge of no length, or a triangle's own edge, is shared with nothing: such links would
    // not refer back across the same two vertices, and the orientation flood would follow them.
    if (other == this || RepeatsACorner(this) || RepeatsACorner(other)) {
        return 0;
    }
    int mine[2], theirs[2];
    int pairs = 0;
    for (int i = 0; i < 3 && pairs < 2; ++i) {
        for (int k = 0; k < 3; ++k) {
            if (other->v[k] == v[i]) {
                mine[pairs] = i;
                theirs[pairs] = k;
                ++pairs;
                break;
            }
        }
    }
    if (pairs < 2) {
        return 0;
    }
    const int e = EdgeOfCorners(mine[0], mine[1]);
    const int f = EdgeOfCorners(theirs[0], theirs[1]);
    if (Neighbour(e) || other->Neighbour(f)) {
        return 0;
    }
    SetNeighbour(e, other);
    other->SetNeighbour(f, this);
    return 1;
}

int ZelTriangle::IsSmoothEdge(int e) const {
    if (e < 0 || e > 2 || !Neighbour(e)) {
        return 0;
    }
    return (flags & (kSmoothEdge0 << e)) ? 1 : 0;
}

void ZelTriangle::ComputeEdgeFlags() {
    for (int e = 0; e < 3; ++e) {
        ZelTriangle* n = Neighbour(e);
        if (!n || n->IsVisited()) {
            continue;
        }
        if (!DecideEdge(e, n)) {
            return;
        }
    }
}

void ZelTriangle::ComputeEdgeFlagsOnce() {
    for (int e = 0; e < 3; ++e) {
        ZelTriangle* n = Neighbour(e);
        if (!n || !std::less<const ZelTriangle*>()(this, n)) {
            continue;
        }
        if (!DecideEdge(e, n)) {
            return;
        }
    }
}

bool ZelTriangle::RunsSameWay(int e, const ZelTriangle* n) const {
    const int j = n->NeighbourIndexOf(this);
    return j >= 0 && v[e] == n->v[j] && v[(e + 1) % 3] == n->v[(j + 1) % 3];
}

namespace {

// The limits in force: the threshold follows the process-wide angle, so it is worked out again
// only when that angle changes. Edges are decided on several threads at once while a scene is
// read, and the angle only changes between such times: the limit is made again under a lock.
const ZelAngleLimit& ThresholdLimit() {
    static std::mutex remaking;
    static ZelAngleLimit limit(zelThresholdAngle);
    static std::atomic<uint32_t> madeFor{std::bit_cast<uint32_t>(limit.Degrees())};
    const uint32_t angle = std::bit_cast<uint32_t>(zelThresholdAngle);
    if (madeFor.load(std::memory_order_acquire) != angle) {
        std::lock_guard<std::mutex> lock(remaking);
        if (madeFor.load(std::memory_order_relaxed) != angle) {
            limit = ZelAngleLimit(std::bit_cast<float>(angle));
            madeFor.store(angle, std::memory_order_release);
        }
    }
    return limit;
}
const ZelAngleLimit kFaceLimit(kMaxSmoothFaceAngle);

// A limit of the caller's own, made again on each thread only when the angle changes.
const ZelAngleLimit& LimitOf(float degrees) {
    thread_local ZelAngleLimit limit(degrees);
    if (std::bit_cast<uint32_t>(limit.Degrees()) != std::bit_cast<uint32_t>(degrees)) {
        limit = ZelAngleLimit(degrees);
    }
    return limit;
}

// SmoothAcross against the given threshold limit.
int SmoothAcrossWithin(const ZelTriangle& t, int e, const ZelTriangle* n,
                       const ZelAngleLimit& threshold) {
    const int j = n->NeighbourIndexOf(&t);
    if (j < 0) {
        return -1;
    }
    const ZelUnitVector mineEdge(t.cn[e] + t.cn[(e + 1) % 3]);
    const ZelUnitVector theirEdge(n->cn[j] + n->cn[(j + 1) % 3]);
    // An undefined angle counts as within. Both tests compare the two sides symmetrically, so
    // either triangle of the edge decides it alike.
    return !threshold.Reached(mineEdge, theirEdge, false) &&
                   !kFaceLimit.Reached(t.faceNormal, n->faceNormal, true)
               ? 1
               : 0;
}

} // namespace

int ZelTriangle::SmoothAcross(int e, const ZelTriangle* n) const {
    return SmoothAcrossWithin(*this, e, n, ThresholdLimit());
}

int ZelTriangle::SmoothAcross(int e, const ZelTriangle* n, float degrees) const {
    return SmoothAcrossWithin(*this, e, n, LimitOf(degrees));
}

bool ZelTriangle::DecideEdge(int e, ZelTriangle* n) {
    const int smoothAcross = SmoothAcross(e, n);
    if (smoothAcross < 0) {
        ZelShowMessage("WARNING SOME TRIANGLES ARE NOT WELL LINKED!!!");
        return false;
    }
    const int j = n->NeighbourIndexOf(this);
    const bool smooth = smoothAcross == 1;
    if (smooth) {
        SetFlag(static_cast<uint8_t>(kSmoothEdge0 << e));
        n->SetFlag(static_cast<uint8_t>(kSmoothEdge0 << j));
    } else {
        ClearFlag(static_cast<uint8_t>(kSmoothEdge0 << e));
        n->ClearFlag(static_cast<uint8_t>(kSmoothEdge0 << j));
    }
    return true;
}

namespace {

// Marks t visited and flips every unvisited neighbour that runs a shared edge the same way as t.
// After a flip the scan goes on from edge 1. A neighbour is flipped once in a scan: one whose
// corners welded together, or that lies across two of t's edges, may run an edge the same way
// again after its flip, and flipping it back and forth would never end.
void OrientNeighbours(ZelTriangle* t, ZelTriangle::OrientWork& work) {
    t->SetFlag(ZelTriangle::kVisited);
    ++work.visits;
    const ZelTriangle* flipped[3] = {nullptr, nullptr, nullptr};
    int flips = 0;
    for (int e = 0; e < 3; ++e) {
        ZelTriangle* n = t->Neighbour(e);
        if (!n || n->IsVisited() || std::find(flipped, flipped + flips, n) != flipped + flips) {
            continue;
        }
        if (t->RunsSameWay(e, n)) {
            n->Flip();
            ++work.flips;
            flipped[flips++] = n;
            e = 0; // the loop's increment makes it edge 1
        }
    }
}

} // namespace

// A depth-first flood with an explicit stack: each frame is a triangle and the next neighbour
// to enter, so the order of visits and flips is that of the plain recursion, for any size.
int ZelTriangle::PropagateOrientation() {
    std::vector<OrientFrame> stack;
    return PropagateOrientation(stack);
}

int ZelTriangle::PropagateOrientation(std::vector<OrientFrame>& stack, OrientWork* work) {
    OrientWork counted;
    OrientWork& w = work != nullptr ? *work : counted;
    stack.clear();
    OrientNeighbours(this, w);
    stack.push_back({this, 0});
    while (!stack.empty()) {
        OrientFrame& top = stack.back();
        ZelTriangle* n = top.triangle->Neighbour(top.next++);
        // A frame whose last neighbour this is has nothing left to do once that neighbour's
        // flood returns, so it goes now and the stack stays shorter.
        if (top.next > 2) {
            stack.pop_back();
        }
        if (n && !n->IsVisited()) {
            OrientNeighbours(n, w);
            stack.push_back({n, 0});
        }
    }
    return 1;
}

bool ZelTriangle::IsOnPositiveSide(const std::vector<ZelVertex>& vertices,
                                   const ZelCartesianTriplette& w) const {
    const ZelPoint p0 = GetVertex(vertices, v[0]);
    const ZelUnitNormal& n = faceNormal;
    const float d = -(n.x * p0.x + n.y * p0.y + n.z * p0.z);
    return n.x * (p0.x + w.x) + n.y * (p0.y + w.y) + n.z * (p0.z + w.z) + d > 0.0f;
}

ZelTriangle& ZelTriangle::Flip() {
    const int s0 = IsSmoothEdge(0);
    const int s2 = IsSmoothEdge(2);
    std::swap(v[1], v[2]);
    const ZelCartesianTriplette old1(cn[1]);
    const ZelCartesianTriplette old2(cn[2]);
    cn[2] = old1; // ZelUnitVector assignment renormalises
    cn[1] = old2;
    std::swap(m_nb[0], m_nb[2]);
    ClearFlag(kSmoothEdge0 | (kSmoothEdge0 << 2));
    if (s0) {
        SetFlag(kSmoothEdge0 << 2);
    }
    if (s2) {
        SetFlag(kSmoothEdge0);
    }
    for (ZelUnitNormal& n : cn) {
        n = Negated(n);
    }
    faceNormal = Negated(faceNormal);
    return *this;
}
