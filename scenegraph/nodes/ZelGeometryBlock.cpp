#include "scenegraph/nodes/ZelGeometryBlock.h"

#include "scenegraph/geometry/ZelLargePages.h"
#include "scenegraph/nodes/ImplodeEncoder.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include <sys/mman.h>

// The library's implode and explode (its header is not installed with it).
extern "C" {
unsigned int implode(unsigned int (*readBuf)(char*, unsigned int*, void*),
                     void (*writeBuf)(char*, unsigned int*, void*), char* workBuf, void* param,
                     unsigned int* type, unsigned int* dictionarySize);
unsigned int explode(unsigned int (*readBuf)(char*, unsigned int*, void*),
                     void (*writeBuf)(char*, unsigned int*, void*), char* workBuf, void* param);
}

namespace {

constexpr unsigned int kBinaryMode = 0;
constexpr unsigned int kDictionarySize = 4096;
constexpr unsigned int kNoError = 0;
// The library's work structures hold pointers and longs, so on a 64-bit build they are larger
// than the 36312 and 12596 bytes of a 32-bit one: 36328 and 12648 bytes.
constexpr size_t kImplodeWorkSize = 36328;
constexpr size_t kExplodeWorkSize = 12648;
constexpr const char* kCompressionError = "Compression Error";
// The raw geometry is written out through a window of this size.
constexpr size_t kWindowSize = size_t{1} << 20;

} // namespace

unsigned int GeometryBlockRead(char* buffer, unsigned int* count, void* param) {
    auto* stream = static_cast<GeometryBlockStream*>(param);
    if (stream->errorFlag != 0) {
        return 0;
    }
    GeometryBlockBuffer& from =
        stream->mode == GeometryBlockStream::Implode ? stream->source : stream->middle;
    if (from.position >= from.size) {
        return 0;
    }
    const size_t n = std::min<size_t>(*count, from.size - from.position);
    std::memcpy(buffer, from.data + from.position, n);
    from.position += n;
    return static_cast<unsigned int>(n);
}

void GeometryBlockWrite(char* buffer, unsigned int* count, void* param) {
    auto* stream = static_cast<GeometryBlockStream*>(param);
    if (stream->errorFlag != 0) {
        return;
    }
    const size_t c = *count;
    GeometryBlockBuffer* to = &stream->destination;
    if (stream->mode == GeometryBlockStream::Implode) {
        stream->implodedCount += c;
        to = &stream->middle;
    }
    if (to->position < to->size && to->size - to->position >= c) {
        if (to->grow != nullptr) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(buffer);
            to->grow->insert(to->grow->end(), bytes, bytes + c);
            to->position += c;
            return;
        }
        std::memcpy(to->data + to->position, buffer, c);
        to->position += c;
        return;
    }
    const char* text =
        to->position < to->size ? "Out of buffer space - #1" : "Out of buffer space - #2";
    if (stream->holdMessage) {
        stream->heldMessage = text;
    } else {
        kx::MessageBox(text, kCompressionError, kx::MB_OK);
    }
    stream->errorFlag = 1;
}

namespace {

// Binary mode spends at most 9 bits on a byte, plus a header and the end mark.
size_t ImplodeRoom(size_t size) {
    return size + size / 8 + 64;
}

// Implodes what the stream's source delivers into its middle buffer; false when the library
// reports an error or the output overflowed.
bool RunImplode(GeometryBlockStream& stream) {
    stream.mode = GeometryBlockStream::Implode;
    std::vector<char> work(kImplodeWorkSize);
    unsigned int type = kBinaryMode;
    unsigned int dictionary = kDictionarySize;
    const unsigned int result =
        implode(GeometryBlockRead, GeometryBlockWrite, work.data(), &stream, &type, &dictionary);
    return result == kNoError && stream.errorFlag == 0 &&
           stream.implodedCount == stream.middle.position;
}

} // namespace

void GeometryBlockImplode(const uint8_t* raw, size_t size, std::vector<uint8_t>& out,
                          unsigned threads) {
    out = ImplodeAll(raw, size, kDictionarySize, threads);
}

