// The one way out of an interface's entry: whatever the work throws stays on this side of the
// interface and reaches the caller as the code the interface promises.
#pragma once

#include "platform/base/HResult.h"

#include <new>

// Runs an entry's work and answers what it answers; a failed allocation answers E_OUTOFMEMORY
// and any other exception E_FAIL.
template <class F> HRESULT Guarded(F&& work) noexcept {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}
