// The geometry block that follows the node tree in a saved scene: every element's geometry in
// one run of bytes, stored raw or imploded.
#include "scenegraph/nodes/ZelAssembly.h"

#include "scenegraph/elements/ZelBasicElement.h"
#include "scenegraph/elements/ZelGeometryWorkers.h"
#include "scenegraph/geometry/ZelLargePages.h"
#include "scenegraph/nodes/ImplodeEncoder.h"
#include "scenegraph/nodes/ZelGeometryBlock.h"
#include "scenegraph/nodes/ZelGeometryBlockWriter.h"
#include "scenegraph/nodes/ZelPart.h"
#include "scenegraph/nodes/ZelPartInstance.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr int32_t kRawFlag = 0;
constexpr int32_t kImplodedFlag = 1;
// From this much geometry on, exploding beside the reading saves more than a thread costs.
constexpr uint64_t kThreadedExplodeSize = uint64_t{1} << 20;
// Raw geometry is written to the archive in runs of this size.
constexpr size_t kRawRun = size_t{1} << 20;
// Stored bytes are read in runs of this size while explode starts on the first.
constexpr size_t kStoredRun = size_t{256} << 10;
// Explode writes at most 518 bytes for the 22 bits of its shortest longest match: under 190
// bytes for each stored byte. A tree that claims more than this of a block cannot be right, and
// its elements are not to make room for it.
constexpr uint64_t kMostExplodedPerStoredByte = 256;

// The visited marks are clear again whichever way the walk ends.
class MarksCleared {
public:
    explicit MarksCleared(ZelAssembly& tree) : m_tree(tree) { m_tree.ResetMarks(); }
    ~MarksCleared() { m_tree.ResetMarks(); }
    MarksCleared(const MarksCleared&) = delete;
    MarksCleared& operator=(const MarksCleared&) = delete;

private:
    ZelAssembly& m_tree;
};

int64_t TreeGeometrySize(ZelAssembly& tree) {
    MarksCleared marks(tree);
    return tree.GeometrySize();
}

// The elements whose geometry the block holds, in its order: depth first in child-list order,
// each part at its first instance only (the walk WriteGeometry takes, by the visited marks).
void CollectElements(const ZelAssemblyEntity* node, std::vector<ZelBasicElement*>& out) {
    auto* self = const_cast<ZelAssemblyEntity*>(node);
    if (self->GetNodeType() == ZelAssemblyNode) {
        const CObList& children = static_cast<const ZelAssembly*>(node)->Children();
        for (POSITION pos = children.GetHeadPosition(); pos != nullptr;) {
            CollectElements(static_cast<ZelAssemblyEntity*>(children.GetNext(pos)), out);
        }
        return;
    }
    ZelPart* part = self->GetNodeType() == ZelPartInstanceNode
                        ? static_cast<ZelPartInstance*>(self)->GetPart()
                        : nullptr;
    if (part == nullptr || part->visitedMark != 0) {
        return;
    }
    part->visitedMark = 1;
    const CObList& elements = part->Elements();
    for (POSITION pos = elements.GetHeadPosition(); pos != nullptr;) {
        out.push_back(static_cast<ZelBasicElement*>(elements.GetNext(pos)));
    }
}

} // namespace

