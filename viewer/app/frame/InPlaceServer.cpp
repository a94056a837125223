// The embedded program: session, in-place frame and frame glue.
#include "viewer/app/frame/InPlaceServer.h"

#include "viewer/app/frame/CInPlaceFrame.h"
#include "viewer/app/frame/CMyKalvexApp.h"
#include "viewer/app/dialogs/ParameterDialogs.h"
#include "viewer/app/storedviews/StoredViewDialogs.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/OpeningFit.h"
#include "viewer/view/pane/CMyKalvexView.h"
#include "viewer/view/popups/PopupMenus.h"
#include "viewer/view/panebase/ViewHost.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QMenu>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <sys/stat.h>

#include <charconv>
#include <cstdlib>

namespace {

// The views' host while active in place: commands through the application's router, popups
// and the grid-step, colour and stored-view dialogs on their own (a window inside a foreign one
// cannot own a dialog); no status bar to show prompts in.
class InPlaceViewHost : public StandInViewHost {
public:
    explicit InPlaceViewHost(CommandRouter& router) : m_router(router) {}

    void ShowPrompt(const std::string&) override {}
    void UpdateCommand(CmdUI& ui) override { m_router.Update(ui); }
    void RouteCommand(int id) override { m_router.Route(id); }
    int TrackPopupMenu(const PopupMenu& menu, int globalX, int globalY) override {
        std::unique_ptr<QMenu> popup(BuildQMenu(menu, nullptr));
        return PopupCommandOf(popup->exec(QPoint(globalX, globalY)));
    }
    std::optional<float> AskGridStep(float step) override {
        CSetGridStepDlg dialog(nullptr);
        dialog.m_fGridStep = step;
        if (dialog.DoModal() != QDialog::Accepted)
            return std::nullopt;
        return dialog.m_fGridStep;
    }
    // The background popup's colour: the setting is the user's, embedded or not.
    std::optional<ColorBytes> AskColor(ColorBytes initial) override {
        const QColor chosen =
            QColorDialog::getColor(QColor(initial.red, initial.green, initial.blue), nullptr);
        if (!chosen.isValid())
            return std::nullopt;
        return ColorBytes{chosen.red(), chosen.green(), chosen.blue()};
    }
    std::optional<std::string> AskStoredViewName(StoredViewDialog dialog,
                                                 const std::vector<std::string>& names) override {
        return RunStoredViewDialog(nullptr, dialog, names);
    }
    bool IsEmbedded() override { return true; }

private:
    CommandRouter& m_router;
};

// The size of the X window `window` as the server knows it now; empty when there is no such
// window (a foreign window's own size is not known to Qt until it changes).
QSize ForeignWindowSize(uint64_t window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || window == 0 || window > 0xFFFFFFFFu)
        return {};
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(
        connection, xcb_get_geometry(connection, static_cast<xcb_window_t>(window)), nullptr);
    if (!geometry)
        return {};
    const QSize size(geometry->width, geometry->height);
    std::free(geometry);
    return size;
}

} // namespace

InPlaceServer::InPlaceServer(CMyKalvexApp& app, int fd)
    : m_app(app), m_pContext(std::make_unique<QObject>()),
      m_pViewHost(std::make_unique<InPlaceViewHost>(app.Router())),
      m_session(fd, *app.GetDocument(), this) {
    InstallFrameGlue(this);
    InstallViewHost(m_pViewHost.get());
    CMyKalvexView::SetBeforeDrawHook([] { DoPendingZoomFit(); });
}

InPlaceServer::~InPlaceServer() {
    EndActivation(true);
    if (GetFrameGlue() == this)
        InstallFrameGlue(nullptr);
    if (&GetViewHost() == m_pViewHost.get())
        InstallViewHost(nullptr);
    CMyKalvexView::SetBeforeDrawHook({});
}

void InPlaceServer::Start() {
    m_session.Start([](int code) {
        // The program ends with its session. Outside a running event loop (a caller that drives
        // the events itself) there is no loop to end, and asking would stop every later one.
        if (QThread::currentThread()->loopLevel() > 0)
            QApplication::exit(code);
    });
}

CMyKalvexDoc* InPlaceServer::GetActiveDocument() {
    return m_app.GetDocument();
}

void InPlaceServer::ZoomFitAllViewsAfterOpening() {
    for (CMyKalvexView* view : CMyKalvexView::AllViews()) {
        view->ZoomFit(0);
        view->ForgetPreviousView();
        view->MarkOpeningFit();
    }
}

void InPlaceServer::RedrawAllViews() {
    ::RedrawAllViews();
}

void InPlaceServer::DrawHighlightInAllViews() {
    for (CMyKalvexView* view : CMyKalvexView::AllViews())
        view->DrawSelectionHighlight();
}

bool InPlaceServer::Activate(uint64_t containerWindow, std::string* error) {
    if (m_pFrame)
        return true;
    if (QApplication::platformName() != "xcb") {
        *error = "in-place activation needs an X11 display (this one is \"" +
                 QApplication::platformName().toStdString() + "\")";
        return false;
    }
    const QSize size = ForeignWindowSize(containerWindow);
    QWindow* container =
        size.isEmpty() ? nullptr : QWindow::fromWinId(static_cast<WId>(containerWindow));
    if (!container) {
        *error = "there is no window " + std::to_string(containerWindow);
        return false;
    }
    auto frame = std::make_unique<CInPlaceFrame>(m_app.Router(), m_app.GetDocument(),
                                                 [this] { m_session.RequestDeactivate(); });
    if (!frame->OnCreateControlBars()) {
        delete container;
        *error = "the in-place toolbars cannot be made";
        return false;
    }
    m_pContainerWindow = container;
    m_pFrame = std::move(frame);
    m_pFrame->ShowIn(container, size);
    return true;
}

void InPlaceServer::Deactivate() {
    // The end may come from inside the frame's own handler (Esc, when the container is gone):
    // the frame is deleted once that handler has returned.
    EndActivation(false);
}

void InPlaceServer::EndActivation(bool now) {
    if (m_pFrame) {
        // Out of the foreign window first: that window goes at once.
        m_pFrame->hide();
        if (QWindow* window = m_pFrame->windowHandle())
            window->setParent(nullptr);
        m_pRetiringFrame = std::move(m_pFrame);
    }
    delete m_pContainerWindow;
    m_pContainerWindow = nullptr;
    if (now)
        m_pRetiringFrame.reset();
    else
        DeleteRetiringFrame();
}

void InPlaceServer::DeleteRetiringFrame() {
    if (!m_pRetiringFrame)
        return;
    // A dialog or popup runs an event loop of its own inside the view's handler that opened
    // it: it is closed, and the frame goes once that handler has returned.
    QWidget* popup = QApplication::activePopupWidget();
    QWidget* modal = QApplication::activeModalWidget();
    if (popup || modal) {
        if (popup)
            popup->close();
        else if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->hide();
        QTimer::singleShot(kRetryMs, m_pContext.get(), [this] { DeleteRetiringFrame(); });
        return;
    }
    m_pRetiringFrame.reset();
}

std::optional<int> EmbeddingDescriptorOf(const QStringList& arguments, std::string* error) {
    const qsizetype at = arguments.indexOf("--embedding");
    if (at < 1)
        return std::nullopt;
    const std::string text = at + 1 < arguments.size() ? arguments[at + 1].toStdString() : "";
    int fd = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), fd);
    struct stat info {};
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || fd < 0 ||
        fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) {
        *error = "--embedding needs the number of an open socket, not \"" + text + "\"";
        return -1;
    }
    return fd;
}
