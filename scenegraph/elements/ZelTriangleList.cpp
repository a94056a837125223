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
    // triangles; their links are distances, which hold wherever the block ends up.
    void* grown =
        m_size == 0 ? std::malloc(bytes) : std::realloc(static_cast<void*>(m_data), bytes);
    if (grown == nullptr) {
        throw std::bad_alloc();
    }
    if (m_size == 0) {
        std::free(m_data);
    }
    m_data = static_cast<ZelTriangle*>(grown);
    m_capacity = capacity;
    // The room beyond the triangles is untouched, wherever the block came from: filling it
    // then takes a page fault a large page rather than one every 4 KB.
    ZelLargePages::Advise(m_data + m_size, (m_capacity - m_size) * sizeof(ZelTriangle));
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
    // The links first, while every triangle is still where its links were measured from: a
    // link becomes the distance between the two positions after the move.
    for (size_t i = 0; i < m_size; ++i) {
        ZelTriangle* t = m_data + i;
        ZelTriangle* movedTo = Renumber(positions, t);
        if (movedTo == nullptr) {
            continue;
        }
        for (int e = 0; e < 3; ++e) {
            ZelTriangle* n = Renumber(positions, t->Neighbour(e));
            t->SetNeighbourDistance(e, n == nullptr ? 0 : static_cast<int32_t>(n - movedTo));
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
