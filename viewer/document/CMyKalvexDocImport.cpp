// The translator host: finding the translator registered for a file's extension, the
// interactive and the quiet import, the open dialog's filter and File > Import.
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/core/ErrorBox.h"

#include "viewer/core/ViewerState.h"
#include "viewer/document/ActiveViewGlue.h"
#include "viewer/document/SceneQueries.h"
#include "viewer/document/TranslatorCatalog.h"
#include "interfaces/IKalvexImport.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComHolder.h"
#include "platform/com/ComRuntime.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/FileNames.h"
#include "platform/files/PathParts.h"
#include "platform/ui/MessageBox.h"
#include "viewer/core/Notices.h"

#include <cmath>
#include <exception>
#include <new>
#include <vector>

namespace {

const char kCaption[] = "Kalvex";

const char kUnexpectedImportError[] =
    "Unexpected error importing the file.\nIt is likely the case that the file you are\n"
    "trying to read is not in one of the formats\nKalvex is able to import.";

enum class Lookup { kFound, kNoSubkey, kNotConnected, kNotCreated };

// The translator for the file's extension (registry names ignore case).
Lookup FindTranslator(const std::string& path, IKalvexImport** translator) {
    *translator = nullptr;
    std::string classIdText;
    switch (FindExtension(kx::ExtensionOf(path), &classIdText)) {
    case ExtensionLookup::kNotRegistered:
        return Lookup::kNoSubkey;
    case ExtensionLookup::kUnreadable:
        return Lookup::kNotConnected;
    case ExtensionLookup::kFound:
        break;
    }
    switch (CreateTranslator(classIdText, translator)) {
    case TranslatorCreation::kNoClassId:
        return Lookup::kNotConnected;
    case TranslatorCreation::kNotCreated:
        return Lookup::kNotCreated;
    case TranslatorCreation::kCreated:
        break;
    }
    return Lookup::kFound;
}

// What an import that ran out of memory says, in the window's message and the batch log alike.
const char kOutOfMemory[] = "Not enough memory to read the file.";

// The translator's messages while it imports. A failed import's messages are its reasons and
// go into the one message that names the file; a successful import's are passed on as notices,
// since the model is there and nothing is left to decide. Questions (anything but a plain OK
// box) are never held back.
class TranslatorMessages {
public:
    TranslatorMessages()
        : m_previous(kx::SetMessageBoxHook(
              [this](const std::string& text, const std::string& caption, UINT type) {
                  if ((type & 0xF) != kx::MB_OK)
                      return m_previous ? m_previous(text, caption, type) : kx::IDOK;
                  m_raised.push_back({text, caption, type});
                  return kx::IDOK;
              })) {}
    ~TranslatorMessages() { Restore(); }
    TranslatorMessages(const TranslatorMessages&) = delete;
    TranslatorMessages& operator=(const TranslatorMessages&) = delete;

    // The messages' texts, one a line; empty when there were none.
    std::string Reasons() const {
        std::string text;
        for (const Raised& r : m_raised)
            text += (text.empty() ? "" : "\n") + r.text;
        return text;
    }
    // The hook as it was, and every message passed on as a notice.
    void PassOn() {
        Restore();
        for (const Raised& r : m_raised)
            PostNotice(r.text, r.type, r.caption);
        m_raised.clear();
    }
    // The hook as it was; the messages are dropped unless passed on.
    void Restore() {
        if (m_restored)
            return;
        m_restored = true;
        kx::SetMessageBoxHook(m_previous);
    }

private:
    struct Raised {
        std::string text, caption;
        UINT type;
    };
    kx::MessageBoxHook m_previous;
    std::vector<Raised> m_raised;
    bool m_restored = false;
};

// "Error! Cannot import file 'PATH'." with the reasons below it.
std::string ImportFailure(const std::string& path, const std::string& reasons) {
    return "Error! Cannot import file '" + path + "'." + (reasons.empty() ? "" : "\n" + reasons);
}

// What the viewer stamps on every imported node.
void StampImportedNode(ISceneGraph* sceneGraph, LONG node) {
    if (sceneGraph == nullptr)
        return;
    LONG errCode = 0;
    kx::BstrHolder user(kx::BstrFromCp1252(g_strUserName));
    sceneGraph->SetUserName(node, user.get(), &errCode);
    sceneGraph->SetDateAsNow(node, &errCode);
    sceneGraph->SetThresholdAngle(node, g_fThresholdAngle, &errCode);
}

// Releases the translator and clears the busy flag on every way out.
class ImportScope {
public:
    explicit ImportScope(int& busy) : m_busy(busy) { m_busy = 1; }
    ~ImportScope() {
        m_translator.reset();
        m_busy = 0;
    }
    ImportScope(const ImportScope&) = delete;
    ImportScope& operator=(const ImportScope&) = delete;
    IKalvexImport** slot() { return m_translator.out(); }
    IKalvexImport* get() const { return m_translator.get(); }

private:
    int& m_busy;
    kx::ComHolder<IKalvexImport> m_translator;
};

} // namespace

