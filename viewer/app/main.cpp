// kalvex: the viewer program.
//
//   kalvex [FILE]              opens FILE (a .qmx document or a drawing a translator reads)
//   kalvex /CONVERT WORD...    converts the matching drawings to .qmx without any window
//   kalvex --embedding FD      serves one embedded object to the container at socket FD
//   kalvex --help | --version  says how to run it, or which version it is, and exits with 0
//
// Without a window system (no DISPLAY or WAYLAND_DISPLAY, no QT_QPA_PLATFORM) the viewer says
// so and exits with 1; the conversion needs none.
#include "viewer/app/frame/AppDialogCommands.h"
#include "viewer/app/frame/CMyKalvexApp.h"
#include "viewer/app/frame/LibraryMessageBox.h"
#include "viewer/app/frame/StartupRules.h"
#include "platform/base/LargeHeapPages.h"
#include "platform/files/FileReplace.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QIcon>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

#ifndef KX_VERSION
#define KX_VERSION "unknown"
#endif

const char* const kUsage =
    "Usage: kalvex [FILE]\n"
    "       kalvex /CONVERT [/JOBS N] [/TIMEOUT S] [/PERWORKER N] WORD...\n"
    "       kalvex --help | --version\n"
    "\n"
    "Views, measures, dimensions and annotates 3D models and drawings. FILE is a Kalvex\n"
    "document (.qmx) or a model or drawing that a registered translator reads (DXF, DWG, SAT,\n"
    "STEP, IGES, STL, OBJ, glTF); without FILE the viewer starts with a new document. The\n"
    "viewer needs a window system.\n"
    "\n"
    "/CONVERT converts the drawings the WORDs name into NAME.qmx in the current folder, without\n"
    "a window or a display. Each WORD is one file name or a pattern with * and ? in its last\n"
    "part (quote it, so that the program matches it itself). An output at least as new as its\n"
    "drawing, and made from it, is skipped. Each drawing's outcome is appended to\n"
    "ConvertToQMX.log in the current folder, and each failure is also said on standard error.\n"
    "The exit code is 1 when any drawing failed, else 0.\n"
    "  /JOBS N        converts with N worker processes (default: the cores the program may\n"
    "                 run on)\n"
    "  /TIMEOUT S     stops a drawing's worker after S seconds (default 600)\n"
    "  /PERWORKER N   starts a fresh worker after every N drawings (default: a worker goes\n"
    "                 on until the run ends or a drawing ends it)\n"
    "/PLAN, /SHARD, /MERGE and /SHARDSIZE serve kalvex-slurm-convert, which converts on a\n"
    "Slurm cluster; --embedding serves kalvex-container.\n"
    "\n"
    "  --help         prints this text and exits\n"
    "  --version      prints the version and exits\n"
    "\n"
    "Environment:\n"
    "  KALVEX_REGISTRY_DIR  the folder of the registry that names the scene graph, the\n"
    "                       translators and the settings (default: $XDG_CONFIG_HOME/kalvex/\n"
    "                       registry, else ~/.config/kalvex/registry). A start, with a window\n"
    "                       or with /CONVERT, registers the translators of the installation.\n"
    "  XDG_CONFIG_HOME      see KALVEX_REGISTRY_DIR (an absolute path only)\n"
    "  TEMP                 the default folder of the translators' import logs\n"
    "  DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM\n"
    "                       the window system the viewer shows on; /CONVERT needs none\n"
    "  KALVEX_FIRST_FRAME_CLOCK\n"
    "                       when set, the viewer prints when its first picture is shown\n"
    "  TRELIX_REPORT_TIMES  when set, the exchange translator prints its stage times\n"
    "\n"
    "See kalvex(1), kalvex-slurm-convert(1), kalvex-thumbnailer(1) and kalvex-cadinfo(1).\n";

// --help and --version as the only word: answered before anything else starts, so they work
// without a display, a registry or a program folder. Null for any other command line.
const char* InformationAsked(int argc, char** argv) {
    if (argc != 2)
        return nullptr;
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)
        return kUsage;
    if (std::strcmp(argv[1], "--version") == 0)
        return "Kalvex " KX_VERSION "\n";
    return nullptr;
}

bool HasWindowSystem() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

int RunKalvex(int argc, char** argv) {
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
    if (!batch) {
        kx::SetMessageBoxHook(ShowLibraryMessageBox);
        // The installed launcher entry and the theme's icon name the window on the desktop.
        QGuiApplication::setDesktopFileName("kalvex");
        QGuiApplication::setWindowIcon(QIcon::fromTheme("kalvex"));
    }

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

} // namespace

int main(int argc, char** argv) {
    if (const char* text = InformationAsked(argc, argv)) {
        std::fputs(text, stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    // Memory can run out before the program's own guards stand (the registry, the command line,
    // the batch's plan): that is an error with a reason, not an abort.
    try {
        return RunKalvex(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("kalvex: out of memory\n", stderr);
        return 1;
    }
}
