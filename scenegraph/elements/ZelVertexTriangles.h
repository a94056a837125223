// The triangles that use each vertex of a mesh, in two forms. While a mesh changes one triangle
// at a time, each vertex has a list of its own (ZelVertexTriangles). A batch build instead
// leaves one compact table for the whole mesh: per vertex an offset into one array of 32-bit
// triangle numbers (positions in the mesh's triangle list), under half of what the lists take
// (14 bytes a triangle against 32 for a sheet).
// Reading either form goes through a view; the first change through the table turns a compact
// table back into lists, so one-by-one edits work on any mesh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class ZelTriangle;
class ZelTriangleList;

// The triangles that use one vertex, head first. Kept reversed, because adding at the head is
// what building does most, and inline up to a handful, which is what most vertices have: the
// lists of a large mesh then lie side by side instead of in a heap block each.
class ZelVertexTriangles {
public:
    ZelVertexTriangles() = default;
    ~ZelVertexTriangles();
    ZelVertexTriangles(ZelVertexTriangles&& o) noexcept;
    ZelVertexTriangles& operator=(ZelVertexTriangles&& o) noexcept;
    ZelVertexTriangles(const ZelVertexTriangles&) = delete;
    ZelVertexTriangles& operator=(const ZelVertexTriangles&) = delete;

    void AddHead(ZelTriangle* t);
    void AddTail(ZelTriangle* t);
    // Takes out the occurrence nearest the head; false when t is not in the list.
    bool RemoveFirst(const ZelTriangle* t);
    // Appends all of this list at the tail of dest, in order, and leaves this one empty.
    void MoveAllToTailOf(ZelVertexTriangles& dest);
    bool IsEmpty() const { return m_size == 0; }
    size_t GetCount() const { return m_size; }
    // The i-th triangle from the head.
    ZelTriangle* At(size_t i) const { return m_data[m_size - 1 - i]; }
    template <class F> void ForEach(F&& f) const {
        for (uint32_t i = m_size; i-- > 0;) {
            f(m_data[i]);
        }
    }
    // Each entry, to change in place; then DropNulls takes out those made null.
    template <class F> void ForEachEntry(F&& f) {
        for (uint32_t i = 0; i < m_size; ++i) {
            f(m_data[i]);
        }
    }
    void DropNulls();
    // Bytes of the heap array a long list moved to, none while inline.
    size_t HeapBytes() const { return m_data == m_inline ? 0 : m_capacity * sizeof(ZelTriangle*); }

private:
    static constexpr uint32_t kInline = 6;
    void Reserve(uint32_t capacity);
    void Release();

    ZelTriangle** m_data = m_inline; // reversed: the head is the last entry
    uint32_t m_size = 0;
    uint32_t m_capacity = kInline;
    ZelTriangle* m_inline[kInline];
};

// One vertex's triangles as the table holds them, head first; valid until the table changes.
class ZelVertexTrianglesView {
public:
    ZelVertexTrianglesView() = default;
    explicit ZelVertexTrianglesView(const ZelVertexTriangles& list) : m_list(&list) {}
    ZelVertexTrianglesView(const uint32_t* numbers, uint32_t count, ZelTriangle* triangles)
        : m_numbers(numbers), m_triangles(triangles), m_count(count) {}

    bool IsEmpty() const { return GetCount() == 0; }
    size_t GetCount() const { return m_list ? m_list->GetCount() : m_count; }
    ZelTriangle* At(size_t i) const { return m_list ? m_list->At(i) : m_triangles + m_numbers[i]; }
    template <class F> void ForEach(F&& f) const {
        if (m_list) {
            m_list->ForEach(f);
            return;
        }
        for (uint32_t i = 0; i < m_count; ++i) {
            f(m_triangles + m_numbers[i]);
        }
    }

private:
    const ZelVertexTriangles* m_list = nullptr;
    const uint32_t* m_numbers = nullptr;
    ZelTriangle* m_triangles = nullptr;
    uint32_t m_count = 0;
};

class ZelVertexTriangleTable {
public:
    // `triangles` is the mesh's triangle list, which the compact form's numbers index: the
    // table outlives no mesh, and a compact table must turn into lists (any List call) before
    // that list loses or reorders an entry.
    explicit ZelVertexTriangleTable(const ZelTriangleList& triangles) : m_triangles(&triangles) {}
    ZelVertexTriangleTable(const ZelVertexTriangleTable&) = delete;
    ZelVertexTriangleTable& operator=(const ZelVertexTriangleTable&) = delete;

    size_t size() const { return m_compact ? m_first.size() - 1 : m_lists.size(); }
    bool empty() const { return size() == 0; }
    bool IsCompact() const { return m_compact; }
    ZelVertexTrianglesView operator[](size_t k) const {
        if (!m_compact) {
            return ZelVertexTrianglesView(m_lists[k]);
        }
        return ZelVertexTrianglesView(m_numbers.data() + m_first[k], m_first[k + 1] - m_first[k],
                                      m_triangles->Data());
    }

    // No vertices, the memory of both forms given back.
    void clear();
    // The list form with n vertices, those beyond the current count empty.
    void resize(size_t n);
    // The list form's lists, for a build that adds to them one triangle at a time.
    std::vector<ZelVertexTriangles>& Lists();
    // Vertex k's list, to change: a compact table becomes lists first.
    ZelVertexTriangles& List(size_t k) { return Lists()[k]; }
    // The table for `vertices` vertices that adding the first `corners` corners of the mesh's
    // triangles, in list order, each at the head of its vertex's list gives; a corner whose
    // vertex is not below `vertices` is left out. Compact, unless the numbers would not fit
    // in 32 bits.
    void Build(size_t vertices, size_t corners);
    // Bytes the table holds beyond its own object.
    size_t HeapBytes() const;
    // The lists' triangles follow the mesh's array, which moved from `old` or lost the
    // triangles at the positions `removed` (see ZelTriangleList). A compact table holds numbers,
    // which a move leaves as they are.
    void Rebase(const ZelTriangle* old);
    void Renumber(const std::vector<size_t>& removed);

    class Iterator {
    public:
        Iterator(const ZelVertexTriangleTable& table, size_t k) : m_table(&table), m_k(k) {}
        ZelVertexTrianglesView operator*() const { return (*m_table)[m_k]; }
        Iterator& operator++() {
            ++m_k;
            return *this;
        }
        bool operator!=(const Iterator& o) const { return m_k != o.m_k; }

    private:
        const ZelVertexTriangleTable* m_table;
        size_t m_k;
    };
    Iterator begin() const { return Iterator(*this, 0); }
    Iterator end() const { return Iterator(*this, size()); }

private:
    const ZelTriangleList* m_triangles;
    bool m_compact = false;
    std::vector<ZelVertexTriangles> m_lists;
    // Compact form: vertex k's triangle numbers are m_numbers[m_first[k]] up to
    // m_numbers[m_first[k + 1]], head first.
    std::vector<uint32_t> m_first;
    std::vector<uint32_t> m_numbers;
};
