#include "scenegraph/elements/ZelTriangleList.h"

#include "scenegraph/geometry/ZelLargePages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

// A triangle holds plain values only: its bytes may move with the array.
static_assert(std::is_trivially_destructible_v<ZelTriangle>);

void ZelTriangleList::Grow(size_t capacity) {
    if (capacity > SIZE_MAX / sizeof(ZelTriangle)) {
        throw std::bad_alloc();
    }
    const size_t bytes = capacity * sizeof(ZelTriangle);
    // A large block of the allocator is its own mapping, which grows without copying the
    // triangles; the triangles' links are fixed below wherever the block ends up.
    void* grown = m_size == 0 ? std::malloc(bytes) : std::realloc(static_cast<void*>(m_data), bytes);
    if (grown == nullptr) {
        throw std::bad_alloc();
    }
    if (m_size == 0) {
        std::free(m_data);
        ZelLargePages::Advise(grown, bytes);
    }
    ZelTriangle* old = m_data;
    m_data = static_cast<ZelTriangle*>(grown);
    m_capacity = capacity;
    if (old != m_data) {
        for (size_t i = 0; i < m_size; ++i) {
            for (ZelTriangle*& n : m_data[i].nb) {
                n = Rebase(old, n);
            }
        }
    }
}

ZelTriangle* ZelTriangleList::Reserve(size_t more) {
    ZelTriangle* old = m_data;
    if (more > SIZE_MAX - m_size) {
        throw std::bad_alloc();
    }
    const size_t need = m_size + more;
    if (need > m_capacity) {
        Grow(m_size == 0 ? need : std::max(need, 2 * m_capacity));
    }
    return old;
}

ZelTriangle* ZelTriangleList::AddTail() {
    ZelTriangle* t = ::new (static_cast<void*>(m_data + m_size)) ZelTriangle();
    ++m_size;
    return t;
}

void ZelTriangleList::RemoveAll() {
    std::free(m_data);
    m_data = nullptr;
    m_size = m_capacity = 0;
}

ZelTriangle* ZelTriangleList::Renumber(const std::vector<size_t>& removed, ZelTriangle* t) const {
    if (t == nullptr) {
        return nullptr;
    }
    const size_t old = static_cast<size_t>(t - m_data);
    const auto at = std::lower_bound(removed.begin(), removed.end(), old);
    if (at != removed.end() && *at == old) {
        return nullptr;
    }
    return m_data + (old - static_cast<size_t>(at - removed.begin()));
}

void ZelTriangleList::RemoveAt(const std::vector<size_t>& positions) {
    if (positions.empty()) {
        return;
    }
    // The links first, while every address still names its old position.
    for (size_t i = 0; i < m_size; ++i) {
        for (ZelTriangle*& n : m_data[i].nb) {
            n = Renumber(positions, n);
        }
    }
    size_t to = positions.front();
    size_t next = 0;
    for (size_t from = positions.front(); from < m_size; ++from) {
        if (next < positions.size() && positions[next] == from) {
            ++next;
            continue;
        }
        std::memcpy(static_cast<void*>(m_data + to), static_cast<const void*>(m_data + from),
                    sizeof(ZelTriangle));
        ++to;
    }
    m_size = to;
}
