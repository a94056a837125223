// The application object: start-up, the document template's opening, the file commands and
// spinning.
#include "viewer/app/frame/CMyKalvexApp.h"

#include "viewer/app/frame/AppDialogCommands.h"
#include "viewer/app/frame/CMainFrame.h"
#include "viewer/app/frame/CSplashWnd.h"
#include "viewer/app/frame/DocumentCommands.h"
#include "viewer/app/frame/FrameDocument.h"
#include "viewer/app/frame/InPlaceServer.h"
#include "viewer/app/frame/StartupRules.h"
#include "viewer/core/CommandIds.h"
#include "viewer/core/ProgramFolder.h"
#include "viewer/core/Settings.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/ActiveViewGlue.h"
#include "viewer/document/BatchConversion.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/TranslatorReadAhead.h"
#include "platform/com/ComHolder.h"
#include "platform/files/PathParts.h"
#include "platform/ui/MessageBox.h"
#include "viewer/view/pane/CMyKalvexView.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QTimer>

#include <cstdio>
#include <filesystem>

namespace {

// The program's own file, which the batch run starts again as its workers.
std::string ThisProgram() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("/proc/self/exe") : self.string();
}

CMyKalvexApp* g_pApp = nullptr;

const char* const kNativeFilter = "Kalvex Files (*.qmx)";

// The folder a file dialog starts in: the stored setting, or the current folder.
std::string InitialFolder(const char* setting) {
    return ReadEnvironmentString(setting, "./");
}

} // namespace

std::string OpenDialogFilter() {
    return BuildImportFilter();
}

CMyKalvexApp::CMyKalvexApp()
    : m_printerDefault(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF()),
      m_recentFiles(kRecentFileCount) {
    g_pApp = this;
    m_pPrompts = std::make_unique<DialogPrompts>(nullptr);

    // Active view, document, frame, application: each looked up when a command routes.
    m_router.AddLink([]() -> CommandTarget* {
        return dynamic_cast<CommandTarget*>(CMyKalvexView::GetActiveView());
    });
    m_router.AddLink([this]() -> CommandTarget* { return m_pDocument.get(); });
    m_router.AddLink([this]() -> CommandTarget* { return m_pMainWnd; });
    m_router.AddLink([this]() -> CommandTarget* { return this; });

    // Spinning turns every pane a step at each idle moment.
    m_spinStep = [](CMyKalvexView* view) { view->SpinStep(); };
    OnCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    OnCommand(ID_TOGGLE_SPINNING, [this] { OnToggleSpinning(); });
    OnUpdate(ID_TOGGLE_SPINNING, [this](CmdUI& ui) { OnUpdateToggleSpinning(ui); });
    OnCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    OnCommand(ID_FILE_SAVE, [this] { SaveDocument(); });
    OnCommand(ID_FILE_SAVE_AS, [this] { SaveDocumentAs(); });
    OnCommand(ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); });
    BindAppDialogCommands(*this);
    for (int i = 0; i < kRecentFileCount; ++i) {
        OnCommand(ID_FILE_MRU_FILE1 + i, [this, i] { OnOpenRecentFile(i); });
        OnUpdate(ID_FILE_MRU_FILE1 + i, [this, i](CmdUI& ui) {
            ui.Enable(i < static_cast<int>(m_recentFiles.Entries().size()));
        });
    }
}

CMyKalvexApp::~CMyKalvexApp() {
    m_pInPlaceServer.reset();
    // The document leaves an embedded run's objects alone, since another document of the
    // process may hold them; at the program's end nothing does, so they are freed here.
    if (m_bEmbedded == 1 && m_pDocument)
        m_pDocument->m_graphObjList.DeleteAll();
    delete m_spinTimer;
    if (m_pMainWnd) {
        InstallFrameGlue(nullptr);
        delete m_pMainWnd;
    }
    g_pApp = nullptr;
}

CMyKalvexApp* CMyKalvexApp::Instance() {
    return g_pApp;
}

void CMyKalvexApp::SetDocument(std::unique_ptr<CMyKalvexDoc> document) {
    m_pDocument = std::move(document);
    BindDocumentCommands(*m_pDocument, *this);
}

