// Save, Load and Import: the scene's part of the caller's archive. In order: the format
// version, the root assembly as an archive object (the whole tree inside it), the geometry
// block, and the note list.
#include "scenegraph/server/SceneGraph.h"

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
        AngleKeptUnlessRead angle;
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
        angle.Read();
    }
};

} // namespace

HRESULT SceneGraph::Save(IUnknown* arch) {
    CArchive* ar = CArchive::FromUnknown(arch);
    if (ar == nullptr) {
        return arch == nullptr ? E_POINTER : E_INVALIDARG;
    }
    // A tree deeper than a reader accepts would make a file nothing can open: refused, with the
    // caller's file left as it was (the caller's archive gets nothing).
    if (const int levels = m_root->SubtreeHeight(); levels > ZelAssemblyEntity::kMaxStoredLevels) {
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
}

HRESULT SceneGraph::Load(IUnknown* arch) {
    CArchive* ar = CArchive::FromUnknown(arch);
    if (ar == nullptr) {
        return arch == nullptr ? E_POINTER : E_INVALIDARG;
    }
    m_root->ClearTree();
    DeleteAllNotes();
    m_idCounter = 0;
    DropPending();
    m_index.Reset(m_root);

    // A failure leaves the emptied scene and reaches the caller as the archive's exception.
    StoredScene stored;
    stored.Read(*ar);

    delete m_root;
    m_root = stored.tree.release();
    int counter = ++m_idCounter;
    m_root->RenumberIds(counter);
    m_root->id = RootNodeID;
    while (!stored.notes.notes.IsEmpty()) {
        auto* note = static_cast<ZelCallOutGO*>(stored.notes.notes.RemoveHead());
        note->noteId = ++counter;
        m_notes.AddTail(note);
    }
    m_idCounter = counter;
    m_index.Reset(m_root);
    return S_OK;
}

HRESULT SceneGraph::Import(IUnknown* arch) {
    CArchive* ar = CArchive::FromUnknown(arch);
    if (ar == nullptr) {
        return arch == nullptr ? E_POINTER : E_INVALIDARG;
    }
    DropPending();

    // A failure leaves the scene as it was and reaches the caller as the archive's exception.
    StoredScene stored;
    stored.Read(*ar);

    ZelAssembly* imported = stored.tree.release();
    int counter = ++m_idCounter;
    imported->RenumberIds(counter);
    m_root->AddChild(imported);
    // Each imported note goes to the head: they end up reversed, ahead of the existing ones.
    while (!stored.notes.notes.IsEmpty()) {
        auto* note = static_cast<ZelCallOutGO*>(stored.notes.notes.RemoveHead());
        note->noteId = ++counter;
        m_notes.AddHead(note);
    }
    m_idCounter = counter;
    m_noteCursor = nullptr;
    m_index.Reset(m_root);
    return S_OK;
}