bool IsFlatModel(const float minPoint[3], const float maxPoint[3]) {
    const float dx = maxPoint[0] - minPoint[0];
    const float dy = maxPoint[1] - minPoint[1];
    const float dz = maxPoint[2] - minPoint[2];
    const float ratio = std::fabs(dz) / std::sqrt(dx * dx + dy * dy);
    return ratio < 0.01f && (std::fabs(dx) > 0.1f || std::fabs(dy) > 0.1f);
}

bool CMyKalvexDoc::ImportFile(const std::string& path) {
    if (m_bBusy == 1)
        return false;
    ImportScope scope(m_bBusy);
    try {
        switch (FindTranslator(path, scope.slot())) {
        case Lookup::kNoSubkey:
            ErrorBox("Error! Unknown file extension");
            return false;
        case Lookup::kNotConnected:
            ErrorBox("Error! Cannot connect to translator");
            return false;
        case Lookup::kNotCreated:
            ErrorBox("Error! Cannot initialize translator.");
            return false;
        case Lookup::kFound:
            break;
        }
        IKalvexImport* translator = scope.get();
        LONG errCode = 0;
        // Only a model that opens into an empty scene chooses the panes' view type.
        const bool opening = SceneIsEmpty(m_pSceneGraph);
        translator->SetPointTolerance(g_fPointTolerance, &errCode);
        kx::BstrHolder logDir(kx::BstrFromU16(kx::FileNameToUtf16(g_szLogFilesDir)));
        translator->SetLogDir(logDir.get(), &errCode);
        kx::BstrHolder file(kx::BstrFromU16(kx::FileNameToUtf16(path)));
        LONG node = -1;
        // An exception out of Import passes the restored hook on the way to its handler.
        TranslatorMessages messages;
        if (FAILED(translator->Import(file.get(), &node, &errCode))) {
            messages.Restore();
            ErrorBox(ImportFailure(path, messages.Reasons()));
            return false;
        }
        messages.PassOn();
        StampImportedNode(m_pSceneGraph, node);
        if (GetFrameGlue() != nullptr) {
            AddNodeToModelExplorer(node);
            ShowPrompt("");
        }
        ChooseViewTypes(node, opening);
        return true;
    } catch (const std::bad_alloc&) {
        ErrorBox(ImportFailure(path, kOutOfMemory));
    } catch (const std::exception& e) {
        kx::MessageBox(std::string(kUnexpectedImportError) + "\n\n" + path + ": " + e.what(),
                       kCaption, kx::MB_OK | kx::MB_ICONWARNING);
    }
    return false;
}

void CMyKalvexDoc::ChooseViewTypes(int node, bool opening) {
    float minPoint[3] = {0, 0, 0}, maxPoint[3] = {0, 0, 0};
    LONG errCode = 0;
    if (m_pSceneGraph == nullptr || g_bAutoSwitchTopView != 1 || SceneIsEmpty(m_pSceneGraph) ||
        FAILED(m_pSceneGraph->GetBoundBox(node, minPoint, maxPoint, &errCode)) || errCode != 1)
        return;
    if (IsFlatModel(minPoint, maxPoint))
        SwitchAllViewsToTop();
    else if (opening)
        SwitchAxisViewsToPerspective();
}

