// The main frame: creation of its bars, explorer and floating windows, the workspace, closing,
// dropped files, help and the frame's glue for the rest of the viewer.
#include "viewer/app/frame/CMainFrame.h"

#include "viewer/app/dialogs/CEndDimensioningDlg.h"
#include "viewer/app/dialogs/CMeasurementOutputDlg.h"
#include "viewer/app/dialogs/CMessagesDlg.h"
#include "viewer/app/explorer/CModelTreePage.h"
#include "viewer/app/explorer/CViewsTreePage.h"
#include "viewer/app/explorer/ExplorerImages.h"
#include "viewer/app/explorer/ExplorerRows.h"
#include "viewer/app/explorer/ExplorerTree.h"
#include "viewer/app/frame/CSplashWnd.h"
#include "viewer/app/dialogs/CTranslateCrossSectionDlg.h"
#include "viewer/app/commands/CommandActions.h"
#include "viewer/app/commands/CommandTable.h"
#include "viewer/app/frame/FrameOwner.h"
#include "viewer/app/frame/FrameViewHost.h"
#include "viewer/app/dialogs/HelpWindow.h"
#include "viewer/app/dialogs/WholeTitles.h"
#include "viewer/app/popups/PartInstanceCommands.h"
#include "viewer/app/commands/RenderModeCommands.h"
#include "viewer/app/frame/WindowPlacement.h"
#include "viewer/document/TranslatorRegistration.h"
#include "viewer/core/CommandIds.h"
#include "viewer/core/Notices.h"
#include "viewer/core/ProgramFolder.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/OpeningFit.h"
#include "platform/registry/RegKeyHolder.h"
#include "platform/registry/Registry.h"
#include "platform/ui/MessageBox.h"
#include "viewer/view/pane/CMyKalvexView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QDialog>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

const char* const kWorkspaceKey = "Software\\Velquor\\Kalvex30\\Workspace";
const char* const kWorkspaceName = "Standard";

