/*
 * Implements the tree side of the scene graph: creating nodes, linking them, removing them,
 * walking them and resetting them, along with the static look settings. Each Create call assigns
 * the next id from m_idCounter and holds the new node in a pending slot outside the tree until
 * SetPart or SetParent takes it. Making another node of the same kind deletes the earlier pending
 * one unless it is held. Lookups by id check the pending slots first and then go through m_index,
 * which SetParent, SetPart and Remove keep in step with the tree below the root. ResetSceneGraph
 * empties the tree but keeps counting ids, while StartAfresh replaces the root and restarts the
 * ids.
 */
#include "scenegraph/server/SceneGraph.h"
#include "scenegraph/server/SceneGraphGuard.h"

#include "scenegraph/server/NodaraModule.h"
#include "scenegraph/nodes/ZelPart.h"
#include "scenegraph/nodes/ZelPartInstance.h"
#include "scenegraph/elements/ZelPolyLine.h"
#include "scenegraph/elements/ZelTriMesh.h"
#include "scenegraph/geometry/ZelGlobals.h"

#include <malloc.h>
#include <cmath>
#include <cstdlib>

// The root gets the fixed RootNodeID instead of a counter value, and the index is seeded with it
// so that lookups start out with the root alone.
SceneGraph::SceneGraph() : m_root(new ZelAssembly) {
    m_root->id = RootNodeID;
    m_index.Reset(m_root);
}

// DropPending reads the pending nodes' parent and useCount, so it runs before the root's tree,
// which could hold them, is deleted.
SceneGraph::~SceneGraph() {
    DeleteAllNotes();
    DropPending();
    delete m_root;
    FreeUserNames();
}

void SceneGraph::DropPending() {
    // A pending assembly or instance that has a parent belongs to the tree and goes with it; a
    // pending part with a nonzero useCount is held by instances. The slots are cleared either way.
    if (m_pendingAssembly != nullptr && m_pendingAssembly->parent == nullptr) {
        delete m_pendingAssembly;
    }
    if (m_pendingInstance != nullptr && m_pendingInstance->parent == nullptr) {
        delete m_pendingInstance;
    }
    if (m_pendingPart != nullptr && m_pendingPart->useCount == 0) {
        delete m_pendingPart;
    }
    m_pendingAssembly = nullptr;
    m_pendingInstance = nullptr;
    m_pendingPart = nullptr;
}

