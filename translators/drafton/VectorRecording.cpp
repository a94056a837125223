// The recording of a vectoriser's calls and their replay.
#include "translators/drafton/VectorRecording.h"

#include "platform/base/LargePages.h"

#include <algorithm>
#include <memory>
#include <new>

#include <sys/mman.h>

namespace {

// The single kinds keep their points (and normals) as floats. The short kinds take one word
// (a ShortHeader) before their floats; the others a Header.
enum class Kind : std::uint8_t {
    entity,
    polyline,
    face,
    singlePolyline,
    shortEntity,
    shortColor,
    shortSingleFace
};

// The most corners of a face kept in single precision: more are triangulated in double.
constexpr std::size_t kSingleFaceCorners = 4;

// A block draws into a recording of its own, and most blocks are small: chunks start at a page
// and grow to a large page, aligned to it so the kernel backs it with one (a recording is
// written once, right after it is made: one fault per 2 MB instead of one per 4 KB). They are
// mapped apart from the heap: the replay frees them while the scene fills the heap with small
// allocations, and free chunks left among those would make every later allocation search past
// them.
constexpr std::size_t kFirstChunkWords = 512;
constexpr std::size_t kLargestChunkWords = kx::kLargePage / sizeof(std::uint64_t);

constexpr std::size_t kPointWords = sizeof(cadkit::Point3) / sizeof(std::uint64_t);
static_assert(sizeof(cadkit::Point3) % sizeof(std::uint64_t) == 0);

// entity: value = layer, count = depth, flag = visible. color: value = colour index.
// polyline: count points, flag = closed, value = colour index, hasPoints = points given.
// face: count points, normalCount normals, flag = filled, value = colour index, hasPoints and
// hasNormals = the arrays given.
struct Header {
    Kind kind;
    bool flag;
    bool hasPoints;
    bool hasNormals;
    std::int32_t value;
    std::uint64_t count;
    std::uint64_t normalCount;
};
static_assert(sizeof(Header) % sizeof(std::uint64_t) == 0);

constexpr std::size_t kHeaderWords = sizeof(Header) / sizeof(std::uint64_t);

// Most records of a drawing are an entity notice and a face of three or four corners: a word
// each for those, which is a third of what a recorded face takes. shortEntity: value = layer,
// small = depth, bits = visible. shortColor: value = colour index. shortSingleFace: value =
// colour index, small = points | normals << 8 (up to four each), bits = kFilled, kHasPoints and
// kHasNormals.
struct ShortHeader {
    Kind kind;
    std::uint8_t bits;
    std::int16_t small;
    std::int32_t value;
};
static_assert(sizeof(ShortHeader) == sizeof(std::uint64_t));
constexpr std::uint8_t kFilled = 1, kHasPoints = 2, kHasNormals = 4;

// `bytes` of fresh memory; from a large page up, whole large pages aligned to one.
void* MapChunk(std::size_t& bytes) {
    const int protection = PROT_READ | PROT_WRITE, flags = MAP_PRIVATE | MAP_ANONYMOUS;
    if (bytes < kx::kLargePage) {
        void* memory = mmap(nullptr, bytes, protection, flags, -1, 0);
        return memory == MAP_FAILED ? nullptr : memory;
    }
    bytes = (bytes + kx::kLargePage - 1) & ~(kx::kLargePage - 1);
    void* mapped = mmap(nullptr, bytes + kx::kLargePage, protection, flags, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto begin = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (begin + kx::kLargePage - 1) & ~(kx::kLargePage - 1);
    if (aligned > begin)
        munmap(mapped, aligned - begin);
    if (const std::uintptr_t tail = begin + kx::kLargePage - aligned; tail > 0)
        munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    kx::AdviseLargePages(reinterpret_cast<void*>(aligned), bytes);
    return reinterpret_cast<void*>(aligned);
}

cadkit::Point3* StorePoints(std::uint64_t* at, const cadkit::Point3* points, std::size_t count) {
    return std::uninitialized_copy(points, points + count, reinterpret_cast<cadkit::Point3*>(at));
}

// Words for `count` points in single precision.
constexpr std::size_t SingleWords(std::size_t count) {
    return (count * 3 * sizeof(float) + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t);
}

void StoreSingle(float* out, const cadkit::Point3* points, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        out[3 * i] = static_cast<float>(points[i].x);
        out[3 * i + 1] = static_cast<float>(points[i].y);
        out[3 * i + 2] = static_cast<float>(points[i].z);
    }
}

const cadkit::Point3* LoadSingle(const float* in, std::size_t count,
                                 std::vector<cadkit::Point3>& out) {
    out.resize(std::max<std::size_t>(count, 1)); // a record of no points still has its array
    for (std::size_t i = 0; i < count; ++i)
        out[i] = {in[3 * i], in[3 * i + 1], in[3 * i + 2]};
    return out.data();
}

} // namespace

