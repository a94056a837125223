// The COM runtime: task memory, apartment bookkeeping and creation of objects by class id
// through in-process servers registered under HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32.
//
// A server library is loaded once per process (keyed by its canonical path) and stays loaded
// until CoFreeUnusedLibraries finds that its DllCanUnloadNow answers S_OK; a server keeps
// itself loaded by answering S_FALSE while any of its objects, class objects or locks lives.
// Libraries still loaded at process end are left to the system.
#pragma once

#include "platform/com/Unknown.h"

#include <cstddef>
#include <string>

enum CLSCTX : DWORD {
    CLSCTX_INPROC_SERVER = 0x1,
    CLSCTX_INPROC_HANDLER = 0x2,
    CLSCTX_LOCAL_SERVER = 0x4,
    CLSCTX_REMOTE_SERVER = 0x10,
    CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
    CLSCTX_ALL =
        CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
};

enum COINIT : DWORD {
    COINIT_MULTITHREADED = 0x0,
    COINIT_APARTMENTTHREADED = 0x2,
    COINIT_DISABLE_OLE1DDE = 0x4,
};

// The exports an in-process server library provides (with C linkage).
using DllGetClassObjectFn = HRESULT (*)(REFCLSID clsid, REFIID iid, void** ppv);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();

void* CoTaskMemAlloc(size_t bytes);
void* CoTaskMemRealloc(void* block, size_t bytes);
void CoTaskMemFree(void* block);

// Per-thread bookkeeping only: S_OK on the first call of a thread, S_FALSE on nested calls,
// RPC_E_CHANGED_MODE when a thread asks for the other concurrency model. Creation of objects
// does not depend on it.
HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, DWORD coInit);
void CoUninitialize();

// The class object of `clsid`: REGDB_E_CLASSNOTREG when no in-process server is registered
// (or `clsctx` excludes one), CO_E_DLLNOTFOUND when the library cannot be loaded (a file
// that is not a whole shared library is refused before the system loader sees it),
// CO_E_ERRORINDLL when it lacks DllGetClassObject; otherwise what DllGetClassObject answers.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsctx, void* reserved, REFIID iid, void** ppv);
// The class object's CreateInstance; the class object is released afterwards.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsctx, REFIID iid, void** ppv);
// Unloads every loaded server library whose DllCanUnloadNow answers S_OK (one without that
// export stays loaded).
void CoFreeUnusedLibraries();
// The reason of the last CO_E_DLLNOTFOUND / CO_E_ERRORINDLL / registry failure on this thread
// (the loader's message, the library path), for messages to the user.
std::string CoLastError();
