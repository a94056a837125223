// Save, Load and Import: the scene's part of the caller's archive. In order: the format
// version, the root assembly as an archive object (the whole tree inside it), the geometry
// block, and the note list.
#include "scenegraph/server/SceneGraph.h"
#include "scenegraph/server/SceneGraphGuard.h"

#include "scenegraph/geometry/ZelGlobals.h"
#include "scenegraph/nodes/ZelCallOutGO.h"
#include "scenegraph/nodes/ZelGeometryBlockWriter.h"
#include "scenegraph/nodes/ZelOwnedList.h"
#include "platform/ui/MessageBox.h"

#include <memory>
#include <string>

namespace {

constexpr int32_t kFormatVersion = 5;

// The notes of a list that the scene does not hold (yet), deleted unless taken.
class NoteHolder {
public:
    NoteHolder() = default;
    ~NoteHolder() {
        while (!notes.IsEmpty()) {
            delete notes.RemoveHead();
        }
    }
    NoteHolder(const NoteHolder&) = delete;
    NoteHolder& operator=(const NoteHolder&) = delete;

    // The note list: every entry a note first met here.
    void Read(CArchive& ar) { ReadOwnedList(ar, notes, RUNTIME_CLASS(ZelCallOutGO)); }

    CObList notes;
};

// Reading a triangle makes its stored threshold angle the process-wide one. When the read
// fails, the angle goes back to what it was, so that a damaged document leaves no value of
// its own to the meshes built after it.
class AngleKeptUnlessRead {
public:
    AngleKeptUnlessRead() : m_angle(zelThresholdAngle) {}
    ~AngleKeptUnlessRead() {
        if (!m_read) {
            zelThresholdAngle = m_angle;
        }
    }
    AngleKeptUnlessRead(const AngleKeptUnlessRead&) = delete;
    AngleKeptUnlessRead& operator=(const AngleKeptUnlessRead&) = delete;
    void Read() { m_read = true; }

private:
    float m_angle;
    bool m_read = false;
};

// The stored tree, its geometry and its notes, read completely before the scene changes.
struct StoredScene {
    std::unique_ptr<ZelAssembly> tree;
    NoteHolder notes;

    void Read(CArchive& ar) {
        int32_t version = 0;
        ar >> version;
        const DWORD mark = ar.GetMapCount();
        ZelAssembly* root = ar.ReadObjectAs<ZelAssembly>();
        // A reference to an object read before would be owned twice.
        if (root == nullptr || !ar.IsLoadedSince(root, mark)) {
            throw CArchiveException(CArchiveException::badIndex, "scene without a root assembly");
        }
        tree.reset(root);
        tree->parent = nullptr;
        tree->hasParent = 0;
        tree->SetFileVersion(version);
        tree->ReadGeometryBlock(ar);
        notes.Read(ar);
    }

    // Numbers the notes after `counter`, in their stored order.
    void NumberNotes(int& counter) {
        for (POSITION pos = notes.notes.GetHeadPosition(); pos != nullptr;) {
            static_cast<ZelCallOutGO*>(notes.notes.GetNext(pos))->noteId = ++counter;
        }
    }

    // Hands every stored note to `list` (at its head when `atHead`, so they end up reversed,
    // else at its tail in order). Adding takes memory: when it fails, the notes handed so far
    // are taken back out of the list and deleted, and the list is as it was.
    void GiveNotes(CObList& list, bool atHead) {
        int given = 0;
        try {
            while (!notes.notes.IsEmpty()) {
                CObject* note = notes.notes.GetHead();
                if (atHead) {
                    list.AddHead(note);
                } else {
                    list.AddTail(note);
                }
                notes.notes.RemoveHead();
                ++given;
            }
        } catch (...) {
            for (; given > 0; --given) {
                delete (atHead ? list.RemoveHead() : list.RemoveTail());
            }
            throw;
        }
    }
};

} // namespace

void SceneGraph::EmptyAfterFailedLoad() {
    m_root->ClearTree();
    DeleteAllNotes();
    m_idCounter = 0;
    DropPending();
    m_index.Reset(m_root);
}

