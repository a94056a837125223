// TranslatorObject: what every translator object behind IKalvexImport does alike. It holds one
// lock on its module while it lives, answers the small methods, and frames Import: the scene
// graph bound, the translator's own reading run, and no exception let out of the COM method.
#pragma once

#include "interfaces/IKalvexImport.h"
#include "interfaces/ISceneGraph.h"

#include <atomic>
#include <string>

// Whether this process can show a window: it has a widget application.
bool CanShowDialogs();

class TranslatorObject : public IKalvexImport {
public:
    TranslatorObject(const TranslatorObject&) = delete;
    TranslatorObject& operator=(const TranslatorObject&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT Import(BSTR path, LONG* rootNode, LONG* errCode) final;
    HRESULT SetPointTolerance(FLOAT ptol, LONG* errCode) override;
    HRESULT SetPrecisionFactor(FLOAT precision, LONG* errCode) override;
    HRESULT GetVersion(LONG* version, LONG* errCode) override;
    HRESULT GetDescription(BSTR* desc, LONG* errCode) override;
    HRESULT SetQuietMode(LONG status, LONG* errCode) override;
    HRESULT SetLogDir(BSTR logDir, LONG* errCode) override;

    bool Quiet() const { return m_quiet != 0; }

protected:
    // description: what GetDescription gives ("DWG/DXF/SAT Files").
    explicit TranslatorObject(const char16_t* description);
    virtual ~TranslatorObject();

    // Reads the file into the scene graph; *node the root node made. Throws on any failure
    // the translator does not answer itself.
    virtual HRESULT ImportFile(const std::string& path, ISceneGraph* sceneGraph, LONG* node) = 0;
    // Whether Import may show its progress window.
    bool ShowsProgress() const { return m_quiet == 0 && CanShowDialogs(); }

private:
    std::atomic<ULONG> m_refs{0};
    const char16_t* m_description;
    LONG m_quiet = 0;
};
