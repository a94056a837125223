/*
 * Exports the entry points a COM host calls on an in-process server: fetching the class object,
 * asking whether the library may unload, registering and unregistering, and reading a version
 * record. A single class object is made on first request and owns the one SceneGraph, so every
 * CreateInstance answers with an interface on that same scene graph. The reference counts of the
 * factory and the scene graph both feed one module-wide atomic lock count, which DllCanUnloadNow
 * compares with zero; neither object is freed when its count reaches zero. Registration writes the
 * table's registry keys first and then the type library.
 */
#include "scenegraph/server/NodaraModule.h"

#include "scenegraph/server/SceneGraph.h"

#include "platform/com/Guarded.h"
#include "platform/com/ModuleVersion.h"
#include "platform/registry/Registrar.h"

#include <atomic>
#include <memory>
#include <mutex>

// extern "C" keeps the exported names unmangled so the host can look them up by name, and default
// visibility exports them even when the build hides symbols by default.
#define NODARA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Raised by every AddRef on the factory or the scene graph and by LockServer(TRUE);
// DllCanUnloadNow allows unloading only when it is exactly zero.
std::atomic<LONG> g_locks{0};

// The singleton factory: the scene graph is made with it and lives until the library unloads.
class SceneGraphClassObject final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // These references only count module locks: the factory is owned by g_classObject and is not
    // deleted when its count drops.
    ULONG AddRef() override { return NodaraLock(); }
    ULONG Release() override { return NodaraUnlock(); }

    // No new object is made: every caller gets an interface on the single m_sceneGraph, and that
    // QueryInterface raises the module lock count.
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        *ppv = nullptr;
        // An outer object is accepted only when IUnknown is asked for, and even then the call goes
        // to the shared scene graph like any other.
        if (outer != nullptr && riid != IID_IUnknown) {
            return CLASS_E_NOAGGREGATION;
        }
        return m_sceneGraph.QueryInterface(riid, ppv);
    }
    HRESULT LockServer(BOOL lock) override {
        if (lock) {
            NodaraLock();
        } else {
            NodaraUnlock();
        }
        return S_OK;
    }

private:
    // Built together with the factory, so the scene graph exists from the first successful
    // DllGetClassObject until g_classObject is destroyed.
    SceneGraph m_sceneGraph;
};

std::mutex g_classObjectMutex;
// Made lazily under g_classObjectMutex and destroyed only with the library's statics, which also
// ends the scene graph.
std::unique_ptr<SceneGraphClassObject> g_classObject;

// The same GUID text appears in each CLSID key path of kRegistration, so a change here has to be
// repeated in every one of them.
const char kClsid[] = "{2AD66DAF-2636-11D2-8D2E-4C6D56000000}";

// The versioned and version-independent ProgIDs, a CurVer link between them, and the class key
// with its ProgID, Programmable and InprocServer32 subkeys; the standard ThreadingModel value
// "Apartment" declares the server apartment-threaded.
const RegistrarEntry kRegistration[] = {
    {HKEY_CLASSES_ROOT, "Velquor.SceneGraph.1", nullptr, "SceneGraph Class", kRegNone},
    {HKEY_CLASSES_ROOT, "Velquor.SceneGraph.1\\CLSID", nullptr, kClsid, kRegNone},
    {HKEY_CLASSES_ROOT, "Velquor.SceneGraph", nullptr, "SceneGraph Class", kRegNone},
    {HKEY_CLASSES_ROOT, "Velquor.SceneGraph\\CurVer", nullptr, "Velquor.SceneGraph.1", kRegNone},
    {HKEY_CLASSES_ROOT, "CLSID", nullptr, nullptr, kRegNoRemove},
    {HKEY_CLASSES_ROOT, "CLSID\\{2AD66DAF-2636-11D2-8D2E-4C6D56000000}", nullptr,
     "SceneGraph Class", kRegForceRemove},
    {HKEY_CLASSES_ROOT, "CLSID\\{2AD66DAF-2636-11D2-8D2E-4C6D56000000}\\ProgID", nullptr,
     "Velquor.SceneGraph.1", kRegNone},
    {HKEY_CLASSES_ROOT, "CLSID\\{2AD66DAF-2636-11D2-8D2E-4C6D56000000}\\VersionIndependentProgID",
     nullptr, "Velquor.SceneGraph", kRegNone},
    {HKEY_CLASSES_ROOT, "CLSID\\{2AD66DAF-2636-11D2-8D2E-4C6D56000000}\\Programmable", nullptr,
     nullptr, kRegForceRemove},
    {HKEY_CLASSES_ROOT, "CLSID\\{2AD66DAF-2636-11D2-8D2E-4C6D56000000}\\InprocServer32", nullptr,
     "%MODULE%", kRegNone},
    {HKEY_CLASSES_ROOT, "CLSID\\{2AD66DAF-2636-11D2-8D2E-4C6D56000000}\\InprocServer32",
     "ThreadingModel", "Apartment", kRegNone},
};