HRESULT SceneGraph::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    // IUnknown and IDispatch both answer the ISceneGraph pointer, so every identity query returns
    // the same address; each success raises the module lock count.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_ISceneGraph) {
        *ppv = static_cast<ISceneGraph*>(this);
        AddRef();
        return S_OK;
    }
    if (riid == IID_ISceneGraphLooks) {
        *ppv = static_cast<ISceneGraphLooks*>(this);
        AddRef();
        return S_OK;
    }
    if (riid == IID_ISceneGraphMotion) {
        *ppv = static_cast<ISceneGraphMotion*>(this);
        AddRef();
        return S_OK;
    }
    if (riid == IID_ISceneGraphReuse) {
        *ppv = static_cast<ISceneGraphReuse*>(this);
        AddRef();
        return S_OK;
    }
    if (riid == IID_ISceneGraphBatch) {
        *ppv = static_cast<ISceneGraphBatch*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG SceneGraph::AddRef() {
    return NodaraLock();
}

ULONG SceneGraph::Release() {
    return NodaraUnlock();
}

HRESULT SceneGraph::SetLineWeightsShown(LONG shown) {
    // Any nonzero value is stored as 1; the field is static, so the setting applies to every
    // polyline at once.
    ZelPolyLine::lineWeightsShown = shown != 0 ? 1 : 0;
    return S_OK;
}

HRESULT SceneGraph::SetContrastingEdgeColors(LONG contrasting) {
    ZelTriMesh::contrastingEdges = contrasting != 0 ? 1 : 0;
    return S_OK;
}

HRESULT SceneGraph::SetPixelsPerMillimetre(DOUBLE pixels) {
    // The negated comparison also rejects NaN, which fails every comparison; isfinite rejects
    // +infinity. So 0.0, -2.0, NaN and infinity all give E_INVALIDARG, while 3.78 is stored.
    if (!(pixels > 0.0) || !std::isfinite(pixels)) {
        return E_INVALIDARG;
    }
    ZelPolyLine::pixelsPerMillimetre = pixels;
    return S_OK;
}

ZelAssemblyEntity* SceneGraph::FindNode(LONG nodeID) {
    // Only the index is asked, so nodes still in a pending slot are not found here.
    return m_index.FindNode(nodeID);
}

void SceneGraph::DeleteAllNotes() {
    while (!m_notes.IsEmpty()) {
        delete m_notes.RemoveHead();
    }
    // Cleared so that no later step continues from a position in the list that has now been freed.
    m_noteCursor = nullptr;
}

// --- creating --------------------------------------------------------------------------------

HRESULT SceneGraph::CreateAssembly(LONG* newID) {
    return Guarded([&]() -> HRESULT {
        if (newID == nullptr) {
            return E_POINTER;
        }
        // Made before the one pending goes, so a failed allocation leaves it in place.
        auto* made = new ZelAssembly;
        if (m_pendingAssembly != nullptr && m_pendingAssembly->parent == nullptr) {
            delete m_pendingAssembly;
        }
        m_pendingAssembly = made;
        // Assemblies, instances and parts all draw on one counter: after a fresh start,
        // CreateAssembly, CreatePart and CreatePartInstance give 1, 2 and 3 in turn.
        m_pendingAssembly->id = ++m_idCounter;
        *newID = m_pendingAssembly->id;
        return S_OK;
    });
}

HRESULT SceneGraph::CreatePartInstance(LONG* newID) {
    return Guarded([&]() -> HRESULT {
        if (newID == nullptr) {
            return E_POINTER;
        }
        // Made before the one pending goes, so a failed allocation leaves it in place.
        auto* made = new ZelPartInstance;
        // A pending instance that already has a parent is owned by its assembly and is only
        // forgotten here, not deleted.
        if (m_pendingInstance != nullptr && m_pendingInstance->parent == nullptr) {
            delete m_pendingInstance;
        }
        m_pendingInstance = made;
        m_pendingInstance->id = ++m_idCounter;
        *newID = m_pendingInstance->id;
        return S_OK;
    });
}

HRESULT SceneGraph::CreatePart(LONG* newID) {
    return Guarded([&]() -> HRESULT {
        if (newID == nullptr) {
            return E_POINTER;
        }
        // Made before the one pending goes, so a failed allocation leaves it in place.
        auto* made = new ZelPart;
        // A part already used by an instance is only forgotten here, not deleted.
        if (m_pendingPart != nullptr && m_pendingPart->useCount == 0) {
            delete m_pendingPart;
        }
        m_pendingPart = made;
        m_pendingPart->partId = ++m_idCounter;
        *newID = m_pendingPart->partId;
        return S_OK;
    });
}

// --- linking ---------------------------------------------------------------------------------

HRESULT SceneGraph::SetPart(LONG partInstanceID, LONG partID, LONG* errCode) {
    return Guarded([&]() -> HRESULT {
        // errCode answers -1 when the instance is missing or is not an instance, 0 when the part
        // is missing, and 1 on success.
        if (errCode == nullptr) {
            return E_POINTER;
        }
        ZelAssemblyEntity* instance = nullptr;
        if (m_pendingInstance != nullptr && m_pendingInstance->id == partInstanceID) {
            instance = m_pendingInstance;
        } else {
            instance = m_index.FindNode(partInstanceID);
        }
        // The instance is checked before the pending part is taken, so a bad instance id leaves
        // the pending part in its slot for a later call.
        if (instance == nullptr || instance->GetNodeType() != ZelPartInstanceNode) {
            *errCode = -1;
            return E_FAIL;
        }
        ZelPart* part = nullptr;
        if (m_pendingPart != nullptr && m_pendingPart->partId == partID) {
            part = m_pendingPart;
            // Taking the part clears the slot, so a later CreatePart or DropPending will not
            // delete a part an instance now uses.
            m_pendingPart = nullptr;
        } else {
            part = m_index.FindPart(partID);
        }
        if (part == nullptr) {
            *errCode = 0;
            return E_FAIL;
        }
        auto* holder = static_cast<ZelPartInstance*>(instance);
        // The index is told about the old and new part only for instances in the root's tree; an
        // instance outside it is not in the index.
        if (m_index.InTree(holder)) {
            m_index.ChangePart(holder->GetPart(), part);
        }
        holder->SetPart(part);
        *errCode = 1;
        return S_OK;
    });
}

HRESULT SceneGraph::SetParent(LONG sonID, LONG parentID, LONG* errCode) {
    // errCode answers -3 for the same id, a cycle or too deep a tree, 0 for a missing parent, -2
    // for a parent that is an instance, -1 for a missing son, and 1 on success.
    return Guarded([&]() -> HRESULT {
        if (errCode == nullptr) {
            return E_POINTER;
        }
        if (sonID == parentID) {
            *errCode = -3;
            return E_FAIL;
        }
        ZelAssemblyEntity* parentNode = nullptr;
        if (m_pendingAssembly != nullptr && m_pendingAssembly->id == parentID) {
            // A pending assembly can be a parent without the type check; a pending instance
            // cannot, because FindNode does not see pending slots and so answers 0 for it.
            parentNode = m_pendingAssembly;
        } else {
            parentNode = FindNode(parentID);
            if (parentNode == nullptr) {
                *errCode = 0;
                return E_FAIL;
            }
            if (parentNode->GetNodeType() == ZelPartInstanceNode) {
                *errCode = -2;
                return E_FAIL;
            }
        }
        auto* parent = static_cast<ZelAssembly*>(parentNode);

        ZelAssemblyEntity* son = nullptr;
        bool sonPendingInstance = false;
        bool sonPendingAssembly = false;
        if (m_pendingInstance != nullptr && m_pendingInstance->id == sonID) {
            son = m_pendingInstance;
            sonPendingInstance = true;
        } else if (m_pendingAssembly != nullptr && m_pendingAssembly->id == sonID) {
            son = m_pendingAssembly;
            sonPendingAssembly = true;
        } else {
            son = FindNode(sonID);
        }
        if (son == nullptr) {
            *errCode = -1;
            return E_FAIL;
        }
        // The root never hangs below anything, and a node never below itself or its own subtree:
        // either would make a cycle that the walks and the destructors could not end.
        if (son == m_root || (son->GetNodeType() == ZelAssemblyNode &&
                              static_cast<ZelAssembly*>(son)->Contains(parent))) {
            *errCode = -3;
            return E_FAIL;
        }
        // Nothing deeper than a saved scene holds is built: such a scene could not be saved, and
        // the walks of the tree (drawing, picking) go down one call per level.
        int depth = 1;
        // Counts the parent's levels up to its topmost ancestor: a parent that is the root gives
        // 1, and a child of the root gives 2, before the son's own height is added.
        for (const ZelAssemblyEntity* n = parent; n->parent != nullptr; n = n->parent) {
            ++depth;
        }
        if (son->GetNodeType() == ZelAssemblyNode) {
            depth += static_cast<ZelAssembly*>(son)->SubtreeHeight();
        }
        if (depth > ZelAssemblyEntity::kMaxStoredLevels) {
            *errCode = -3;
            return E_FAIL;
        }
        const bool sonInTree = m_index.InTree(son);
        const bool parentInTree = m_index.InTree(parent);
        // The index has to change only when the son crosses into or out of the root's tree.
        // Removal comes first, while the son still hangs where the index saw it.
        if (sonInTree && !parentInTree) {
            m_index.RemoveSubtree(son);
        }
        if (sonPendingInstance) {
            // Once it has a parent, the tree owns the node, so the pending slot lets it go.
            m_pendingInstance = nullptr;
        }
        if (sonPendingAssembly) {
            m_pendingAssembly = nullptr;
        }
        if (son->parent != nullptr) {
            // Taken from its old parent first so the node never sits in two child lists.
            son->parent->DetachChild(son->id);
        }
        parent->AddChild(son);
        // Added only after AddChild, so the walk of the index finds the son already under its new
        // parent.
        if (!sonInTree && parentInTree) {
            m_index.AddSubtree(son);
        }
        *errCode = 1;
        return S_OK;
    });
}

HRESULT SceneGraph::Remove(LONG nodeID, LONG* errCode) {
    return Guarded([&]() -> HRESULT {
        if (errCode == nullptr) {
            return E_POINTER;
        }
        // The root itself is never deleted: only its children are cleared, and the index is seeded
        // with the root again.
        if (nodeID == m_root->id) {
            m_root->ClearTree();
            m_index.Reset(m_root);
            *errCode = 1;
            return S_OK;
        }
        ZelAssemblyEntity* node = m_index.FindNode(nodeID);
        if (node == nullptr) {
            *errCode = 0;
            return E_FAIL;
        }
        // The index found the first node with the id in walk order; a node of the tree below the
        // root always has its assembly as parent.
        m_index.RemoveSubtree(node);
        static_cast<ZelAssembly*>(node->parent)->DeleteChild(node);
        *errCode = 1;
        return S_OK;
    });
}

// --- walking ---------------------------------------------------------------------------------

HRESULT SceneGraph::GetIdRoot(LONG* idroot) {
    if (idroot == nullptr) {
        return E_POINTER;
    }
    *idroot = m_root->id;
    return S_OK;
}

HRESULT SceneGraph::GetParent(LONG idNode, LONG* parentID) {
    return Guarded([&]() -> HRESULT {
        if (parentID == nullptr) {
            return E_POINTER;
        }
        // The root and the pending nodes have no parent and answer -1, while an unknown id answers
        // -2; parentID carries both the result and the error.
        if (idNode == m_root->id ||
            (m_pendingAssembly != nullptr && m_pendingAssembly->id == idNode) ||
            (m_pendingInstance != nullptr && m_pendingInstance->id == idNode)) {
            *parentID = -1;
            return E_FAIL;
        }
        ZelAssemblyEntity* node = m_index.FindNode(idNode);
        if (node == nullptr) {
            *parentID = -2;
            return E_FAIL;
        }
        if (node->parent == nullptr) {
            *parentID = -1;
            return E_FAIL;
        }
        *parentID = node->parent->id;
        return S_OK;
    });
}

HRESULT SceneGraph::GetFirstChild(LONG nodeID, LONG* childID, LONG* errCode) {
    return Guarded([&]() -> HRESULT {
        if (childID == nullptr || errCode == nullptr) {
            return E_POINTER;
        }
        ZelAssemblyEntity* node = FindNode(nodeID);
        if (node == nullptr) {
            *errCode = 0;
            return E_FAIL;
        }
        if (node->GetNodeType() == ZelPartInstanceNode) {
            *errCode = -2;
            return E_FAIL;
        }
        // FirstChild answers 1 only when there is a child; the NextChild that follows gives that
        // first child. GetNextChild calls NextChild alone, so the node keeps its walk position
        // between calls.
        if (node->FirstChild() != 1) {
            *errCode = -1;
            return E_FAIL;
        }
        ZelAssemblyEntity* child = node->NextChild();
        *childID = child->id;
        *errCode = 1;
        return S_OK;
    });
}

HRESULT SceneGraph::GetNextChild(LONG nodeID, LONG* childID, LONG* errCode) {
    return Guarded([&]() -> HRESULT {
        if (childID == nullptr || errCode == nullptr) {
            return E_POINTER;
        }
        ZelAssemblyEntity* node = FindNode(nodeID);
        if (node == nullptr) {
            *errCode = 0;
            return E_FAIL;
        }
        if (node->GetNodeType() == ZelPartInstanceNode) {
            *errCode = -2;
            return E_FAIL;
        }
        ZelAssemblyEntity* child = node->NextChild();
        if (child == nullptr) {
            *errCode = -1;
            return E_FAIL;
        }
        *childID = child->id;
        *errCode = 1;
        return S_OK;
    });
}

HRESULT SceneGraph::GetNodeType(LONG nodeID, LONG* nodeType, LONG* errCode) {
    return Guarded([&]() -> HRESULT {
        if (nodeType == nullptr || errCode == nullptr) {
            return E_POINTER;
        }
        // The root is answered before the index is consulted; anything found that is not an
        // instance is reported as an assembly.
        if (nodeID == m_root->id) {
            *nodeType = ZelAssemblyNode;
            *errCode = 1;
            return S_OK;
        }
        ZelAssemblyEntity* node = m_index.FindNode(nodeID);
        if (node == nullptr) {
            *errCode = 0;
            return E_FAIL;
        }
        *nodeType =
            node->GetNodeType() == ZelPartInstanceNode ? ZelPartInstanceNode : ZelAssemblyNode;
        *errCode = 1;
        return S_OK;
    });
}

HRESULT SceneGraph::IsEmpty(LONG* retVal) {
    if (retVal == nullptr) {
        return E_POINTER;
    }
    const bool hasChild = m_root->FirstChild() == 1;
    *retVal = (hasChild || !m_notes.IsEmpty()) ? 0 : 1;
    return S_OK;
}

HRESULT SceneGraph::ResetSceneGraph() {
    return Guarded([&]() -> HRESULT {
        // Unlike StartAfresh, this keeps the root and its settings, the id counter, the pending
        // nodes, the user names and the globals.
        m_root->ClearTree();
        m_index.Reset(m_root);
        DeleteAllNotes();
        // A large scene's nodes leave the heap full of free pages between live blocks; the C
        // library keeps them unless asked, so a viewer that opens drawing after drawing would
        // hold the largest scene it ever had.
        malloc_trim(0);
        return S_OK;
    });
}

HRESULT SceneGraph::StartAfresh() {
    return Guarded([&]() -> HRESULT {
        // A new root, as the constructor makes it: whatever a scene set on the root (its
        // transforms, its values) goes with the old one.
        auto* fresh = new ZelAssembly;
        fresh->id = RootNodeID;
        DeleteAllNotes();
        DropPending();
        delete m_root;
        m_root = fresh;
        FreeUserNames();
        // Ids restart, so the next Create call gives 1 again.
        m_idCounter = 0;
        m_index.Reset(m_root);
        ZelResetGlobals();
        // The memory stays with the heap: the next scene reuses it warm instead of faulting
        // fresh pages in again.
        return S_OK;
    });
}

HRESULT SceneGraph::GetVersion(LONG* versionNum) {
    if (versionNum == nullptr) {
        return E_POINTER;
    }
    *versionNum = 5;
    return S_OK;
}
