// The exports of a translator library, from the description the translator gives.
#include "translators/common/TranslatorModule.h"

#include "interfaces/IKalvexImport.h"
#include "platform/com/Guarded.h"
#include "platform/com/ComHolder.h"
#include "platform/registry/Registrar.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#define TRANSLATOR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The module lock count: class-object references, LockServer locks and live TranslatorObjects all
// add to it, and DllCanUnloadNow allows unloading only at zero.
std::atomic<LONG> g_locks{0};

// Every CreateInstance makes a new translator object.
class TranslatorClassObject final : public IClassFactory {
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
    // The class object keeps no count of its own. AddRef and Release move the module lock count
    // and return it, and Release never deletes, since g_classObject owns the object.
    ULONG AddRef() override { return TranslatorLock(); }
    ULONG Release() override { return TranslatorUnlock(); }

    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (ppv == nullptr)
            return E_POINTER;
        *ppv = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        // createObject gives an object with no reference. This AddRef is the one held keeps, and
        // QueryInterface adds the caller's, so once held lets go only the caller's remains; an
        // unknown riid leaves the object with no reference at all.
        IUnknown* object = ThisTranslator().createObject();
        if (object == nullptr)
            return E_OUTOFMEMORY;
        object->AddRef();
        const kx::ComHolder<IUnknown> held(object);
        return held->QueryInterface(riid, ppv);
    }
    HRESULT LockServer(BOOL lock) override {
        if (lock)
            TranslatorLock();
        else
            TranslatorUnlock();
        return S_OK;
    }
};

// Guards the lazy creation in DllGetClassObject, so concurrent calls share one class object.
std::mutex g_classObjectMutex;
std::unique_ptr<TranslatorClassObject> g_classObject;

// The registration table of the translator, and the key texts its entries point into.
class Registration {
public:
    // Every string goes into m_texts first, and m_entries is built only after the last Add,
    // because a later push_back could move the strings and leave earlier c_str pointers dangling.
    // The Registration must outlive the registrar call that reads data().
    explicit Registration(const TranslatorDescription& t) {
        const std::string progId = t.progId;
        const std::string versioned = progId + ".1";
        const std::string classKey = std::string("CLSID\\") + t.clsidText;
        Add("Kalvex30.Translators", nullptr, nullptr, kRegNoRemove);
        for (size_t i = 0; i < t.extensionCount; ++i)
            Add(std::string("Kalvex30.Translators\\") + t.extensions[i], nullptr, t.clsidText);
        // With DraftonParser.DraftonParser as the progId, the versioned key is
        // DraftonParser.DraftonParser.1; its CLSID subkey, and the plain ProgID's CurVer, lead to
        // the class.
        Add(versioned, nullptr, t.className);
        Add(versioned + "\\CLSID", nullptr, t.clsidText);
        Add(progId, nullptr, t.className);
        Add(progId + "\\CurVer", nullptr, versioned);
        Add("CLSID", nullptr, nullptr, kRegNoRemove);
        Add(classKey, nullptr, t.className, kRegForceRemove);
        Add(classKey + "\\ProgID", nullptr, versioned);
        Add(classKey + "\\VersionIndependentProgID", nullptr, progId);
        // The default value is the text "%MODULE%"; DllRegisterServer passes the library's path to
        // RegistrarRegister together with the table.
        Add(classKey + "\\InprocServer32", nullptr, "%MODULE%");
        Add(classKey + "\\InprocServer32", "ThreadingModel", "Apartment");
        for (size_t i = 0; i < m_texts.size(); ++i)
            m_entries.push_back({HKEY_CLASSES_ROOT, m_texts[i].key.c_str(), m_texts[i].valueName,
                                 m_texts[i].hasValue ? m_texts[i].value.c_str() : nullptr,
                                 m_texts[i].flags});
    }
    const RegistrarEntry* data() const { return m_entries.data(); }
    size_t size() const { return m_entries.size(); }

private:
    struct Texts {
        std::string key;
        const char* valueName;
        std::string value;
        bool hasValue;
        unsigned flags;
    };
    // hasValue tells a key with no default value (value null) from one whose value is the empty
    // string. valueName is kept as the pointer given, so it must outlive the table.
    void Add(std::string key, const char* valueName, const char* value, unsigned flags = kRegNone) {
        m_texts.push_back({std::move(key), valueName, value ? value : "", value != nullptr, flags});
    }
    void Add(std::string key, const char* valueName, const std::string& value) {
        Add(std::move(key), valueName, value.c_str());
    }
    std::vector<Texts> m_texts;
    std::vector<RegistrarEntry> m_entries;
};

const TypeLibInterface kTypeLibInterfaces[] = {{IID_IKalvexImport, "IKalvexImport"}};

// One interface, IKalvexImport, under the translator's libid at version 1.0; the count 1 matches
// the size of kTypeLibInterfaces.
TypeLibDescription TypeLib() {
    return {ThisTranslator().libid, "1.0", ThisTranslator().typeLibName, kTypeLibInterfaces, 1};
}

} // namespace

std::string TranslatorModulePath() {
    // TranslatorLock lies in the library that holds this code, so the path is that library's, even
    // when several translators share one process.
    return ModulePathOf(reinterpret_cast<const void*>(&TranslatorLock));
}

ULONG TranslatorLock() {
    return static_cast<ULONG>(++g_locks);
}
ULONG TranslatorUnlock() {
    return static_cast<ULONG>(--g_locks);
}
LONG TranslatorLockCount() {
    return g_locks.load();
}

TRANSLATOR_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    return Guarded([&] {
        if (ppv == nullptr)
            return E_POINTER;
        *ppv = nullptr;
        // Each library serves only its own class; any other id is refused, with *ppv null.
        if (clsid != ThisTranslator().clsid)
            return CLASS_E_CLASSNOTAVAILABLE;
        TranslatorClassObject* object = nullptr;
        {
            std::lock_guard<std::mutex> lock(g_classObjectMutex);
            if (!g_classObject)
                g_classObject = std::make_unique<TranslatorClassObject>();
            object = g_classObject.get();
        }
        return object->QueryInterface(riid, ppv);
    });
}

TRANSLATOR_EXPORT HRESULT DllCanUnloadNow() {
    return g_locks.load() == 0 ? S_OK : S_FALSE;
}

TRANSLATOR_EXPORT HRESULT DllRegisterServer() {
    return Guarded([&] {
        // Options come first, then the key table, then the type library; a failed table stops the
        // call before the type library. For Drafton the defaults are written only when the options
        // key is missing, so registering again keeps the existing values.
        ThisTranslator().writeDefaultOptions();
        const std::string module = TranslatorModulePath();
        const Registration registration(ThisTranslator());
        const HRESULT hr = RegistrarRegister(registration.data(), registration.size(), module);
        if (FAILED(hr))
            return hr;
        return RegisterTypeLib(TypeLib(), module);
    });
}

TRANSLATOR_EXPORT HRESULT DllUnregisterServer() {
    return Guarded([&] {
        const Registration registration(ThisTranslator());
        // The call answers S_OK whatever RegistrarUnregister reports.
        RegistrarUnregister(registration.data(), registration.size(), TranslatorModulePath());
        return S_OK;
    });
}

// The viewer registers its translators through this entry alone, so a library in the
// Translators folder that lacks it is never run.
TRANSLATOR_EXPORT HRESULT KxRegisterTranslator() {
    return DllRegisterServer();
}
