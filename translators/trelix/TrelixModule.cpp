// The module's exports: the class object of TrelixParser, the unload test, registration and
// unregistration, and KxRegisterTranslator, the entry the viewer calls for every library of its
// Translators folder at start. One extension subkey per extension the readers take.
#include "translators/trelix/TrelixModule.h"

#include "platform/com/ComHolder.h"
#include "platform/registry/Registrar.h"
#include "translators/trelix/TrelixOptions.h"
#include "translators/trelix/TrelixParser.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <new>

#define TRELIX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::atomic<LONG> g_locks{0};

// Every CreateInstance makes a new TrelixParser.
class TrelixClassObject final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return TrelixLock(); }
    ULONG Release() override { return TrelixUnlock(); }

    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (ppv == nullptr)
            return E_POINTER;
        *ppv = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        auto* parser = new (std::nothrow) TrelixParser;
        if (parser == nullptr)
            return E_OUTOFMEMORY;
        parser->AddRef();
        const kx::ComHolder<TrelixParser> held(parser);
        return held->QueryInterface(riid, ppv);
    }
    HRESULT LockServer(BOOL lock) override {
        if (lock)
            TrelixLock();
        else
            TrelixUnlock();
        return S_OK;
    }
};

std::mutex g_classObjectMutex;
std::unique_ptr<TrelixClassObject> g_classObject;

#define TRELIX_CLSID "{464A61FD-5BF4-438A-8A93-349826DF5AE4}"
#define TRELIX_CLSID_KEY "CLSID\\" TRELIX_CLSID

#define TRELIX_EXTENSION(ext)                                                                      \
    { HKEY_CLASSES_ROOT, "Kalvex30.Translators\\" ext, nullptr, TRELIX_CLSID, kRegNone }

const RegistrarEntry kRegistration[] = {
    {HKEY_CLASSES_ROOT, "Kalvex30.Translators", nullptr, nullptr, kRegNoRemove},
    TRELIX_EXTENSION(".STEP"),
    TRELIX_EXTENSION(".STP"),
    TRELIX_EXTENSION(".IGES"),
    TRELIX_EXTENSION(".IGS"),
    TRELIX_EXTENSION(".STL"),
    TRELIX_EXTENSION(".OBJ"),
    TRELIX_EXTENSION(".GLTF"),
    TRELIX_EXTENSION(".GLB"),
    {HKEY_CLASSES_ROOT, "TrelixParser.TrelixParser.1", nullptr, "TrelixParser Class", kRegNone},
    {HKEY_CLASSES_ROOT, "TrelixParser.TrelixParser.1\\CLSID", nullptr, TRELIX_CLSID, kRegNone},
    {HKEY_CLASSES_ROOT, "TrelixParser.TrelixParser", nullptr, "TrelixParser Class", kRegNone},
    {HKEY_CLASSES_ROOT, "TrelixParser.TrelixParser\\CurVer", nullptr, "TrelixParser.TrelixParser.1",
     kRegNone},
    {HKEY_CLASSES_ROOT, "CLSID", nullptr, nullptr, kRegNoRemove},
    {HKEY_CLASSES_ROOT, TRELIX_CLSID_KEY, nullptr, "TrelixParser Class", kRegForceRemove},
    {HKEY_CLASSES_ROOT, TRELIX_CLSID_KEY "\\ProgID", nullptr, "TrelixParser.TrelixParser.1",
     kRegNone},
    {HKEY_CLASSES_ROOT, TRELIX_CLSID_KEY "\\VersionIndependentProgID", nullptr,
     "TrelixParser.TrelixParser", kRegNone},
    {HKEY_CLASSES_ROOT, TRELIX_CLSID_KEY "\\InprocServer32", nullptr, "%MODULE%", kRegNone},
    {HKEY_CLASSES_ROOT, TRELIX_CLSID_KEY "\\InprocServer32", "ThreadingModel", "Apartment",
     kRegNone},
};

const TypeLibInterface kTypeLibInterfaces[] = {{IID_IKalvexImport, "IKalvexImport"}};
const TypeLibDescription kTypeLib = {LIBID_TRELIXLib, "1.0", "Trelix 1.0 Type Library",
                                     kTypeLibInterfaces, 1};

} // namespace

std::string TrelixModulePath() {
    return ModulePathOf(reinterpret_cast<const void*>(&TrelixLock));
}

ULONG TrelixLock() {
    return static_cast<ULONG>(++g_locks);
}
ULONG TrelixUnlock() {
    return static_cast<ULONG>(--g_locks);
}
LONG TrelixLockCount() {
    return g_locks.load();
}

TRELIX_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    if (clsid != CLSID_TrelixParser)
        return CLASS_E_CLASSNOTAVAILABLE;
    TrelixClassObject* object = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_classObjectMutex);
        if (!g_classObject)
            g_classObject = std::make_unique<TrelixClassObject>();
        object = g_classObject.get();
    }
    return object->QueryInterface(riid, ppv);
}

TRELIX_EXPORT HRESULT DllCanUnloadNow() {
    return g_locks.load() == 0 ? S_OK : S_FALSE;
}

TRELIX_EXPORT HRESULT DllRegisterServer() {
    WriteDefaultTrelixOptions();
    const std::string module = TrelixModulePath();
    const HRESULT hr = RegistrarRegister(kRegistration, std::size(kRegistration), module);
    if (FAILED(hr))
        return hr;
    return RegisterTypeLib(kTypeLib, module);
}

TRELIX_EXPORT HRESULT DllUnregisterServer() {
    RegistrarUnregister(kRegistration, std::size(kRegistration), TrelixModulePath());
    return S_OK;
}

// The viewer registers its translators through this entry alone, so a library in the
// Translators folder that lacks it is never run.
TRELIX_EXPORT HRESULT KxRegisterTranslator() {
    return DllRegisterServer();
}
