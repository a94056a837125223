// A scene graph for the document's own tests while the scene is empty: Save writes a small
// stand-in for an empty scene part, Load and Import read it back and refuse anything else, and
// every other method answers E_NOTIMPL. Counts the calls the document makes.
#pragma once

#include "interfaces/ISceneGraph.h"
#include "platform/archive/Archive.h"
#include "platform/com/Dispatch.h"

class StubSceneGraphBase : public kx::DispatchImpl<ISceneGraph> {
public:
    KX_DECLARE_NOTIMPL_METHODS(KX_ISCENEGRAPH_METHODS)

    // Owned by the test: references are not counted.
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_ISceneGraph || riid == IID_IDispatch) {
            *ppv = static_cast<ISceneGraph*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
};

class StubSceneGraph : public StubSceneGraphBase {
public:
    // The stand-in's bytes: "version 5, nothing in it".
    static constexpr int32_t kSceneVersion = 5;
    static constexpr int32_t kEmptyScene = 0;

    HRESULT Save(IUnknown* arch) override {
        CArchive* ar = CArchive::FromUnknown(arch);
        if (!ar || failSave)
            return E_FAIL;
        *ar << kSceneVersion << kEmptyScene;
        ++saves;
        return S_OK;
    }
    HRESULT Load(IUnknown* arch) override { return Read(arch, &loads); }
    HRESULT Import(IUnknown* arch) override { return Read(arch, &imports); }
    HRESULT ResetSceneGraph() override {
        ++resets;
        return S_OK;
    }

    bool failSave = false;
    int saves = 0, loads = 0, imports = 0, resets = 0;

private:
    HRESULT Read(IUnknown* arch, int* counter) {
        CArchive* ar = CArchive::FromUnknown(arch);
        if (!ar)
            return E_FAIL;
        try {
            int32_t version, content;
            *ar >> version >> content;
            if (version != kSceneVersion || content != kEmptyScene)
                return E_FAIL;
        } catch (const CArchiveException&) {
            return E_FAIL; // nothing throws across the interface
        }
        ++*counter;
        return S_OK;
    }
};
