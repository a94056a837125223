// A minimal in-process server: one class, a module lock count, the four exports.
#include "platform/tests/servers/TestServer.h"

#include "platform/registry/Registry.h"

#include <dlfcn.h>

#include <atomic>
#include <string>

namespace {

// The library's one lock count, which DllCanUnloadNow tests and ModuleLocks reports. Each live
// Counter holds one lock, each reference to g_factory holds one, and each LockServer(TRUE) not yet
// undone holds one.
std::atomic<LONG> g_locks{0};

// A Counter takes its module lock in the constructor and drops it in the destructor, so the
// library cannot report itself unloadable while any instance lives.
class Counter final : public ITestCounter {
public:
    Counter() { ++g_locks; }
    ~Counter() { --g_locks; }

    HRESULT QueryInterface(REFIID iid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_ITestCounter) {
            *ppv = static_cast<ITestCounter*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT Add(LONG amount, LONG* total) override {
        total_ += amount;
        if (total)
            *total = total_;
        return S_OK;
    }
    HRESULT ModuleLocks(LONG* locks) override {
        if (!locks)
            return E_POINTER;
        *locks = g_locks;
        return S_OK;
    }

private:
    // Starts at 0. CreateInstance raises it to 1 before the first QueryInterface, so a refused
    // interface can still free the object.
    std::atomic<ULONG> refs_{0};
    LONG total_ = 0;
};

// One class object for the library's life; references to it lock the library.
class Factory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID iid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // g_factory is a static object that is never deleted, so its references are counted in g_locks
    // itself. AddRef and Release return the new module-wide total, not a count for this object.
    ULONG AddRef() override { return static_cast<ULONG>(++g_locks); }
    ULONG Release() override { return static_cast<ULONG>(--g_locks); }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        Counter* c = new Counter;
        // The temporary reference keeps the Counter alive across QueryInterface. If the interface
        // is refused, the Release below takes the count from 1 to 0 and deletes it, leaving *ppv
        // null. On success the caller holds the only remaining reference.
        c->AddRef();
        HRESULT hr = c->QueryInterface(iid, ppv);
        c->Release();
        return hr;
    }
    HRESULT LockServer(BOOL lock) override {
        if (lock)
            ++g_locks;
        else
            --g_locks;
        return S_OK;
    }
};

Factory g_factory;

std::string ModulePath() {
    Dl_info info{};
    // dladdr on one of this library's own functions gives the path of the file it was loaded from;
    // the result is empty when that cannot be found.
    if (!dladdr(reinterpret_cast<void*>(&ModulePath), &info) || !info.dli_fname)
        return {};
    return info.dli_fname;
}

std::string ClassKey() {
    return "CLSID\\" + GuidToString(CLSID_TestCounter);
}

} // namespace

// Only CLSID_TestCounter is served; any other class id, CLSID_TestUnserved included, gets
// CLASS_E_CLASSNOTAVAILABLE. A successful answer takes a module lock through g_factory.AddRef.
extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (clsid != CLSID_TestCounter)
        return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(iid, ppv);
}

extern "C" HRESULT DllCanUnloadNow() {
    return g_locks == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT DllRegisterServer() {
    HKEY key = nullptr;
    // The module's own path becomes the default value of CLSID\{class}\InprocServer32. The key is
    // closed whether or not that write succeeds.
    if (RegCreateKeyEx(HKEY_CLASSES_ROOT, (ClassKey() + "\\InprocServer32").c_str(), &key) !=
        ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    LONG rc = RegSetString(key, nullptr, ModulePath());
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

extern "C" HRESULT DllUnregisterServer() {
    LONG rc = RegDeleteTree(HKEY_CLASSES_ROOT, ClassKey().c_str());
    // A class key that is already gone counts as success, so unregistering twice still returns
    // S_OK.
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND ? S_OK : SELFREG_E_CLASS;
}
