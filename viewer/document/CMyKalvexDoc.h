// The document's stream: its annotation objects, stored views and flags, and Serialize, which
// writes and reads the native document around the scene graph's part in one archive.
//
// Stream, in order: document version (int32); camera target x, y, z, azimuth, elevation,
// distance, up x, y, z (9 doubles); cross-section normal and point (6 doubles); cross-section
// on (int32); the annotation object list; the scene (ISceneGraph Save / Load / Import); the
// stored views (object list of FKalvexSavedView). The fixed part is 128 bytes.
#pragma once

#include "viewer/core/CommandTarget.h"
#include "viewer/document/FKalvexGraphObjList.h"
#include "viewer/document/FKalvexSavedView.h"
#include "interfaces/ISceneGraph.h"
#include "platform/archive/ObList.h"
#include "platform/com/ComHolder.h"

#include <string>

class CMyKalvexDoc : public CommandTarget {
public:
    // Binds the process-wide scene graph through the installed binder (CMyKalvexDocBinding.h);
    // the default one ends the process when the scene graph cannot be had.
    CMyKalvexDoc();
    // Deletes the annotation objects and stored views and releases the bound scene graph.
    virtual ~CMyKalvexDoc();
    CMyKalvexDoc(const CMyKalvexDoc&) = delete;
    CMyKalvexDoc& operator=(const CMyKalvexDoc&) = delete;

    // Writes when the archive stores, reads when it loads. A read refused because the document
    // is busy consumes nothing. A read that fails throws the archive's exception, after which
    // the document is not busy and consistent: a replacing read leaves it empty (no objects,
    // no stored views, an empty scene) with the camera and cross-section as they were; a
    // merging read leaves the open document's objects and views as they were.
    void Serialize(CArchive& ar);

    ISceneGraph* GetSceneGraph() const { return m_pSceneGraph; }
    // Deletes every node and note of the scene.
    void ResetSceneGraph();
    // Deletes every stored view.
    void DeleteAllSavedViews();

    // The Views pane of the Model Explorer, through the frame (ActiveViewGlue.h).
    virtual void ResetViewsInExplorer();
    virtual void AddStoredViewToExplorer(FKalvexSavedView* view);
    // The Views pane emptied and filled with the stored views in list order.
    void ListSavedViewsInExplorer();

    // Translator host (CMyKalvexDocImport.cpp). The translator is the one registered for the
    // file's extension under HKEY_CLASSES_ROOT\Kalvex30.Translators; the path is a file system
    // path, relative ones against the current folder, which these calls never change.
    // ImportFile reports every failure in one message box that names the file, with the
    // messages the translator raised meanwhile as its reasons; false then.
    virtual bool ImportFile(const std::string& path);
    // One of the ImportQuietResult codes; the translator's messages go to the installed hook as
    // they are raised, and an import that runs out of memory adds one that says so.
    int ImportFileQuiet(const std::string& path);
    // With "Auto Switch Top View" on, the panes' view types for the content under `node` (0:
    // the whole scene): a flat model shows every pane from the top; a solid one turns the panes
    // left in an axis view to perspective when it was opened, not added to a scene.
    void ChooseViewTypes(int node, bool opening);
    // File > Import (command 32840): the chosen file is added to the open document.
    void OnFileImport();

    // What the translator host asks of the program's windows beyond the frame glue
    // (ActiveViewGlue.h); the application fills them in. A document without windows (the batch
    // conversion, the tests) keeps these defaults.
    virtual void SwitchAllViewsToTop() {}
    // A solid model opened: panes left in an axis view (by a flat drawing before it) show it in
    // perspective instead, where its faces are not seen edge on.
    virtual void SwitchAxisViewsToPerspective() {}
    // The open dialog of File > Import: false on Cancel.
    virtual bool AskImportFileName(const std::string& /*filter*/, const std::string& /*initialDir*/,
                                   std::string* /*path*/) {
        return false;
    }
    // The opening that File > Import runs with m_bMerge set, and the recent-file list.
    virtual bool OpenDocumentForImport(const std::string& /*path*/) { return false; }
    virtual void AddToRecentFileList(const std::string& /*path*/) {}

