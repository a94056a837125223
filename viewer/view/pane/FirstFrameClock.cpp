// The first-frame clock: a picture with a model marks the next swap, which prints the time.
#include "viewer/view/pane/FirstFrameClock.h"

#include <QOpenGLWidget>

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

} // namespace

void WatchFirstFrame(QOpenGLWidget* pane) {
    if (!ClockAsked())
        return;
    QObject::connect(pane, &QOpenGLWidget::frameSwapped, pane, [] {
        if (g_printed || !g_modelPainted)
            return;
        g_printed = true;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::fprintf(stderr, "kalvex: first frame shown at %lld.%09ld\n",
                     static_cast<long long>(now.tv_sec), now.tv_nsec);
        std::fflush(stderr);
    });
}

void NotePicturePainted(bool showsModel) {
    if (ClockAsked() && showsModel)
        g_modelPainted = true;
}