namespace {

class EncoderSpill final : public ZelGeometrySpill {
public:
    explicit EncoderSpill(ImplodeEncoder& encoder) : m_encoder(encoder) {}
    void Spill(const uint8_t* bytes, size_t n) override { m_encoder.Write(bytes, n); }

private:
    ImplodeEncoder& m_encoder;
};

} // namespace

bool GeometryBlockImplode(const GeometryBlockFill& write, size_t size, ImplodeSink& sink) {
    // As many encoders as a whole implode takes: the runs are short, so the runs in flight hold
    // about a megabyte each beside the scene.
    ImplodeEncoder encoder(kDictionarySize, sink);
    EncoderSpill spill(encoder);
    std::unique_ptr<uint8_t[]> window(new uint8_t[kWindowSize]);
    ZelGeometryBuffer buffer{window.get(), kWindowSize};
    buffer.spill = &spill;
    size_t offset = 0;
    write(buffer, offset);
    if (offset != size) {
        return false;
    }
    buffer.SpillWritten(offset);
    encoder.Finish();
    return true;
}

bool GeometryBlockImplodeReference(const uint8_t* raw, size_t size, std::vector<uint8_t>& out) {
    out.resize(ImplodeRoom(size));
    GeometryBlockStream stream;
    stream.source = {const_cast<uint8_t*>(raw), 0, size};
    stream.middle = {out.data(), 0, out.size()};
    if (!RunImplode(stream)) {
        out.clear();
        return false;
    }
    out.resize(stream.middle.position);
    return true;
}

bool GeometryBlockExplode(const uint8_t* stored, size_t size, size_t limit,
                          std::vector<uint8_t>& out) {
    out.clear();
    GeometryBlockStream stream;
    stream.middle = {const_cast<uint8_t*>(stored), 0, size};
    stream.destination = {nullptr, 0, limit, &out};
    stream.mode = GeometryBlockStream::Explode;
    // Geometry implodes to between a half and a quarter of its size: room for eight times the
    // stored bytes holds all of it, and stays bounded by what the archive really holds.
    ZelLargePages::Reserve(out, std::min(limit, size * 8));
    std::vector<char> work(kExplodeWorkSize);
    const unsigned int result =
        explode(GeometryBlockRead, GeometryBlockWrite, work.data(), &stream);
    return result == kNoError && stream.errorFlag == 0;
}

// --- explode on a thread of its own -----------------------------------------------------------

GeometryBlockExploder::GeometryBlockExploder(const uint8_t* stored, size_t size, size_t limit) {
    if (limit == 0) {
        return;
    }
    // Address space only: a block that claims more geometry than it holds costs no memory.
    void* memory = mmap(nullptr, limit, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED) {
        return;
    }
    m_output = static_cast<uint8_t*>(memory);
    m_reserved = limit;
    ZelLargePages::Advise(m_output, limit);
    m_stream.middle = {const_cast<uint8_t*>(stored), 0, 0};
    m_storedSize = size;
    m_stream.destination = {m_output, 0, limit};
    m_stream.mode = GeometryBlockStream::Explode;
    m_stream.holdMessage = true;
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // Started() says so.
        return;
    }
    try {
        m_populator = std::thread([this] { Populate(); });
    } catch (const std::system_error&) {
        // Explode then takes its own page faults.
    }
}

GeometryBlockExploder::~GeometryBlockExploder() {
    if (m_thread.joinable()) {
        m_stop.store(true, std::memory_order_relaxed);
        m_stored.fetch_or(kDone, std::memory_order_release);
        m_stored.notify_all();
        m_thread.join();
    }
    // Explode has ended, so the populator has seen its end too.
    if (m_populator.joinable()) {
        m_populator.join();
    }
    if (m_output != nullptr) {
        munmap(m_output, m_reserved);
    }
}

void GeometryBlockExploder::StoredArrived(size_t count) {
    m_stored.store(std::min(count, m_storedSize), std::memory_order_release);
    m_stored.notify_all();
}