// The tree's raw geometry made as it is asked for, one element at a time: only the element
// being handed on lies in memory, not the whole block.
class GeometrySource {
public:
    GeometrySource(ZelAssembly& tree, size_t size) : m_size(size) {
        MarksCleared marks(tree);
        CollectElements(&tree, m_elements);
    }
    // Up to n of the next bytes into dst; 0 at the end.
    size_t Pull(uint8_t* dst, size_t n) {
        size_t given = 0;
        while (given < n) {
            if (m_at == m_bytes.size() && !NextElement()) {
                break;
            }
            const size_t k = std::min(n - given, m_bytes.size() - m_at);
            std::memcpy(dst + given, m_bytes.data() + m_at, k);
            m_at += k;
            given += k;
        }
        m_delivered += given;
        return given;
    }
    // Writes every element's geometry into `buffer` from `offset` on, in the block's order;
    // stops early once `stop` is set.
    void WriteInto(ZelGeometryBuffer& buffer, size_t& offset, const std::atomic<bool>& stop) {
        static constexpr uint8_t kZeros[64] = {};
        const size_t start = offset;
        for (ZelBasicElement* e : m_elements) {
            if (stop.load(std::memory_order_relaxed)) {
                return;
            }
            const int64_t size = e->GeometrySize();
            // Never more than the tree said it holds, whatever an element claims.
            if (size < 0 || static_cast<uint64_t>(size) > m_size - (offset - start)) {
                throw CArchiveException(CArchiveException::generic,
                                        "scene geometry larger than its size");
            }
            const size_t end = offset + static_cast<size_t>(size);
            e->WriteGeometry(buffer, offset);
            if (offset > end) {
                throw CArchiveException(CArchiveException::generic, "geometry block overflow");
            }
            // What an element leaves unwritten of its size is zeros, as in a buffer of that size.
            while (offset < end) {
                buffer.Put(offset, kZeros, std::min(end - offset, sizeof kZeros));
            }
        }
    }
    void Restart() {
        m_next = 0;
        m_at = 0;
        m_bytes.clear();
        m_delivered = 0;
    }

private:
    bool NextElement() {
        while (m_next < m_elements.size()) {
            ZelBasicElement* e = m_elements[m_next++];
            const int64_t size = e->GeometrySize();
            // Never more than the tree said it holds, whatever an element claims.
            if (size < 0 || static_cast<uint64_t>(size) > m_size - m_delivered) {
                throw CArchiveException(CArchiveException::generic,
                                        "scene geometry larger than its size");
            }
            m_bytes.resize(static_cast<size_t>(size));
            ZelGeometryBuffer buffer{m_bytes.data(), m_bytes.size()};
            size_t offset = 0;
            e->WriteGeometry(buffer, offset);
            m_at = 0;
            if (!m_bytes.empty()) {
                return true;
            }
        }
        m_bytes.clear();
        m_at = 0;
        return false;
    }

    std::vector<ZelBasicElement*> m_elements;
    size_t m_size;
    size_t m_next = 0;
    std::vector<uint8_t> m_bytes; // the element being handed on
    size_t m_at = 0;
    size_t m_delivered = 0;
};

// The imploded stream on its way from the implode thread to the saving one, in the pieces the
// encoder hands on. While the saving thread takes them as they come, the encoder waits whenever
// kMostQueued bytes or more wait to be written; a save that must know the block's size first
// keeps them all.
class ImplodedChunks final : public ImplodeSink {
public:
    void Take(const uint8_t* bytes, size_t n) override {
        std::vector<uint8_t> chunk(bytes, bytes + n);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_room.wait(lock, [this] { return m_queued < kMostQueued || m_whole || m_dropped; });
        if (m_dropped) {
            return;
        }
        m_queued += n;
        m_total += n;
        m_chunks.push_back(std::move(chunk));
        m_arrived.notify_one();
    }
    // No more pieces will come.
    void End() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_ended = true;
        m_arrived.notify_all();
    }
    // The next piece into `chunk`, waiting for it; false once no more will come.
    bool Next(std::vector<uint8_t>& chunk) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_arrived.wait(lock, [this] { return !m_chunks.empty() || m_ended; });
        if (m_chunks.empty()) {
            return false;
        }
        chunk = std::move(m_chunks.front());
        m_chunks.pop_front();
        m_queued -= chunk.size();
        m_room.notify_one();
        return true;
    }
    // Every piece is kept until taken: the encoder never waits.
    void KeepWhole() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_whole = true;
        m_room.notify_all();
    }
    // What is queued and whatever comes later is let go; the encoder never waits.
    void Drop() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_dropped = true;
        m_chunks.clear();
        m_queued = 0;
        m_room.notify_all();
    }
    // Bytes of the stream queued so far, taken or not.
    size_t Total() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_total;
    }

private:
    // A few runs' worth: the saving thread writes far faster than the encoder makes them.
    static constexpr size_t kMostQueued = size_t{4} << 20;

    std::mutex m_mutex;
    std::condition_variable m_room;
    std::condition_variable m_arrived;
    std::deque<std::vector<uint8_t>> m_chunks;
    size_t m_queued = 0;
    size_t m_total = 0;
    bool m_ended = false;
    bool m_whole = false;
    bool m_dropped = false;
};