    // Opening, saving and naming (CMyKalvexDocFile.cpp). Paths are file system paths (UTF-8).
    // The title is the path's file name; a document that was never saved, or that holds an
    // import or a merge, is named kUntitledName and has no file of its own to save to.
    const std::string& GetPathName() const { return m_strPathName; }
    void SetPathName(const std::string& path);
    const std::string& GetTitle() const { return m_strTitle; }
    // The name the window shows: the file name of the foreign file the document was opened
    // from while it has no file of its own, else the title. SetPathName forgets it.
    void SetShownName(const std::string& name) { m_strShownName = name; }
    const std::string& GetShownName() const { return m_strShownName; }
    std::string GetShownTitle() const;
    // No file of its own: never saved, or named kUntitledName.
    bool IsUntitled() const;
    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }
    // Annotation objects or a scene that is not empty.
    bool HasContent() const;

    // Empties the document: annotation objects, scene, stored views, explorer panes, the
    // interaction mode; named untitled and not modified.
    bool OnNewDocument();
    // Reads `path`: a ".qmx" file (any case) with the document reader, any other file through
    // the translator host. False with a message when the file cannot be read or imported.
    bool OnOpenDocument(const std::string& path);
    // Reads `path` in place of what the document holds. When that fails the document holds
    // again what it held, with its name and modified state: what it held is kept in memory
    // for the time of the reading.
    bool OpenInPlace(const std::string& path);
    // How many models were opened into an empty scene so far: a pane takes its Home view again
    // from the first picture it shows of each.
    int Openings() const { return m_nOpenings; }
    // Writes the document as a compound file; LastFileSaveDir becomes the file's folder.
    // False with a message when it cannot be written (the file on disk stays as it was), a
    // file whose permissions refuse writing included.
    bool OnSaveDocument(const std::string& path);
    // The scene's VRML, then each annotation object's; false with *error when the file cannot
    // be written or read back.
    bool ExportVrml(const std::string& path, std::string* error);

    ISceneGraph* m_pSceneGraph = nullptr; // not owned
    FKalvexGraphObjList m_graphObjList;
    CObList m_savedViews{10}; // FKalvexSavedView*, owned
    int m_bBusy = 0;
    int m_bMerge = 0;

private:
    kx::ComHolder<ISceneGraph> m_pBoundSceneGraph; // the reference the constructor took
    std::string m_strPathName;
    std::string m_strTitle = "Untitled";
    std::string m_strShownName;
    bool m_bModified = false;
    int m_nOpenings = 0;

    void Write(CArchive& ar);
    void ReadReplacing(CArchive& ar);
    void ReadMerging(CArchive& ar);
};

// The name of a document that has no file of its own.
extern const char* const kUntitledName;
// 1 only while File > Open shows its dialog and opens the chosen file.
extern int g_bFileOpenInProgress;
// 1 until the first opening of the process.
extern int g_bFirstOpen;
// 1 while the main frame restores its workspace: no document is opened meanwhile.
extern int g_bRestoringWorkspace;

// The native branch takes a path whose file name ends in ".qmx", in any case.
bool IsNativeDocumentPath(const std::string& path);

// Reads the stored views of an object list record into `views` (which must be empty); every
// entry must be a new FKalvexSavedView. On failure the views read so far are deleted.
void ReadSavedViews(CArchive& ar, CObList& views);

// Results of CMyKalvexDoc::ImportFileQuiet.
enum ImportQuietResult : int {
    kImportDone = 0,
    kImportUnknownExtension = 2, // no subkey, unreadable value, or a value that is no class id
    kImportNoTranslator = 3,     // the translator could not be created
    kImportFailed = 4,           // Import failed or threw
    kImportBusy = 5,             // the document was reading or importing already
};

// The filter of the open and import dialogs in the form a Qt file dialog takes: "All Models"
// (the native document and every extension a translator was created for), "All Files",
// "Kalvex Files", then one entry per registered extension, in registry order, named by its
// translator's description. Translators that cannot be found or created are reported in a
// message box and left out.
std::string BuildImportFilter();

// The flat-model rule of an import: the box is thinner than 1/100 of its diagonal in x and y
// and more than 0.1 wide in x or y.
bool IsFlatModel(const float minPoint[3], const float maxPoint[3]);
