// The view panes: a splitter of at most two rows of at most two columns, the active pane, and
// the one, two and four pane layouts.
#include "viewer/app/frame/CMainFrame.h"

#include "viewer/view/pane/CMyKalvexView.h"

#include <QEvent>
#include <QSplitter>
#include <QTimer>

#include <memory>

namespace {
constexpr int kMinPaneWidth = 70;
constexpr int kMinPaneHeight = 50;
} // namespace

void CMainFrame::OnCreateClient() {
    m_wndSplitter = new QSplitter(Qt::Vertical, this);
    m_wndSplitter->setObjectName("PaneSplitter");
    m_wndSplitter->setChildrenCollapsible(false);
    setCentralWidget(m_wndSplitter);
    m_panes.push_back({NewPane()});
    RebuildSplitter();
    SetActiveView(m_panes[0][0]);
}

CMyKalvexView* CMainFrame::NewPane() {
    auto* view = new CMyKalvexView(m_pApp->GetDocument());
    view->setMinimumSize(kMinPaneWidth, kMinPaneHeight);
    // A new pane starts from the camera the views last shared, fitted to its own size once the
    // layout gives it one.
    view->TakeSharedCamera();
    view->FitBeforeNextPaint(false);
    view->installEventFilter(this);
    return view;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn)
        for (const auto& row : m_panes)
            for (CMyKalvexView* view : row)
                if (view == watched && view != GetActiveView())
                    SetActiveView(view);
    return QMainWindow::eventFilter(watched, event);
}

CMyKalvexView* CMainFrame::GetActiveView() const {
    return CMyKalvexView::GetActiveView();
}

void CMainFrame::SetActiveView(CMyKalvexView* view) {
    CMyKalvexView* previous = GetActiveView();
    CMyKalvexView::SetActiveView(view);
    // Both frames change colour at once.
    for (CMyKalvexView* pane : {previous, view})
        if (pane && pane->isVisible())
            pane->PaintActiveFrame();
}

// The splitter widgets follow m_panes: one row splitter per row, holding that row's views.
void CMainFrame::RebuildSplitter() {
    while (m_rowSplitters.size() < m_panes.size()) {
        auto* row = new QSplitter(Qt::Horizontal);
        row->setChildrenCollapsible(false);
        m_wndSplitter->addWidget(row);
        m_rowSplitters.push_back(row);
    }
    while (m_rowSplitters.size() > m_panes.size()) {
        delete m_rowSplitters.back();
        m_rowSplitters.pop_back();
    }
    for (size_t r = 0; r < m_panes.size(); ++r) {
        for (size_t c = 0; c < m_panes[r].size(); ++c)
            m_rowSplitters[r]->insertWidget(static_cast<int>(c), m_panes[r][c]);
        // Equal parts: a split is made at half the height or width.
        m_rowSplitters[r]->setSizes(QList<int>(static_cast<int>(m_panes[r].size()), 1000));
    }
    m_wndSplitter->setSizes(QList<int>(static_cast<int>(m_panes.size()), 1000));
    for (const auto& row : m_panes)
        for (CMyKalvexView* view : row) {
            // A pane still showing the opening's fit is fitted again to its new share.
            if (view->ShowsOpeningFit())
                view->FitBeforeNextPaint(true);
            view->show();
        }
}

void CMainFrame::SplitRow() {
    std::vector<CMyKalvexView*> row;
    for (int c = 0; c < Columns(); ++c)
        row.push_back(NewPane());
    m_panes.push_back(row);
}

void CMainFrame::SplitColumn() {
    for (auto& row : m_panes)
        row.push_back(NewPane());
}

void CMainFrame::DeleteRow() {
    if (Rows() < 2)
        return;
    for (CMyKalvexView* view : m_panes.back())
        delete view;
    m_panes.pop_back();
}

void CMainFrame::DeleteColumn() {
    if (Columns() < 2)
        return;
    for (auto& row : m_panes) {
        delete row.back();
        row.pop_back();
    }
}

// The active pane's camera, view type, screen zoom and cut go to the pane that is active after
// the change (the first pane when the active one was deleted) through a temporary stored view.
namespace {
std::unique_ptr<FKalvexSavedView> g_pRelayoutView;
} // namespace

void CMainFrame::SaveActiveViewBeforeRelayout() {
    CMyKalvexView* view = GetActiveView();
    g_pRelayoutView = view ? view->MakeTemporaryView() : nullptr;
}

void CMainFrame::RestoreActiveViewAfterRelayout() {
    std::unique_ptr<FKalvexSavedView> kept = std::move(g_pRelayoutView);
    CMyKalvexView* view = GetActiveView();
    if (!view)
        return;
    // The viewport stays the pane's own.
    if (kept)
        view->ApplySavedView(*kept);
    else
        view->OnDraw();
}

void CMainFrame::CollapseToOnePane() {
    SaveActiveViewBeforeRelayout();
    DeleteRow();
    DeleteColumn();
    RebuildSplitter();
    SetActiveView(m_panes[0][0]);
    RestoreActiveViewAfterRelayout();
}

void CMainFrame::OnToggle4Views() {
    const int rows = Rows(), columns = Columns();
    if (rows > 1 && columns > 1) {
        CollapseToOnePane();
        return;
    }
    if (rows == 1)
        SplitRow();
    if (columns == 1)
        SplitColumn();
    RebuildSplitter();
}

void CMainFrame::OnToggle2Views() {
    const int rows = Rows(), columns = Columns();
    if (rows == 2 && columns == 2) {
        DeleteRow();
        DeleteColumn();
        SplitColumn();
        RebuildSplitter();
        if (!GetActiveView())
            SetActiveView(m_panes[0][0]);
    } else if (columns > 1) {
        CollapseToOnePane();
    } else {
        if (rows == 2)
            DeleteRow();
        SplitColumn();
        RebuildSplitter();
    }
}

void CMainFrame::ZoomFitAllViewsAfterOpening() {
    for (const auto& row : m_panes)
        for (CMyKalvexView* view : row) {
            view->ZoomFit(0);
            view->ForgetPreviousView();
            view->MarkOpeningFit();
        }
}

// The window system may give the window its size after the first paint (the restored workspace,
// a window manager): a pane still showing the fit of the opening is fitted again to its new
// size. A pane whose camera moved since, one whose size is still the fit's (the first showing
// of the window reports a size the first paint already had), and any change of the pane
// layout, fit nothing.
void CMainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    QTimer::singleShot(0, this, [this] {
        for (const auto& row : m_panes)
            for (CMyKalvexView* view : row)
                if (view->ShowsOpeningFit() && view->ResizedSinceOpeningFit()) {
                    view->ZoomFit(0);
                    view->ForgetPreviousView();
                    view->MarkOpeningFit();
                }
    });
}