namespace {

// The floating windows' places, from the frame's right and top edges: at creation and at the
// first showing.
struct Placement {
    int fromRight, fromTop;
};
constexpr Placement kMeasurementOutputAtCreate{500, 170}, kMeasurementOutputFirstShow{660, 100};
constexpr Placement kEndDimensioningAtCreate{70, 170}, kEndDimensioningFirstShow{165, 100};
constexpr Placement kCrossSectionAtCreate{200, 140}, kCrossSectionFirstShow{333, 160};

// The gap between the toolbars and a floating window placed below them.
constexpr int kClearOfToolbars = 8;

// The widest the explorer grows by itself for its names; the user may widen it further.
constexpr int kExplorerMostWidth = 480;

// How often a replayed translator record waits to be held against its loaded library.
constexpr int kRecordCheckMs = 2000;

std::string WorkspaceKey() {
    return std::string(kWorkspaceKey) + "\\" + kWorkspaceName;
}

void StoreBinary(HKEY key, const char* name, const QByteArray& bytes) {
    RegSetValueEx(key, name, REG_BINARY, reinterpret_cast<const BYTE*>(bytes.constData()),
                  static_cast<DWORD>(bytes.size()));
}

QByteArray LoadBinary(HKEY key, const char* name) {
    DWORD type = 0, size = 0;
    if (RegQueryValueEx(key, name, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_BINARY)
        return QByteArray();
    QByteArray bytes(static_cast<int>(size), '\0');
    if (RegQueryValueEx(key, name, &type, reinterpret_cast<BYTE*>(bytes.data()), &size) !=
        ERROR_SUCCESS)
        return QByteArray();
    return bytes;
}

} // namespace

CMainFrame::CMainFrame(FrameOwner* app) : m_pApp(app) {
    setObjectName("CMainFrame");
    m_pActions = new CommandActions(&app->Router(), this);
    InstallFrameGlue(this);
    m_pViewHost = std::make_unique<FrameViewHost>(*this, app->Router());
    InstallViewHost(m_pViewHost.get());
    // A pending fit of an opening is carried out at the start of the next drawing.
    CMyKalvexView::SetBeforeDrawHook([] { DoPendingZoomFit(); });

    OnCommand(ID_VIEW_TOGGLE_4_VIEWS, [this] { OnToggle4Views(); });
    OnCommand(ID_VIEW_TOGGLE_MULTIPLE_VIEWS, [this] { OnToggle4Views(); });
    OnUpdate(ID_VIEW_TOGGLE_4_VIEWS,
             [this](CmdUI& ui) { ui.SetCheck(Rows() == 2 && Columns() == 2 ? 1 : 0); });
    OnCommand(ID_VIEW_TOGGLE_2_VIEWS, [this] { OnToggle2Views(); });
    OnUpdate(ID_VIEW_TOGGLE_2_VIEWS,
             [this](CmdUI& ui) { ui.SetCheck(Columns() == 2 && Rows() == 1 ? 1 : 0); });
    OnCommand(ID_VIEW_MODEL_EXPLORER,
              [this] { m_wndModelExplorer->setVisible(!m_wndModelExplorer->isVisible()); });
    OnUpdate(ID_VIEW_MODEL_EXPLORER,
             [this](CmdUI& ui) { ui.SetCheck(m_wndModelExplorer->isVisible() ? 1 : 0); });
    OnCommand(ID_VIEW_MESSAGES, [this] {
        m_dlgMessages->show();
        m_dlgMessages->raise();
    });
    OnCommand(ID_VIEW_CUSTOMIZE, [this] { OnCustomize(); });
    // The view's part-instance popup: its commands act on the node the active view noted.
    AddPartInstanceCommands(
        *this,
        [this] {
            CMyKalvexView* view = GetActiveView();
            return view ? view->ChosenForPopup().nodeID : -1;
        },
        [this] {
            CMyKalvexView* view = GetActiveView();
            return (view ? view->mapToGlobal(QPoint(0, 0)) : QPoint()) + QPoint(30, 20);
        });
    // The whole model's render mode, through the part popup's shade-mode setter.
    AddRenderModeCommands(*this);
    OnCommand(ID_HELP_CONTENTS, [this] { OnHelp("Index.html"); });
    OnCommand(ID_HELP_QUICK_START, [this] { OnHelp("QuickStart.html"); });
    OnCommand(ID_HELP_KEYBOARD_MOUSE, [this] { OnHelp("KeyboardAndMouse.html"); });
    OnCommand(ID_HELP_FAQ, [this] { OnHelp("FAQ.html"); });
    OnCommand(ID_APP_EXIT, [this] { close(); });

    // Every dialog of the program shows its title whole.
    qApp->installEventFilter(new WholeTitles(this));
    OnCreateClient();
}

CMainFrame::~CMainFrame() {
    SetNoticeSink({});
    if (GetFrameGlue() == this)
        InstallFrameGlue(nullptr);
    if (&GetViewHost() == m_pViewHost.get())
        InstallViewHost(nullptr);
    CMyKalvexView::SetBeforeDrawHook({});
}

void CMainFrame::OnCreate() {
    CreateStatusBar();
    CreateMenus();
    CreateToolbars();
    CreateExplorer();
    CreateFloatingWindows();
    // The splash stays up while the translators register.
    CSplashWnd::ShowSplashScreen(this);
    RegisterTranslators(g_szExeDir + "/Translators");
    // Records replayed instead of loading their libraries are held against the libraries' own
    // registrations once the program loads them for use.
    if (ReplayedTranslatorsUnchecked()) {
        auto* check = new QTimer(this);
        connect(check, &QTimer::timeout, this, [check] {
            CheckReplayedTranslators();
            if (!ReplayedTranslatorsUnchecked())
                check->deleteLater();
        });
        check->start(kRecordCheckMs);
    }
    // Toolbar buttons take their state on an idle tick, menus when they open; the title's star
    // follows every change on the same tick, whichever command made it.
    m_pActions->AlsoOnIdle([this] { UpdateFrameTitle(); });
    m_pActions->StartIdleUpdates(m_toolbars);
}

void CMainFrame::CreateStatusBar() {
    for (int i = 0; i < 3; ++i) {
        m_statusPanes[i] = new QLabel(this);
        m_statusPanes[i]->setObjectName(QString("StatusPane%1").arg(i));
        // The panes show file and part names.
        m_statusPanes[i]->setTextFormat(Qt::PlainText);
    }
    // Pane 0 stretches and carries the menu prompts; 1 the camera drag; 2 the progress texts.
    statusBar()->addWidget(m_statusPanes[0], 1);
    m_statusPanes[1]->setMinimumWidth(80);
    m_statusPanes[2]->setMinimumWidth(240);
    statusBar()->addPermanentWidget(m_statusPanes[1]);
    statusBar()->addPermanentWidget(m_statusPanes[2]);
}

QLabel* CMainFrame::StatusPane(int index) const {
    return index >= 0 && index < 3 ? m_statusPanes[index] : nullptr;
}

namespace {

void FillMenu(QMenu* menu, const std::vector<MenuEntry>& entries, CommandActions* actions,
              std::vector<QMenu*>* menus, QMenu** recentMenu, QAction** recentAnchor) {
    for (const MenuEntry& entry : entries) {
        switch (entry.kind) {
        case MenuEntry::kCommand:
            menu->addAction(actions->Action(entry.id));
            break;
        case MenuEntry::kSeparator:
            menu->addSeparator();
            break;
        case MenuEntry::kSubmenu: {
            QMenu* sub = menu->addMenu(QString::fromUtf8(entry.text));
            menus->push_back(sub);
            QObject::connect(sub, &QMenu::aboutToShow, sub,
                             [actions, sub] { actions->UpdateMenu(sub); });
            FillMenu(sub, entry.children, actions, menus, recentMenu, recentAnchor);
            break;
        }
        case MenuEntry::kRecentFiles:
            *recentMenu = menu;
            for (int i = 0; i < kRecentFileCount; ++i)
                menu->addAction(actions->Action(ID_FILE_MRU_FILE1 + i));
            *recentAnchor = actions->Action(ID_FILE_MRU_FILE1);
            break;
        }
    }
}

} // namespace

void CMainFrame::CreateMenus() {
    for (const MenuEntry& top : MainMenu()) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(top.text));
        m_menus.push_back(menu);
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { m_pActions->UpdateMenu(menu); });
        FillMenu(menu, top.children, m_pActions, &m_menus, &m_recentFileMenu, &m_recentFileAnchor);
    }
    UpdateRecentFileMenu();
}

