// Printing a pane with the real scene graph into PDF files, read back by poppler's pdfinfo and
// pdftoppm: one landscape page holding the picture fitted to the printable area, a cancelled
// dialog printing nothing, an unwritable file reported with nothing left behind, the commands
// greyed on an empty scene; and a picture export keeping the screen's annotation colours.
#include "viewer/view/tests/ViewWindowFixture.h"

#include "viewer/core/CommandIds.h"
#include "viewer/core/ViewLooks.h"
#include "viewer/core/ViewerState.h"
#include "interfaces/SceneGraphCodes.h"
#include "viewer/document/FKalvexDistanceDim.h"
#include "viewer/view/panebase/ViewHost.h"

#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <filesystem>

namespace {

class PrintHost : public StandInViewHost {
public:
    PrintHost() : printer(QPrinter::HighResolution) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Landscape);
    }
    QPrinter* Printer() override { return &printer; }
    bool AskPrint(QPrinter& asked, int maxPage) override {
        dialogs.push_back(&asked == &printer ? maxPage : -1);
        return answer;
    }
    void UpdateCommand(CmdUI&) override {}
    // The preview paints its page onto the printer it is shown for, as the host's does.
    void ShowPrintPreview(QPrinter& shown, const std::function<void(QPrinter*)>& paint) override {
        paint(&shown);
    }

    QPrinter printer;
    bool answer = true;
    std::vector<int> dialogs; // the last page offered by each print dialog
};

// What a program prints on its standard output; empty when it cannot run or fails.
QString RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The smallest rectangle holding every pixel that is not white.
QRect InkBox(const QImage& page) {
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.red() < 200 || c.green() < 200 || c.blue() < 200)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

class PrintTest : public ViewWindowTest {
protected:
    void SetUp() override {
        ViewWindowTest::SetUp();
        InstallViewHost(&host_);
    }
    void TearDown() override {
        InstallViewHost(nullptr);
        ViewWindowTest::TearDown();
    }
    // The first page rasterised at `dpi`.
    QImage Rasterise(const std::string& pdf, int dpi) {
        const QString prefix = QString::fromStdString(root_ + "/page");
        RunTool("pdftoppm", {"-r", QString::number(dpi), "-f", "1", "-l", "1", "-singlefile",
                             QString::fromStdString(pdf), prefix});
        QImage page(prefix + ".ppm");
        std::filesystem::remove(prefix.toStdString() + ".ppm");
        return page;
    }
    std::vector<std::string> FilesInRoot() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(root_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    PrintHost host_;
};

// A pane of 300 x 200 in the top view, 8 units high: the cube of side 2 spans a quarter of the
// picture's height and a sixth of its width. Its aspect, 1.5, is wider than a landscape A4's
// printable area, so the picture takes the whole printable width.
TEST_F(PrintTest, PrintGivesOneLandscapePageWithThePictureFittedToThePrintableWidth) {
    AddCube(1, 0.5f, 0);
    CMyKalvexView* view = MakeView(300, 200);
    view->Camera().m_dDistance = 8;
    view->SetViewType(kViewTop);
    const std::string pdf = root_ + "/print.pdf";
    host_.printer.setOutputFileName(QString::fromStdString(pdf));

    ASSERT_TRUE(view->ExecuteCommand(ID_FILE_PRINT));
    EXPECT_EQ(host_.dialogs, std::vector<int>{1});
    EXPECT_TRUE(messages_.empty()) << messages_.front();
    EXPECT_EQ(host_.printer.outputFileName().toStdString(), pdf);
    EXPECT_EQ(g_bRenderingOffscreen, 0);
    EXPECT_EQ(g_nOffscreenHeight, 0);

    const QString info = RunTool("pdfinfo", {QString::fromStdString(pdf)});
    ASSERT_FALSE(info.isEmpty()) << "pdfinfo could not read the file";
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains("(A4)")) << info.toStdString();

    const int dpi = 40;
    const QImage page = Rasterise(pdf, dpi);
    ASSERT_FALSE(page.isNull());
    ASSERT_GT(page.width(), page.height());
    const QRectF paint = host_.printer.pageLayout().paintRect(QPageLayout::Inch);
    const double printedWidth = paint.width() * dpi;
    const QRect cube = InkBox(page);
    ASSERT_FALSE(cube.isEmpty()) << "the page is blank";
    // The cube in its own colour, as a face square to the view shows it, the rest of the picture
    // white paper.
    EXPECT_TRUE(Near(page.pixelColor(cube.center()), QColor(255, 128, 0), 12))
        << page.pixelColor(cube.center()).name().toStdString();
    EXPECT_NEAR(cube.width(), printedWidth / 6, 3);
    EXPECT_NEAR(cube.height(), printedWidth / 1.5 / 4, 3);
    EXPECT_NEAR(cube.center().x(), paint.center().x() * dpi, 2);
    EXPECT_NEAR(cube.center().y(), paint.center().y() * dpi, 2);
}

