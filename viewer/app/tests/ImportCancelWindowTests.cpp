// Cancel in the import's progress window once the read is done and the scene is being built:
// the main window under an X server with the real scene graph and the exchange translator, a
// large STL imported through File > Import over an opened model, and the progress window's
// Cancel button pressed half way through the mesh's triangles.
#include "viewer/app/tests/MainWindowFixture.h"

#include "testsupport/StlFiles.h"

#include "viewer/core/CommandIds.h"
#include "viewer/document/TranslatorRegistration.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

namespace {

class ImportCancelWindowTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        CSplashWnd::HideSplashScreen();
    }
    // Presses Cancel in the progress window once it says the scene is being built and its bar
    // has moved on from the build's start (the first slice of triangles is in).
    void CancelInTheBuild(bool* pressed) {
        auto* timer = new QTimer(frame_);
        QObject::connect(timer, &QTimer::timeout, [timer, pressed] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QProgressDialog*>(w);
                if (dialog == nullptr || dialog->labelText() != "Building the scene..." ||
                    dialog->value() <= 96)
                    continue;
                timer->stop();
                timer->deleteLater();
                dialog->findChild<QPushButton*>()->click();
                *pressed = true;
                return;
            }
        });
        timer->start(0);
    }
};

TEST_F(ImportCancelWindowTest, CancelDuringTheBuildKeepsTheModelAsItWas) {
    ASSERT_EQ(RegisterTranslators(kBin + "/Translators").registered,
              (std::vector<std::string>{"libdrafton.so", "libtrelix.so"}));
    AddBox(Scene());
    const std::string box = root_ + "/box.qmx";
    ASSERT_TRUE(Doc()->OnSaveDocument(box));
    Doc()->OnNewDocument();
    prompts_->paths.push_back(box);
    Run(ID_FILE_OPEN);
    ASSERT_EQ(TopNodes(), 1);
    const std::vector<std::string> recent = app_->RecentFiles().Entries();

    const std::string grid = root_ + "/grid.stl";
    WriteStlRowsOfTriangles(grid, 400000);
    bool pressed = false;
    CancelInTheBuild(&pressed);
    messages_.clear();
    prompts_->paths.push_back(grid);
    Run(ID_FILE_IMPORT);
    EXPECT_TRUE(pressed) << "the build never showed its progress";
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("\"grid.stl\" was cancelled; nothing was imported"),
              std::string::npos)
        << messages_[0];
    EXPECT_EQ(TopNodes(), 1);
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(Doc()->GetTitle(), "box.qmx");
    EXPECT_EQ(app_->RecentFiles().Entries(), recent);
    // The scene goes on taking models: the same file imported without a cancel comes in whole.
    messages_.clear();
    prompts_->paths.push_back(grid);
    Run(ID_FILE_IMPORT);
    EXPECT_TRUE(messages_.empty()) << messages_.front();
    EXPECT_EQ(TopNodes(), 2);
}

} // namespace