QMenu* CMainFrame::MenuNamed(const QString& plainTitle) const {
    for (QMenu* menu : m_menus)
        if (menu->title().remove('&') == plainTitle)
            return menu;
    return nullptr;
}

void CMainFrame::UpdateRecentFileMenu() {
    const std::vector<std::string>& entries = m_pApp->RecentFileEntries();
    for (int i = 0; i < kRecentFileCount; ++i) {
        QAction* action = m_pActions->Action(ID_FILE_MRU_FILE1 + i);
        if (i < static_cast<int>(entries.size())) {
            QString path = QString::fromStdString(entries[i]);
            action->setText(QString("&%1 %2").arg(i + 1).arg(path.replace('&', "&&")));
            action->setVisible(true);
        } else {
            // An empty list shows one greyed "Recent File" entry.
            action->setText("Recent File");
            action->setVisible(i == 0 && entries.empty());
        }
    }
}

void CMainFrame::CreateToolbars() {
    bool first = true;
    for (const ToolbarSpec& spec : DefaultToolbars()) {
        QToolBar* bar = m_pActions->MakeToolbar(this, spec.title, spec.id, spec.buttons);
        const Qt::ToolBarArea area =
            spec.side == DockSide::kRight ? Qt::RightToolBarArea : Qt::TopToolBarArea;
        if (area == Qt::TopToolBarArea && spec.dockedNextTo == 0 && !first)
            addToolBarBreak(area);
        addToolBar(area, bar);
        first = false;
        m_toolbars.push_back(bar);
    }
}

QToolBar* CMainFrame::Toolbar(int id) const {
    for (QToolBar* bar : m_toolbars)
        if (bar->objectName() == QString("Toolbar%1").arg(id))
            return bar;
    return nullptr;
}

void CMainFrame::CreateExplorer() {
    m_wndModelExplorer = new QDockWidget("Model Explorer", this);
    m_wndModelExplorer->setObjectName("ModelExplorer");
    m_explorerTabs = new QTabWidget(m_wndModelExplorer);
    m_explorerTabs->setObjectName("ModelExplorerTabs");
    m_wndModelExplorer->setWidget(m_explorerTabs);
    m_pageModel = new CModelTreePage(m_explorerTabs);
    m_pageViews = new CViewsTreePage(m_explorerTabs);
    m_explorerTabs->addTab(m_pageModel, ModelRowIcon(kImageAssembly, kStateNone), "Model");
    m_explorerTabs->addTab(m_pageViews, ViewsRowIcon(0), "Views");
    m_explorerTabs->setCurrentIndex(0);
    m_wndModelExplorer->setAllowedAreas(Qt::AllDockWidgetAreas);
    addDockWidget(Qt::LeftDockWidgetArea, m_wndModelExplorer);
    m_pageModel->onNamesFitted = [this](int columnWidth) { WidenExplorerFor(columnWidth); };
    m_wndModelExplorer->show();
    m_bExplorerReady = 1;
}

