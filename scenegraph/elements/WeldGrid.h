// The cell grid that welding looks corner points up in. The x-y cells are the mesh's (about one
// cell per ten triangles, shaped to the x-y extent); inside a cell the vertex indices are kept
// in slices of z, so that a lookup reads only the slices its tolerance reaches instead of every
// vertex of a tall column. Within a slice the indices stay in the order they were added, which
// is increasing, so the first match of a slice is its earliest.
//
// The occupied slices are kept in the order they were first used, and the hash table holds only
// their positions and a few bits of their hash, eight bytes a slot: soup arrives in spatial
// order, so the slices a lookup needs were mostly made a moment ago and are still in cache, the
// part that is read at random stays small for a large mesh, and a probe that passes another
// slice's slot does not read that slice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class WeldGrid {
public:
    // nx by ny cells, the z axis cut into slices of the given height from zMin. The grid is
    // sparse: only cells and slices that receive an index take memory.
    // expectedVertices sizes the tables once, so a large mesh does not grow them step by step.
    void Build(int32_t nx, int32_t ny, double zMin, double sliceHeight,
               std::size_t expectedVertices);
    // Appends a vertex index to the cell and the slice of z; nothing when not built or outside.
    void Add(int32_t x, int32_t y, double z, int32_t index);
    // The smallest index in cell (x, y) whose slice lies between sliceLow and sliceHigh (from
    // SliceOf, which callers work out once for all the cells they read) and for which
    // match(index) holds; -1 when there is none.
    template <class Match>
    int32_t FindFirst(int32_t x, int32_t y, int64_t sliceLow, int64_t sliceHigh,
                      Match&& match) const;
    // Starts fetching the table slot where a lookup of the cell and slice begins.
    void Prefetch(int32_t x, int32_t y, int64_t slice) const {
        if (!m_slots.empty()) {
            const int64_t cell = static_cast<int64_t>(y) * m_nx + x;
            __builtin_prefetch(&m_slots[Hash(cell, slice) & (m_slots.size() - 1)]);
        }
    }
    // Releases everything; not built.
    void Free();
    // Forgets the cells but keeps the tables' memory for the next Build, when they hold no
    // more than keepBytes (else releases them): a scene of many small meshes welds them one
    // after another in the same tables instead of fresh ones each time.
    void Reset(std::size_t keepBytes);
    bool IsBuilt() const { return m_built; }
    int32_t Nx() const { return m_nx; }
    int32_t Ny() const { return m_ny; }
    int64_t SliceOf(double z) const;

private:
    struct Entry {
        int64_t cell;
        int64_t slice;
        int32_t head;
        int32_t tail;
    };
    struct Slot {
        uint32_t entry; // kEmpty: free
        uint32_t tag;   // the upper half of the entry's hash
    };
    static constexpr uint32_t kEmpty = UINT32_MAX;
    static uint64_t Hash(int64_t cell, int64_t slice);
    // The slot that holds the slice, or the free slot where it would go; tag is its hash's.
    std::size_t Probe(int64_t cell, int64_t slice, uint32_t& tag) const;
    const Entry* Find(int64_t cell, int64_t slice) const;
    Entry& FindOrInsert(int64_t cell, int64_t slice);
    void Rehash(std::size_t capacity);

    bool m_built = false;
    int32_t m_nx = 0;
    int32_t m_ny = 0;
    double m_zMin = 0.0;
    double m_sliceHeight = 1.0;
    std::vector<Entry> m_entries; // occupied slices, in the order they were first used
    std::vector<Slot> m_slots;    // open addressing into m_entries, power-of-two size
    std::vector<int32_t> m_next;  // index -> next index of the same slice, or -1
};

template <class Match>
int32_t WeldGrid::FindFirst(int32_t x, int32_t y, int64_t sliceLow, int64_t sliceHigh,
                            Match&& match) const {
    if (!m_built || x < 0 || y < 0 || x >= m_nx || y >= m_ny) {
        return -1;
    }
    const int64_t cell = static_cast<int64_t>(y) * m_nx + x;
    int32_t best = -1;
    for (int64_t s = sliceLow; s <= sliceHigh; ++s) {
        const Entry* e = Find(cell, s);
        if (!e) {
            continue;
        }
        for (int32_t i = e->head; i >= 0; i = m_next[static_cast<std::size_t>(i)]) {
            if (best >= 0 && i >= best) {
                break;
            }
            if (match(i)) {
                best = i;
                break;
            }
        }
    }
    return best;
}
