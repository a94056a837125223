// One allocation made to fail, for the tests of what a failed allocation leaves behind. A test
// program that links this replaces the global allocator: only allocations of the thread that
// armed a failure are counted, and only the one armed fails, so what unwinds after it gets the
// memory it asks for.
#pragma once

// While it lives, the `at`-th allocation of this thread (counted from 1) fails with
// std::bad_alloc.
class OneAllocationFails {
public:
    explicit OneAllocationFails(long at);
    ~OneAllocationFails();
    OneAllocationFails(const OneAllocationFails&) = delete;
    OneAllocationFails& operator=(const OneAllocationFails&) = delete;
    // True once the armed allocation has failed.
    bool Failed() const;
};
