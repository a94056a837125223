// The writer of a tree's geometry block that starts imploding it, on a thread of its own, as
// soon as it is made: the caller writes the node tree meanwhile and the block after it. The
// tree must not change until Write has returned or the writer is gone; reading it on the
// caller's thread meanwhile (as the node tree's archive records do) is fine.
#pragma once

#include "platform/archive/Archive.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <thread>

class ZelAssembly;
class GeometrySource;
class ImplodedChunks;

class ZelGeometryBlockWriter {
public:
    explicit ZelGeometryBlockWriter(ZelAssembly& tree);
    // Stops the implode if it still runs.
    ~ZelGeometryBlockWriter();
    ZelGeometryBlockWriter(const ZelGeometryBlockWriter&) = delete;
    ZelGeometryBlockWriter& operator=(const ZelGeometryBlockWriter&) = delete;

    // Writes the block (ZelAssembly::WriteGeometryBlock says what it holds); throws the
    // archive's error when an element cannot be stored, as it would have alone. Into a stream
    // that can go back, the imploded bytes are written as they come and their count put in
    // after them, so the block never lies in memory whole; into any other, the block is
    // imploded whole first. The bytes written are the same either way.
    void Write(CArchive& ar);

private:
    void Implode();
    // Writes the imploded block as it comes; false, with the stream cut back to where the
    // block began, when imploding does not make it smaller.
    bool WriteStreamed(CArchive& ar, CArchiveStream& stream);
    // Writes the imploded block, whole in hand; false when it is not smaller.
    bool WriteWhole(CArchive& ar);
    // The raw block, its bytes made again a run at a time.
    void WriteRaw(CArchive& ar);
    // Ends the implode early, letting go of what it made.
    void Abandon();

    size_t m_size = 0;
    std::unique_ptr<GeometrySource> m_source;
    std::unique_ptr<ImplodedChunks> m_chunks;
    bool m_implodedWhole = false;
    std::exception_ptr m_failure;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
