#include "scenegraph/nodes/SliceGrid.h"

void SliceGrid::Build(size_t rows, size_t columns, size_t capacity, size_t step) {
    Free();
    m_rows = rows;
    m_columns = columns;
    m_step = step > 0 ? step : 1;
    m_lists.resize(rows * columns);
    for (std::vector<double>& list : m_lists) {
        list.reserve(capacity);
    }
}

void SliceGrid::Free() {
    m_lists.clear();
    m_lists.shrink_to_fit();
    m_rows = 0;
    m_columns = 0;
}
