// The picture exports of a pane with the real scene graph: a red cube on the user's background
// written as JPEG and BMP and read back, the scene graph told the background the picture was
// cleared with, a failed write reported, and the clipboard copy of the pane.
#include "viewer/view/tests/ViewWindowFixture.h"

#include "viewer/core/CommandIds.h"
#include "viewer/view/popups/PopupMenus.h"
#include "viewer/view/panebase/ViewHost.h"
#include "viewer/view/tests/PictureFileReading.h"

#include <QClipboard>
#include <QGuiApplication>

#include <filesystem>

namespace {

using picture_files::DecodeJpeg;
using picture_files::ReadAll;

// Drives a CMyKalvexView's JPEG, BMP and clipboard picture commands through a recording view host.
// ExportHost answers the export dialog with its path, where an unset path acts as cancel, and
// records the dialogs, the prompts and the hide/show calls around the copy. PictureExportTest
// installs that host for each test and removes it in TearDown. SetUp sets the background to (0.2,
// 0.4, 0.6), adds a cube and makes a 301 x 200 top view at distance 8, so every test reads back a
// red model on a background of 51, 102, 153.
class ExportHost : public StandInViewHost {
public:
    void ShowPrompt(const std::string& text) override { prompts.push_back(text); }
    std::optional<std::string> AskExportPath(const std::string& title, const std::string& filter,
                                             const std::string& extension) override {
        dialogs.push_back(title + "|" + filter + "|" + extension);
        return path;
    }
    // Returns 5 so the copy test can check that ShowFloatingWindows gets back the count that
    // hiding returned.
    int HideFloatingWindows() override {
        calls.push_back("hide");
        return 5;
    }
    void ShowFloatingWindows(int shown) override {
        calls.push_back("show " + std::to_string(shown));
    }

    // The answer to the export dialog; when unset the command behaves as cancelled and writes
    // nothing.
    std::optional<std::string> path;
    std::vector<std::string> dialogs, prompts, calls;
};

class PictureExportTest : public ViewWindowTest {
protected:
    void SetUp() override {
        ViewWindowTest::SetUp();
        InstallViewHost(&host_);
        // 0.2, 0.4 and 0.6 scale to 51, 102 and 153 out of 255, the corner colour the tests
        // expect.
        g_BackgroundColor[0] = 0.2f;
        g_BackgroundColor[1] = 0.4f;
        g_BackgroundColor[2] = 0.6f;
        AddCube(1, 0, 0);
        view_ = MakeView(301, 200);
        view_->Camera().m_dDistance = 8;
        view_->SetViewType(kViewTop);
    }
    void TearDown() override {
        InstallViewHost(nullptr);
        ViewWindowTest::TearDown();
    }
    std::string PathOf(const char* name) const { return root_ + "/" + name; }