std::uint64_t* VectorRecording::Append(std::size_t words) {
    if (m_chunks.empty() || m_chunks.back().capacity - m_chunks.back().used < words) {
        const std::size_t grown = m_chunks.empty()
                                      ? kFirstChunkWords
                                      : std::min(m_chunks.back().capacity * 2, kLargestChunkWords);
        Chunk chunk;
        chunk.capacity = std::max(grown, words);
        std::size_t bytes = chunk.capacity * sizeof(std::uint64_t);
        void* memory = MapChunk(bytes);
        if (memory == nullptr)
            throw std::bad_alloc();
        chunk.capacity = bytes / sizeof(std::uint64_t);
        chunk.words = {static_cast<std::uint64_t*>(memory), Unmap{bytes}};
        m_chunks.push_back(std::move(chunk));
    }
    Chunk& chunk = m_chunks.back();
    std::uint64_t* at = chunk.words.get() + chunk.used;
    chunk.used += words;
    return at;
}

void VectorRecording::Unmap::operator()(std::uint64_t* words) const {
    munmap(words, bytes);
}

void VectorRecording::entityBegins(const cadkit::EntityNotice& notice) {
    if (notice.depth >= INT16_MIN && notice.depth <= INT16_MAX) {
        new (Append(1)) ShortHeader{Kind::shortEntity, static_cast<std::uint8_t>(notice.visible),
                                    static_cast<std::int16_t>(notice.depth), notice.layer};
        return;
    }
    auto* h = new (Append(kHeaderWords))
        Header{Kind::entity, notice.visible, false, false, notice.layer, 0, 0};
    h->count = static_cast<std::uint64_t>(static_cast<std::int64_t>(notice.depth));
}

void VectorRecording::colorChanges(int colorIndex) {
    new (Append(1)) ShortHeader{Kind::shortColor, 0, 0, colorIndex};
}

void VectorRecording::polyline(const cadkit::PolylineRecord& record) {
    const bool hasPoints = record.points != nullptr;
    const std::size_t points = hasPoints ? record.count : 0;
    if (m_precision == Precision::single) {
        std::uint64_t* at = Append(kHeaderWords + SingleWords(points));
        new (at) Header{Kind::singlePolyline, record.closed, hasPoints, false,
                        record.colorIndex,    record.count,  0};
        if (hasPoints)
            StoreSingle(reinterpret_cast<float*>(at + kHeaderWords), record.points, points);
        return;
    }
    std::uint64_t* at = Append(kHeaderWords + points * kPointWords);
    new (at)
        Header{Kind::polyline, record.closed, hasPoints, false, record.colorIndex, record.count, 0};
    if (hasPoints)
        StorePoints(at + kHeaderWords, record.points, points);
}

void VectorRecording::face(const cadkit::FaceRecord& record) {
    const bool hasPoints = record.points != nullptr, hasNormals = record.normals != nullptr;
    const std::size_t points = hasPoints ? record.count : 0;
    const std::size_t normals = hasNormals ? record.normalCount : 0;
    if (m_precision == Precision::single && record.count <= kSingleFaceCorners &&
        record.normalCount <= kSingleFaceCorners) {
        std::uint64_t* at = Append(1 + SingleWords(points + normals));
        const auto bits =
            static_cast<std::uint8_t>((record.filled ? kFilled : 0) | (hasPoints ? kHasPoints : 0) |
                                      (hasNormals ? kHasNormals : 0));
        const auto counts = static_cast<std::int16_t>(record.count | record.normalCount << 8);
        new (at) ShortHeader{Kind::shortSingleFace, bits, counts, record.colorIndex};
        auto* floats = reinterpret_cast<float*>(at + 1);
        if (hasPoints)
            StoreSingle(floats, record.points, points);
        if (hasNormals)
            StoreSingle(floats + 3 * points, record.normals, normals);
        return;
    }
    std::uint64_t* at = Append(kHeaderWords + (points + normals) * kPointWords);
    new (at) Header{Kind::face,        record.filled, hasPoints,         hasNormals,
                    record.colorIndex, record.count,  record.normalCount};
    if (hasPoints)
        StorePoints(at + kHeaderWords, record.points, points);
    if (hasNormals)
        StorePoints(at + kHeaderWords + points * kPointWords, record.normals, normals);
}

