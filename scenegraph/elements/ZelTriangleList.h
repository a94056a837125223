// The triangles of a mesh in their order, one pointer each in one array: the order is the one
// the mesh saves them in and its picks break ties by, and the building, smoothing and drawing
// steps walk the array itself instead of a list node per triangle. The mesh owns the
// triangles; the array only orders them.
#pragma once

#include "scenegraph/geometry/ZelLargePages.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class ZelTriangle;

class ZelTriangleList {
public:
    int GetCount() const { return static_cast<int>(m_items.size()); }
    size_t Size() const { return m_items.size(); }
    bool IsEmpty() const { return m_items.empty(); }
    ZelTriangle* operator[](size_t i) const { return m_items[i]; }
    const std::vector<ZelTriangle*>& Items() const { return m_items; }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    void AddTail(ZelTriangle* t) { m_items.push_back(t); }
    ZelTriangle* RemoveTail() {
        ZelTriangle* t = m_items.back();
        m_items.pop_back();
        return t;
    }
    // Makes room for `more` entries about to be added: a large empty array is made once at its
    // size; a growing one at least doubles, so that a run of small batches copies it seldom.
    void Reserve(size_t more) {
        const size_t need = m_items.size() + more;
        if (need <= m_items.capacity()) {
            return;
        }
        if (m_items.empty()) {
            ZelLargePages::Reserve(m_items, need);
        } else {
            m_items.reserve(std::max(need, 2 * m_items.capacity()));
        }
    }
    // Empty, its memory given back.
    void RemoveAll() { std::vector<ZelTriangle*>().swap(m_items); }
    // The position of t, or SIZE_MAX.
    size_t IndexOf(const ZelTriangle* t) const {
        const auto at = std::find(m_items.begin(), m_items.end(), t);
        return at == m_items.end() ? SIZE_MAX : static_cast<size_t>(at - m_items.begin());
    }
    void RemoveAt(size_t i) { m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i)); }
    // Entry i becomes null, to be dropped with the others by DropNulls: removing many entries
    // of a long array one by one would move its tail once for each.
    void NullAt(size_t i) { m_items[i] = nullptr; }
    void DropNulls() {
        m_items.erase(std::remove(m_items.begin(), m_items.end(), nullptr), m_items.end());
    }

private:
    std::vector<ZelTriangle*> m_items;
};
