// The first-frame clock: a picture with a model marks the next swap; once that swap has returned
// and the X server holds its pixels, the time is printed.
#include "viewer/view/pane/FirstFrameClock.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

bool ClockAsked() {
    static const bool asked = std::getenv("KALVEX_FIRST_FRAME_CLOCK") != nullptr;
    return asked;
}

bool g_modelPainted = false;
bool g_printed = false;
bool g_windowPrinted = false;

void PrintClock(const char* what) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "kalvex: %s at %lld.%09ld\n", what, static_cast<long long>(now.tv_sec),
                 now.tv_nsec);
    std::fflush(stderr);
}

} // namespace

// The window's swap has returned when its frameSwapped comes, but a renderer may still be
// finishing the frame and the picture may still sit in the X connection's buffer: finish the
// window's context (still current then) and make one round trip to the server, which then holds
// the pixels.
void WaitForSwapOnScreen() {
    if (QOpenGLContext* composing = QOpenGLContext::currentContext())
        composing->functions()->glFinish();
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        if (xcb_connection_t* connection = x11->connection())
            std::free(
                xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

void WatchFirstFrame(QOpenGLWidget* pane) {
    if (!ClockAsked())
        return;
    QObject::connect(pane, &QOpenGLWidget::frameSwapped, pane, [pane] {
        // The window composes (and says so) before it is exposed, but swaps nothing then: only
        // a compose of an exposed window put a picture on the screen.
        const QWindow* shown = pane->window()->windowHandle();
        if (!shown || !shown->isExposed())
            return;
        const bool window = !g_windowPrinted;
        const bool frame = !g_printed && g_modelPainted;
        if (!window && !frame)
            return;
        WaitForSwapOnScreen();
        if (window) {
            g_windowPrinted = true;
            PrintClock("first window shown");
        }
        if (frame) {
            g_printed = true;
            PrintClock("first frame shown");
        }
    });
}

void NotePicturePainted(bool showsModel) {
    if (!ClockAsked() || !showsModel || g_modelPainted)
        return;
    g_modelPainted = true;
    PrintClock("first model picture painted");
}
