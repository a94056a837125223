// The per-vertex triangle lists and the table that holds them, lists or compact.
#include "scenegraph/elements/ZelVertexTriangles.h"
#include "scenegraph/elements/ZelTriangleList.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

ZelVertexTriangles::~ZelVertexTriangles() {
    Release();
}

// Frees a grown list's heap array and returns the list to its empty inline state, which the moves
// and MoveAllToTailOf rely on to leave a source reusable.
void ZelVertexTriangles::Release() {
    if (m_data != m_inline) {
        delete[] m_data;
    }
    m_data = m_inline;
    m_size = 0;
    m_capacity = kInline;
}

// The member initialisers have already pointed m_data at m_inline, so the assignment's Release
// finds nothing to free.
ZelVertexTriangles::ZelVertexTriangles(ZelVertexTriangles&& o) noexcept {
    *this = std::move(o);
}

ZelVertexTriangles& ZelVertexTriangles::operator=(ZelVertexTriangles&& o) noexcept {
    if (this == &o) {
        return *this;
    }
    Release();
    // Inline entries live inside the object and cannot be handed over, so they are copied; a heap
    // array is taken by pointer and the source is pointed back at its own inline slots.
    if (o.m_data == o.m_inline) {
        std::copy(o.m_inline, o.m_inline + o.m_size, m_inline);
    } else {
        m_data = o.m_data;
        m_capacity = o.m_capacity;
        o.m_data = o.m_inline;
        o.m_capacity = kInline;
    }
    m_size = o.m_size;
    o.m_size = 0;
    return *this;
}

void ZelVertexTriangles::Reserve(uint32_t capacity) {
    if (capacity <= m_capacity) {
        return;
    }
    // Grows at least twofold: the seventh entry of an inline list asks for 7 slots and gets max(7,
    // 12) = 12.
    const uint32_t grown = std::max(capacity, m_capacity * 2);
    auto* data = new ZelTriangle*[grown];
    std::copy(m_data, m_data + m_size, data);
    if (m_data != m_inline) {
        delete[] m_data;
    }
    m_data = data;
    m_capacity = grown;
}

void ZelVertexTriangles::AddHead(ZelTriangle* t) {
    Reserve(m_size + 1);
    m_data[m_size++] = t;
}

void ZelVertexTriangles::AddTail(ZelTriangle* t) {
    Reserve(m_size + 1);
    // The tail is index 0, so every entry first shifts up one place.
    std::copy_backward(m_data, m_data + m_size, m_data + m_size + 1);
    m_data[0] = t;
    ++m_size;
}

bool ZelVertexTriangles::RemoveFirst(const ZelTriangle* t) {
    // Scans from the array's end, which is the head, so the occurrence nearest the head is found
    // first.
    for (uint32_t i = m_size; i-- > 0;) {
        if (m_data[i] == t) {
            std::copy(m_data + i + 1, m_data + m_size, m_data + i);
            --m_size;
            return true;
        }
    }
    return false;
}

void ZelVertexTriangles::DropNulls() {
    m_size = static_cast<uint32_t>(std::remove(m_data, m_data + m_size, nullptr) - m_data);
}

void ZelVertexTriangles::MoveAllToTailOf(ZelVertexTriangles& dest) {
    // Reversed storage: the tail of dest is the front of its array.
    dest.Reserve(dest.m_size + m_size);
    // Dest's entries shift up by this list's size and this array fills the front unchanged, so
    // read head first, dest's old entries come before this list's.
    std::copy_backward(dest.m_data, dest.m_data + dest.m_size, dest.m_data + dest.m_size + m_size);
    std::copy(m_data, m_data + m_size, dest.m_data);
    dest.m_size += m_size;
    Release();
}

void ZelVertexTriangleTable::clear() {
    // Swapping with empty vectors gives their capacity back, which clear() on the vectors would
    // keep.
    std::vector<ZelVertexTriangles>().swap(m_lists);
    std::vector<uint32_t>().swap(m_first);
    std::vector<uint32_t>().swap(m_numbers);
    m_compact = false;
}

void ZelVertexTriangleTable::resize(size_t n) {
    Lists().resize(n);
}