int CMyKalvexApp::InitInstance(const QStringList& arguments,
                               std::vector<std::string> argumentBytes) {
    // Settings (the log folder's default from TEMP), then the program folder.
    ReadSettings();
    g_szExeDir = ProgramFolderOf();

    // The batch conversion: no window at all, and the process ends with its result.
    if (argumentBytes.empty())
        for (const QString& argument : arguments)
            argumentBytes.push_back(argument.toLocal8Bit().toStdString());
    if (IsBatchCommandLine(ArgumentText(arguments)))
        return RunBatchConversion(
            {argumentBytes.begin() + (argumentBytes.empty() ? 0 : 1), argumentBytes.end()},
            ThisProgram());

    // Started by a container: one embedded object and no main window; the container shows it.
    std::string embeddingError;
    if (const std::optional<int> fd = EmbeddingDescriptorOf(arguments, &embeddingError)) {
        if (*fd < 0) {
            std::fprintf(stderr, "kalvex: %s\n", embeddingError.c_str());
            return 2;
        }
        m_bEmbedded = 1;
        g_bEmbedded = 1;
        SetDocument(std::make_unique<FrameDocument>(*this));
        m_pDocument->OnNewDocument();
        m_pInPlaceServer = std::make_unique<InPlaceServer>(*this, *fd);
        m_pInPlaceServer->Start();
        return -1;
    }

    // Printing starts from landscape pages.
    m_printerDefault.setOrientation(QPageLayout::Landscape);
    CSplashWnd::EnableSplashScreen(true);
    m_recentFiles.ReadList();

    // The document binds the scene graph (and ends the process when it cannot), then the
    // frame with its bars, panes, splash and translator registration.
    SetDocument(std::make_unique<FrameDocument>(*this));
    // The name as the bytes it is: a name that is not UTF-8 survives no text.
    std::string path;
    if (argumentBytes.size() > 1) {
        std::error_code ec;
        path = std::filesystem::absolute(argumentBytes[1], ec).string();
    }
    // The file's translator starts reading while the frame is built; the open below takes
    // what it read.
    kx::ComHolder<IUnknown> readAhead(path.empty() ? nullptr : StartReadingAhead(path));
    CreateMainFrame();

    // The shell command: a file to open, else the new document.
    bool opened = false;
    if (!path.empty()) {
        const bool read = OpenDocumentFile(path) != nullptr;
        readAhead.reset();
        if (!read)
            return 1;
        opened = true;
    } else {
        m_pDocument->OnNewDocument();
    }
    m_pMainWnd->UpdateFrameTitle();
    m_pMainWnd->show();
    m_pMainWnd->setAcceptDrops(true);

    if (m_showTipAtStartup)
        m_showTipAtStartup();
    if (opened)
        RefreshModelTree();
    RunUpdateCheckCounter();
    return -1;
}

void CMyKalvexApp::CreateMainFrame() {
    m_pMainWnd = new CMainFrame(this);
    m_pPrompts = std::make_unique<DialogPrompts>(m_pMainWnd);
    m_pMainWnd->OnCreate();
}

void CMyKalvexApp::RunUpdateCheckCounter() {
    const RunCountDecision decision = DecideUpdateCheck(
        g_nFrequencyUpdates, QString::fromStdString(ReadEnvironmentString("NumOfRuns", "30")));
    CMyKalvexView* view = CMyKalvexView::GetActiveView();
    if (decision.check && view && m_runUpdateCheck) {
        view->SetAutomaticUpdateCheck(true);
        m_runUpdateCheck(view);
    }
    WriteEnvironmentString("NumOfRuns", decision.store.toStdString());
}

void CMyKalvexApp::AddToRecentFileList(const std::string& path) {
    m_recentFiles.Add(path);
    m_recentFiles.WriteList();
    if (m_pMainWnd)
        m_pMainWnd->UpdateRecentFileMenu();
}

CMyKalvexDoc* CMyKalvexApp::OpenDocumentFile(const std::string& path) {
    if (g_bRestoringWorkspace == 1 || !m_pDocument)
        return nullptr;
    // A merge adds to the open document: nothing of it is lost, so nothing is asked.
    if (m_pDocument->m_bMerge != 1 && !SaveModified())
        return nullptr;
    return OpenAskedDocumentFile(path);
}

CMyKalvexDoc* CMyKalvexApp::OpenAskedDocumentFile(const std::string& path) {
    if (g_bRestoringWorkspace == 1 || !m_pDocument)
        return nullptr;
    CMyKalvexDoc* doc = m_pDocument.get();
    const bool merging = doc->m_bMerge == 1;
    // What the window called the document before anything was added to it.
    const std::string shownBefore =
        doc->IsUntitled() && doc->GetShownName().empty() ? std::string() : doc->GetShownTitle();
    // A file read in place of the document leaves it as it was when the reading fails.
    const bool opened = merging ? doc->OnOpenDocument(path) : doc->OpenInPlace(path);
    // A merge request covers one opening only: the next File > Open of a document replaces.
    doc->m_bMerge = 0;
    if (opened) {
        AddToRecentFileList(path);
        if (merging) {
            // A merged document is a new one: saving it asks for a name, so the file it began
            // as is never replaced unasked. The window still names what the user is working on:
            // the document it began as, or else what was added to it.
            doc->SetPathName(std::string("./") + kUntitledName);
            doc->SetShownName(shownBefore.empty() ? kx::FileNameOf(path) : shownBefore);
        } else if (!IsNativeDocumentPath(path) && m_bEmbedded != 1) {
            // A foreign file gives no file to save to, but the window names it.
            doc->SetPathName(std::string("./") + kUntitledName);
            doc->SetShownName(kx::FileNameOf(path));
        } else {
            doc->SetPathName(path);
        }
    }
    // Every pane shows what the document holds now: the model read, or after a failure what
    // was there before (the pending fit of the opening happens in this drawing).
    ::RedrawAllViews();
    if (m_pMainWnd)
        m_pMainWnd->UpdateFrameTitle();
    return opened ? doc : nullptr;
}

