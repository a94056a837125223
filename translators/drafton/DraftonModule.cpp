// The module's exports: the class object of DraftonParser, the unload test, registration and
// unregistration, and KxRegisterTranslator, the entry the viewer calls for every library of its
// Translators folder at start.
#include "translators/drafton/DraftonModule.h"

#include "platform/com/ComHolder.h"
#include "platform/registry/Registrar.h"
#include "translators/drafton/DraftonOptions.h"
#include "translators/drafton/DraftonParser.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <new>

#define DRAFTON_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::atomic<LONG> g_locks{0};

// Every CreateInstance makes a new DraftonParser.
class DraftonClassObject final : public IClassFactory {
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
    ULONG AddRef() override { return DraftonLock(); }
    ULONG Release() override { return DraftonUnlock(); }

    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (ppv == nullptr)
            return E_POINTER;
        *ppv = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        auto* parser = new (std::nothrow) DraftonParser;
        if (parser == nullptr)
            return E_OUTOFMEMORY;
        parser->AddRef();
        const kx::ComHolder<DraftonParser> held(parser);
        return held->QueryInterface(riid, ppv);
    }
    HRESULT LockServer(BOOL lock) override {
        if (lock)
            DraftonLock();
        else
            DraftonUnlock();
        return S_OK;
    }
};

std::mutex g_classObjectMutex;
std::unique_ptr<DraftonClassObject> g_classObject;

#define DRAFTON_CLSID "{E1755110-B0C5-11D2-8DDF-BAFD3A000000}"
#define DRAFTON_CLSID_KEY "CLSID\\" DRAFTON_CLSID

const RegistrarEntry kRegistration[] = {
    {HKEY_CLASSES_ROOT, "Kalvex30.Translators", nullptr, nullptr, kRegNoRemove},
    {HKEY_CLASSES_ROOT, "Kalvex30.Translators\\.DXF", nullptr, DRAFTON_CLSID, kRegNone},
    {HKEY_CLASSES_ROOT, "Kalvex30.Translators\\.DWG", nullptr, DRAFTON_CLSID, kRegNone},
    {HKEY_CLASSES_ROOT, "Kalvex30.Translators\\.SAT", nullptr, DRAFTON_CLSID, kRegNone},
    {HKEY_CLASSES_ROOT, "DraftonParser.DraftonParser.1", nullptr, "DraftonParser Class", kRegNone},
    {HKEY_CLASSES_ROOT, "DraftonParser.DraftonParser.1\\CLSID", nullptr, DRAFTON_CLSID, kRegNone},
    {HKEY_CLASSES_ROOT, "DraftonParser.DraftonParser", nullptr, "DraftonParser Class", kRegNone},
    {HKEY_CLASSES_ROOT, "DraftonParser.DraftonParser\\CurVer", nullptr,
     "DraftonParser.DraftonParser.1", kRegNone},
    {HKEY_CLASSES_ROOT, "CLSID", nullptr, nullptr, kRegNoRemove},
    {HKEY_CLASSES_ROOT, DRAFTON_CLSID_KEY, nullptr, "DraftonParser Class", kRegForceRemove},
    {HKEY_CLASSES_ROOT, DRAFTON_CLSID_KEY "\\ProgID", nullptr, "DraftonParser.DraftonParser.1",
     kRegNone},
    {HKEY_CLASSES_ROOT, DRAFTON_CLSID_KEY "\\VersionIndependentProgID", nullptr,
     "DraftonParser.DraftonParser", kRegNone},
    {HKEY_CLASSES_ROOT, DRAFTON_CLSID_KEY "\\InprocServer32", nullptr, "%MODULE%", kRegNone},
    {HKEY_CLASSES_ROOT, DRAFTON_CLSID_KEY "\\InprocServer32", "ThreadingModel", "Apartment",
     kRegNone},
};

const TypeLibInterface kTypeLibInterfaces[] = {{IID_IKalvexImport, "IKalvexImport"}};
const TypeLibDescription kTypeLib = {LIBID_DRAFTONLib, "1.0", "Drafton 1.0 Type Library",
                                     kTypeLibInterfaces, 1};

std::string ThisModulePath() {
    return ModulePathOf(reinterpret_cast<const void*>(&DraftonLock));
}

} // namespace

ULONG DraftonLock() {
    return static_cast<ULONG>(++g_locks);
}
ULONG DraftonUnlock() {
    return static_cast<ULONG>(--g_locks);
}
LONG DraftonLockCount() {
    return g_locks.load();
}

DRAFTON_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    if (clsid != CLSID_DraftonParser)
        return CLASS_E_CLASSNOTAVAILABLE;
    DraftonClassObject* object = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_classObjectMutex);
        if (!g_classObject)
            g_classObject = std::make_unique<DraftonClassObject>();
        object = g_classObject.get();
    }
    return object->QueryInterface(riid, ppv);
}

DRAFTON_EXPORT HRESULT DllCanUnloadNow() {
    return g_locks.load() == 0 ? S_OK : S_FALSE;
}

DRAFTON_EXPORT HRESULT DllRegisterServer() {
    WriteDefaultDraftonOptions();
    const std::string module = ThisModulePath();
    const HRESULT hr = RegistrarRegister(kRegistration, std::size(kRegistration), module);
    if (FAILED(hr))
        return hr;
    return RegisterTypeLib(kTypeLib, module);
}

DRAFTON_EXPORT HRESULT DllUnregisterServer() {
    RegistrarUnregister(kRegistration, std::size(kRegistration), ThisModulePath());
    return S_OK;
}

// The viewer registers its translators through this entry alone, so a library in the
// Translators folder that lacks it is never run.
DRAFTON_EXPORT HRESULT KxRegisterTranslator() {
    return DllRegisterServer();
}
