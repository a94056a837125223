// The heap on large pages. Where the kernel gives large pages only to memory that asks for them,
// the C library asks for them on its heap only when told so in its environment at start (it reads
// GLIBC_TUNABLES once, before main). Opening a large model fills hundreds of megabytes of fresh
// heap, and on 4 KB pages the page faults alone take a third of the time to the first picture.
#pragma once

#include <string>

namespace kx {

// The value of GLIBC_TUNABLES that asks for large heap pages, given the value the program started
// with (null when unset); empty when the start value already says what to do about them, so a
// user's own choice (glibc.malloc.hugetlb=0 included) stands.
std::string LargeHeapPagesTunables(const char* startValue);

// Starts the program again in this process with the C library asked for large heap pages, when
// that changes anything; returns only when it does not (or the start fails, leaving the
// environment as it was). Call it first in main, before any thread or window exists.
void RestartWithLargeHeapPages(char** argv);

} // namespace kx
