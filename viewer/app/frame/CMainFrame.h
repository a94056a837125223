// The main window: the menus and seven toolbars made from the command table, the three-pane
// status bar, the Model Explorer dock (a tab widget its pages fill), the three floating windows
// made hidden, the one, two or four view panes with the active pane, the workspace saved under
// the Workspace key, dropped files, the help pages and the translators registered at start.
// It is the frame's command target and the glue (ActiveViewGlue.h) the rest of the viewer
// reaches it through.
#pragma once

#include "viewer/app/dialogs/CEndDimensioningDlg.h"
#include "viewer/core/CommandTarget.h"
#include "viewer/document/ActiveViewGlue.h"

#include <QMainWindow>

#include <memory>
#include <vector>

class FrameOwner;
class CModelTreePage;
class CMyKalvexView;
class CViewsTreePage;
class CommandActions;
class FrameViewHost;
class HelpWindow;
class CMeasurementOutputDlg;
class CMessagesDlg;
class CTranslateCrossSectionDlg;
class QDialog;
class QDockWidget;
class QLabel;
class QMenu;
class QSplitter;
class QTabWidget;
class QToolBar;

// The registry key of the saved layout and the name of the one workspace.
extern const char* const kWorkspaceKey;
extern const char* const kWorkspaceName;

class CMainFrame : public QMainWindow, public CommandTarget, public FrameGlue {
public:
    explicit CMainFrame(FrameOwner* app);
    ~CMainFrame() override;

    // The bars, the explorer, the floating windows, the splash and the translators.
    void OnCreate();
    // "<name>[*] - Kalvex": the document's file, or the foreign file it was opened from, with a
    // star while it has unsaved changes. Kept current on the idle tick as well.
    void UpdateFrameTitle();
    void UpdateRecentFileMenu();

    CommandActions* Actions() const { return m_pActions; }
    QMenu* MenuNamed(const QString& plainTitle) const;
    QToolBar* Toolbar(int id) const;
    QDockWidget* ModelExplorer() const { return m_wndModelExplorer; }
    QTabWidget* ExplorerTabs() const { return m_explorerTabs; }
    CModelTreePage* ModelPage() const { return m_pageModel; }
    CViewsTreePage* ViewsPage() const { return m_pageViews; }
    QLabel* StatusPane(int index) const;

    // Panes: rows and columns of the splitter, the view at (row, column), the active view.
    int Rows() const { return static_cast<int>(m_panes.size()); }
    int Columns() const { return m_panes.empty() ? 0 : static_cast<int>(m_panes[0].size()); }
    CMyKalvexView* Pane(int row, int column) const { return m_panes[row][column]; }
    CMyKalvexView* GetActiveView() const;
    void SetActiveView(CMyKalvexView* view);
    bool HasMultipleViews() const { return Rows() > 1 || Columns() > 1; }
    void OnToggle4Views();
    void OnToggle2Views();

    // The floating windows.
    void ShowCrossSectionSlider(int show);
    void ShowMeasurementOutput(int show);
    void ShowEndDimensioning(int show);
    bool IsCrossSectionSliderVisible() const;
    bool IsMeasurementOutputVisible() const;
    bool IsEndDimensioningVisible() const;
    QDialog* CrossSectionSlider() const;
    CTranslateCrossSectionDlg* TranslateCrossSectionDlg() const {
        return m_dlgTranslateCrossSection;
    }
    QDialog* MeasurementOutput() const;
    CMeasurementOutputDlg* MeasurementOutputDlg() const { return m_dlgMeasurementOutput; }
    QDialog* EndDimensioning() const { return m_dlgEndDimensioning; }
    // The message list of the session's notices (View > Messages).
    CMessagesDlg* Messages() const { return m_dlgMessages; }
    // A notice: in status pane 0 and at the end of the message list.
    void ShowNotice(const std::string& text);
    // The help window, null until the first help command.
    HelpWindow* HelpPages() const { return m_wndHelp; }