int CMyKalvexDoc::ImportFileQuiet(const std::string& path) {
    if (m_bBusy == 1)
        return kImportBusy;
    ImportScope scope(m_bBusy);
    try {
        switch (FindTranslator(path, scope.slot())) {
        case Lookup::kNoSubkey:
        case Lookup::kNotConnected:
            return kImportUnknownExtension;
        case Lookup::kNotCreated:
            return kImportNoTranslator;
        case Lookup::kFound:
            break;
        }
        IKalvexImport* translator = scope.get();
        LONG errCode = 0;
        translator->SetPointTolerance(g_fPointTolerance, &errCode);
        translator->SetQuietMode(1, &errCode);
        kx::BstrHolder file(kx::BstrFromU16(kx::FileNameToUtf16(path)));
        LONG node = -1;
        if (FAILED(translator->Import(file.get(), &node, &errCode)))
            return kImportFailed;
        StampImportedNode(m_pSceneGraph, node);
        return kImportDone;
    } catch (const std::bad_alloc&) {
        // The batch log keeps the messages raised meanwhile: this one says why.
        kx::MessageBox(kOutOfMemory, kCaption, kx::MB_OK | kx::MB_ICONERROR);
        return kImportFailed;
    } catch (const std::exception&) {
        return kImportFailed;
    }
}

namespace {

// A description as one entry of a Qt filter: the entry separator and the parentheses that
// enclose the patterns cannot appear in it.
std::string FilterDescription(const std::string& description) {
    std::string out;
    for (size_t i = 0; i < description.size(); ++i) {
        const char c = description[i];
        if (c == ';' && i + 1 < description.size() && description[i + 1] == ';') {
            out += ',';
            ++i;
        } else if (c == '(') {
            out += '[';
        } else if (c == ')') {
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

// "*.DWG" and "*.dwg": the dialog compares patterns case-sensitively, the registry does not.
std::string ExtensionPatterns(const std::string& extension) {
    const std::string lower = kx::AsciiLower(extension), upper = kx::AsciiUpper(extension);
    return lower == upper ? "*" + upper : "*" + upper + " *" + lower;
}

} // namespace

std::string BuildImportFilter() {
    // Every extension a translator reads, and the document's own, under one entry put first.
    std::string models = ExtensionPatterns(".qmx");
    std::string filter = "All Files (*)";
    filter += ";;Kalvex Files (*.qmx)";
    for (const TranslatorExtension& entry : RegisteredExtensions()) {
        kx::ComHolder<IKalvexImport> translator;
        switch (entry.readable ? CreateTranslator(entry.classIdText, translator.out())
                               : TranslatorCreation::kNoClassId) {
        case TranslatorCreation::kNoClassId:
            ErrorBox("Error! Cannot find file translator CLSID");
            continue;
        case TranslatorCreation::kNotCreated:
            ErrorBox("Error! Cannot load file translator.");
            continue;
        case TranslatorCreation::kCreated:
            break;
        }
        filter += ";;" + FilterDescription(TranslatorDescription(translator.get())) + " (" +
                  ExtensionPatterns(entry.extension) + ")";
        models += " " + ExtensionPatterns(entry.extension);
    }
    CoFreeUnusedLibraries();
    return "All Models (" + models + ");;" + filter;
}

void CMyKalvexDoc::OnFileImport() {
    const std::string initialDir = g_strLastFileOpenDir.empty() ? "./" : g_strLastFileOpenDir;
    std::string path;
    if (!AskImportFileName(BuildImportFilter(), initialDir, &path))
        return;
    m_bMerge = 1;
    const bool opened = OpenDocumentForImport(path);
    m_bMerge = 0;
    // An import that was given up or could not open the file is no recent file.
    if (opened)
        AddToRecentFileList(path);
    if (FrameGlue* frame = GetFrameGlue())
        frame->RedrawAllViews();
}
