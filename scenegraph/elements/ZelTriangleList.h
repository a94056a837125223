// The triangles of a mesh, held side by side in one array in their order: the order is the one
// the mesh saves them in and its picks break ties by, and the building, smoothing and drawing
// steps walk the array itself. A triangle is a plain record here, not an object of its own, so
// a mesh pays for no heap block, class table or pointer per triangle.
//
// Growing the array may move it and taking triangles out moves those after them. The links
// between triangles follow by themselves; whoever keeps a triangle's address across either asks
// Rebase / Renumber to follow it.
#pragma once

#include "scenegraph/elements/ZelTriangle.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

class ZelTriangleSpan;

class ZelTriangleList {
public:
    ZelTriangleList() = default;
    ~ZelTriangleList() { RemoveAll(); }
    ZelTriangleList(const ZelTriangleList&) = delete;
    ZelTriangleList& operator=(const ZelTriangleList&) = delete;

    int GetCount() const { return static_cast<int>(m_size); }
    size_t Size() const { return m_size; }
    bool IsEmpty() const { return m_size == 0; }
    ZelTriangle* operator[](size_t i) const { return m_data + i; }
    ZelTriangle* Data() const { return m_data; }

    // Walks the triangles as pointers, as the steps that take a triangle's address expect.
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = ZelTriangle*;
        using difference_type = std::ptrdiff_t;
        using pointer = ZelTriangle* const*;
        using reference = ZelTriangle*;
        Iterator() = default;
        explicit Iterator(ZelTriangle* t) : m_t(t) {}
        ZelTriangle* operator*() const { return m_t; }
        ZelTriangle* operator[](difference_type n) const { return m_t + n; }
        Iterator& operator++() {
            ++m_t;
            return *this;
        }
        Iterator operator++(int) { return Iterator(m_t++); }
        Iterator& operator--() {
            --m_t;
            return *this;
        }
        Iterator operator--(int) { return Iterator(m_t--); }
        Iterator& operator+=(difference_type n) {
            m_t += n;
            return *this;
        }
        Iterator& operator-=(difference_type n) {
            m_t -= n;
            return *this;
        }
        friend Iterator operator+(Iterator i, difference_type n) { return i += n; }
        friend Iterator operator+(difference_type n, Iterator i) { return i += n; }
        friend Iterator operator-(Iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(Iterator a, Iterator b) { return a.m_t - b.m_t; }
        friend bool operator==(Iterator a, Iterator b) { return a.m_t == b.m_t; }
        friend auto operator<=>(Iterator a, Iterator b) { return a.m_t <=> b.m_t; }

    private:
        ZelTriangle* m_t = nullptr;
    };
    Iterator begin() const { return Iterator(m_data); }
    Iterator end() const { return Iterator(m_data + m_size); }
    // All of them, or the first n slots (made or not) of the room reserved.
    ZelTriangleSpan All() const;
    ZelTriangleSpan Slots(size_t n) const;

    // Makes room for `more` triangles beyond the count: a large empty array is made once at its
    // size, with its pages left untouched until the triangles are made in them; a growing one at
    // least doubles. Answers the address the array had before, which differs from Data() when
    // the array moved.
    ZelTriangle* Reserve(size_t more);
    size_t Capacity() const { return m_capacity; }
    // The memory of the triangle at position i, beyond the count and inside the room reserved,
    // for a triangle made there later, perhaps on another thread.
    void* SlotAt(size_t i) const { return m_data + i; }
    // The next n slots hold made triangles: the count grows by n.
    void Made(size_t n) { m_size += n; }
    // Empty, its memory given back.
    void RemoveAll();
    // The position of t, or SIZE_MAX when t is not one of the triangles.
    size_t IndexOf(const ZelTriangle* t) const {
        return t >= m_data && t < m_data + m_size ? static_cast<size_t>(t - m_data) : SIZE_MAX;
    }
    // Takes out the triangles at the given positions (ascending, each once), closing the gaps
    // in order. Their neighbours' links to them must be gone already; the links between the
    // triangles that stay follow them. Answers nothing: Renumber says where an old address went.
    void RemoveAt(const std::vector<size_t>& positions);

    // Where a triangle address taken before the array moved from `old` lies now.
    ZelTriangle* Rebase(const ZelTriangle* old, ZelTriangle* t) const {
        return t == nullptr ? nullptr : m_data + (t - old);
    }
    // Where a triangle address taken before RemoveAt(removed) lies now: null for a removed one.
    ZelTriangle* Renumber(const std::vector<size_t>& removed, ZelTriangle* t) const;

private:
    void Grow(size_t capacity);

    ZelTriangle* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

// A run of triangles side by side, read as pointers: the list's triangles, or slots of its room.
class ZelTriangleSpan {
public:
    ZelTriangleSpan() = default;
    ZelTriangleSpan(ZelTriangle* data, size_t count) : m_data(data), m_count(count) {}
    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    ZelTriangle* operator[](size_t i) const { return m_data + i; }
    ZelTriangleList::Iterator begin() const { return ZelTriangleList::Iterator(m_data); }
    ZelTriangleList::Iterator end() const { return ZelTriangleList::Iterator(m_data + m_count); }

private:
    ZelTriangle* m_data = nullptr;
    size_t m_count = 0;
};

inline ZelTriangleSpan ZelTriangleList::All() const {
    return ZelTriangleSpan(m_data, m_size);
}
inline ZelTriangleSpan ZelTriangleList::Slots(size_t n) const {
    return ZelTriangleSpan(m_data, n);
}
