// The pane's picture out of the program: the file exports, the clipboard and printing.
#include "viewer/view/output/PaneOutput.h"

#include "viewer/core/CommandIds.h"
#include "viewer/core/CommandTarget.h"
#include "viewer/core/PageFit.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/SceneQueries.h"
#include "platform/files/FileReplace.h"
#include "platform/ui/MessageBox.h"
#include "viewer/view/output/OffscreenRenderer.h"
#include "viewer/view/output/PictureFiles.h"
#include "viewer/view/feedback/ModelLabels.h"
#include "viewer/view/panebase/ViewHost.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QOpenGLWidget>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QTemporaryDir>

#include <GL/gl.h>

#include <optional>

const char kPaintErrorText[] =
    "Unexpected error updating the display.\nIt is likely the case that the graphic database is "
    "corrupted.\nPlease exit Kalvex and try again.";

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

const char kPrintErrorText[] = "Error! Cannot print.";
// The pane prints as one page.
constexpr int kPageCount = 1;

// While a page is printed into a PDF file: the printer writes into a temporary folder, and
// Commit makes that file the target. Printers of other kinds, and a print preview (which paints
// through an engine of its own), are left as they are.
class PdfFileGuard {
public:
    explicit PdfFileGuard(QPrinter* printer) : m_printer(printer) {
        const QPaintEngine* engine = printer->paintEngine();
        if (printer->outputFormat() != QPrinter::PdfFormat || printer->outputFileName().isEmpty() ||
            !engine || engine->type() != QPaintEngine::Pdf)
            return;
        m_target = printer->outputFileName();
        m_folder.emplace();
        if (m_folder->isValid())
            printer->setOutputFileName(Printed());
    }
    ~PdfFileGuard() {
        if (!m_target.isEmpty())
            m_printer->setOutputFileName(m_target);
    }
    PdfFileGuard(const PdfFileGuard&) = delete;
    PdfFileGuard& operator=(const PdfFileGuard&) = delete;

    // False, with the reason, when no temporary folder could be had.
    bool Ready(std::string* why) const {
        if (m_target.isEmpty() || m_folder->isValid())
            return true;
        *why = "no temporary folder: " + m_folder->errorString().toStdString();
        return false;
    }
    // The printed file becomes the target; false, with the reason, when it cannot (the target is
    // then as it was).
    bool Commit(std::string* why) {
        if (m_target.isEmpty())
            return true;
        QFile printed(Printed());
        if (!printed.open(QIODevice::ReadOnly)) {
            *why = "the printed page could not be read back";
            return false;
        }
        const QByteArray bytes = printed.readAll();
        return kx::ReplaceFile(QFile::encodeName(m_target).toStdString(),
                               std::string_view(bytes.constData(), bytes.size()), why);
    }

private:
    QString Printed() const { return m_folder->filePath("page.pdf"); }

    QPrinter* m_printer;
    QString m_target;                      // empty: nothing redirected
    std::optional<QTemporaryDir> m_folder; // made only when something is redirected
};

// While the page's picture draws: its pixels per millimetre where it lands on the paper, so
// lineweights come out in millimetres; the screen's again afterwards, however the drawing ends.
class PagePixelsScope {
public:
    PagePixelsScope(int pictureWidth, const PagePlacement& place, int printerDpi) {
        if (place.width > 0 && printerDpi > 0)
            g_dOffscreenPixelsPerMm =
                pictureWidth / (place.width * kMillimetresPerInch / printerDpi);
    }
    ~PagePixelsScope() { g_dOffscreenPixelsPerMm = 0; }
    PagePixelsScope(const PagePixelsScope&) = delete;
    PagePixelsScope& operator=(const PagePixelsScope&) = delete;

private:
    static constexpr double kMillimetresPerInch = 25.4;
};

void ReportPrintError(const std::string& why) {
    kx::MessageBox(why.empty() ? kPrintErrorText : kPrintErrorText + std::string("\n") + why,
                   "Kalvex", kx::MB_OK | kx::MB_ICONERROR);
}

} // namespace

void PaneOutput::BindCommands() {
    m_commands.OnCommand(ID_EXPORT_BMP, [this] { ExportBmp(); });
    m_commands.OnCommand(ID_EXPORT_JPEG, [this] { ExportJpeg(); });
    m_commands.OnCommand(ID_EDIT_COPY_IMAGE, [this] { CopyPicture(); });
    for (int id : {ID_EXPORT_BMP, ID_EXPORT_JPEG, ID_EDIT_COPY_IMAGE})
        m_commands.OnUpdate(id, [this](CmdUI& ui) { UpdatePictureCommand(ui); });
    m_commands.OnCommand(ID_FILE_PRINT, [this] { Print(); });
    m_commands.OnCommand(ID_FILE_PRINT_PREVIEW, [this] { PrintPreview(); });
    for (int id : {ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW})
        m_commands.OnUpdate(id, [this](CmdUI& ui) { UpdatePictureCommand(ui); });
}

void PaneOutput::UpdatePictureCommand(CmdUI& ui) {
    ui.Enable(!SceneIsEmpty(m_pane.SceneGraph()));
}

