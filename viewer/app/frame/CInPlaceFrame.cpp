// The in-place frame: its menu, toolbars, accelerators and the view.
#include "viewer/app/frame/CInPlaceFrame.h"

#include "viewer/app/commands/CommandActions.h"
#include "viewer/core/CommandIds.h"
#include "viewer/core/ViewerState.h"
#include "viewer/view/pane/CMyKalvexView.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QWindow>

namespace {

// The editing accelerators of in-place activation.
constexpr int ID_EDIT_UNDO_SRVR = 57643;
constexpr int ID_EDIT_CUT_SRVR = 57635;
constexpr int ID_EDIT_COPY_SRVR = 57634;
constexpr int ID_EDIT_PASTE_SRVR = 57637;

// One entry of the in-place menu: a command with its text, a separator (id 0, no text) or a
// submenu (id 0, a text and entries).
struct InPlaceEntry {
    // Non-zero for a command. Both separators and submenus use 0, and FillMenu tells them apart by
    // whether text is null.
    int id;
    const char* text;
    std::vector<InPlaceEntry> children;
};

// Built once, on the first call, as a function-local static and returned by reference, so every
// in-place frame reads the same tree.
const std::vector<InPlaceEntry>& InPlaceMenu() {
    static const std::vector<InPlaceEntry> menu = {
        {0,
         "&View",
         {{ID_VIEW_ZOOM_FIT, "Zoom &Fit", {}},
          {ID_VIEW_ZOOM_WINDOW, "Zoom &Window", {}},
          {ID_VIEW_RECENTER, "Re-Cen&ter", {}},
          {ID_VIEW_PREVIOUS, "Pr&evious View", {}},
          {ID_VIEW_DYNAMIC_SHADING, "Dyna&mic Shading", {}},
          {ID_VIEW_DISPLAY_AXIS, "&Display Axis", {}},
          {ID_VIEW_DISPLAY_GRID, "Display G&rid", {}},
          {ID_VIEW_SET_GRID_STEP, "Set Grid &Step", {}},
          {0, nullptr, {}},
          {0,
           "&Views",
           {{ID_VIEW_PERSPECTIVE, "&Perspective", {}},
            {ID_VIEW_ISO, "&Iso", {}},
            {0, nullptr, {}},
            {ID_VIEW_TOP, "&Top", {}},
            {ID_VIEW_BOTTOM, "&Bottom", {}},
            {ID_VIEW_FRONT, "&Front", {}},
            {ID_VIEW_BACK, "Bac&k", {}},
            {ID_VIEW_RIGHT, "&Right", {}},
            {ID_VIEW_LEFT, "&Left", {}},
            {0, nullptr, {}},
            {ID_VIEW_CROSS_SECTION, "Cross-&Section", {}}}},
          {0, nullptr, {}},
          {0,
           "S&tored Views",
           {{ID_VIEW_SAVE_VIEW, "&Save View", {}},
            {ID_VIEW_RECALL_VIEW, "&Recall View", {}},
            {ID_VIEW_DELETE_VIEW, "&Delete View", {}}}},
          {0, nullptr, {}}}},
        {0, "&Help", {{ID_APP_ABOUT, "&About Kalvex...", {}}}},
    };
    return menu;
}

// Each menu level, submenus included through the recursion, asks the command actions to update its
// entries just before it opens. A command entry takes the QAction the actions object gives for its
// id and sets that action's text from the entry.
void FillMenu(QMenu* menu, const std::vector<InPlaceEntry>& entries, CommandActions* actions) {
    QObject::connect(menu, &QMenu::aboutToShow, menu,
                     [actions, menu] { actions->UpdateMenu(menu); });
    for (const InPlaceEntry& entry : entries) {
        if (entry.id != 0) {
            QAction* action = actions->Action(entry.id);
            action->setText(QString::fromUtf8(entry.text));
            menu->addAction(action);
        } else if (!entry.text) {
            menu->addSeparator();
        } else {
            FillMenu(menu->addMenu(QString::fromUtf8(entry.text)), entry.children, actions);
        }
    }
}

} // namespace

