// kalvex: the viewer program.
//
//   kalvex [FILE]              opens FILE (a .qmx document or a drawing a translator reads)
//   kalvex /CONVERT WORD...    converts the matching drawings to .qmx without any window
//   kalvex --embedding FD      serves one embedded object to the container at socket FD
//
// Without a window system (no DISPLAY or WAYLAND_DISPLAY, no QT_QPA_PLATFORM) the viewer says
// so and exits with 1; the conversion needs none.
#include "viewer/app/commands/AppDialogCommands.h"
#include "viewer/app/frame/CMyKalvexApp.h"
#include "viewer/app/frame/LibraryMessageBox.h"
#include "viewer/app/frame/StartupRules.h"
#include "platform/base/LargeHeapPages.h"
#include "platform/files/FileReplace.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

bool HasWindowSystem() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // A write past the file-size limit is an error the writer reports, not the end.
    kx::IgnoreFileSizeSignal();
    QStringList arguments;
    std::vector<std::string> argumentBytes;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
        argumentBytes.emplace_back(argv[i]);
    }
    const bool batch = IsBatchCommandLine(ArgumentText(arguments));
    // The viewer's opening fills its heap while the user waits; a batch run keeps its heap
    // room instead, where large pages only raise its peak.
    if (!batch && HasWindowSystem())
        kx::RestartWithLargeHeapPages(argv);
    if (!batch && !HasWindowSystem()) {
        std::fputs("kalvex: no display: the viewer needs a window system (set DISPLAY to an X "
                   "server, for example one started with Xvfb).\n",
                   stderr);
        return 1;
    }

    std::unique_ptr<QCoreApplication> qt;
    if (batch)
        qt = std::make_unique<QCoreApplication>(argc, argv);
    else
        qt = std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName("Kalvex");
    // Files and number texts are written in the C locale whatever the user's is.
    std::setlocale(LC_NUMERIC, "C");
    if (!batch)
        kx::SetMessageBoxHook(ShowLibraryMessageBox);

    CMyKalvexApp kalvex;
    InstallStartupDialogs(kalvex);
    const int exitCode = kalvex.InitInstance(arguments, std::move(argumentBytes));
    if (exitCode >= 0)
        return exitCode;
    const int result = qt->exec();
#if !defined(__SANITIZE_ADDRESS__)
    // The window is closed, and the workspace, the settings and the user's answer about the
    // document are written by now. Freeing a scene of millions of triangles one by one would
    // keep a process without a window alive for seconds, so a stand-alone run ends here. An
    // embedded run frees its objects: its container may still be talking to it. (A batch run
    // ended in InitInstance.)
    if (kalvex.m_bEmbedded != 1) {
        std::fflush(nullptr);
        std::_Exit(result);
    }
#endif
    return result;
}
