// The one way out of every ISceneGraph entry: whatever the work throws stays inside the scene
// graph and reaches the caller as the code the interface promises.
#pragma once

#include "platform/archive/ArchiveException.h"
#include "platform/com/Guarded.h"
#include "platform/com/Unknown.h"

#include <new>

// Guarded's work leaves the scene as it was when it throws. GuardedOnArchive is the same for
// Save, Load and Import, whose callers take the archive's own failures (a damaged or cut
// document) as the archive raises them: those pass, everything else is answered.
template <class F> HRESULT GuardedOnArchive(F&& work) {
    try {
        return work();
    } catch (const CArchiveException&) {
        throw;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}