QImage PaneOutput::RenderOffscreen(int width, int height, const float clearColor[3], bool forExport,
                                   ProjectionState* labelsLeft) {
    OffscreenScope offscreen(width, height,
                             forExport ? g_bRenderingForExport : g_bRenderingOffscreen);
    const double paneWidth = m_pane.Camera().m_dViewportWidth;
    const LabelScaleScope labelScale(paneWidth > 0 ? width / paneWidth : 1);
    ProjectionState projection{};
    QString error;
    QImage picture = OffscreenRenderer::Instance().Render(
        m_window.context(), width, height,
        [&] {
            const PaneDrawing::FrameScope frame(m_pane);
            glViewport(0, 0, width, height);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            glClearColor(clearColor[0], clearColor[1], clearColor[2], 1);
            m_pane.DrawScene(1, 0);
            projection = m_pane.LabelProjection();
        },
        [&](QImage& image) {
            if (labelsLeft) {
                *labelsLeft = projection;
                return;
            }
            QPainter painter(&image);
            m_pane.DrawModelLabels(&painter, projection, height);
        },
        &error);
    if (picture.isNull())
        kx::MessageBox(error.toStdString(), "Kalvex", kx::MB_OK | kx::MB_ICONERROR);
    return picture;
}

void PaneOutput::ExportPicture(const PictureKind& kind) {
    const std::optional<std::string> path =
        GetViewHost().AskExportPath(kind.title, kind.filter, kind.extension);
    if (!path)
        return;
    GetViewHost().ShowPrompt(kind.prompt);
    ExportScope scope;
    try {
        const int width = static_cast<int>(m_pane.Camera().m_dViewportWidth);
        const int height = static_cast<int>(m_pane.Camera().m_dViewportHeight);
        const QImage picture = RenderOffscreen(width, height, g_BackgroundColor, true);
        if (picture.isNull())
            return;
        // The screen's colour depth: 32 bits where it has them, else 24.
        const int screenBits = m_window.screen() && m_window.screen()->depth() >= 32 ? 32 : 24;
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

void PaneOutput::ExportBmp() {
    static const PictureKind bmp{
        "Export BMP",
        "BMP Files (*.bmp)",
        "bmp",
        "Exporting BMP...",
        "Bitmap write error",
        [](const QImage& picture, int bits, std::string*) { return BmpFile(picture, bits); }};
    ExportPicture(bmp);
}

void PaneOutput::ExportJpeg() {
    static const PictureKind jpeg{"Export Jpeg",
                                  "Jpeg Files (*.jpg)",
                                  "jpg",
                                  "Exporting Jpeg...",
                                  "Jpeg write error",
                                  [](const QImage& picture, int, std::string* why) {
                                      return JpegFile(picture, kJpegQuality, why);
                                  }};
    ExportPicture(jpeg);
}

void PaneOutput::CopyPicture() {
    ViewHost& host = GetViewHost();
    const int hidden = host.HideFloatingWindows();
    host.ShowPrompt("Copying image to Clipboard");
    // What the pane shows, its frame and labels included.
    QGuiApplication::clipboard()->setImage(m_window.grabFramebuffer());
    host.ShowFloatingWindows(hidden);
    host.ShowPrompt("");
}

bool PaneOutput::PreparePrinting(QPrinter* printer, bool preview) {
    return preview || GetViewHost().AskPrint(*printer, kPageCount);
}

void PaneOutput::Print() {
    QPrinter* printer = GetViewHost().Printer();
    if (!printer || !PreparePrinting(printer, false))
        return;
    PrintPage(printer);
}

void PaneOutput::PrintPreview() {
    QPrinter* printer = GetViewHost().Printer();
    if (!printer || !PreparePrinting(printer, true))
        return;
    GetViewHost().ShowPrintPreview(*printer, [this](QPrinter* target) { PrintPage(target); });
}

void PaneOutput::PrintPage(QPrinter* printer) {
    const int width = 2 * static_cast<int>(m_pane.Camera().m_dViewportWidth);
    const int height = 2 * static_cast<int>(m_pane.Camera().m_dViewportHeight);
    try {
        static const float paper[3] = {1, 1, 1};
        const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
        const PagePlacement place = FitToPage(width, height, page.width(), page.height());
        QImage picture;
        ProjectionState projection{};
        {
            const PagePixelsScope pagePixels(width, place, printer->resolution());
            picture = RenderOffscreen(width, height, paper, false, &projection);
        }
        if (picture.isNull())
            return;
        PdfFileGuard pdf(printer);
        std::string why;
        if (!pdf.Ready(&why))
            return ReportPrintError(why);
        QPainter painter;
        if (!painter.begin(printer))
            return ReportPrintError("");
        const QRect target(place.x, place.y, place.width, place.height);
        painter.drawImage(target, picture);
        DrawPageLabels(painter, target, width, height, projection, printer->resolution());
        if (!painter.end() || !pdf.Commit(&why))
            ReportPrintError(why);
    } catch (...) {
        kx::MessageBox(kPaintErrorText, "Kalvex", kx::MB_OK | kx::MB_ICONWARNING);
    }
}

void PaneOutput::DrawPageLabels(QPainter& painter, const QRect& place, int width, int height,
                                const ProjectionState& projection, int dpi) {
    if (place.width() <= 0 || place.height() <= 0 || dpi <= 0 || width <= 0 || height <= 0)
        return;
    // Drawn by the printer itself rather than into the picture, so the letters are as sharp as
    // the page allows whatever the picture's own resolution.
    constexpr double kMillimetresPerInch = 25.4;
    const double picturePixelsPerMm = width / (place.width() * kMillimetresPerInch / dpi);
    const LabelScaleScope labelScale(PrintedLabelScale(picturePixelsPerMm));
    painter.save();
    painter.setClipRect(place);
    painter.translate(place.x(), place.y());
    painter.scale(static_cast<double>(place.width()) / width,
                  static_cast<double>(place.height()) / height);
    m_pane.DrawModelLabels(&painter, projection, height);
    painter.restore();
}
