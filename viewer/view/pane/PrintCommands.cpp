// Printing the pane: File > Print and Print Preview on the printer the host keeps, and the page
// itself, drawn by the off-screen renderer at twice the pane's size on white paper and fitted to
// the printable area. A PDF printed to a file goes to a temporary file first and replaces the
// target only once whole, like every other file the program writes.
#include "viewer/view/pane/CMyKalvexView.h"

#include "viewer/core/CommandIds.h"
#include "viewer/core/PageFit.h"
#include "viewer/core/ViewerState.h"
#include "platform/files/FileReplace.h"
#include "platform/ui/MessageBox.h"
#include "viewer/view/panebase/ViewHost.h"

#include <QFile>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <optional>

namespace {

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

void CMyKalvexView::RegisterPrintCommands() {
    OnCommand(ID_FILE_PRINT, [this] { OnFilePrint(); });
    OnCommand(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
    for (int id : {ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW})
        OnUpdate(id, [this](CmdUI& ui) { OnUpdatePictureCommand(ui); });
}

bool CMyKalvexView::OnPreparePrinting(QPrinter* printer, bool preview) {
    return preview || GetViewHost().AskPrint(*printer, kPageCount);
}

void CMyKalvexView::OnFilePrint() {
    QPrinter* printer = GetViewHost().Printer();
    if (!printer || !OnPreparePrinting(printer, false))
        return;
    OnBeginPrinting(printer);
    OnDraw(printer);
    OnEndPrinting(printer);
}

void CMyKalvexView::OnFilePrintPreview() {
    QPrinter* printer = GetViewHost().Printer();
    if (!printer || !OnPreparePrinting(printer, true))
        return;
    OnBeginPrinting(printer);
    GetViewHost().ShowPrintPreview(*printer, [this](QPrinter* target) { OnDraw(target); });
    OnEndPrinting(printer);
}

void CMyKalvexView::OnDraw(QPrinter* printer) {
    const int width = 2 * static_cast<int>(Camera().m_dViewportWidth);
    const int height = 2 * static_cast<int>(Camera().m_dViewportHeight);
    try {
        static const float paper[3] = {1, 1, 1};
        const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
        const PagePlacement place = FitToPage(width, height, page.width(), page.height());
        QImage picture;
        {
            const PagePixelsScope pagePixels(width, place, printer->resolution());
            picture = RenderOffscreen(width, height, paper);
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
        painter.drawImage(QRect(place.x, place.y, place.width, place.height), picture);
        if (!painter.end() || !pdf.Commit(&why))
            ReportPrintError(why);
    } catch (...) {
        kx::MessageBox(kPaintErrorText, "Kalvex", kx::MB_OK | kx::MB_ICONWARNING);
    }
}