TEST_F(PrintTest, CancellingThePrintDialogPrintsNothing) {
    AddCube(1, 0, 0);
    CMyKalvexView* view = MakeView();
    host_.printer.setOutputFileName(QString::fromStdString(root_ + "/print.pdf"));
    host_.answer = false;
    const std::vector<std::string> before = FilesInRoot();
    ASSERT_TRUE(view->ExecuteCommand(ID_FILE_PRINT));
    EXPECT_EQ(host_.dialogs, std::vector<int>{1});
    EXPECT_EQ(FilesInRoot(), before);
    EXPECT_TRUE(messages_.empty());
}

// A file that cannot be written is reported; nothing is left beside it, an existing file or
// folder of that name stays as it was, and the printer keeps the name the user chose.
TEST_F(PrintTest, AnUnwritablePdfIsReportedAndLeavesNothingBehind) {
    AddCube(1, 0, 0);
    CMyKalvexView* view = MakeView();
    std::filesystem::create_directory(root_ + "/folder.pdf");
    for (const std::string name : {"missing-folder/print.pdf", "folder.pdf"}) {
        SCOPED_TRACE(name);
        messages_.clear();
        const QString target = QString::fromStdString(root_ + "/" + name);
        host_.printer.setOutputFileName(target);
        const std::vector<std::string> before = FilesInRoot();
        ASSERT_TRUE(view->ExecuteCommand(ID_FILE_PRINT));
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].rfind("Error! Cannot print.\ncannot write ", 0), 0u) << messages_[0];
        EXPECT_EQ(FilesInRoot(), before);
        EXPECT_TRUE(std::filesystem::is_empty(root_ + "/folder.pdf"));
        EXPECT_EQ(host_.printer.outputFileName(), target);
        EXPECT_EQ(g_bRenderingOffscreen, 0);
    }
}

TEST_F(PrintTest, PrintPreviewAndPicturesAreGreyedWhileTheSceneIsEmpty) {
    CMyKalvexView* view = MakeView();
    const int ids[] = {ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_EXPORT_BMP, ID_EXPORT_JPEG,
                       ID_EDIT_COPY_IMAGE};
    for (int id : ids) {
        CmdUI ui(id);
        ASSERT_TRUE(view->UpdateCommand(ui));
        EXPECT_FALSE(ui.m_bEnabled) << id;
    }
    AddCube(1, 0, 0);
    for (int id : ids) {
        CmdUI ui(id);
        ASSERT_TRUE(view->UpdateCommand(ui));
        EXPECT_TRUE(ui.m_bEnabled) << id;
    }
}

// A distance dimension along y = -3 from x = -5 to 5 in the top view on a black background: a
// picture export draws its line in the screen's grey (a print draws it black, for the paper).
TEST_F(PrintTest, AnExportKeepsTheDimensionColoursOfTheScreen) {
    g_BackgroundColor[0] = g_BackgroundColor[1] = g_BackgroundColor[2] = 0;
    auto* dimension = new FKalvexDistanceDim;
    dimension->SetGeometry(-5, -3, 0, 5, -3, 0, 0, -3, 0);
    doc_->m_graphObjList.AddTail(dimension);
    struct ExportHost : PrintHost {
        std::optional<std::string> AskExportPath(const std::string&, const std::string&,
                                                 const std::string&) override {
            return path;
        }
        std::string path;
    };
    ExportHost host;
    host.path = root_ + "/dimension.bmp";
    InstallViewHost(&host);
    CMyKalvexView* view = MakeView(300, 200);
    view->Camera().m_dDistance = 8;
    view->SetViewType(kViewTop);
    ASSERT_TRUE(view->ExecuteCommand(ID_EXPORT_BMP));
    InstallViewHost(&host_);
    doc_->m_graphObjList.DeleteAll();
    ASSERT_TRUE(messages_.empty()) << messages_.front();
    QImage picture(QString::fromStdString(host.path));
    ASSERT_EQ(picture.size(), QSize(300, 200));
    // y = -3 is 75 pixels below the centre; x = -3, 75 pixels left of it, is clear of the label.
    int brightest = 0;
    for (int y = 170; y <= 180; ++y)
        brightest = std::max(brightest, picture.pixelColor(75, y).red());
    EXPECT_NEAR(brightest, 204, 3); // 0.8 of full, the screen's dimension line
}

