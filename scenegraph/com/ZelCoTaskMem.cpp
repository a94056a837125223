/*
 * Releases memory from the COM task allocator through CoTaskMemFree.
 */
#include "ZelCoTaskMem.h"

#include "platform/com/ComRuntime.h"

void ZelCoTaskMemFree(void* p) {
    CoTaskMemFree(p);
}
