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
#include <vector>

class ZelAssembly;
class GeometrySource;

class ZelGeometryBlockWriter {
public:
    explicit ZelGeometryBlockWriter(ZelAssembly& tree);
    // Stops the implode if it still runs.
    ~ZelGeometryBlockWriter();
    ZelGeometryBlockWriter(const ZelGeometryBlockWriter&) = delete;
    ZelGeometryBlockWriter& operator=(const ZelGeometryBlockWriter&) = delete;

    // Writes the block (ZelAssembly::WriteGeometryBlock says what it holds); throws the
    // archive's error when an element cannot be stored, as it would have alone.
    void Write(CArchive& ar);

private:
    void Implode();

    size_t m_size = 0;
    std::unique_ptr<GeometrySource> m_source;
    std::vector<uint8_t> m_imploded;
    bool m_implodedWhole = false;
    std::exception_ptr m_failure;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
