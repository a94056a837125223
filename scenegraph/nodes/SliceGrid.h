// A two-dimensional array of growable lists of doubles: the scratch space of the part's volume,
// one list per x cell of the slice being integrated (rows) and per column.
#pragma once

#include <cstddef>
#include <vector>

class SliceGrid {
public:
    SliceGrid() = default;
    // Frees any previous lists and makes rows x columns empty ones, each with room for
    // `capacity` values before it first grows by `step`.
    void Build(size_t rows, size_t columns, size_t capacity, size_t step);
    void Add(size_t row, size_t column, double value) {
        std::vector<double>& list = m_lists[row * m_columns + column];
        if (list.size() == list.capacity()) {
            list.reserve(list.size() + m_step);
        }
        list.push_back(value);
    }
    // The list's values, in the order added; a caller may reorder them in place.
    std::vector<double>& Get(size_t row, size_t column) {
        return m_lists[row * m_columns + column];
    }
    void Empty(size_t row, size_t column) { m_lists[row * m_columns + column].clear(); }
    void Free();
    size_t Rows() const { return m_rows; }

private:
    std::vector<std::vector<double>> m_lists;
    size_t m_rows = 0;
    size_t m_columns = 0;
    size_t m_step = 1;
};