void CMainFrame::WidenExplorerFor(int columnWidth) {
    if (!m_wndModelExplorer->isVisible() || m_wndModelExplorer->isFloating() ||
        m_explorerTabs->currentWidget() != m_pageModel)
        return;
    // What the dock takes around the tree's viewport: its frame, the tabs, a scroll bar.
    const int around = m_wndModelExplorer->width() - m_pageModel->Tree()->viewport()->width();
    const int most = std::min(kExplorerMostWidth, width() * 2 / 5);
    const int wanted = std::min(columnWidth + around, most);
    if (wanted > m_wndModelExplorer->width())
        resizeDocks({m_wndModelExplorer}, {wanted}, Qt::Horizontal);
}

void CMainFrame::CreateFloatingWindows() {
    m_dlgMeasurementOutput = new CMeasurementOutputDlg(this);
    m_dlgEndDimensioning = new CEndDimensioningDlg(this);
    m_dlgTranslateCrossSection = new CTranslateCrossSectionDlg(this);
    m_dlgMessages = new CMessagesDlg(this);
    // What the viewer tells without asking goes to the status bar and the list, not a box.
    SetNoticeSink([this](const std::string& text) { ShowNotice(text); });
    MoveRelativeToFrame(m_dlgMeasurementOutput, kMeasurementOutputAtCreate.fromRight,
                        kMeasurementOutputAtCreate.fromTop);
    MoveRelativeToFrame(m_dlgEndDimensioning, kEndDimensioningAtCreate.fromRight,
                        kEndDimensioningAtCreate.fromTop);
    MoveRelativeToFrame(m_dlgTranslateCrossSection, kCrossSectionAtCreate.fromRight,
                        kCrossSectionAtCreate.fromTop);
}

void CMainFrame::MoveRelativeToFrame(QWidget* window, int dxFromRight, int dyFromTop) {
    const QRect frame = frameGeometry();
    int top = frame.top() + dyFromTop;
    // Over the panes, clear of the menu bar and the toolbars docked at the top, however many
    // rows of them the frame's width makes.
    if (const QWidget* panes = centralWidget(); panes && isVisible())
        top = std::max(top, panes->mapToGlobal(QPoint(0, 0)).y() + kClearOfToolbars);
    window->move(frame.right() + 1 - dxFromRight, top);
}

void CMainFrame::ShowMeasurementOutput(int show) {
    if (show != 1) {
        m_dlgMeasurementOutput->hide();
        return;
    }
    if (m_dlgMeasurementOutput->isVisible())
        return;
    if (m_bFirstShowMeasurementOutput) {
        MoveRelativeToFrame(m_dlgMeasurementOutput, kMeasurementOutputFirstShow.fromRight,
                            kMeasurementOutputFirstShow.fromTop);
        m_bFirstShowMeasurementOutput = 0;
    }
    m_dlgMeasurementOutput->FitToTextOnScreen();
    m_dlgMeasurementOutput->show();
    ShowEndDimensioning(0);
}

void CMainFrame::ShowEndDimensioning(int show) {
    if (show != 1) {
        m_dlgEndDimensioning->hide();
        return;
    }
    if (m_dlgMeasurementOutput->isVisible() || m_dlgEndDimensioning->isVisible())
        return;
    if (m_bFirstShowEndDimensioning) {
        MoveRelativeToFrame(m_dlgEndDimensioning, kEndDimensioningFirstShow.fromRight,
                            kEndDimensioningFirstShow.fromTop);
        m_bFirstShowEndDimensioning = 0;
    }
    m_dlgEndDimensioning->show();
}

void CMainFrame::ShowCrossSectionSlider(int show) {
    if (show == 1 && !m_dlgTranslateCrossSection->isVisible()) {
        if (m_bFirstShowCrossSectionSlider) {
            MoveRelativeToFrame(m_dlgTranslateCrossSection, kCrossSectionFirstShow.fromRight,
                                kCrossSectionFirstShow.fromTop);
            m_bFirstShowCrossSectionSlider = 0;
        }
        m_dlgTranslateCrossSection->show();
    } else if (show == 0) {
        m_dlgTranslateCrossSection->hide();
    }
    m_dlgTranslateCrossSection->SyncSlider();
}

