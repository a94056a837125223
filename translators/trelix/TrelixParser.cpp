// The translator object: the small methods, and Import, which binds the scene graph, shows the
// progress window unless quiet and runs the import.
#include "translators/trelix/TrelixParser.h"

#include "interfaces/ISceneGraph.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComHolder.h"
#include "platform/com/ComRuntime.h"
#include "platform/registry/Registrar.h"
#include "platform/text/FileNames.h"
#include "translators/trelix/TrelixDialogs.h"
#include "translators/trelix/TrelixImport.h"
#include "translators/trelix/TrelixModule.h"
#include "translators/trelix/TrelixReadAhead.h"
#include "translators/trelix/TrelixWorker.h"

#include <exception>
#include <memory>

namespace {
constexpr DWORD kSceneGraphContext =
    CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;
} // namespace

TrelixParser::TrelixParser() : m_options(ReadTrelixOptions()) {
    TrelixLock();
}

TrelixParser::~TrelixParser() {
    trelix::DropReadAhead(this);
    TrelixUnlock();
}

HRESULT TrelixParser::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IKalvexImport) {
        *ppv = static_cast<IKalvexImport*>(this);
        AddRef();
        return S_OK;
    }
    if (riid == IID_IKalvexReadAhead) {
        *ppv = static_cast<IKalvexReadAhead*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG TrelixParser::AddRef() {
    return ++m_refs;
}

ULONG TrelixParser::Release() {
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT TrelixParser::Import(BSTR path, LONG* rootNode, LONG* /*errCode*/) {
    // Nothing may leave a COM method as an exception: a failure of any kind is E_FAIL.
    try {
        std::unique_ptr<TrelixProgressDlg> progress;
        if (m_quiet == 0 && TrelixCanShowDialogs())
            progress = std::make_unique<TrelixProgressDlg>();
        kx::ComHolder<ISceneGraph> sceneGraph;
        if (FAILED(CoCreateInstance(CLSID_SceneGraph, nullptr, kSceneGraphContext, IID_ISceneGraph,
                                    sceneGraph.outVoid())) ||
            !sceneGraph)
            return E_FAIL;
        LONG node = -1;
        const HRESULT hr = ImportExchangeFile(kx::FileNameFromUtf16(kx::BstrToU16(path)), m_options,
                                              trelix::ReaderProgramPath(TrelixModulePath()),
                                              sceneGraph.get(), progress.get(), &node);
        if (SUCCEEDED(hr) && rootNode != nullptr)
            *rootNode = node;
        return hr;
    } catch (const std::exception&) {
        return E_FAIL;
    }
}

HRESULT TrelixParser::ReadAhead(BSTR path) {
    try {
        ReadExchangeFileAhead(kx::FileNameFromUtf16(kx::BstrToU16(path)), m_options,
                              trelix::ReaderProgramPath(TrelixModulePath()), this);
        return S_OK;
    } catch (const std::exception&) {
        // Not started: the import reads the file itself.
        return E_FAIL;
    }
}

HRESULT TrelixParser::SetPointTolerance(FLOAT, LONG*) {
    return S_OK;
}

HRESULT TrelixParser::SetPrecisionFactor(FLOAT, LONG*) {
    return S_OK;
}

HRESULT TrelixParser::GetVersion(LONG* version, LONG* errCode) {
    if (version != nullptr)
        *version = 1;
    if (errCode != nullptr)
        *errCode = 1;
    return S_OK;
}

HRESULT TrelixParser::Setup(LONG*) {
    if (TrelixCanShowDialogs()) {
        TrelixOptionsDlg dialog;
        dialog.exec();
    }
    return S_OK;
}

HRESULT TrelixParser::GetDescription(BSTR* desc, LONG* errCode) {
    if (desc != nullptr)
        *desc = SysAllocString(u"STEP/IGES/STL/OBJ/glTF Files");
    if (errCode != nullptr)
        *errCode = 1;
    return S_OK;
}

HRESULT TrelixParser::SetQuietMode(LONG status, LONG* errCode) {
    m_quiet = status;
    if (errCode != nullptr)
        *errCode = 1;
    return S_OK;
}

HRESULT TrelixParser::SetLogDir(BSTR, LONG*) {
    return S_OK;
}