// A black line of lineweight 0.70 mm is printed 0.70 mm wide: a pane of 500 x 375 prints a
// picture of 1000 x 750 across a 100 mm square page without margins, 10 of the picture's
// pixels to the millimetre, so the line takes 7 of them and about 8.3 pixels of the page
// rasterised at 300 dpi (drawn at the screen's 96 to the inch it would take 3, 0.3 mm).
TEST_F(PrintTest, ALineweightIsPrintedInMillimetres) {
    g_bGridVisible = 0;
    LONG instance = 0, part = 0, err = 0;
    sg_->CreatePartInstance(&instance);
    sg_->SetParent(instance, 0, &err);
    sg_->CreatePart(&part);
    sg_->SetPart(instance, part, &err);
    ASSERT_EQ(sg_->BeginPolyLine(part, &err), S_OK);
    sg_->SetLineStipple(part, ZelLineWeightCode(70), &err);
    float from[3] = {-4, 1, 0}, to[3] = {4, 1, 0};
    sg_->AddPolyLinePoint(part, from, &err);
    sg_->AddPolyLinePoint(part, to, &err);
    sg_->EndPolyLine(part, &err);
    sg_->SetPolyLineColor(part, 0, 0, 0, &err);
    CMyKalvexView* view = MakeView(500, 375);
    view->Camera().m_dDistance = 8;
    view->SetViewType(kViewTop);
    host_.printer.setPageSize(QPageSize(QSizeF(100, 100), QPageSize::Millimeter));
    host_.printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    const std::string pdf = root_ + "/line.pdf";
    host_.printer.setOutputFileName(QString::fromStdString(pdf));
    ASSERT_TRUE(view->ExecuteCommand(ID_FILE_PRINT));
    ASSERT_TRUE(messages_.empty()) << messages_.front();
    EXPECT_EQ(g_dOffscreenPixelsPerMm, 0) << "the screen's again after the page";

    const QImage page = Rasterise(pdf, 300);
    ASSERT_FALSE(page.isNull());
    // World x = 2 lies 187.5 of the picture's 1000 pixels right of its centre.
    const int column = static_cast<int>(page.width() * 687.5 / 1000);
    int longest = 0, run = 0;
    for (int y = 0; y < page.height(); ++y) {
        run = qGray(page.pixel(column, y)) < 128 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_GE(longest, 7);
    EXPECT_LE(longest, 10);
}

// The rows of `page` inside the dimension label's pale box that hold the text's black ink: the
// text's height in the page's pixels; 0 when there is no box.
int LabelInkHeight(const QImage& page) {
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.red() >= 245 && c.green() >= 245 && c.blue() >= 232 && c.blue() <= 246)
                box |= QRect(x, y, 1, 1);
        }
    if (box.isEmpty())
        return 0;
    int first = -1, last = -1;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (qGray(page.pixel(x, y)) < 60) { // the text, not the box's grey rim
                first = first < 0 ? y : first;
                last = y;
                break;
            }
    return first < 0 ? 0 : last - first + 1;
}

// A dimension's label printed (or previewed) on a 300 dpi page has capitals as tall as the
// setting says, whatever the picture's own pixels: a pane of 500 x 375 prints a picture of
// 1000 x 750 across a 100 mm page, 10 of its pixels to the millimetre, where the label at its
// screen size would be about 0.95 mm tall. "D = 10.00 mm" has no descender: its ink is its
// capitals' height.
TEST_F(PrintTest, ALabelIsPrintedAsTallAsTheSettingSays) {
    g_bGridVisible = 0;
    AddCube(1, 0.5f, 0);
    auto* dimension = new FKalvexDistanceDim;
    dimension->SetGeometry(-5, -3, 0, 5, -3, 0, 0, -3, 0);
    doc_->m_graphObjList.AddTail(dimension);
    CMyKalvexView* view = MakeView(500, 375);
    view->Camera().m_dDistance = 8;
    view->SetViewType(kViewTop);
    host_.printer.setPageSize(QPageSize(QSizeF(100, 100), QPageSize::Millimeter));
    host_.printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    constexpr int kDpi = 300;
    const struct {
        const char* path;
        int command;
        float millimetres;
        double pixels; // at 300 dpi
    } cases[] = {
        {"print", ID_FILE_PRINT, 2.5f, 29.5},
        {"print", ID_FILE_PRINT, 5.0f, 59.1},
        {"preview", ID_FILE_PRINT_PREVIEW, 2.5f, 29.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.millimetres));
        g_fPrintLabelHeightMm = c.millimetres;
        const std::string pdf = root_ + "/label.pdf";
        std::filesystem::remove(pdf); // each case prints its own
        host_.printer.setOutputFileName(QString::fromStdString(pdf));
        ASSERT_TRUE(view->ExecuteCommand(c.command));
        ASSERT_TRUE(messages_.empty()) << messages_.front();
        EXPECT_EQ(g_dOffscreenLabelScale, 0) << "the screen's size again after the page";
        const QImage page = Rasterise(pdf, kDpi);
        ASSERT_FALSE(page.isNull());
        EXPECT_NEAR(LabelInkHeight(page), c.pixels, 0.1 * c.pixels);
    }
    doc_->m_graphObjList.DeleteAll();
}

} // namespace
