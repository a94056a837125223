// One block for a paged file's sections: large pages on a mapping of its own, or the heap.
#include "cadkit/dwg/DwgSectionMemory.h"

#include "platform/base/LargePages.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace cadkit {

DwgSectionMemory::DwgSectionMemory(std::size_t bytes) {
    if (bytes == 0) {
        return;
    }
    if (bytes < kLargeFrom) {
        data_ = static_cast<char*>(std::calloc(bytes, 1));
        if (!data_) {
            throw std::bad_alloc();
        }
        size_ = bytes;
        return;
    }
    constexpr std::size_t page = kx::kLargePage;
    if (bytes > SIZE_MAX - 2 * page) {
        throw std::bad_alloc();
    }
    // Whole large pages at a large page's boundary: map one more, then give back the ends.
    const std::size_t rounded = (bytes + page - 1) & ~(page - 1);
    void* raw = ::mmap(nullptr, rounded + page, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        throw std::bad_alloc();
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (begin + page - 1) & ~(page - 1);
    if (aligned > begin) {
        ::munmap(raw, aligned - begin);
    }
    const std::uintptr_t end = begin + rounded + page;
    if (end > aligned + rounded) {
        ::munmap(reinterpret_cast<void*>(aligned + rounded), end - (aligned + rounded));
    }
    data_ = reinterpret_cast<char*>(aligned);
    size_ = bytes;
    mapped_ = rounded;
    // Fresh anonymous memory reads as zeros; the advice only changes how it is backed.
    ::madvise(data_, mapped_, MADV_HUGEPAGE);
}

DwgSectionMemory::~DwgSectionMemory() {
    release();
}

DwgSectionMemory::DwgSectionMemory(DwgSectionMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

DwgSectionMemory& DwgSectionMemory::operator=(DwgSectionMemory&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

void DwgSectionMemory::release() noexcept {
    if (mapped_) {
        ::munmap(data_, mapped_);
    } else {
        std::free(data_);
    }
    data_ = nullptr;
    size_ = 0;
    mapped_ = 0;
}

} // namespace cadkit
