// The blocks of a DWG read: large pages on mappings of their own, kept for the next read, or
// the heap.
#include "cadkit/dwg/DwgReadMemory.h"

#include "platform/base/LargePages.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define KX_DWG_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_DWG_ASAN 1
#endif
#endif
#if defined(KX_DWG_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace cadkit {

namespace {

struct Mapping {
    char* data = nullptr;
    std::size_t bytes = 0;
};

// Large blocks given back, for the next read; empty slots have no data.
struct KeptBlocks {
    std::mutex lock;
    std::array<Mapping, DwgReadMemory::kKeptBlocks> blocks;
};

KeptBlocks& kept() {
    static KeptBlocks* const k = new KeptBlocks; // never destroyed: blocks may come back at exit
    return *k;
}

// The smallest kept block of at least bytes, taken out of the store; none when there is none.
Mapping takeKept(std::size_t bytes) {
    KeptBlocks& k = kept();
    std::lock_guard<std::mutex> hold(k.lock);
    Mapping* best = nullptr;
    for (Mapping& m : k.blocks) {
        if (m.data && m.bytes >= bytes && (!best || m.bytes < best->bytes)) {
            best = &m;
        }
    }
    if (!best) {
        return {};
    }
    return std::exchange(*best, Mapping{});
}

// Keeps m for a later read, in an empty slot or in place of a smaller block; unmaps what is
// not kept.
void giveBack(Mapping m) {
    if (m.bytes <= DwgReadMemory::kKeptBytes) {
        KeptBlocks& k = kept();
        std::lock_guard<std::mutex> hold(k.lock);
        Mapping* slot = nullptr;
        for (Mapping& s : k.blocks) {
            if (!s.data) {
                slot = &s;
                break;
            }
            if (s.bytes < m.bytes && (!slot || s.bytes < slot->bytes)) {
                slot = &s;
            }
        }
        if (slot) {
            // What a large drawing filled past the first kKeptBacked bytes goes back to the
            // system; the range stays reserved.
            if (m.bytes > DwgReadMemory::kKeptBacked) {
                ::madvise(m.data + DwgReadMemory::kKeptBacked, m.bytes - DwgReadMemory::kKeptBacked,
                          MADV_DONTNEED);
            }
            std::swap(*slot, m);
        }
    }
    if (m.data) {
        ::munmap(m.data, m.bytes);
    }
}

// Whole large pages at a large page's boundary: map one more, then give back the ends.
Mapping mapLarge(std::size_t rounded) {
    constexpr std::size_t page = kx::kLargePage;
    void* raw =
        ::mmap(nullptr, rounded + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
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
    ::madvise(reinterpret_cast<void*>(aligned), rounded, MADV_HUGEPAGE);
    return {reinterpret_cast<char*>(aligned), rounded};
}

// Address sanitizer sees reads past a heap block, not past what a block uses of its mapping:
// its builds (the fuzz targets) take every block from the heap, and fence the bytes between
// pieces.
#if defined(KX_DWG_ASAN)
constexpr bool kHeapOnly = true;
#else
constexpr bool kHeapOnly = false;
#endif

} // namespace

DwgReadMemory::DwgReadMemory(std::size_t bytes) {
    if (bytes == 0) {
        return;
    }
    if (bytes < kLargeFrom || kHeapOnly) {
        data_ = static_cast<char*>(std::malloc(bytes));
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
    const std::size_t rounded = (bytes + page - 1) & ~(page - 1);
    Mapping m = takeKept(rounded);
    if (!m.data) {
        m = mapLarge(rounded);
        fresh_ = true; // fresh anonymous memory reads as zeros
    }
    data_ = m.data;
    size_ = rounded; // a larger kept block gives no more room than asked for
    mapped_ = m.bytes;
}

char* DwgReadMemory::take(std::size_t bytes, Fill fill) {
    if (bytes > size_ - taken_) {
        return nullptr;
    }
    char* const piece = data_ + taken_;
    // A kept or heap block holds what an earlier use left; writing zeros to fresh memory would
    // only touch its pages early.
    if (fill == Fill::Zeros && !fresh_ && bytes > 0) {
        std::memset(piece, 0, bytes);
    }
    const std::size_t step = (bytes + kAlignment - 1) & ~(kAlignment - 1);
    taken_ = step > size_ - taken_ ? size_ : taken_ + step;
    fence(piece + bytes, static_cast<std::size_t>(data_ + taken_ - (piece + bytes)));
    return piece;
}

void DwgReadMemory::fence([[maybe_unused]] const char* bytes, [[maybe_unused]] std::size_t count) {
#if defined(KX_DWG_ASAN)
    // The sanitizer marks memory in granules of 8 bytes: a granule is fenced from the first
    // byte given to the end of the granule, never in part at its end.
    const auto begin = reinterpret_cast<std::uintptr_t>(bytes);
    const std::uintptr_t end = (begin + count) & ~std::uintptr_t{7};
    if (end > begin && end - begin >= 8) {
        ASAN_POISON_MEMORY_REGION(bytes, end - begin);
    }
#endif
}

DwgReadMemory::~DwgReadMemory() {
    release();
}

DwgReadMemory::DwgReadMemory(DwgReadMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      taken_(std::exchange(other.taken_, 0)), mapped_(std::exchange(other.mapped_, 0)),
      fresh_(std::exchange(other.fresh_, false)) {}

DwgReadMemory& DwgReadMemory::operator=(DwgReadMemory&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        taken_ = std::exchange(other.taken_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
        fresh_ = std::exchange(other.fresh_, false);
    }
    return *this;
}

void DwgReadMemory::release() noexcept {
    if (mapped_) {
        giveBack({data_, mapped_});
    } else {
        std::free(data_);
    }
    data_ = nullptr;
    size_ = 0;
    taken_ = 0;
    mapped_ = 0;
    fresh_ = false;
}

} // namespace cadkit
