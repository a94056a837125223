// Buffer objects that elements draw from, kept per share group of OpenGL contexts.
//
// The panes of one window share their objects, while a picture drawn without the window system,
// the thumbnailer and the benchmarks draw in contexts of their own, so a buffer made in one
// context may not exist in the next. Each share group holds one small probe buffer carrying the
// group's number: a context that can read the probe belongs to that group. An element keeps
// its buffers per group and draws from client memory where the current context has none of its
// own yet (making them there) or has no buffer objects at all.
//
// Buffers are deleted only while a context of their group is current: one given up while no
// context is current, or while another group's is, waits for its group's next turn. No OpenGL
// call is made while no context is current.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace ZelGlShareGroup {

// The share group of the context current on the calling thread, numbered from 1 in the order
// the process met them; 0 when no context is current or it has no buffer objects (OpenGL before
// 1.5). Deletes the buffers given up in that group meanwhile.
uint32_t Current();
// Deletes `count` buffer names of `group` now when that group is current, else the next time a
// context of it is.
void Release(uint32_t group, const uint32_t* names, size_t count);
// Buffer names waiting for their group to be current.
size_t PendingReleases();

} // namespace ZelGlShareGroup

// One element's buffers: per share group it was drawn in, a vertex buffer and an index buffer
// (0 where it has none). Released, per the rules above, when the element gives them up.
class ZelGlBuffers {
public:
    struct Set {
        uint32_t group = 0;
        uint32_t vertices = 0;
        uint32_t indices = 0;
    };

    ZelGlBuffers() = default;
    ~ZelGlBuffers() { ReleaseAll(); }
    ZelGlBuffers(const ZelGlBuffers&) = delete;
    ZelGlBuffers& operator=(const ZelGlBuffers&) = delete;

    // The buffers made for `group`, null when there are none.
    const Set* Find(uint32_t group) const;
    // New buffers for `group` (current) holding the bytes given (no index buffer when
    // `indexBytes` is 0); null, with nothing kept, when the driver cannot hold them. The array
    // and element-array bindings are as they were after.
    const Set* Upload(uint32_t group, const void* vertices, size_t vertexBytes, const void* indices,
                      size_t indexBytes);
    // The same with the bytes written by `fill(vertices, indices)` straight into the driver's
    // memory (indices null when `indexBytes` is 0), so that no client copy of them need exist.
    const Set* Upload(uint32_t group, size_t vertexBytes, size_t indexBytes,
                      const std::function<void(void*, void*)>& fill);
    void ReleaseAll();
    bool Empty() const { return m_sets.empty(); }

private:
    std::vector<Set> m_sets;
};

// Binds the vertex buffer (and the index buffer, when the set has one) of `set` for the scope's
// life, and puts the bindings found back after.
class ZelGlBufferBinding {
public:
    explicit ZelGlBufferBinding(const ZelGlBuffers::Set& set);
    ~ZelGlBufferBinding();
    ZelGlBufferBinding(const ZelGlBufferBinding&) = delete;
    ZelGlBufferBinding& operator=(const ZelGlBufferBinding&) = delete;

private:
    int32_t m_array = 0;
    int32_t m_elements = 0;
    bool m_bindsElements = false;
};
