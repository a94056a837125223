#include "scenegraph/elements/ZelTriangle.h"

#include "scenegraph/elements/ZelAngleLimit.h"
#include "scenegraph/elements/ZelBasicElement.h"
#include "scenegraph/geometry/ZelGlobals.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <functional>
#include <mutex>
#include <utility>

#include <pthread.h>
#include <sys/mman.h>

IMPLEMENT_SERIAL(ZelTriangle, CObject, 0)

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
        if (nb[j] == t) {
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
    if (nb[e] || other->nb[f]) {
        return 0;
    }
    nb[e] = other;
    other->nb[f] = this;
    return 1;
}

int ZelTriangle::IsSmoothEdge(int e) const {
    if (e < 0 || e > 2 || !nb[e]) {
        return 0;
    }
    return (flags & (kSmoothEdge0 << e)) ? 1 : 0;
}

void ZelTriangle::ComputeEdgeFlags() {
    for (int e = 0; e < 3; ++e) {
        ZelTriangle* n = nb[e];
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
        ZelTriangle* n = nb[e];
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
        ZelTriangle* n = t->nb[e];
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
        ZelTriangle* n = top.triangle->nb[top.next++];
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
    std::swap(nb[0], nb[2]);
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

// --- allocation ------------------------------------------------------------------------------

// Under AddressSanitizer every triangle is its own allocation, so a use after deletion is caught.
#if defined(__SANITIZE_ADDRESS__)
void* ZelTriangle::operator new(std::size_t size) {
    return ::operator new(size);
}
void ZelTriangle::operator delete(void* p) noexcept {
    ::operator delete(p);
}
void ZelTriangle::TakeUnmadeSlots(size_t n, std::vector<void*>& slots) {
    slots.reserve(slots.size() + n);
    for (size_t i = 0; i < n; ++i) {
        slots.push_back(::operator new(sizeof(ZelTriangle)));
    }
}
#else
namespace {

// Blocks of triangle-sized slots. Fresh slots are handed out in address order, so a mesh's
// triangles lie side by side in the order they were made and the walks over a large mesh read
// memory in sequence. Released slots are kept in chunks, each chunk itself a released slot that
// lists others: releasing a large mesh then writes to one slot in eighteen instead of to every
// one. Slots are taken and given back on the scene graph's one thread (a triangle may be made
// in its slot on another). When the last triangle goes, the blocks go back to the system, so a
// scene that is cleared does not keep its memory. The state is plain data with no destructor,
// so triangles deleted while the library unloads still find it.
union TriangleSlot;

constexpr std::size_t kChunkSlots = (sizeof(ZelTriangle) - 2 * sizeof(void*)) / sizeof(void*);

struct FreeChunk {
    FreeChunk* previous;
    std::size_t count;
    TriangleSlot* slots[kChunkSlots];
};

union TriangleSlot {
    FreeChunk chunk;
    alignas(ZelTriangle) unsigned char bytes[sizeof(ZelTriangle)];
};
static_assert(sizeof(TriangleSlot) == sizeof(ZelTriangle));

// Blocks of one large page each, aligned to it and marked for the kernel to back with a large
// page: the walks over a large mesh then do not miss the address translation cache on every few
// triangles.
constexpr std::size_t kBlockBytes = std::size_t{2} << 20;
constexpr std::size_t kBlockSlots = kBlockBytes / sizeof(TriangleSlot);

// The blocks are listed apart from them: taking a slot never touches a block's memory, which
// the thread that makes the triangle then touches first.
struct TrianglePool {
    TriangleSlot** blocks;
    std::size_t blockCount;
    std::size_t blockCapacity;
    TriangleSlot* fresh; // next slot of the newest block never handed out
    TriangleSlot* freshEnd;
    FreeChunk* chunks; // the newest chunk of released slots
    std::size_t live;
};

TrianglePool pool = {nullptr, 0, 0, nullptr, nullptr, nullptr, 0};

// While a scene makes its triangles one by one on its thread, the next block is made ready on a
// helper thread that touches every page of it: the faults that back a block with memory, slow
// on fresh memory, are then not taken by the thread making triangles. Only once a scene has
// filled two blocks, so a small scene keeps no spare block. Plain data, like the pool.
constexpr std::size_t kSmallestPage = 4096;
constexpr std::size_t kBlocksBeforePreparing = 2;

struct PreparedBlock {
    pthread_t helper;
    bool started;
    std::atomic<bool> done;
    void* memory; // the helper's block, read once it is done
};

PreparedBlock prepared = {};

void* AllocateBlock() {
    void* memory = std::aligned_alloc(kBlockBytes, kBlockBytes);
    if (memory != nullptr) {
        madvise(memory, kBlockBytes, MADV_HUGEPAGE);
    }
    return memory;
}

void* PrepareBlock(void*) {
    auto* memory = static_cast<unsigned char*>(AllocateBlock());
    if (memory != nullptr) {
        for (std::size_t at = 0; at < kBlockBytes; at += kSmallestPage) {
            memory[at] = 0;
        }
    }
    prepared.memory = memory;
    prepared.done.store(true, std::memory_order_release);
    return nullptr;
}

void StartPreparing() {
    if (prepared.started) {
        return;
    }
    prepared.done.store(false, std::memory_order_relaxed);
    prepared.memory = nullptr;
    prepared.started = pthread_create(&prepared.helper, nullptr, PrepareBlock, nullptr) == 0;
}

// The prepared block when its helper has finished (never waiting for it), else null.
void* TakePrepared() {
    if (!prepared.started || !prepared.done.load(std::memory_order_acquire)) {
        return nullptr;
    }
    pthread_join(prepared.helper, nullptr);
    prepared.started = false;
    return std::exchange(prepared.memory, nullptr);
}

void StopPreparing() {
    if (!prepared.started) {
        return;
    }
    pthread_join(prepared.helper, nullptr);
    prepared.started = false;
    std::free(std::exchange(prepared.memory, nullptr));
}

// `oneByOne`: the slot goes to a triangle made on this thread now, so the next block is worth
// preparing; slots taken for other threads to fill are faulted in by those threads.
void GrowPool(bool oneByOne) {
    if (pool.blockCount == pool.blockCapacity) {
        const std::size_t capacity = pool.blockCapacity == 0 ? 64 : 2 * pool.blockCapacity;
        void* grown = std::realloc(pool.blocks, capacity * sizeof(TriangleSlot*));
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        pool.blocks = static_cast<TriangleSlot**>(grown);
        pool.blockCapacity = capacity;
    }
    void* memory = TakePrepared();
    if (memory == nullptr) {
        memory = AllocateBlock();
    }
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    auto* block = static_cast<TriangleSlot*>(memory);
    pool.blocks[pool.blockCount++] = block;
    pool.fresh = block;
    pool.freshEnd = block + kBlockSlots;
    if (oneByOne && pool.blockCount >= kBlocksBeforePreparing) {
        StartPreparing();
    }
}

void ReleasePool() {
    StopPreparing();
    for (std::size_t i = 0; i < pool.blockCount; ++i) {
        std::free(pool.blocks[i]);
    }
    std::free(pool.blocks);
    pool.blocks = nullptr;
    pool.blockCount = pool.blockCapacity = 0;
    pool.fresh = pool.freshEnd = nullptr;
    pool.chunks = nullptr;
}

TriangleSlot* TakeSlot(bool oneByOne) {
    if (FreeChunk* chunk = pool.chunks) {
        if (chunk->count > 0) {
            return chunk->slots[--chunk->count];
        }
        pool.chunks = chunk->previous;
        return reinterpret_cast<TriangleSlot*>(chunk);
    }
    if (pool.fresh == pool.freshEnd) {
        GrowPool(oneByOne);
    }
    return pool.fresh++;
}

void GiveSlot(TriangleSlot* s) {
    FreeChunk* chunk = pool.chunks;
    if (chunk != nullptr && chunk->count < kChunkSlots) {
        chunk->slots[chunk->count++] = s;
        return;
    }
    s->chunk.previous = chunk;
    s->chunk.count = 0;
    pool.chunks = &s->chunk;
}

} // namespace

void* ZelTriangle::operator new(std::size_t) {
    TriangleSlot* s = TakeSlot(true);
    ++pool.live;
    return s;
}

void ZelTriangle::TakeUnmadeSlots(size_t n, std::vector<void*>& slots) {
    slots.reserve(slots.size() + n);
    for (size_t i = 0; i < n; ++i) {
        slots.push_back(TakeSlot(false));
        ++pool.live;
    }
}

void ZelTriangle::operator delete(void* p) noexcept {
    if (p == nullptr) {
        return;
    }
    if (--pool.live == 0) {
        ReleasePool();
        return;
    }
    GiveSlot(static_cast<TriangleSlot*>(p));
}
#endif
