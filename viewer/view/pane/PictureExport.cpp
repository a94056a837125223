// The pane's picture out of the program: BMP and JPEG files rendered again off screen at the
// pane's client size on the user's background, and the clipboard from what the screen shows.
// A file is written beside the target and renamed over it, so a failed export leaves an existing
// picture as it was.
#include "viewer/view/pane/CMyKalvexView.h"

#include "viewer/core/CommandIds.h"
#include "viewer/core/ViewerState.h"
#include "platform/files/FileReplace.h"
#include "platform/ui/MessageBox.h"
#include "viewer/view/output/PictureFiles.h"
#include "viewer/view/panebase/ViewHost.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScreen>

namespace {

// The export flags and the prompt back to "not exporting" however the export ends.
struct ExportScope {
    ~ExportScope() {
        g_bRenderingForExport = 0;
        g_nOffscreenWidth = 0;
        g_nOffscreenHeight = 0;
        GetViewHost().ShowPrompt("");
    }
};

} // namespace

struct CMyKalvexView::PictureExport {
    const char* title;
    const char* filter;
    const char* extension;
    const char* prompt;
    const char* writeError;
    // The file's bytes, or empty with the reason.
    std::string (*encode)(const QImage& picture, int screenBits, std::string* why);
};

void CMyKalvexView::RegisterPictureCommands() {
    OnCommand(ID_EXPORT_BMP, [this] { OnExportBmp(); });
    OnCommand(ID_EXPORT_JPEG, [this] { OnExportJpeg(); });
    OnCommand(ID_EDIT_COPY_IMAGE, [this] { OnEditCopy(); });
    for (int id : {ID_EXPORT_BMP, ID_EXPORT_JPEG, ID_EDIT_COPY_IMAGE})
        OnUpdate(id, [this](CmdUI& ui) { OnUpdatePictureCommand(ui); });
}

void CMyKalvexView::OnUpdatePictureCommand(CmdUI& ui) {
    ui.Enable(!HasEmptyScene());
}

void CMyKalvexView::ExportPicture(const PictureExport& kind) {
    const std::optional<std::string> path =
        GetViewHost().AskExportPath(kind.title, kind.filter, kind.extension);
    if (!path)
        return;
    GetViewHost().ShowPrompt(kind.prompt);
    ExportScope scope;
    try {
        const int width = static_cast<int>(Camera().m_dViewportWidth);
        const int height = static_cast<int>(Camera().m_dViewportHeight);
        const QImage picture = RenderOffscreen(width, height, g_BackgroundColor, true);
        if (picture.isNull())
            return;
        // The screen's colour depth: 32 bits where it has them, else 24.
        const int screenBits = screen() && screen()->depth() >= 32 ? 32 : 24;
        std::string why;
        const std::string bytes = kind.encode(picture, screenBits, &why);
        // The reason (a read-only folder, a full disk) follows the message.
        if (bytes.empty() || !kx::ReplaceFile(*path, bytes, &why))
            kx::MessageBox(why.empty() ? std::string(kind.writeError)
                                       : std::string(kind.writeError) + "\n" + why,
                           "Kalvex", kx::MB_OK | kx::MB_ICONEXCLAMATION);
    } catch (...) {
        kx::MessageBox(kPaintErrorText, "Kalvex", kx::MB_OK | kx::MB_ICONEXCLAMATION);
    }
}

void CMyKalvexView::OnExportBmp() {
    static const PictureExport bmp{
        "Export BMP",
        "BMP Files (*.bmp)",
        "bmp",
        "Exporting BMP...",
        "Bitmap write error",
        [](const QImage& picture, int bits, std::string*) { return BmpFile(picture, bits); }};
    ExportPicture(bmp);
}

void CMyKalvexView::OnExportJpeg() {
    static const PictureExport jpeg{"Export Jpeg",
                                    "Jpeg Files (*.jpg)",
                                    "jpg",
                                    "Exporting Jpeg...",
                                    "Jpeg write error",
                                    [](const QImage& picture, int, std::string* why) {
                                        return JpegFile(picture, kJpegQuality, why);
                                    }};
    ExportPicture(jpeg);
}

void CMyKalvexView::OnEditCopy() {
    ViewHost& host = GetViewHost();
    const int hidden = host.HideFloatingWindows();
    host.ShowPrompt("Copying image to Clipboard");
    // What the pane shows, its frame and labels included.
    QGuiApplication::clipboard()->setImage(GrabPicture());
    host.ShowFloatingWindows(hidden);
    host.ShowPrompt("");
}
