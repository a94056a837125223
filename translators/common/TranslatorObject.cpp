// The translator object's shared methods.
#include "translators/common/TranslatorObject.h"

#include "platform/com/Bstr.h"
#include "platform/com/ComHolder.h"
#include "platform/com/ComRuntime.h"
#include "platform/text/FileNames.h"
#include "translators/common/TranslatorModule.h"

#include <QApplication>

#include <exception>

namespace {
// A local server is allowed besides the in-process kinds, so the scene graph may live in another
// process.
constexpr DWORD kSceneGraphContext =
    CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;
} // namespace

bool CanShowDialogs() {
    // The cast gives null when there is no application, and also when the application is only a
    // QCoreApplication or QGuiApplication, so a process without widgets never shows a dialog.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

TranslatorObject::TranslatorObject(const char16_t* description) : m_description(description) {
    // Each live object holds one module lock, so DllCanUnloadNow answers S_FALSE until the last
    // object is deleted.
    TranslatorLock();
}

TranslatorObject::~TranslatorObject() {
    TranslatorUnlock();
}

HRESULT TranslatorObject::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IKalvexImport) {
        *ppv = static_cast<IKalvexImport*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG TranslatorObject::AddRef() {
    return ++m_refs;
}

ULONG TranslatorObject::Release() {
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT TranslatorObject::Import(BSTR path, LONG* rootNode, LONG* /*errCode*/) {
    // Nothing may leave a COM method as an exception: a failure of any kind is E_FAIL.
    try {
        kx::ComHolder<ISceneGraph> sceneGraph;
        if (FAILED(CoCreateInstance(CLSID_SceneGraph, nullptr, kSceneGraphContext, IID_ISceneGraph,
                                    sceneGraph.outVoid())) ||
            !sceneGraph)
            return E_FAIL;
        LONG node = -1;
        const HRESULT hr =
            ImportFile(kx::FileNameFromUtf16(kx::BstrToU16(path)), sceneGraph.get(), &node);
        // The scene graph is let go before returning. *rootNode is written only on success, so a
        // failed Import leaves the caller's value.
        sceneGraph.reset();
        if (SUCCEEDED(hr) && rootNode != nullptr)
            *rootNode = node;
        return hr;
    } catch (const std::exception&) {
        return E_FAIL;
    }
}

HRESULT TranslatorObject::SetPointTolerance(FLOAT, LONG*) {
    return S_OK;
}

HRESULT TranslatorObject::SetPrecisionFactor(FLOAT, LONG*) {
    return S_OK;
}

HRESULT TranslatorObject::GetVersion(LONG* version, LONG* errCode) {
    if (version != nullptr)
        *version = 1;
    if (errCode != nullptr)
        *errCode = 1;
    return S_OK;
}

HRESULT TranslatorObject::GetDescription(BSTR* desc, LONG* errCode) {
    if (desc != nullptr)
        *desc = SysAllocString(m_description);
    if (errCode != nullptr)
        *errCode = 1;
    return S_OK;
}

HRESULT TranslatorObject::SetQuietMode(LONG status, LONG* errCode) {
    // Any nonzero status means quiet: Quiet() becomes true and ShowsProgress false.
    m_quiet = status;
    if (errCode != nullptr)
        *errCode = 1;
    return S_OK;
}

HRESULT TranslatorObject::SetLogDir(BSTR, LONG*) {
    return S_OK;
}
