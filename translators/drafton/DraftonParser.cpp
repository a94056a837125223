// The translator object: options, the small methods, and Import, which binds the scene graph,
// shows the progress window unless quiet and runs the import driver.
#include "translators/drafton/DraftonParser.h"

#include "interfaces/ISceneGraph.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComHolder.h"
#include "platform/com/ComRuntime.h"
#include "platform/text/FileNames.h"
#include "platform/ui/MessageBox.h"
#include "translators/drafton/DraftonModule.h"
#include "translators/drafton/ImportDialogs.h"
#include "translators/drafton/ImportDriver.h"

#include <exception>
#include <memory>
#include <new>

namespace {
constexpr DWORD kSceneGraphContext =
    CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;
} // namespace

DraftonParser::DraftonParser() : m_options(ReadDraftonOptions(kOptionTextChars)) {
    DraftonLock();
}

DraftonParser::~DraftonParser() {
    DraftonUnlock();
}

HRESULT DraftonParser::QueryInterface(REFIID riid, void** ppv) {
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

ULONG DraftonParser::AddRef() {
    return ++m_refs;
}

ULONG DraftonParser::Release() {
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT DraftonParser::Import(BSTR path, LONG* rootNode, LONG* /*errCode*/) {
    // Nothing may leave a COM method as an exception: a failure of any kind is E_FAIL.
    try {
        std::unique_ptr<CImportProgressDlg> progress;
        if (m_quiet == 0 && CanShowDialogs())
            progress = std::make_unique<CImportProgressDlg>();
        kx::ComHolder<ISceneGraph> sceneGraph;
        if (FAILED(CoCreateInstance(CLSID_SceneGraph, nullptr, kSceneGraphContext, IID_ISceneGraph,
                                    sceneGraph.outVoid())) ||
            !sceneGraph)
            return E_FAIL;
        ImportSettings settings;
        settings.precision = m_options.precision;
        settings.unitMeasure = m_options.unitMeasure;
        settings.readAllBlock = m_options.readAllBlock;
        LONG node = -1;
        const HRESULT hr = ImportDrawing(kx::FileNameFromUtf16(kx::BstrToU16(path)), settings,
                                         m_extents, sceneGraph.get(), progress.get(), &node);
        sceneGraph.reset();
        if (SUCCEEDED(hr) && rootNode != nullptr)
            *rootNode = node;
        return hr;
    } catch (const std::bad_alloc&) {
        // The one failure the reader cannot say itself: the host shows it as the reason.
        kx::MessageBox("Error loading the drawing: not enough memory to read it", "Drafton",
                       kx::MB_OK);
        return E_FAIL;
    } catch (const std::exception&) {
        return E_FAIL;
    }
}

HRESULT DraftonParser::SetPointTolerance(FLOAT, LONG*) {
    return S_OK;
}

HRESULT DraftonParser::SetPrecisionFactor(FLOAT, LONG*) {
    return S_OK;
}

HRESULT DraftonParser::GetVersion(LONG* version, LONG* errCode) {
    if (version != nullptr)
        *version = 1;
    if (errCode != nullptr)
        *errCode = 1;
    return S_OK;
}

HRESULT DraftonParser::Setup(LONG*) {
    if (CanShowDialogs()) {
        CImportOptionsDlg dialog;
        dialog.exec();
    }
    return S_OK;
}

HRESULT DraftonParser::GetDescription(BSTR* desc, LONG* errCode) {
    if (desc != nullptr)
        *desc = SysAllocString(u"DWG/DXF/SAT Files");
    if (errCode != nullptr)
        *errCode = 1;
    return S_OK;
}

HRESULT DraftonParser::SetQuietMode(LONG status, LONG* errCode) {
    m_quiet = status;
    if (errCode != nullptr)
        *errCode = 1;
    return S_OK;
}

HRESULT DraftonParser::SetLogDir(BSTR, LONG*) {
    return S_OK;
}