bool CMyKalvexApp::SaveModified() {
    if (!m_pDocument || !m_pDocument->IsModified())
        return true;
    switch (m_pPrompts->AskSaveChanges(m_pDocument->GetTitle())) {
    case kx::IDYES:
        return SaveDocument();
    case kx::IDNO:
        return true;
    default:
        return false;
    }
}

std::string CMyKalvexApp::SavePathFromDialog() {
    const std::optional<std::string> path =
        m_pPrompts->AskSavePath("Save As", kNativeFilter, "qmx", InitialFolder("LastFileSaveDir"));
    return path.value_or(std::string());
}

bool CMyKalvexApp::SaveDocument() {
    if (!m_pDocument)
        return false;
    if (m_pDocument->IsUntitled())
        return SaveDocumentAs();
    const bool saved = m_pDocument->OnSaveDocument(m_pDocument->GetPathName());
    if (m_pMainWnd)
        m_pMainWnd->UpdateFrameTitle();
    return saved;
}

bool CMyKalvexApp::SaveDocumentAs() {
    if (!m_pDocument)
        return false;
    const std::string path = SavePathFromDialog();
    if (path.empty() || !m_pDocument->OnSaveDocument(path))
        return false;
    m_pDocument->SetPathName(path);
    AddToRecentFileList(path);
    if (m_pMainWnd)
        m_pMainWnd->UpdateFrameTitle();
    return true;
}

void CMyKalvexApp::OnFileNew() {
    if (!m_pDocument || !SaveModified())
        return;
    m_pDocument->OnNewDocument();
    // Every pane shows the empty document, not only the one that paints next.
    ::RedrawAllViews();
    if (m_pMainWnd)
        m_pMainWnd->UpdateFrameTitle();
}

void CMyKalvexApp::OnFileOpen() {
    // Unsaved changes are asked about before the dialog; a cancelled question, save dialog or
    // failed save opens nothing.
    if (!m_pDocument || !SaveModified())
        return;
    g_bFileOpenInProgress = 1;
    const std::optional<std::string> path =
        m_pPrompts->AskOpenPath("Open", OpenDialogFilter(), InitialFolder("LastFileOpenDir"));
    if (path)
        OpenAskedDocumentFile(*path);
    g_bFileOpenInProgress = 0;
}

void CMyKalvexApp::OnOpenRecentFile(int index) {
    if (index < 0 || index >= static_cast<int>(m_recentFiles.Entries().size()))
        return;
    const std::string path = m_recentFiles.Entries()[index];
    // A recent drawing replaces what is open, as File > Open does. A file that is gone leaves
    // the open document alone and its entry leaves the list.
    if (!QFileInfo::exists(QString::fromStdString(path))) {
        OpenAskedDocumentFile(path); // says that it cannot be opened
        m_recentFiles.Remove(index);
        m_recentFiles.WriteList();
        if (m_pMainWnd)
            m_pMainWnd->UpdateRecentFileMenu();
        return;
    }
    OpenDocumentFile(path);
}

void CMyKalvexApp::OnToggleSpinning() {
    m_bSpinning = m_bSpinning == 1 ? 0 : 1;
    if (!m_spinTimer) {
        // A zero-interval timer fires whenever the event loop has nothing else to do.
        m_spinTimer = new QTimer();
        QObject::connect(m_spinTimer, &QTimer::timeout, [this] {
            if (!OnIdle())
                m_spinTimer->stop();
        });
    }
    if (m_bSpinning == 1)
        m_spinTimer->start(0);
}

void CMyKalvexApp::OnUpdateToggleSpinning(CmdUI& ui) {
    ui.Enable(static_cast<bool>(m_spinStep));
    ui.SetCheck(m_bSpinning == 1 ? 1 : 0);
}

bool CMyKalvexApp::OnIdle() {
    if (m_bSpinning != 1)
        return false;
    if (m_spinStep)
        for (CMyKalvexView* view : CMyKalvexView::AllViews())
            m_spinStep(view);
    return true;
}