// The actions and the view get this frame as their Qt parent, so they are deleted with it.
// m_pActions is declared before m_pView, so it is built first.
CInPlaceFrame::CInPlaceFrame(CommandRouter& router, CMyKalvexDoc* document,
                             std::function<void()> cancel)
    : m_pActions(new CommandActions(&router, this)), m_pView(new CMyKalvexView(document, this)),
      m_cancel(std::move(cancel)) {
    setObjectName("CInPlaceFrame");
    setWindowFlags(Qt::FramelessWindowHint);
    setCentralWidget(m_pView);
    // The view shows what the container's picture showed: the shared camera and its view type.
    m_pView->Camera().m_nViewType = g_SharedCamera.viewType;
    // The new view becomes the active one, so commands that act on the active view reach it; the
    // destructor undoes this.
    CMyKalvexView::SetActiveView(m_pView);

    // Accelerator table of in-place activation: the editing keys and Esc.
    struct Accelerator {
        int id;
        QList<QKeySequence> keys;
    };
    const Accelerator accelerators[] = {
        {ID_EDIT_UNDO_SRVR, {QKeySequence("Ctrl+Z"), QKeySequence("Alt+Backspace")}},
        {ID_EDIT_CUT_SRVR, {QKeySequence("Ctrl+X"), QKeySequence("Shift+Del")}},
        {ID_EDIT_COPY_SRVR, {QKeySequence("Ctrl+C"), QKeySequence("Ctrl+Ins")}},
        {ID_EDIT_PASTE_SRVR, {QKeySequence("Ctrl+V"), QKeySequence("Shift+Ins")}},
    };
    // Each editing action gets its two key sequences and is added to the frame, so the frame's
    // window answers those keys.
    for (const Accelerator& a : accelerators) {
        QAction* action = m_pActions->Action(a.id);
        action->setShortcuts(a.keys);
        addAction(action);
    }
    // Esc (ID_CANCEL_EDIT_SRVR) is taken before the view's own keys: in place it always ends
    // the editing, whatever the view is doing.
    m_pView->installEventFilter(this);
}

// Esc pressed in the view is consumed here, even when no cancel callback was given, so the view
// never sees it. Every other event goes on to QMainWindow's filter.
bool CInPlaceFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pView && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (m_cancel)
            m_cancel();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// The active view is cleared only if it is still this frame's view, so a view made active since
// then is kept.
CInPlaceFrame::~CInPlaceFrame() {
    if (CMyKalvexView::GetActiveView() == m_pView)
        CMyKalvexView::SetActiveView(nullptr);
}

// Top-level entries contribute only their text and children; their id is not read.
bool CInPlaceFrame::OnCreateControlBars() {
    QMenuBar* bar = menuBar();
    for (const InPlaceEntry& top : InPlaceMenu())
        FillMenu(bar->addMenu(QString::fromUtf8(top.text)), top.children, m_pActions);

    m_wndViewModesBar = m_pActions->MakeToolbar(this, "View Modes", 164,
                                                {ID_TB_ZOOM_FIT, ID_VIEW_ZOOM_WINDOW,
                                                 ID_VIEW_PREVIOUS, 0, ID_TB_DYNAMIC_SHADING,
                                                 ID_TB_AXIS, 0, ID_TB_GRID, ID_TB_GRID_STEP});
    m_wndCameraBar = m_pActions->MakeToolbar(
        this, "Camera Position", 141,
        {ID_CAMERA_ROTATE_UP_RIGHT, ID_CAMERA_ROTATE_UP_LEFT, ID_CAMERA_ROTATE_PLANE_UP,
         ID_CAMERA_ROTATE_PLANE_DOWN, 0, ID_CAMERA_PAN_X_PLUS, ID_CAMERA_PAN_X_MINUS,
         ID_CAMERA_PAN_Y_PLUS, ID_CAMERA_PAN_Y_MINUS, 0, ID_CAMERA_ZOOM_IN, ID_CAMERA_ZOOM_OUT});
    // Both bars must exist before either is docked. Otherwise the function returns false with
    // nothing added to a toolbar area.
    if (!m_wndViewModesBar || !m_wndCameraBar)
        return false;
    addToolBar(Qt::TopToolBarArea, m_wndViewModesBar);
    addToolBar(Qt::LeftToolBarArea, m_wndCameraBar);
    // Idle updates start only once both bars are docked.
    m_pActions->StartIdleUpdates({m_wndViewModesBar, m_wndCameraBar});
    return true;
}

void CInPlaceFrame::ShowIn(QWindow* container, QSize size) {
    // WA_NativeWindow together with winId() makes the frame a native window at once, so
    // windowHandle() has a window that can be reparented into the container's QWindow. The frame
    // then fills the container from its top-left corner.
    setAttribute(Qt::WA_NativeWindow);
    winId();
    windowHandle()->setParent(container);
    setGeometry(QRect(QPoint(0, 0), size));
    show();
    activateWindow();
    // Keyboard focus goes to the view, whose key presses the Esc filter watches.
    m_pView->setFocus();
}