QDialog* CMainFrame::CrossSectionSlider() const {
    return m_dlgTranslateCrossSection;
}

bool CMainFrame::IsCrossSectionSliderVisible() const {
    return m_dlgTranslateCrossSection->isVisible();
}
QDialog* CMainFrame::MeasurementOutput() const {
    return m_dlgMeasurementOutput;
}

bool CMainFrame::IsMeasurementOutputVisible() const {
    return m_dlgMeasurementOutput->isVisible();
}
bool CMainFrame::IsEndDimensioningVisible() const {
    return m_dlgEndDimensioning->isVisible();
}

void CMainFrame::UpdateFrameTitle() {
    CMyKalvexDoc* doc = m_pApp->GetDocument();
    QString title = doc ? QString::fromStdString(doc->GetShownTitle()) : QString("Untitled");
    if (doc && doc->IsModified())
        title += '*';
    title += " - Kalvex";
    if (windowTitle() != title)
        setWindowTitle(title);
}

void CMainFrame::ShowNotice(const std::string& text) {
    const QString notice = QString::fromStdString(text);
    m_statusPanes[0]->setText(CMessagesDlg::OneLine(notice));
    m_dlgMessages->Add(notice);
}

void CMainFrame::OnHelp(const char* page) {
    if (!m_wndHelp)
        m_wndHelp = new HelpWindow(this);
    if (const char* warning = m_wndHelp->ShowPage(QString::fromStdString(g_szExeDir), page))
        kx::MessageBox(warning, "Kalvex", kx::MB_OK | kx::MB_ICONWARNING);
}

void CMainFrame::OnCustomize() {
    QDialog sheet(this);
    sheet.setWindowTitle("Customize");
    auto* tabs = new QTabWidget(&sheet);
    // Toolbars: each one shown or hidden.
    auto* toolbars = new QListWidget;
    for (QToolBar* bar : m_toolbars) {
        auto* item = new QListWidgetItem(bar->windowTitle(), toolbars);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(bar->isVisible() ? Qt::Checked : Qt::Unchecked);
    }
    connect(toolbars, &QListWidget::itemChanged, &sheet, [this, toolbars](QListWidgetItem* item) {
        m_toolbars[toolbars->row(item)]->setVisible(item->checkState() == Qt::Checked);
    });
    tabs->addTab(toolbars, "Toolbars");
    // Commands: the buttons of each default toolbar, by toolbar.
    auto* commands = new QListWidget;
    for (const ToolbarSpec& spec : DefaultToolbars()) {
        auto* header = new QListWidgetItem(QString::fromUtf8(spec.title), commands);
        QFont bold = header->font();
        bold.setBold(true);
        header->setFont(bold);
        for (int id : spec.buttons)
            if (id != 0)
                new QListWidgetItem(m_pActions->Action(id)->icon(),
                                    "    " + m_pActions->Action(id)->toolTip(), commands);
    }
    tabs->addTab(commands, "Commands");
    auto* layout = new QVBoxLayout(&sheet);
    layout->addWidget(tabs);
    sheet.resize(420, 480);
    sheet.exec();
}

void CMainFrame::SaveWorkspace() {
    kx::RegKeyHolder key;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, WorkspaceKey().c_str(), key.out()) != ERROR_SUCCESS)
        return;
    RegWriteGroup group;
    StoreBinary(key.get(), "Geometry", saveGeometry());
    StoreBinary(key.get(), "State", saveState());
    // The explorer's width on its own as well: the state's dock sizes are laid out before the
    // window has its final size, which leaves the dock at its first width.
    const DWORD explorerWidth = static_cast<DWORD>(m_wndModelExplorer->width());
    RegSetValueEx(key.get(), "ExplorerWidth", REG_DWORD,
                  reinterpret_cast<const BYTE*>(&explorerWidth), sizeof explorerWidth);
    group.Commit();
}

