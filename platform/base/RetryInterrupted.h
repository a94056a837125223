// The one retry of a system call that a signal interrupted: the call is made again while it
// fails with EINTR, and its result (and errno) is what the last call left.
#pragma once

#include <cerrno>

namespace kx {

template <class Call> auto RetryInterrupted(Call call) {
    auto result = call();
    while (result < 0 && errno == EINTR)
        result = call();
    return result;
}

} // namespace kx
