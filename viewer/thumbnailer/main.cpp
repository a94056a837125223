// kalvex-thumbnailer: the file manager's previews of models and drawings.
//
//   kalvex-thumbnailer [-s SIZE] [-t SECONDS] FILE OUT.png
//
// Writes a SIZE x SIZE PNG (default 256) of FILE, a .qmx document or any file a registered
// translator reads, to OUT.png. Needs no display: it draws off screen, on a surfaceless EGL
// context where the window system has no OpenGL. Gives up after SECONDS (default 10). Exit codes
// are ThumbnailResult's; on any failure OUT.png is not written and an existing one is kept.
#include "viewer/thumbnailer/Thumbnail.h"

#include "viewer/core/ProgramFolder.h"
#include "viewer/document/TranslatorRegistration.h"
#include "platform/files/FileReplace.h"

#include <QGuiApplication>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include <unistd.h>

namespace {

constexpr int kDefaultSize = 256;
constexpr int kLargestSize = 4096;
constexpr int kDefaultBudgetSeconds = 10;

void Usage() {
    std::fputs("usage: kalvex-thumbnailer [-s SIZE] [-t SECONDS] FILE OUT.png\n", stderr);
}

// A whole positive number up to `largest`, or 0.
int PositiveNumber(const char* text, int largest) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value <= 0 || value > largest)
        return 0;
    return static_cast<int>(value);
}

// A reader that hangs must not hold the file manager's queue: the budget ends the process.
// Nothing has been written to the target before the budget is called off.
void OnBudgetSpent(int) {
    static const char text[] = "kalvex-thumbnailer: the time budget ran out\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text, sizeof text - 1);
    _exit(kThumbnailTimedOut);
}

} // namespace

int main(int argc, char** argv) {
    kx::IgnoreFileSizeSignal();
    int size = kDefaultSize;
    int budget = kDefaultBudgetSeconds;
    int i = 1;
    for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
        if (std::strcmp(argv[i], "-s") == 0)
            size = PositiveNumber(argv[i + 1], kLargestSize);
        else if (std::strcmp(argv[i], "-t") == 0)
            budget = PositiveNumber(argv[i + 1], 24 * 3600);
        else
            size = 0;
        if (size == 0 || budget == 0) {
            Usage();
            return kThumbnailUsage;
        }
    }
    if (argc - i != 2) {
        Usage();
        return kThumbnailUsage;
    }
    const std::string source = argv[i];
    const std::string target = argv[i + 1];

    std::signal(SIGALRM, OnBudgetSpent);
    alarm(static_cast<unsigned>(budget));

    // Never a window: Qt's offscreen platform, whatever display the caller has.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication qt(argc, argv);
    QCoreApplication::setApplicationName("Kalvex");
    // Files and number texts are read in the C locale whatever the user's is.
    std::setlocale(LC_NUMERIC, "C");

    // The file manager may ask for a preview before the program has ever started: like the
    // program's start, this registers the program folder's translators, and the document
    // registers the scene graph beside them when the registry lacks it.
    g_szExeDir = ProgramFolderOf();
    if (!g_szExeDir.empty())
        RegisterTranslators(g_szExeDir + "/Translators");

    ThumbnailOutcome outcome;
    QImage picture;
    try {
        picture = DrawThumbnail(source, size, &outcome);
    } catch (const std::exception& failure) {
        // A reader or the drawing gave up in a way of its own: still no preview, and a reason.
        outcome.result = kThumbnailNoPicture;
        outcome.error = failure.what();
    }
    for (const std::string& message : outcome.messages)
        std::fprintf(stderr, "kalvex-thumbnailer: %s\n", message.c_str());
    if (picture.isNull()) {
        std::fprintf(stderr, "kalvex-thumbnailer: %s\n", outcome.error.c_str());
        return outcome.result;
    }
    // Past here the file is written whole or not at all, so the budget no longer applies.
    alarm(0);
    std::string error;
    if (!WriteThumbnail(picture, target, &error)) {
        std::fprintf(stderr, "kalvex-thumbnailer: %s\n", error.c_str());
        return kThumbnailNoPicture;
    }
    return kThumbnailWritten;
}