bool CMainFrame::RestoreWorkspace() {
    QByteArray geometry;
    QByteArray state;
    {
        kx::RegKeyHolder key;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, WorkspaceKey().c_str(), key.out()) != ERROR_SUCCESS)
            return false;
        geometry = LoadBinary(key.get(), "Geometry");
        state = LoadBinary(key.get(), "State");
        DWORD type = 0, width = 0, size = sizeof width;
        const bool kept =
            RegQueryValueEx(key.get(), "ExplorerWidth", &type, reinterpret_cast<BYTE*>(&width),
                            &size) == ERROR_SUCCESS &&
            type == REG_DWORD && size == sizeof width;
        // A damaged value is no width: the dock keeps what the state gave it.
        m_nKeptExplorerWidth = kept && width < 100000 ? static_cast<int>(width) : 0;
    }
    g_bRestoringWorkspace = 1;
    m_bGeometryRestored = restoreGeometry(geometry);
    const bool restored = m_bGeometryRestored && restoreState(state);
    g_bRestoringWorkspace = 0;
    return restored;
}

void CMainFrame::PlaceFirstWindow() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect place = FirstWindowRect(screen->availableGeometry());
    // The decorations, where the window system has told them, take their part of the place.
    const QMargins frame(geometry().left() - frameGeometry().left(),
                         geometry().top() - frameGeometry().top(),
                         frameGeometry().right() - geometry().right(),
                         frameGeometry().bottom() - geometry().bottom());
    setGeometry(place.marginsRemoved(frame));
}

void CMainFrame::KeepOnScreens() {
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    QList<QRect> areas;
    for (QScreen* screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    const QRect outer = frameGeometry();
    const QRect fitted = FitOnScreens(outer, areas);
    if (fitted == outer)
        return;
    const QRect inner = geometry();
    setGeometry(QRect(fitted.left() + (inner.left() - outer.left()),
                      fitted.top() + (inner.top() - outer.top()),
                      fitted.width() - (outer.width() - inner.width()),
                      fitted.height() - (outer.height() - inner.height())));
}

void CMainFrame::showEvent(QShowEvent* event) {
    if (m_bWorkspacePending) {
        m_bWorkspacePending = 0;
        RestoreWorkspace();
        // A first start has no saved place; a saved one may belong to a screen now gone.
        if (!m_bGeometryRestored)
            PlaceFirstWindow();
        KeepOnScreens();
    }
    QMainWindow::showEvent(event);
    if (m_nKeptExplorerWidth > 0 && !m_wndModelExplorer->isFloating()) {
        resizeDocks({m_wndModelExplorer}, {m_nKeptExplorerWidth}, Qt::Horizontal);
        m_nKeptExplorerWidth = 0;
    }
}

void CMainFrame::changeEvent(QEvent* event) {
    // The pictures are drawn in the palette's text colour: a new theme draws them again.
    if (event->type() == QEvent::PaletteChange)
        m_pActions->RefreshIcons();
    QMainWindow::changeEvent(event);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (!m_pApp->AskExit()) {
        event->ignore();
        return;
    }
    // An embedded run's layout is the container's business, not the user's workspace.
    if (!m_pApp->IsEmbedded())
        SaveWorkspace();
    if (!m_pApp->SaveModified()) {
        event->ignore();
        return;
    }
    event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    event->acceptProposedAction();
    OpenDroppedFiles(paths);
}

void CMainFrame::OpenDroppedFiles(const QStringList& paths) {
    activateWindow();
    for (const QString& path : paths) {
        // Each dropped file is added to what is open.
        if (CMyKalvexDoc* doc = m_pApp->GetDocument())
            doc->m_bMerge = 1;
        m_pApp->OpenDocumentFile(path.toStdString());
    }
}

CMyKalvexDoc* CMainFrame::GetActiveDocument() {
    return m_pApp->GetDocument();
}

void CMainFrame::SetStatusPaneText(const std::string& text) {
    const QString shown = QString::fromStdString(text);
    // The same text again shows nothing new: a repaint would only compose the window once more
    // (with the panes' pictures unchanged), which costs a turning step a second swap.
    if (m_statusPanes[2]->text() == shown)
        return;
    m_statusPanes[2]->setText(shown);
    m_statusPanes[2]->repaint();
}

void CMainFrame::DispatchPendingPaints() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

void CMainFrame::RedrawAllViews() {
    ::RedrawAllViews();
}

void CMainFrame::DrawHighlightInAllViews() {
    for (const auto& row : m_panes)
        for (CMyKalvexView* view : row)
            view->DrawSelectionHighlight();
}