    ExportHost host_;
    CMyKalvexView* view_ = nullptr;
};

TEST_F(PictureExportTest, JpegAndBmpShowTheModelOnTheUsersBackground) {
    struct Case {
        int id;
        const char* file;
        const char* dialog;
        const char* prompt;
        // JPEG gets 12 levels of slack because its coding is lossy and BMP gets 3; the shaded
        // model's centre gets 60 more on top of either.
        int tolerance;
    } cases[] = {
        {ID_EXPORT_JPEG, "view.jpg", "Export Jpeg|Jpeg Files (*.jpg)|jpg", "Exporting Jpeg...", 12},
        {ID_EXPORT_BMP, "view.bmp", "Export BMP|BMP Files (*.bmp)|bmp", "Exporting BMP...", 3},
    };
    for (const Case& c : cases) {
        host_.path = PathOf(c.file);
        host_.dialogs.clear();
        host_.prompts.clear();
        ASSERT_TRUE(view_->ExecuteCommand(c.id));
        EXPECT_EQ(host_.dialogs, std::vector<std::string>{c.dialog});
        // Each export shows its prompt and then clears it with an empty one.
        EXPECT_EQ(host_.prompts, (std::vector<std::string>{c.prompt, ""}));
        EXPECT_TRUE(messages_.empty()) << messages_.front();
        const std::string bytes = ReadAll(*host_.path);
        QImage picture;
        // JPEG is decoded through picture_files and must carry three colour components; BMP must
        // start with the BM signature and load through Qt.
        if (c.id == ID_EXPORT_JPEG) {
            int components = 0;
            picture = DecodeJpeg(bytes, &components);
            EXPECT_EQ(components, 3);
        } else {
            ASSERT_GE(bytes.size(), 58u);
            EXPECT_EQ(bytes.substr(0, 2), "BM");
            ASSERT_TRUE(picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                                             static_cast<int>(bytes.size()), "BMP"));
        }
        ASSERT_EQ(picture.size(), QSize(301, 200)) << c.file;
        // Pixel (150, 100) is the pane's centre, where the cube is drawn, and (3, 3) is plain
        // background.
        EXPECT_TRUE(Near(picture.pixelColor(150, 100), QColor(255, 0, 0), c.tolerance + 60))
            << c.file << " " << picture.pixelColor(150, 100).name().toStdString();
        EXPECT_TRUE(Near(picture.pixelColor(3, 3), QColor(51, 102, 153), c.tolerance))
            << c.file << " " << picture.pixelColor(3, 3).name().toStdString();
        // The scene graph fills with the colour the picture was cleared with.
        // (The root passes it down to the cube's instance, which can be asked.)
        float r = 0, g = 0, b = 0;
        LONG instance = 0, err = 0;
        sg_->GetFirstChild(0, &instance, &err);
        sg_->GetBackgroundColor(instance, &r, &g, &b, &err);
        EXPECT_FLOAT_EQ(r, 0.2f);
        EXPECT_FLOAT_EQ(b, 0.6f);
        // The export leaves its render flag and offscreen width back at 0.
        EXPECT_EQ(g_bRenderingForExport, 0);
        EXPECT_EQ(g_nOffscreenWidth, 0);
    }
}

TEST_F(PictureExportTest, AFailedWriteIsReportedAndCancelWritesNothing) {
    struct Case {
        int id;
        const char* message;
    } cases[] = {{ID_EXPORT_JPEG, "Jpeg write error"}, {ID_EXPORT_BMP, "Bitmap write error"}};
    for (const Case& c : cases) {
        messages_.clear();
        // The folder does not exist, so the write fails, and the check below shows the command
        // does not create it.
        host_.path = PathOf("missing-folder/view.pic");
        ASSERT_TRUE(view_->ExecuteCommand(c.id));
        // The box gives the reason after the failure, naming the file.
        EXPECT_EQ(messages_, std::vector<std::string>{std::string(c.message) + "\ncannot write " +
                                                      *host_.path + ": No such file or directory"});
        EXPECT_FALSE(std::filesystem::exists(root_ + "/missing-folder"));
    }
    messages_.clear();
    // With no path the dialog counts as cancelled: no prompt, no message box and no file.
    host_.path.reset();
    host_.prompts.clear();
    ASSERT_TRUE(view_->ExecuteCommand(ID_EXPORT_BMP));
    EXPECT_TRUE(host_.prompts.empty());
    EXPECT_TRUE(messages_.empty());
}

TEST_F(PictureExportTest, CopyPutsThePanesPictureOnTheClipboardWithTheWindowsHiddenMeanwhile) {
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(view_->ExecuteCommand(ID_EDIT_COPY_IMAGE));
    // The floating windows are hidden for the grab and shown again with the 5 that hiding
    // returned.
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"hide", "show 5"}));
    EXPECT_EQ(host_.prompts, (std::vector<std::string>{"Copying image to Clipboard", ""}));
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_EQ(copied.size(), QSize(301, 200));
    EXPECT_TRUE(Near(copied.pixelColor(150, 100), QColor(255, 0, 0), 60));
}

} // namespace