ZelGeometryBlockWriter::ZelGeometryBlockWriter(ZelAssembly& tree) {
    const int64_t total = TreeGeometrySize(tree);
    if (total > std::numeric_limits<int32_t>::max()) {
        throw CArchiveException(CArchiveException::generic, "scene geometry too large to save: " +
                                                                std::to_string(total) + " bytes");
    }
    m_size = static_cast<size_t>(total);
    m_source = std::make_unique<GeometrySource>(tree, m_size);
    if (total <= ZelAssembly::kRawBlockLimit) {
        return;
    }
    m_chunks = std::make_unique<ImplodedChunks>();
    try {
        m_thread = std::thread([this] { Implode(); });
    } catch (const std::system_error&) {
        // Imploded by Write instead.
    }
}

ZelGeometryBlockWriter::~ZelGeometryBlockWriter() {
    Abandon();
}

void ZelGeometryBlockWriter::Abandon() {
    m_stop.store(true, std::memory_order_relaxed);
    if (m_chunks) {
        m_chunks->Drop();
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void ZelGeometryBlockWriter::Implode() {
    try {
        // Each element writes into the encoder's window as it goes: no element's geometry is
        // made whole first.
        const GeometryBlockFill write = [this](ZelGeometryBuffer& buffer, size_t& offset) {
            m_source->WriteInto(buffer, offset, m_stop);
        };
        m_implodedWhole = GeometryBlockImplode(write, m_size, *m_chunks);
    } catch (...) {
        m_failure = std::current_exception();
    }
    m_chunks->End();
}

void ZelGeometryBlockWriter::Write(CArchive& ar) {
    // Imploded only when that is smaller: incompressible geometry stays raw.
    if (m_size > ZelAssembly::kRawBlockLimit) {
        CArchiveStream& stream = *ar.GetStream();
        const bool written =
            m_thread.joinable() && stream.CanRewrite() ? WriteStreamed(ar, stream) : WriteWhole(ar);
        if (written) {
            return;
        }
    }
    WriteRaw(ar);
}

bool ZelGeometryBlockWriter::WriteStreamed(CArchive& ar, CArchiveStream& stream) {
    const uint64_t start = stream.Position();
    ar << kImplodedFlag << int32_t{0}; // the count, put in once known
    size_t count = 0;
    std::vector<uint8_t> chunk;
    while (m_chunks->Next(chunk)) {
        count += chunk.size();
        if (count >= m_size) {
            // Not smaller than the raw bytes, however it ends.
            Abandon();
            break;
        }
        ar.Write(chunk.data(), chunk.size());
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    if (m_failure) {
        std::rethrow_exception(m_failure);
    }
    if (!m_implodedWhole || count >= m_size) {
        stream.CutBack(start);
        return false;
    }
    uint8_t stored[sizeof(int32_t)];
    for (size_t i = 0; i < sizeof stored; ++i) {
        stored[i] = static_cast<uint8_t>(count >> (8 * i));
    }
    stream.Rewrite(start + sizeof(kImplodedFlag), stored, sizeof stored);
    return true;
}

bool ZelGeometryBlockWriter::WriteWhole(CArchive& ar) {
    m_chunks->KeepWhole();
    if (m_thread.joinable()) {
        m_thread.join();
    } else {
        Implode();
    }
    if (m_failure) {
        std::rethrow_exception(m_failure);
    }
    const size_t count = m_chunks->Total();
    if (!m_implodedWhole || count >= m_size) {
        m_chunks->Drop();
        return false;
    }
    ar << kImplodedFlag << static_cast<int32_t>(count);
    std::vector<uint8_t> chunk;
    while (m_chunks->Next(chunk)) {
        ar.Write(chunk.data(), chunk.size());
        std::vector<uint8_t>().swap(chunk);
    }
    return true;
}

void ZelGeometryBlockWriter::WriteRaw(CArchive& ar) {
    // The raw bytes are made again, a run at a time. Whatever the elements may refuse (a mesh
    // too large for the format) they refused the first time, before anything was written,
    // unless the block is small enough to be made whole first.
    const size_t size = m_size;
    std::vector<uint8_t> run(std::min<size_t>(size, kRawRun));
    m_source->Restart();
    if (size <= kRawRun && m_source->Pull(run.data(), size) != size) {
        throw CArchiveException(CArchiveException::generic, "scene geometry changed its size");
    }
    ar << kRawFlag << static_cast<int32_t>(size);
    if (size <= kRawRun) {
        ar.Write(run.data(), size);
        return;
    }
    for (size_t written = 0; written < size;) {
        const size_t n = m_source->Pull(run.data(), std::min(run.size(), size - written));
        if (n == 0) {
            throw CArchiveException(CArchiveException::generic, "scene geometry changed its size");
        }
        ar.Write(run.data(), n);
        written += n;
    }
}

void ZelAssembly::WriteGeometryBlock(CArchive& ar) {
    ZelGeometryBlockWriter(*this).Write(ar);
}

void ZelAssembly::ReadGeometryBlock(CArchive& ar) {
    // The tree read before the block says how much geometry its elements hold (archives of
    // format 4 and below hold less: shorter headers), so the block can hold no more.
    const int64_t total = TreeGeometrySize(*this);
    int32_t flag = 0, count = 0;
    ar >> flag >> count;
    if (count < 0 || (flag == kRawFlag && count > total) ||
        static_cast<uint64_t>(total) >
            kMostExplodedPerStoredByte * (static_cast<uint64_t>(count) + 1)) {
        throw CArchiveException(CArchiveException::generic,
                                "geometry block of " + std::to_string(count) + " bytes for " +
                                    std::to_string(total) + " bytes of geometry");
    }
    ar.EnsureRemaining(static_cast<uint64_t>(count));
    // Read over at once: no zeroing first.
    const size_t size = static_cast<size_t>(count);
    std::unique_ptr<uint8_t[]> stored(new uint8_t[size]);
    ZelLargePages::Advise(stored.get(), size);
    ZelGeometryBuffer buffer{stored.get(), size};
    // A large block is exploded on a thread of its own, from its first stored bytes on, while
    // the elements read what has arrived; a small one, or one whose thread cannot start, in
    // one piece first.
    std::unique_ptr<GeometryBlockExploder> exploder;
    std::vector<uint8_t> exploded;
    if (flag != kRawFlag && static_cast<uint64_t>(total) >= kThreadedExplodeSize) {
        exploder =
            std::make_unique<GeometryBlockExploder>(stored.get(), size, static_cast<size_t>(total));
        if (!exploder->Started()) {
            exploder.reset();
        }
    }
    if (exploder) {
        for (size_t read = 0; read < size;) {
            const size_t n = std::min(kStoredRun, size - read);
            ar.Read(stored.get() + read, n);
            read += n;
            exploder->StoredArrived(read);
        }
        buffer = {exploder->Data(), static_cast<size_t>(total), exploder.get(), 0};
    } else {
        ar.Read(stored.get(), size);
    }
    if (flag != kRawFlag && !exploder) {
        if (!GeometryBlockExplode(stored.get(), size, static_cast<size_t>(total), exploded)) {
            throw CArchiveException(CArchiveException::generic, "geometry block damaged");
        }
        stored.reset();
        buffer = {exploded.data(), exploded.size()};
    }
    // A large block's meshes read on worker threads while this one walks the tree.
    std::unique_ptr<ZelGeometryWorkers> workers;
    if (static_cast<uint64_t>(total) >= kThreadedExplodeSize) {
        workers = std::make_unique<ZelGeometryWorkers>(ZelGeometryWorkers::Suited());
        if (workers->Count() > 0) {
            buffer.workers = workers.get();
        } else {
            workers.reset();
        }
    }
    size_t offset = 0;
    std::exception_ptr walkFailure;
    try {
        MarksCleared marks(*this);
        ReadGeometry(buffer, offset);
    } catch (...) {
        walkFailure = std::current_exception();
    }
    // Every mesh has read its bytes, or given up, before anything else is decided. A damaged
    // block is the cause of whatever else failed; otherwise the earliest failure in the block.
    const std::exception_ptr taskFailure = workers ? workers->Finish() : nullptr;
    const size_t held = exploder ? exploder->Finish() : buffer.size;
    if (taskFailure) {
        std::rethrow_exception(taskFailure);
    }
    if (walkFailure) {
        std::rethrow_exception(walkFailure);
    }
    if (offset != held) {
        throw CArchiveException(CArchiveException::generic,
                                "geometry block holds " + std::to_string(held) +
                                    " bytes, the scene reads " + std::to_string(offset));
    }
}