const TypeLibInterface kTypeLibInterfaces[] = {{IID_ISceneGraph, "ISceneGraph"}};
// The trailing 1 is the entry count of kTypeLibInterfaces and must be raised when an interface is
// added there.
const TypeLibDescription kTypeLib = {LIBID_NODARALib, "1.0", "Nodara 1.0 Type Library",
                                     kTypeLibInterfaces, 1};

const KxModuleVersion kVersion = {
    "Nodara Module", "Nodara Module", "NODARA", "NODARA.DLL", "1, 0, 0, 1", "1, 0, 0, 1", "",
    "US English",    "Unicode",       true,
};

std::string ThisModulePath() {
    // The address handed over is a function defined in this library, so the path is looked up for
    // this module rather than for the host program.
    return ModulePathOf(reinterpret_cast<const void*>(&NodaraLock));
}

} // namespace

ULONG NodaraLock() {
    // Answers the count after the change, which AddRef and Release pass straight back to callers.
    return static_cast<ULONG>(++g_locks);
}
ULONG NodaraUnlock() {
    return static_cast<ULONG>(--g_locks);
}
LONG NodaraLockCount() {
    return g_locks.load();
}

// Only CLSID_SceneGraph is served; ppv is cleared before any check that can fail, so a failure
// never leaves an old pointer behind.
NODARA_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    return Guarded([&] {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        *ppv = nullptr;
        if (clsid != CLSID_SceneGraph) {
            return CLASS_E_CLASSNOTAVAILABLE;
        }
        SceneGraphClassObject* object = nullptr;
        {
            // Without the lock, two threads making their first request at the same time could each
            // create a factory, and one of them would be freed while still in use.
            std::lock_guard<std::mutex> lock(g_classObjectMutex);
            if (!g_classObject) {
                g_classObject = std::make_unique<SceneGraphClassObject>();
            }
            object = g_classObject.get();
        }
        // The query runs outside the lock: the factory is never destroyed while the library is
        // loaded, so the pointer stays valid.
        return object->QueryInterface(riid, ppv);
    });
}

NODARA_EXPORT HRESULT DllCanUnloadNow() {
    return g_locks.load() == 0 ? S_OK : S_FALSE;
}

NODARA_EXPORT HRESULT DllRegisterServer() {
    return Guarded([&] {
        const std::string module = ThisModulePath();
        // If the registry entries fail, the type library is not registered at all.
        HRESULT hr = RegistrarRegister(kRegistration, std::size(kRegistration), module);
        if (FAILED(hr)) {
            return hr;
        }
        return RegisterTypeLib(kTypeLib, module);
    });
}

NODARA_EXPORT HRESULT DllUnregisterServer() {
    return Guarded([&] {
        // Whatever RegistrarUnregister returns, the call answers S_OK.
        RegistrarUnregister(kRegistration, std::size(kRegistration), ThisModulePath());
        return S_OK;
    });
}

NODARA_EXPORT const KxModuleVersion* KxGetModuleVersion() {
    // The record is static, so the pointer stays valid for as long as the library is loaded.
    return &kVersion;
}
