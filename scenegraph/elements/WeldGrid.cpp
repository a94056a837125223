/*
 * Builds and queries the sparse vertex grid: Build sizes a power-of-two slot table, Add links each
 * vertex index onto its cell-and-slice entry, and FindFirst walks those links through Find. Probe
 * is the one search path, and FindOrInsert keeps the table at most half full so every probe
 * reaches a free slot.
 */
#include "scenegraph/elements/WeldGrid.h"

#include <cmath>

void WeldGrid::Build(int32_t nx, int32_t ny, double zMin, double sliceHeight,
                     std::size_t expectedVertices) {
    // Reset with SIZE_MAX never releases, so a rebuild clears the tables but reuses their memory.
    Reset(SIZE_MAX);
    m_nx = nx > 0 ? nx : 1;
    m_ny = ny > 0 ? ny : 1;
    m_zMin = zMin;
    m_sliceHeight = sliceHeight > 0.0 && std::isfinite(sliceHeight) ? sliceHeight : 1.0;
    // A slot table twice the expected slices; there are never more slices than vertices. It
    // starts small, so a mesh of a few triangles does not pay for a large one.
    std::size_t capacity = 16;
    // Example: 100 expected vertices doubles 16 up to 256, the first size at least 200; the 2^31
    // cap stops the doubling.
    while (capacity < 2 * expectedVertices && capacity < (std::size_t{1} << 31)) {
        capacity *= 2;
    }
    Rehash(capacity);
    m_entries.reserve(expectedVertices);
    m_next.reserve(expectedVertices);
    m_built = true;
}

void WeldGrid::Free() {
    m_built = false;
    m_entries.clear();
    m_entries.shrink_to_fit();
    m_slots.clear();
    m_slots.shrink_to_fit();
    m_next.clear();
    m_next.shrink_to_fit();
}

void WeldGrid::Reset(std::size_t keepBytes) {
    const std::size_t held = m_entries.capacity() * sizeof(Entry) +
                             m_slots.capacity() * sizeof(Slot) +
                             m_next.capacity() * sizeof(int32_t);
    if (held > keepBytes) {
        Free();
        return;
    }
    m_built = false;
    m_entries.clear();
    m_slots.clear();
    m_next.clear();
}

int64_t WeldGrid::SliceOf(double z) const {
    const double s = std::floor((z - m_zMin) / m_sliceHeight);
    // Queries may reach past the extent; keep every slice number well inside int64.
    constexpr double kLimit = 4.0e18;
    // Also catches NaN, since every comparison with NaN fails; z below zMin lands in slice 0.
    // Example: zMin 0, height 0.5 and z 1.3 give slice 2.
    if (!(s > 0.0)) {
        return 0;
    }
    return s < kLimit ? static_cast<int64_t>(s) : static_cast<int64_t>(kLimit);
}

uint64_t WeldGrid::Hash(int64_t cell, int64_t slice) {
    uint64_t h = static_cast<uint64_t>(cell) * 0x9E3779B97F4A7C15ull ^
                 (static_cast<uint64_t>(slice) + 0x632BE59BD9B4E019ull);
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return h;
}

size_t WeldGrid::Probe(int64_t cell, int64_t slice, uint32_t& tag) const {
    const size_t mask = m_slots.size() - 1;
    const uint64_t h = Hash(cell, slice);
    // The low bits of the hash pick the start slot; the upper half is kept as a tag so most
    // mismatches are rejected without reading the entry.
    tag = static_cast<uint32_t>(h >> 32);
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        const Slot slot = m_slots[i];
        if (slot.entry == kEmpty) {
            return i;
        }
        if (slot.tag == tag) {
            const Entry& e = m_entries[slot.entry];
            if (e.cell == cell && e.slice == slice) {
                return i;
            }
        }
    }
}

const WeldGrid::Entry* WeldGrid::Find(int64_t cell, int64_t slice) const {
    uint32_t tag = 0;
    const Slot slot = m_slots[Probe(cell, slice, tag)];
    return slot.entry == kEmpty ? nullptr : &m_entries[slot.entry];
}

WeldGrid::Entry& WeldGrid::FindOrInsert(int64_t cell, int64_t slice) {
    // Grows before probing, because the slot index Probe returns belongs to the current table;
    // with 16 slots the ninth entry doubles it to 32.
    if ((m_entries.size() + 1) * 2 > m_slots.size()) {
        Rehash(m_slots.size() * 2);
    }
    uint32_t tag = 0;
    Slot& slot = m_slots[Probe(cell, slice, tag)];
    if (slot.entry == kEmpty) {
        slot = {static_cast<uint32_t>(m_entries.size()), tag};
        m_entries.push_back({cell, slice, -1, -1});
        // The reference stays valid only until the next insert, which may reallocate m_entries.
        return m_entries.back();
    }
    return m_entries[slot.entry];
}

void WeldGrid::Rehash(size_t capacity) {
    // Entries are distinct, so each goes into the first free slot without comparison, keeping its
    // tag.
    m_slots.assign(capacity, Slot{kEmpty, 0});
    const size_t mask = capacity - 1;
    for (size_t k = 0; k < m_entries.size(); ++k) {
        const Entry& e = m_entries[k];
        const uint64_t h = Hash(e.cell, e.slice);
        size_t i = h & mask;
        while (m_slots[i].entry != kEmpty) {
            i = (i + 1) & mask;
        }
        m_slots[i] = {static_cast<uint32_t>(k), static_cast<uint32_t>(h >> 32)};
    }
}

void WeldGrid::Add(int32_t x, int32_t y, double z, int32_t index) {
    if (!m_built || x < 0 || y < 0 || x >= m_nx || y >= m_ny || index < 0) {
        return;
    }
    const size_t at = static_cast<size_t>(index);
    if (at >= m_next.size()) {
        // Grows to index + 1 or to double the size, whichever is larger; new links start at -1.
        m_next.resize(at + 1 > m_next.size() * 2 ? at + 1 : m_next.size() * 2, -1);
    }
    m_next[at] = -1;
    Entry& e = FindOrInsert(static_cast<int64_t>(y) * m_nx + x, SliceOf(z));
    // Appends at the tail: the previous tail now points to index, or an empty slice starts with
    // it.
    if (e.tail >= 0) {
        m_next[static_cast<size_t>(e.tail)] = index;
    } else {
        e.head = index;
    }
    e.tail = index;
}