std::vector<ZelVertexTriangles>& ZelVertexTriangleTable::Lists() {
    if (!m_compact) {
        return m_lists;
    }
    // Each list from its tail: adding at the head then leaves it in the compact order.
    const ZelTriangleList& triangles = *m_triangles;
    std::vector<ZelVertexTriangles> lists(m_first.size() - 1);
    for (size_t k = 0; k < lists.size(); ++k) {
        for (uint32_t i = m_first[k + 1]; i-- > m_first[k];) {
            lists[k].AddHead(triangles[m_numbers[i]]);
        }
    }
    // clear() empties m_lists and sets m_compact false, which is why the lists are built aside and
    // moved in after.
    clear();
    m_lists = std::move(lists);
    return m_lists;
}

void ZelVertexTriangleTable::Build(size_t vertices, size_t corners) {
    const ZelTriangleList& triangles = *m_triangles;
    corners = std::min(corners, 3 * triangles.Size());
    auto vertexOf = [&](size_t raw) -> size_t {
        // Corner raw is corner raw % 3 of triangle raw / 3; a negative vertex number or one not
        // below vertices maps to SIZE_MAX and is skipped.
        const int32_t k = triangles[raw / 3]->v[raw % 3];
        return k >= 0 && static_cast<size_t>(k) < vertices ? static_cast<size_t>(k) : SIZE_MAX;
    };
    clear();
    // Offsets and numbers are 32-bit, so a larger mesh gets lists filled in the same order
    // instead.
    if (corners >= std::numeric_limits<uint32_t>::max() ||
        vertices >= std::numeric_limits<uint32_t>::max()) {
        m_lists.resize(vertices);
        for (size_t raw = 0; raw < corners; ++raw) {
            const size_t k = vertexOf(raw);
            if (k != SIZE_MAX) {
                m_lists[k].AddHead(triangles[raw / 3]);
            }
        }
        return;
    }
    // Counts, then each vertex's end; the corners in list order fill each vertex's range from
    // its end back, which leaves the latest corner at the head and m_first[k] at the start.
    m_first.assign(vertices + 1, 0);
    size_t kept = 0;
    for (size_t raw = 0; raw < corners; ++raw) {
        const size_t k = vertexOf(raw);
        if (k != SIZE_MAX) {
            ++m_first[k];
            ++kept;
        }
    }
    uint32_t end = 0;
    // Prefix sums turn counts into range ends: counts 2, 1 become ends 2, 3, and m_first[vertices]
    // = 3 = kept.
    for (size_t k = 0; k < vertices; ++k) {
        end += m_first[k];
        m_first[k] = end;
    }
    m_first[vertices] = end;
    m_numbers.resize(kept);
    for (size_t raw = 0; raw < corners; ++raw) {
        const size_t k = vertexOf(raw);
        if (k != SIZE_MAX) {
            // With triangles 0 and 2 at vertex 0 and triangle 1 at vertex 1: numbers[1] = 0,
            // numbers[2] = 1, numbers[0] = 2, leaving m_first 0, 2, 3 and the latest, triangle 2,
            // at vertex 0's head.
            m_numbers[--m_first[k]] = static_cast<uint32_t>(raw / 3);
        }
    }
    m_compact = true;
}

size_t ZelVertexTriangleTable::HeapBytes() const {
    size_t bytes = m_lists.capacity() * sizeof(ZelVertexTriangles) +
                   (m_first.capacity() + m_numbers.capacity()) * sizeof(uint32_t);
    for (const ZelVertexTriangles& list : m_lists) {
        bytes += list.HeapBytes();
    }
    return bytes;
}

void ZelVertexTriangleTable::Rebase(const ZelTriangle* old) {
    // Compact numbers are positions, which a move leaves right, and an array still at old needs no
    // change.
    if (m_compact || old == m_triangles->Data()) {
        return;
    }
    for (ZelVertexTriangles& list : m_lists) {
        list.ForEachEntry([&](ZelTriangle*& t) { t = m_triangles->Rebase(old, t); });
    }
}

void ZelVertexTriangleTable::Renumber(const std::vector<size_t>& removed) {
    if (m_compact || removed.empty()) {
        return;
    }
    for (ZelVertexTriangles& list : m_lists) {
        list.ForEachEntry([&](ZelTriangle*& t) { t = m_triangles->Renumber(removed, t); });
        list.DropNulls();
    }
}
