// The document's files: new, open (native and translator branches), save, naming, and the
// VRML export.
#include "viewer/core/RegularFile.h"
#include "viewer/core/ErrorBox.h"
#include "viewer/core/Settings.h"
#include "viewer/core/PickingJobs.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/ActiveViewGlue.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/QmxFile.h"
#include "viewer/document/SceneQueries.h"
#include "viewer/document/OpeningFit.h"
#include "platform/com/Bstr.h"
#include "platform/archive/Archive.h"
#include "platform/archive/ArchiveStream.h"
#include "platform/com/ComRuntime.h"
#include "platform/files/FileReplace.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/FileNames.h"
#include "platform/files/PathParts.h"
#include "platform/ui/MessageBox.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

const char* const kUntitledName = "Untitled.qmx";
int g_bFileOpenInProgress = 0;
int g_bFirstOpen = 1;
int g_bRestoringWorkspace = 0;

namespace {

// Why the file at `path` may not be replaced: it exists and its permissions refuse writing
// (no write bit at all counts too, since a process of the superuser may write any file, and
// the user marked it read-only all the same). Empty when it may be written or is new. A save
// writes a new file and renames it over the old one, which the folder alone would allow.
std::string ReadOnlyReason(const std::string& path) {
    const std::string target = kx::ResolveLinks(path);
    struct stat info {};
    if (target.empty() || stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    if (access(target.c_str(), W_OK) != 0 || (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return "The file '" + target + "' is read-only; it was left as it was.";
    return {};
}

} // namespace

bool IsNativeDocumentPath(const std::string& path) {
    return kx::EqualsIgnoringAsciiCase(kx::ExtensionOf(path), ".qmx");
}

void CMyKalvexDoc::SetPathName(const std::string& path) {
    m_strPathName = path;
    m_strTitle = path.empty() ? std::string("Untitled") : kx::FileNameOf(path);
    m_strShownName.clear();
}

std::string CMyKalvexDoc::GetShownTitle() const {
    return m_strShownName.empty() ? m_strTitle : m_strShownName;
}

bool CMyKalvexDoc::IsUntitled() const {
    return m_strPathName.empty() || m_strTitle == kUntitledName;
}

bool CMyKalvexDoc::HasContent() const {
    if (const_cast<FKalvexGraphObjList&>(m_graphObjList).GetCount() > 0)
        return true;
    return !SceneIsEmpty(m_pSceneGraph);
}

bool CMyKalvexDoc::OnNewDocument() {
    m_graphObjList.DeleteAll();
    ResetSceneGraph();
    DeleteAllSavedViews();
    ResetViewsInExplorer();
    ResetModelExplorer();
    EnterStep(MODE_NONE);
    SetPathName(std::string());
    m_bModified = false;
    return true;
}

bool CMyKalvexDoc::OnOpenDocument(const std::string& path) {
    if (g_bEmbedded != 1) {
        WriteEnvironmentString("LastFileOpenDir", kx::FolderOf(path));
        g_strLastFileOpenDir = kx::FolderOf(path);
    }
    if (g_bFirstOpen == 1)
        m_bModified = false;
    g_bFirstOpen = 0;
    // A model added to one on show keeps the panes' Home views; any other is a new first view.
    const bool intoEmptyScene = m_bMerge != 1 || SceneIsEmpty(m_pSceneGraph);

    const std::string title = kx::FileNameOf(path);
    if (!IsNativeDocumentPath(path)) {
        // A file that cannot be read gives its message and no import at all; so does a FIFO,
        // device or directory, which a translator would wait on or fail in.
        if (ProbeRegularFile(path) != RegularFileStatus::kOk) {
            ErrorBox("Error! Cannot open the file '" + path + "'.");
            return false;
        }
        if (g_bFileOpenInProgress == 1)
            m_graphObjList.DeleteAll();
        ShowPrompt("Reading '" + title + "' ...");
        RequestZoomFit();
        const bool imported = ImportFile(path); // reports its own failures
        CoFreeUnusedLibraries();
        ShowPrompt("");
        if (!imported)
            return false;
        // A foreign file is no document to save to, nor is a document a model was added to;
        // the window's title keeps naming what the user opened (CMyKalvexApp).
        if (g_bEmbedded != 1)
            SetPathName(std::string("./") + kUntitledName);
        // A model added to an open document is a change a save would write.
        m_bModified = m_bMerge == 1;
        if (intoEmptyScene)
            ++m_nOpenings;
        return true;
    }

    if (g_bFileOpenInProgress == 1) {
        m_graphObjList.DeleteAll();
        ResetSceneGraph();
    }
    ShowPrompt("Reading '" + title + "' ...");
    RequestZoomFit();
    std::string error;
    const bool read = OpenQmxFile(*this, path, &error);
    ShowPrompt("");
    RefreshModelTree();
    if (!read) {
        ErrorBox("Error! Cannot read the document '" + path + "'.\n" + error);
        return false;
    }
    // The document keeps a camera but no view type for its panes, so its content chooses
    // them as an imported model's does; a merge adds to what the panes show and leaves them.
    if (m_bMerge != 1)
        ChooseViewTypes(0, true);
    // A merged document is a change to this one; a document read in its place is as saved.
    m_bModified = m_bMerge == 1;
    if (intoEmptyScene)
        ++m_nOpenings;
    return true;
}

bool CMyKalvexDoc::OpenInPlace(const std::string& path) {
    // What the document holds, as a save would write it, to be read back when the opening
    // fails. A document that cannot be written out is opened over all the same.
    std::unique_ptr<CMemoryStream> kept;
    if (HasContent() || !m_savedViews.IsEmpty()) {
        kept = std::make_unique<CMemoryStream>();
        try {
            CArchive ar(kept.get(), CArchive::store);
            Serialize(ar);
            ar.Flush();
        } catch (const std::exception&) {
            kept.reset();
        }
    }
    const std::string keptPath = m_strPathName;
    const std::string keptShownName = m_strShownName;
    const bool keptModified = m_bModified;
    const int keptFit = g_bZoomFitPending;
    OnNewDocument();
    if (OnOpenDocument(path))
        return true;

    OnNewDocument();
    if (kept) {
        kept->Rewind();
        try {
            CArchive ar(kept.get(), CArchive::load);
            Serialize(ar);
        } catch (const std::exception& e) {
            ErrorBox(std::string("Error! The document open before could not be restored.\n") +
                     e.what());
        }
    }
    SetPathName(keptPath);
    m_strShownName = keptShownName;
    m_bModified = keptModified;
    // The panes keep the camera they had on the model that is back.
    g_bZoomFitPending = keptFit;
    RefreshModelTree();
    return false;
}

bool CMyKalvexDoc::OnSaveDocument(const std::string& path) {
    std::string error;
    if (const std::string refused = ReadOnlyReason(path); !refused.empty()) {
        ErrorBox("Error! Cannot save the document '" + path + "'.\n" + refused);
        return false;
    }
    if (!SaveQmxCompoundFile(*this, path, &error)) {
        ErrorBox("Error! Cannot save the document '" + path + "'.\n" + error);
        return false;
    }
    // The saved file's folder: the next save dialog starts there.
    g_strLastFileSaveDir = kx::FolderOf(path);
    WriteEnvironmentString("LastFileSaveDir", g_strLastFileSaveDir);
    m_bModified = false;
    return true;
}

namespace {

// Why a file at `path` cannot be written, as " (reason)", judged after the scene graph failed
// to write it (it reports no reason of its own); empty when the folder and file look writable.
std::string WriteFailureReason(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return " (" + folder + ": " + std::strerror(errno) + ")";
    if (access(path.c_str(), F_OK) == 0 && access(path.c_str(), W_OK) != 0)
        return " (" + path + ": " + std::strerror(errno) + ")";
    struct statvfs space;
    if (statvfs(folder.c_str(), &space) == 0 && space.f_bavail == 0)
        return " (" + folder + ": " + std::strerror(ENOSPC) + ")";
    return {};
}

} // namespace

bool CMyKalvexDoc::ExportVrml(const std::string& path, std::string* error) {
    if (!m_pSceneGraph) {
        *error = "there is no scene";
        return false;
    }
    BSTR name = kx::BstrFromU16(kx::FileNameToUtf16(path));
    const HRESULT hr = m_pSceneGraph->WriteVRML(name);
    SysFreeString(name);
    if (FAILED(hr)) {
        *error = "the scene could not be written" + WriteFailureReason(path);
        return false;
    }
    char* text = nullptr;
    size_t size = 0;
    std::FILE* annotations = open_memstream(&text, &size);
    if (!annotations) {
        *error = "the annotation objects could not be written";
        return false;
    }
    m_graphObjList.WriteVRML(annotations);
    const bool made = std::ferror(annotations) == 0;
    std::string why;
    const bool written = std::fclose(annotations) == 0 && made &&
                         kx::AppendToFile(path, std::string_view(text, size), &why);
    std::free(text);
    if (!written) {
        *error = "the annotation objects could not be written";
        if (!why.empty())
            *error += " (" + why + ")";
        return false;
    }
    return true;
}
