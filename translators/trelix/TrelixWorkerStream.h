// The reader's stream as the worker takes it in: the bytes kept in memory as they arrive, the
// progress records passed on as soon as they are whole, and a ceiling on how much a reader may
// send, set by what its file can hold, past which the rest is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace trelix {

class ReaderWatcher {
public:
    virtual ~ReaderWatcher() = default;
    virtual void Progress(int percent, const std::string& status) = 0;
    // Asked between reads (about ten times a second); true stops the reader.
    virtual bool Cancelled() = 0;
};

class StreamIntake {
public:
    // `limit`: the most bytes the stream may hold (0: no limit). `watcher` may be null.
    StreamIntake(uint64_t limit, ReaderWatcher* watcher) : m_limit(limit), m_watcher(watcher) {}

    // Keeps `size` more bytes and passes on the progress records they complete; false, keeping
    // none of them, when they would take the stream past its limit.
    bool Add(const char* data, size_t size);

    std::vector<char>& Bytes() { return m_bytes; }

private:
    void PassProgress();
    void MakeRoom();

    uint64_t m_limit;
    ReaderWatcher* m_watcher;
    std::vector<char> m_bytes;
    size_t m_offset = 0; // the first record not yet looked at (0: the header has not come)
};

// Bytes a part's mesh may take per triangle at most: nine corner and nine normal floats.
constexpr uint64_t kMostBytesPerTriangle = 18 * sizeof(float);

// The most a reader may send for the file at `path` with `triangleBudget` triangles a part: room
// for the records that do not grow with the file (progress, the tree, names, messages), what the
// bytes of the file can come to as meshes and edges (a mesh file's triangles each take a few
// bytes in the file; a solid's surfaces are meshed finer than the file describes them), and one
// part meshed up to the budget (a small solid at a fine deflection). A .gltf counts the buffers
// and images its URIs name beside it.
uint64_t StreamLimit(const std::string& path, long long triangleBudget);

} // namespace trelix
