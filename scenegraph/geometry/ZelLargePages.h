// Large arrays that are filled right after they are made (a read scene's triangles, vertices,
// per-vertex lists and geometry bytes): the kernel is asked to back them with large pages, so
// filling them takes one page fault per 2 MB instead of one per 4 KB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <sys/mman.h>

namespace ZelLargePages {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

// Advises the whole large pages inside [p, p + bytes); nothing for a run shorter than one. The
// memory must not have been touched yet for the advice to take.
inline void Advise(const void* p, std::size_t bytes) {
    const auto begin = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(kLargePage - 1);
    if (bytes >= kLargePage && first < last) {
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
}

// Reserves room for n elements in an empty vector and advises it before anything is written.
template <class T> void Reserve(std::vector<T>& v, std::size_t n) {
    if (v.capacity() < n && v.empty()) {
        std::vector<T>().swap(v);
        v.reserve(n);
        Advise(v.data(), n * sizeof(T));
    } else {
        v.reserve(n);
    }
}

} // namespace ZelLargePages
