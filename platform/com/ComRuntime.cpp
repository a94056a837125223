// Task memory, apartment bookkeeping, and objects created through registered server libraries.
#include "platform/com/ComRuntime.h"

#include "platform/com/ComHolder.h"
#include "platform/com/LibraryFile.h"
#include "platform/registry/RegKeyHolder.h"
#include "platform/registry/Registry.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

namespace {

thread_local std::string t_lastError;
thread_local int t_initCount = 0;
thread_local DWORD t_initModel = 0;

struct LoadedLibrary {
    void* handle = nullptr;
    DllGetClassObjectFn getClassObject = nullptr;
    DllCanUnloadNowFn canUnloadNow = nullptr;
};

// Recursive: a library's initialisers or its DllGetClassObject may create objects themselves.
std::recursive_mutex& TableMutex() {
    static std::recursive_mutex m;
    return m;
}

std::map<std::string, LoadedLibrary>& Table() {
    static std::map<std::string, LoadedLibrary> t;
    return t;
}

// The library registered for `clsid`, or the HRESULT explaining why there is none.
HRESULT ServerPath(REFCLSID clsid, std::string* path) {
    std::string key = "CLSID\\" + GuidToString(clsid) + "\\InprocServer32";
    LONG rc;
    {
        kx::RegKeyHolder hkey;
        rc = RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), hkey.out());
        if (rc == ERROR_SUCCESS)
            rc = RegGetString(hkey.get(), nullptr, path);
    }
    if (rc == ERROR_FILE_NOT_FOUND) {
        t_lastError = "class " + GuidToString(clsid) + " is not registered";
        return REGDB_E_CLASSNOTREG;
    }
    if (rc != ERROR_SUCCESS) {
        t_lastError =
            "cannot read the registration of " + GuidToString(clsid) + ": " + RegLastError();
        return REGDB_E_READREGDB;
    }
    if (path->empty()) {
        t_lastError = "class " + GuidToString(clsid) + " names no library";
        return CO_E_DLLNOTFOUND;
    }
    return S_OK;
}

// Loads (once) the library at `path`; called with the table locked.
HRESULT Load(const std::string& path, LoadedLibrary* out) {
    char resolved[PATH_MAX];
    // One entry per file, however the registry spells its path; a name without a folder is
    // left to the loader's own search.
    std::string key = realpath(path.c_str(), resolved) ? std::string(resolved) : path;
    auto& table = Table();
    auto it = table.find(key);
    if (it != table.end()) {
        *out = it->second;
        return S_OK;
    }
    // A damaged library is refused before the loader maps it, so the caller can go on with
    // other servers.
    std::string why;
    void* handle = LoadLibraryFile(key, &why);
    if (!handle) {
        t_lastError = "cannot load " + path + ": " + why;
        return CO_E_DLLNOTFOUND;
    }
    LoadedLibrary lib;
    lib.handle = handle;
    lib.getClassObject = reinterpret_cast<DllGetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
    lib.canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(dlsym(handle, "DllCanUnloadNow"));
    if (!lib.getClassObject) {
        t_lastError = path + " does not export DllGetClassObject";
        dlclose(handle);
        return CO_E_ERRORINDLL;
    }
    // The library's initialisers may have loaded it through this table already.
    auto [pos, inserted] = table.emplace(key, lib);
    if (!inserted)
        dlclose(handle);
    *out = pos->second;
    return S_OK;
}

} // namespace

void* CoTaskMemAlloc(size_t bytes) {
    return std::malloc(bytes);
}

void* CoTaskMemRealloc(void* block, size_t bytes) {
    return std::realloc(block, bytes);
}

void CoTaskMemFree(void* block) {
    std::free(block);
}

HRESULT CoInitialize(void* reserved) {
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

HRESULT CoInitializeEx(void*, DWORD coInit) {
    DWORD model = coInit & COINIT_APARTMENTTHREADED;
    if (t_initCount > 0) {
        if (model != t_initModel)
            return RPC_E_CHANGED_MODE;
        ++t_initCount;
        return S_FALSE;
    }
    t_initModel = model;
    t_initCount = 1;
    return S_OK;
}

void CoUninitialize() {
    if (t_initCount > 0)
        --t_initCount;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsctx, void*, REFIID iid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (!(clsctx & CLSCTX_INPROC_SERVER)) {
        t_lastError = "only in-process servers are available";
        return REGDB_E_CLASSNOTREG;
    }
    std::string path;
    HRESULT hr = ServerPath(clsid, &path);
    if (FAILED(hr))
        return hr;
    // Held through the call so that CoFreeUnusedLibraries cannot unload the library before the
    // class object it hands out holds the server's lock.
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    LoadedLibrary lib;
    hr = Load(path, &lib);
    if (FAILED(hr))
        return hr;
    return lib.getClassObject(clsid, iid, ppv);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsctx, REFIID iid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    kx::ComHolder<IClassFactory> factory;
    HRESULT hr = CoGetClassObject(clsid, clsctx, nullptr, IID_IClassFactory, factory.outVoid());
    if (FAILED(hr))
        return hr;
    if (!factory)
        return E_NOINTERFACE;
    return factory->CreateInstance(outer, iid, ppv);
}

void CoFreeUnusedLibraries() {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    auto& table = Table();
    std::vector<void*> unload;
    for (auto it = table.begin(); it != table.end();) {
        if (it->second.canUnloadNow && it->second.canUnloadNow() == S_OK) {
            unload.push_back(it->second.handle);
            it = table.erase(it);
        } else {
            ++it;
        }
    }
    // Closed after the table is consistent: a library's finalisers may call back in here.
    for (void* handle : unload)
        dlclose(handle);
}

std::string CoLastError() {
    return t_lastError;
}
