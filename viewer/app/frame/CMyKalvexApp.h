// The application: the start-up in its order, the one document and main frame, File > New,
// Open, Save, Save As, the recent files and Exit, the spinning toggle, and the command router
// the frame's actions use (active view, document, frame, application).
#pragma once

#include "viewer/app/frame/AppPrompts.h"
#include "viewer/app/frame/FrameOwner.h"
#include "viewer/app/commands/CommandRouter.h"
#include "viewer/app/frame/RecentFileList.h"
#include "viewer/core/CommandTarget.h"

#include <QPageLayout>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CMainFrame;
class CMyKalvexDoc;
class InPlaceServer;
class CMyKalvexView;
class QPrinter;
class QTimer;

class CMyKalvexApp : public CommandTarget, public FrameOwner {
public:
    CMyKalvexApp();
    ~CMyKalvexApp() override;
    CMyKalvexApp(const CMyKalvexApp&) = delete;
    CMyKalvexApp& operator=(const CMyKalvexApp&) = delete;

    // The application object of the process while it lives.
    static CMyKalvexApp* Instance();

    // The start-up with the program's arguments (program name first). Returns -1 when the main
    // loop is to run, else the process's exit code (the batch run, a failed start).
    // `argumentBytes` are the same arguments as the bytes the process received (file names need
    // not be text); when empty they are made from `arguments`.
    int InitInstance(const QStringList& arguments, std::vector<std::string> argumentBytes = {});

    // The document and the frame; the frame may be absent (tests of the commands).
    CMyKalvexDoc* GetDocument() const override { return m_pDocument.get(); }
    CMainFrame* GetMainFrame() const { return m_pMainWnd; }
    // Takes the document (and replaces the prompts) without a frame: the commands' tests.
    void SetDocument(std::unique_ptr<CMyKalvexDoc> document);
    void SetPrompts(std::unique_ptr<AppPrompts> prompts) { m_pPrompts = std::move(prompts); }
    AppPrompts& Prompts() { return *m_pPrompts; }

    // Opens `path` into the document as the document template does: refused while the
    // workspace is restored, the save prompt of a modified document (not before a merge),
    // the opening, then the naming: an import or a merge is named untitled. The merge request
    // ends with every opening. Null when nothing was opened; a file that cannot be read leaves
    // the document, its name and its modified state as they were, and the recent list alone.
    CMyKalvexDoc* OpenDocumentFile(const std::string& path) override;
    // The same once the save prompt has been answered.
    CMyKalvexDoc* OpenAskedDocumentFile(const std::string& path);
    // "Save changes to X?" when the document has unsaved changes (X its file name), before it
    // is replaced or closed: Yes saves, No discards; false when the user cancels or the save
    // fails or is cancelled.
    bool SaveModified() override;
    // Saves the document to its own file, or through the save dialog when it has none; false
    // when the dialog is cancelled or the save fails.
    bool SaveDocument();
    bool SaveDocumentAs();

    void OnFileNew();
    void OnFileOpen();
    void OnToggleSpinning();
    void OnUpdateToggleSpinning(CmdUI& ui);
    void OnOpenRecentFile(int index);
    // One spin step in every view; true while spinning is on (more idle time wanted).
    bool OnIdle();

    // What later parts plug in: the spin step of one view, the Tip of the Day at start, the
    // automatic update check. Empty: not available (the spinning toggle is then disabled).
    std::function<void(CMyKalvexView*)> m_spinStep;
    std::function<void()> m_showTipAtStartup;
    std::function<void(CMyKalvexView*)> m_runUpdateCheck;

    RecentFileList& RecentFiles() { return m_recentFiles; }
    const std::vector<std::string>& RecentFileEntries() override { return m_recentFiles.Entries(); }
    bool AskExit() override { return m_pPrompts->AskExit(); }
    bool IsEmbedded() const override { return m_bEmbedded == 1; }
    void AddToRecentFileList(const std::string& path);
    CommandRouter& Router() override { return m_router; }
    // The page layout printing starts from: landscape.
    QPageLayout m_printerDefault;
    // The printer of every print and preview, made at the first use in the default layout's
    // orientation and kept with what Print Setup and the print dialog choose (AppPrinting.cpp).
    QPrinter* Printer();
    // File > Print Setup: the page set-up dialog on that printer.
    void OnFilePrintSetup();

    // 1 when a container started the program (`--embedding FD`): no main window, no splash,
    // and the document, frame and views skip what only a program of its own does.
    int m_bEmbedded = 0;
    int m_bSpinning = 0;

private:
    std::string SavePathFromDialog();
    void CreateMainFrame();
    void RunUpdateCheckCounter();

    std::unique_ptr<CMyKalvexDoc> m_pDocument;
    CMainFrame* m_pMainWnd = nullptr;
    std::unique_ptr<AppPrompts> m_pPrompts;
    RecentFileList m_recentFiles;
    CommandRouter m_router;
    QTimer* m_spinTimer = nullptr;
    std::unique_ptr<QPrinter> m_pPrinter;
    // The embedded program's session and in-place frame; goes before the document.
    std::unique_ptr<InPlaceServer> m_pInPlaceServer;
};

// The filter of the open dialog: every file, the native documents, each translator's files.
std::string OpenDialogFilter();