HRESULT SceneGraph::Save(IUnknown* arch) {
    CArchive* ar = CArchive::FromUnknown(arch);
    if (ar == nullptr) {
        return arch == nullptr ? E_POINTER : E_INVALIDARG;
    }
    // Writing changes nothing in the scene; a failure answered here leaves the caller's
    // archive part-written, and the caller keeps its file as it was.
    return GuardedOnArchive([&]() -> HRESULT {
        // A tree deeper than a reader accepts would make a file nothing can open: refused, with
        // the caller's file left as it was (the caller's archive gets nothing).
        if (const int levels = m_root->SubtreeHeight();
            levels > ZelAssemblyEntity::kMaxStoredLevels) {
            kx::MessageBox("The scene cannot be saved: its tree is " + std::to_string(levels) +
                               " levels deep below the root, and a saved scene holds at most " +
                               std::to_string(ZelAssemblyEntity::kMaxStoredLevels) + " levels.",
                           "Nodara", kx::MB_OK | kx::MB_ICONERROR);
            return E_FAIL;
        }
        *ar << kFormatVersion;
        // The geometry block is imploded while the node tree is written.
        ZelGeometryBlockWriter block(*m_root);
        ar->WriteObject(m_root);
        block.Write(*ar);
        m_notes.Serialize(*ar);
        return S_OK;
    });
}

HRESULT SceneGraph::Load(IUnknown* arch) {
    CArchive* ar = CArchive::FromUnknown(arch);
    if (ar == nullptr) {
        return arch == nullptr ? E_POINTER : E_INVALIDARG;
    }
    return GuardedOnArchive([&]() -> HRESULT {
        // The stored scene is read, numbered and indexed beside the one in place, which goes
        // only once nothing is left that can fail: a failed allocation leaves the old scene.
        AngleKeptUnlessRead angle;
        StoredScene stored;
        try {
            stored.Read(*ar);
        } catch (const CArchiveException&) {
            EmptyAfterFailedLoad();
            throw;
        }
        ZelAssembly* root = stored.tree.get();
        int counter = 1;
        root->RenumberIds(counter);
        root->id = RootNodeID;
        stored.NumberNotes(counter);
        ZelNodeIndex index;
        index.Reset(root);

        // The stored notes go behind the old ones, which are then deleted from the front.
        const int oldNotes = m_notes.GetCount();
        stored.GiveNotes(m_notes, false);
        for (int i = 0; i < oldNotes; ++i) {
            delete m_notes.RemoveHead();
        }
        m_noteCursor = nullptr;
        DropPending();
        delete m_root;
        m_root = stored.tree.release();
        m_index = std::move(index);
        m_idCounter = counter;
        angle.Read();
        return S_OK;
    });
}

HRESULT SceneGraph::Import(IUnknown* arch) {
    CArchive* ar = CArchive::FromUnknown(arch);
    if (ar == nullptr) {
        return arch == nullptr ? E_POINTER : E_INVALIDARG;
    }
    DropPending();
    return GuardedOnArchive([&]() -> HRESULT {
        // A failure of any kind leaves the scene as it was: everything that takes memory is
        // done beside it, and the imported tree enters it last.
        AngleKeptUnlessRead angle;
        StoredScene stored;
        stored.Read(*ar);

        ZelAssembly* imported = stored.tree.get();
        int counter = m_idCounter + 1;
        imported->RenumberIds(counter);
        stored.NumberNotes(counter);
        ZelNodeIndex index;
        index.Reset(m_root);
        index.AddSubtree(imported);

        // Each imported note goes to the head: they end up reversed, ahead of the existing ones.
        const int notesBefore = m_notes.GetCount();
        stored.GiveNotes(m_notes, true);
        try {
            m_root->AddChild(imported);
        } catch (...) {
            while (m_notes.GetCount() > notesBefore) {
                delete m_notes.RemoveHead();
            }
            imported->parent = nullptr;
            imported->hasParent = 0;
            throw;
        }
        stored.tree.release();
        m_index = std::move(index);
        m_idCounter = counter;
        m_noteCursor = nullptr;
        angle.Read();
        return S_OK;
    });
}