    // Opens every dropped file into the document as a merge, in the order given.
    void OpenDroppedFiles(const QStringList& paths);
    // The docked explorer widened so that a name column `columnWidth` wide shows whole, up to
    // kExplorerMostWidth and two fifths of the window; it is never narrowed here.
    void WidenExplorerFor(int columnWidth);
    // Saves the layout as the workspace; restored at the first showing.
    void SaveWorkspace();
    bool RestoreWorkspace();

    // FrameGlue
    CMyKalvexDoc* GetActiveDocument() override;
    void SetStatusPaneText(const std::string& text) override;
    void DispatchPendingPaints() override;
    void ZoomFitAllViewsAfterOpening() override;
    void RedrawAllViews() override;
    void DrawHighlightInAllViews() override;
    // The explorer forwarders (CMainFrameExplorer.cpp).
    void ResetViewsTree() override;
    void AddStoredView(FKalvexSavedView* view) override;
    void ResetModelTree() override;
    void RefreshModelTree() override;
    void AddModelNode(int nodeId) override;
    void SelectModelNode(int nodeId) override;
    void RemoveModelNode(int nodeId) override;
    void AddNote(int noteId) override;
    void UpdateNote(int noteId, const std::string& label) override;
    void RemoveNote(int noteId) override;
    void RemoveAllNotes() override;
    void AddDimension(FKalvexDimension* dimension) override;
    void RemoveDimension(int number) override;
    void RemoveAllDimensions() override;
    void ShowTransparencyDialog(const std::vector<int>& nodeIds, int x, int y) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateMenus();
    void CreateToolbars();
    void CreateStatusBar();
    void CreateExplorer();
    void CreateFloatingWindows();
    void OnCreateClient();
    void OnHelp(const char* page);
    void OnCustomize();
    CMyKalvexView* NewPane();
    // The splitter's shape changes; the active view survives when it can.
    void SplitRow();
    void SplitColumn();
    void DeleteRow();
    void DeleteColumn();
    void RebuildSplitter();
    // Row 1 and column 1 deleted where there are two; the pane left shows the active camera.
    void CollapseToOnePane();
    void SaveActiveViewBeforeRelayout();
    void RestoreActiveViewAfterRelayout();
    void MoveRelativeToFrame(QWidget* window, int dxFromRight, int dyFromTop);
    // The first start's place on the screen under the cursor; a place kept on the screens.
    void PlaceFirstWindow();
    void KeepOnScreens();

    FrameOwner* m_pApp;
    CommandActions* m_pActions = nullptr;
    std::unique_ptr<FrameViewHost> m_pViewHost;       // installed while the frame exists
    QSplitter* m_wndSplitter = nullptr;               // rows
    std::vector<QSplitter*> m_rowSplitters;           // one per row: its columns
    std::vector<std::vector<CMyKalvexView*>> m_panes; // [row][column]
    QLabel* m_statusPanes[3] = {nullptr, nullptr, nullptr};
    QMenu* m_recentFileMenu = nullptr;
    QAction* m_recentFileAnchor = nullptr;
    std::vector<QMenu*> m_menus;
    std::vector<QToolBar*> m_toolbars;
    QDockWidget* m_wndModelExplorer = nullptr;
    QTabWidget* m_explorerTabs = nullptr;
    CModelTreePage* m_pageModel = nullptr;
    CViewsTreePage* m_pageViews = nullptr;
    CTranslateCrossSectionDlg* m_dlgTranslateCrossSection = nullptr;
    CMeasurementOutputDlg* m_dlgMeasurementOutput = nullptr;
    CEndDimensioningDlg* m_dlgEndDimensioning = nullptr;
    CMessagesDlg* m_dlgMessages = nullptr;
    HelpWindow* m_wndHelp = nullptr; // made by the first help command
    int m_bWorkspacePending = 1;
    int m_bExplorerReady = 0;
    int m_bFirstShowCrossSectionSlider = 1;
    int m_bFirstShowMeasurementOutput = 1;
    int m_bFirstShowEndDimensioning = 1;
    bool m_bClosingConfirmed = false;
    bool m_bGeometryRestored = false; // the workspace held the window's place
    int m_nKeptExplorerWidth = 0;     // the explorer's width the workspace held, 0: none
};
