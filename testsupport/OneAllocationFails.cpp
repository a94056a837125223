/*
 * Replaces every global operator new and delete with malloc or aligned_alloc and free, and each
 * allocation first passes CountOrFail. Constructing OneAllocationFails resets the calling thread's
 * counter and arms a failure index. That thread's allocations then count up until the matching one
 * throws std::bad_alloc and records it, and the destructor disarms. Threads that never armed keep
 * t_failAt at 0 and are not counted.
 */
#include "testsupport/OneAllocationFails.h"

#include <cstdlib>
#include <new>

namespace {

// The armed thread's allocation that fails, counted from 1 (0: none), and what it has counted.
thread_local long t_failAt = 0;
thread_local long t_counted = 0;
thread_local bool t_failed = false;

void CountOrFail() {
    // Once the armed allocation has failed, t_counted is past t_failAt, so no later allocation
    // fails.
    if (t_failAt != 0 && ++t_counted == t_failAt) {
        t_failed = true;
        throw std::bad_alloc();
    }
}

void* Allocate(std::size_t n) {
    CountOrFail();
    // malloc(0) may return null, so zero is rounded to 1 to keep that from looking like a failure.
    void* p = std::malloc(n != 0 ? n : 1);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

void* AllocateAligned(std::size_t n, std::align_val_t alignment) {
    CountOrFail();
    const auto a = static_cast<std::size_t>(alignment);
    // aligned_alloc needs a size that is a multiple of the alignment; n 100 with alignment 64
    // rounds up to 128.
    void* p = std::aligned_alloc(a, (n + a - 1) / a * a);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

} // namespace

void* operator new(std::size_t n) {
    return Allocate(n);
}
void* operator new[](std::size_t n) {
    return Allocate(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    // The nothrow forms turn a failure, armed or real, into null.
    try {
        return Allocate(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new(std::size_t n, std::align_val_t a) {
    return AllocateAligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return AllocateAligned(n, a);
}
void operator delete(void* p) noexcept {
    // Both malloc and aligned_alloc memory is released by free, so every delete form reduces to
    // it.
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

// The counter restarts at 0, so `at` counts from the first allocation after construction; `at` 0
// arms nothing.
OneAllocationFails::OneAllocationFails(long at) {
    t_counted = 0;
    t_failed = false;
    t_failAt = at;
}

// Disarming leaves t_failed set, so Failed still answers after the guard is gone.
OneAllocationFails::~OneAllocationFails() {
    t_failAt = 0;
}

bool OneAllocationFails::Failed() const {
    return t_failed;
}