void VectorRecording::ReplayInto(cadkit::VectorTaker& taker,
                                 const std::function<void()>& afterChunk) {
    // The doubles of a single-precision record's points and normals.
    std::vector<cadkit::Point3> points, normals;
    for (Chunk& chunk : m_chunks) {
        for (std::size_t w = 0; w < chunk.used;) {
            const std::uint64_t* at = chunk.words.get() + w;
            const Kind kind = *reinterpret_cast<const Kind*>(at);
            if (kind == Kind::shortEntity || kind == Kind::shortColor ||
                kind == Kind::shortSingleFace) {
                const auto* h = reinterpret_cast<const ShortHeader*>(at);
                if (kind == Kind::shortEntity) {
                    cadkit::EntityNotice notice;
                    notice.layer = h->value;
                    notice.visible = h->bits != 0;
                    notice.depth = h->small;
                    taker.entityBegins(notice);
                    w += 1;
                } else if (kind == Kind::shortColor) {
                    taker.colorChanges(h->value);
                    w += 1;
                } else {
                    const auto* single = reinterpret_cast<const float*>(at + 1);
                    const std::size_t count = static_cast<std::uint16_t>(h->small) & 0xFF;
                    const std::size_t normalCount = static_cast<std::uint16_t>(h->small) >> 8;
                    const std::size_t stored = h->bits & kHasPoints ? count : 0;
                    const std::size_t storedNormals = h->bits & kHasNormals ? normalCount : 0;
                    cadkit::FaceRecord record;
                    if (h->bits & kHasPoints)
                        record.points = LoadSingle(single, stored, points);
                    record.count = count;
                    record.filled = (h->bits & kFilled) != 0;
                    if (h->bits & kHasNormals)
                        record.normals = LoadSingle(single + 3 * stored, storedNormals, normals);
                    record.normalCount = normalCount;
                    record.colorIndex = h->value;
                    taker.face(record);
                    w += 1 + SingleWords(stored + storedNormals);
                }
                continue;
            }
            const auto* h = reinterpret_cast<const Header*>(at);
            const auto* exact = reinterpret_cast<const cadkit::Point3*>(at + kHeaderWords);
            const auto* single = reinterpret_cast<const float*>(at + kHeaderWords);
            const std::size_t stored = h->hasPoints ? h->count : 0;
            const std::size_t storedNormals = h->hasNormals ? h->normalCount : 0;
            const bool inSingle = kind == Kind::singlePolyline;
            switch (kind) {
            case Kind::entity: {
                cadkit::EntityNotice notice;
                notice.layer = h->value;
                notice.visible = h->flag;
                notice.depth = static_cast<int>(static_cast<std::int64_t>(h->count));
                taker.entityBegins(notice);
                break;
            }
            case Kind::polyline:
            case Kind::singlePolyline: {
                cadkit::PolylineRecord record;
                if (h->hasPoints)
                    record.points = inSingle ? LoadSingle(single, stored, points) : exact;
                record.count = h->count;
                record.closed = h->flag;
                record.colorIndex = h->value;
                taker.polyline(record);
                break;
            }
            case Kind::face: {
                cadkit::FaceRecord record;
                record.points = h->hasPoints ? exact : nullptr;
                record.count = h->count;
                record.filled = h->flag;
                record.normals = h->hasNormals ? exact + stored : nullptr;
                record.normalCount = h->normalCount;
                record.colorIndex = h->value;
                taker.face(record);
                break;
            }
            default:
                break;
            }
            w += kHeaderWords +
                 (inSingle ? SingleWords(stored) : (stored + storedNormals) * kPointWords);
        }
        chunk = Chunk();
        if (afterChunk)
            afterChunk();
    }
    m_chunks.clear();
}
