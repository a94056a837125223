// The geometry block's compression: the parameter record that the implode and explode
// callbacks share, the two callbacks over memory buffers, and the implode and explode of a whole
// block. Imploding is binary mode with a 4096-byte dictionary, by our own encoder; the library's
// implode stays as the reference it is measured against, and the library's explode reads.
#pragma once

#include "scenegraph/elements/ZelGeometryBuffer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class ImplodeSink;

// One memory buffer the callbacks read from or write to: `size` is the most it may hold. An
// output with `grow` set lives in that vector and grows as bytes arrive, up to `size`, so a
// damaged block that claims much geometry costs no more memory than it really explodes to.
struct GeometryBlockBuffer {
    uint8_t* data = nullptr;
    size_t position = 0;
    size_t size = 0;
    std::vector<uint8_t>* grow = nullptr;
};

struct GeometryBlockStream {
    enum Mode : int { Implode = 1, Explode = 2 };

    GeometryBlockBuffer source;      // the raw geometry while imploding
    GeometryBlockBuffer middle;      // the imploded output; the stored bytes while exploding
    GeometryBlockBuffer destination; // the exploded output
    int mode = Implode;
    size_t implodedCount = 0; // bytes handed to the write callback while imploding
    int errorFlag = 0;        // 1 after a buffer overflow: the callbacks copy nothing more
    // Set when the callbacks run on a thread of their own: an overflow's message is then kept
    // here for the caller's thread to show, instead of shown at once.
    bool holdMessage = false;
    const char* heldMessage = nullptr;
};

// The read callback: delivers up to *count bytes from the source (implode) or the middle
// buffer (explode) and answers how many it delivered.
unsigned int GeometryBlockRead(char* buffer, unsigned int* count, void* stream);
// The write callback: appends *count bytes to the middle buffer (implode) or the destination
// (explode); an overflow shows "Out of buffer space - #1" (or "#2" when the buffer was already
// full) and sets the error flag.
void GeometryBlockWrite(char* buffer, unsigned int* count, void* stream);

// Implodes `size` raw bytes into `out` with our own encoder, on `threads` threads (0: as many
// as the machine suits).
void GeometryBlockImplode(const uint8_t* raw, size_t size, std::vector<uint8_t>& out,
                          unsigned threads = 0);
// Implodes the `size` raw bytes that `write` puts into the buffer it is given from the offset
// it is given on (a window that hands its bytes to the encoder each time it is full, so they
// need not lie in memory together) with our own encoder, handing the stream to `sink` as it is
// made. False when `write` ends short of `size` (the sink then has had part of a stream); an
// exception thrown by `write` or by the sink passes on.
using GeometryBlockFill = std::function<void(ZelGeometryBuffer& buffer, size_t& offset)>;
bool GeometryBlockImplode(const GeometryBlockFill& write, size_t size, ImplodeSink& sink);
// Implodes `size` raw bytes into `out` with the library's implode, the reference our encoder
// is measured against. False when the library reports an error or the output overflowed.
bool GeometryBlockImplodeReference(const uint8_t* raw, size_t size, std::vector<uint8_t>& out);
// Explodes `size` stored bytes into `out`, which holds exactly what came out. False when the
// library reports damaged data or the output would pass `limit` bytes.
bool GeometryBlockExplode(const uint8_t* stored, size_t size, size_t limit,
                          std::vector<uint8_t>& out);

// Explodes a stored block on a thread of its own into memory reserved for all of it (taken from
// the system only as it is written), so the scene can read each element's geometry as soon as
// it has arrived instead of after the last byte. The buffer over Data() waits through WaitFor.
class GeometryBlockExploder final : public ZelGeometryArrival {
public:
    // `stored` (size bytes) must stay until this is gone; at most `limit` bytes come out. The
    // stored bytes arrive as the caller reads them (StoredArrived): explode starts on the first.
    GeometryBlockExploder(const uint8_t* stored, size_t size, size_t limit);
    // Stops the thread if it still runs and frees the output.
    ~GeometryBlockExploder() override;
    GeometryBlockExploder(const GeometryBlockExploder&) = delete;
    GeometryBlockExploder& operator=(const GeometryBlockExploder&) = delete;

    // False when the output could not be reserved or the thread not started: the caller
    // explodes in one piece instead.
    bool Started() const { return m_thread.joinable(); }
    // The first `count` stored bytes are in place.
    void StoredArrived(size_t count);
    uint8_t* Data() const { return m_output; }
    // Throws the archive's error (after the overflow message, if there was one) once explode
    // has failed; on any other thread, answers the bytes that came.
    size_t WaitFor(size_t end) override;
    // Waits for the end of explode: the bytes it gave; throws as WaitFor does.
    size_t Finish();

private:
    static unsigned int Read(char* buffer, unsigned int* count, void* self);
    static void Write(char* buffer, unsigned int* count, void* self);
    void Run();
    // Backs the output with memory a stretch ahead of what explode has given, on a thread of
    // its own (see the definition).
    void Populate();
    // Joins the thread (once) and raises its failure (every time).
    void Join();

    static constexpr uint64_t kDone = uint64_t{1} << 63;
    static constexpr uint64_t kWakeStretch = uint64_t{256} << 10;
    // How far the output is backed ahead of explode, and in what steps (a large page).
    static constexpr size_t kPopulateAhead = size_t{16} << 20;
    static constexpr size_t kPopulateStep = size_t{2} << 20;
    GeometryBlockStream m_stream;
    uint8_t* m_output = nullptr;
    size_t m_reserved = 0;
    // Bytes written so far, with kDone set once explode has returned.
    std::atomic<uint64_t> m_progress{0};
    std::atomic<bool> m_stop{false};
    // Stored bytes in place so far, with kDone set when no more will come.
    std::atomic<uint64_t> m_stored{0};
    size_t m_storedSize = 0;
    bool m_failed = false;
    bool m_joined = false;
    std::thread::id m_owner = std::this_thread::get_id();
    std::thread m_thread;
    std::thread m_populator;
};