unsigned int GeometryBlockExploder::Read(char* buffer, unsigned int* count, void* self) {
    auto* e = static_cast<GeometryBlockExploder*>(self);
    GeometryBlockBuffer& stored = e->m_stream.middle;
    uint64_t arrived = e->m_stored.load(std::memory_order_acquire);
    while ((arrived & ~kDone) <= stored.position && (arrived & kDone) == 0 &&
           stored.position < e->m_storedSize) {
        e->m_stored.wait(arrived, std::memory_order_acquire);
        arrived = e->m_stored.load(std::memory_order_acquire);
    }
    // A reader that gave up ends explode at once: no more input.
    if (e->m_stop.load(std::memory_order_relaxed)) {
        return 0;
    }
    stored.size = static_cast<size_t>(arrived & ~kDone);
    return GeometryBlockRead(buffer, count, &e->m_stream);
}

void GeometryBlockExploder::Write(char* buffer, unsigned int* count, void* self) {
    auto* e = static_cast<GeometryBlockExploder*>(self);
    const uint64_t before = e->m_progress.load(std::memory_order_relaxed);
    GeometryBlockWrite(buffer, count, &e->m_stream);
    const uint64_t after = e->m_stream.destination.position;
    e->m_progress.store(after, std::memory_order_release);
    // Readers are woken a stretch at a time: waking every reader at every write of explode's
    // few kilobytes costs more than the readers gain.
    if (before / kWakeStretch != after / kWakeStretch) {
        e->m_progress.notify_all();
    }
}

void GeometryBlockExploder::Run() {
    std::vector<char> work(kExplodeWorkSize);
    const unsigned int result = explode(Read, Write, work.data(), this);
    m_failed = result != kNoError || m_stream.errorFlag != 0;
    m_progress.store(m_stream.destination.position | kDone, std::memory_order_release);
    m_progress.notify_all();
}

// The first write to each fresh page of the output faults it in, and the kernel clears it: on
// the explode thread that costs as much as a fifth of explode's own time. Here the pages are
// backed (MADV_POPULATE_WRITE, which writes nothing) on another thread, in large-page steps kept
// ahead of explode. Never more than kPopulateAhead beyond what explode has given, so a block
// whose tree claims more geometry than it holds still takes no memory for the claim. Ends with
// explode, or at the first step the kernel refuses (an older kernel; explode then faults the
// rest in itself).
void GeometryBlockExploder::Populate() {
    size_t backed = 0;
    while (backed < m_reserved) {
        const uint64_t progress = m_progress.load(std::memory_order_acquire);
        if ((progress & kDone) != 0) {
            return;
        }
        if (backed >= progress + kPopulateAhead) {
            m_progress.wait(progress, std::memory_order_acquire);
            continue;
        }
        const uintptr_t at = reinterpret_cast<uintptr_t>(m_output) + backed;
        const size_t step = std::min(kPopulateStep - at % kPopulateStep, m_reserved - backed);
        if (madvise(m_output + backed, step, MADV_POPULATE_WRITE) != 0) {
            return;
        }
        backed += step;
    }
}

void GeometryBlockExploder::Join() {
    if (!m_joined) {
        m_thread.join();
        m_joined = true;
        if (m_stream.heldMessage != nullptr) {
            kx::MessageBox(m_stream.heldMessage, kCompressionError, kx::MB_OK);
        }
    }
    if (m_failed) {
        throw CArchiveException(CArchiveException::generic, "geometry block damaged");
    }
}

size_t GeometryBlockExploder::WaitFor(size_t end) {
    uint64_t progress = m_progress.load(std::memory_order_acquire);
    while ((progress & ~kDone) < end && (progress & kDone) == 0) {
        m_progress.wait(progress, std::memory_order_acquire);
        progress = m_progress.load(std::memory_order_acquire);
    }
    // Only the thread that started explode joins it and shows its message; other readers
    // find the bytes ending short.
    if ((progress & ~kDone) < end && std::this_thread::get_id() == m_owner) {
        Join();
    }
    return static_cast<size_t>(progress & ~kDone);
}

size_t GeometryBlockExploder::Finish() {
    WaitFor(SIZE_MAX);
    Join();
    return static_cast<size_t>(m_progress.load(std::memory_order_acquire) & ~kDone);
}
