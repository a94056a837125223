// The one scene graph of the process: the root assembly, the id counter, the pending nodes of
// the building calls, the user-name list and the notes, reached only through ISceneGraph.
#pragma once

#include "interfaces/ISceneGraph.h"
#include "platform/com/Dispatch.h"

#include "ZelAssembly.h"

class ZelPart;
class ZelPartInstance;

// Every method answers E_NOTIMPL until the scene graph builds it.
class SceneGraphMethodsNotBuilt : public kx::DispatchImpl<ISceneGraph> {
public:
    KX_DECLARE_NOTIMPL_METHODS(KX_ISCENEGRAPH_METHODS)

protected:
    ~SceneGraphMethodsNotBuilt() = default;
};

class SceneGraph : public SceneGraphMethodsNotBuilt {
public:
    SceneGraph();
    virtual ~SceneGraph();
    SceneGraph(const SceneGraph&) = delete;
    SceneGraph& operator=(const SceneGraph&) = delete;

    // IUnknown: references only count module locks; the object lives as long as the library.
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // The tree.
    HRESULT CreateAssembly(LONG* newID) override;
    HRESULT CreatePart(LONG* newID) override;
    HRESULT CreatePartInstance(LONG* newID) override;
    HRESULT SetPart(LONG partInstanceID, LONG partID, LONG* errCode) override;
    HRESULT SetParent(LONG sonID, LONG parentID, LONG* errCode) override;
    HRESULT Remove(LONG nodeID, LONG* errCode) override;
    HRESULT GetIdRoot(LONG* idroot) override;
    HRESULT GetParent(LONG idNode, LONG* parentID) override;
    HRESULT GetFirstChild(LONG nodeID, LONG* childID, LONG* errCode) override;
    HRESULT GetNextChild(LONG nodeID, LONG* childID, LONG* errCode) override;
    HRESULT GetNodeType(LONG nodeID, LONG* nodeType, LONG* errCode) override;
    HRESULT IsEmpty(LONG* retVal) override;
    HRESULT ResetSceneGraph() override;
    HRESULT GetVersion(LONG* versionNum) override;

protected:
    // The root for the root's id, else the node the tree holds with that id.
    ZelAssemblyEntity* FindNode(LONG nodeID);
    void DeleteAllNotes();

    ZelAssembly* m_root;
    LONG m_idCounter = 0;
    ZelAssembly* m_pendingAssembly = nullptr;
    ZelPartInstance* m_pendingInstance = nullptr;
    ZelPart* m_pendingPart = nullptr;
    char** m_userNames = nullptr;
    int m_userNameCursor = 0;
    CObList m_notes{10};
    POSITION m_noteCursor = nullptr;
};
