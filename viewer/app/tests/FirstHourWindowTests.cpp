// What a user meets in the first hour with the main window: the title names what is open and
// marks unsaved changes, an import's and a setting's notices go to the status bar and the
// message list instead of a box, Check For Updates answers without a network, and the Model
// Explorer shows a model's names whole and keeps its width between starts.
#include "viewer/app/tests/MainWindowFixture.h"

#include "viewer/app/dialogs/CMessagesDlg.h"
#include "viewer/app/dialogs/ParameterDialogs.h"
#include "viewer/app/explorer/CModelTreePage.h"
#include "viewer/app/explorer/ExplorerTree.h"
#include "viewer/app/frame/AppPrompts.h"
#include "viewer/app/services/UpdateCheck.h"
#include "viewer/core/CommandIds.h"
#include "viewer/core/Settings.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/TranslatorRegistration.h"

#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTcpServer>
#include <QToolBar>
#include <QTreeWidgetItemIterator>

#include <functional>

namespace {

class FirstHourWindowTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        CSplashWnd::HideSplashScreen();
        // The program folder of this test is the tests' own: register the program's
        // translators as the frame does at start.
        ASSERT_EQ(RegisterTranslators(kBin + "/Translators").registered,
                  (std::vector<std::string>{"libdrafton.so", "libtrelix.so"}));
    }
    // A fixture copied into the test's folder as `name`.
    std::string Copy(const std::string& source, const std::string& name) {
        const std::string path = root_ + "/" + name;
        QFile::remove(QString::fromStdString(path));
        EXPECT_TRUE(QFile::copy(QString::fromStdString(source), QString::fromStdString(path)));
        return path;
    }
    // File > Import with the dialog answering `path`.
    void Import(const std::string& path) {
        prompts_->paths.push_back(path);
        Run(ID_FILE_IMPORT);
    }
    // The title once the frame's idle tick has caught up with the document.
    void ExpectTitle(const QString& title) {
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return frame_->windowTitle() == title; }, kEffectDeadlineMs))
            << frame_->windowTitle().toStdString() << " instead of " << title.toStdString();
    }
    std::vector<std::string> Notices() {
        std::vector<std::string> texts;
        for (const CMessagesDlg::Entry& e : frame_->Messages()->Entries())
            texts.push_back(e.text.toStdString());
        return texts;
    }
    bool HasNotice(const std::string& part) {
        for (const std::string& text : Notices())
            if (text.find(part) != std::string::npos)
                return true;
        return false;
    }

    const std::string cad_ = KX_CAD_FIXTURES;
};

TEST_F(FirstHourWindowTest, TitleNamesTheFileAndMarksUnsavedChanges) {
    const std::string inchDrawing =
        Copy(cad_ + "/dxf/AC1021_skymakerolof_arrayed-holes.dxf", "floorplan.dxf");
    AddBox(Scene());
    const std::string plate = root_ + "/plate.qmx";
    ASSERT_TRUE(Doc()->OnSaveDocument(plate));
    Doc()->OnNewDocument();

    struct Step {
        const char* name;
        std::function<void()> act;
        QString title;
    };
    const Step steps[] = {
        {"a drawing opened", [&] { ASSERT_NE(app_->OpenDocumentFile(inchDrawing), nullptr); },
         "floorplan.dxf - Kalvex"},
        {"a drawing imported into it", [&] { Import(inchDrawing); }, "floorplan.dxf* - Kalvex"},
        {"a saved document opened",
         [&] {
             prompts_->answers = {kx::IDNO};
             ASSERT_NE(app_->OpenDocumentFile(plate), nullptr);
         },
         "plate.qmx - Kalvex"},
        {"a drawing imported into the saved document", [&] { Import(inchDrawing); },
         "plate.qmx* - Kalvex"},
        {"saved where the user says",
         [&] {
             prompts_->paths = {plate};
             Run(ID_FILE_SAVE);
         },
         "plate.qmx - Kalvex"},
        {"changed by a command", [&] { Doc()->SetModifiedFlag(true); }, "plate.qmx* - Kalvex"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        ExpectTitle(s.title);
    }
    // A document something was added to is a new one: its save asked where it goes.
    EXPECT_EQ(Doc()->GetPathName(), plate);
    EXPECT_TRUE(prompts_->paths.empty());
    Doc()->SetModifiedFlag(false);
    EXPECT_TRUE(messages_.empty()) << messages_.front();
}

// An inch drawing whose grid would be too fine, an R2018 drawing with kinds that cannot be
// drawn, and models whose files give no unit: all open without a box; what they tell is in the
// message list and the status bar.
TEST_F(FirstHourWindowTest, OpeningTellsByNoticeNotByBox) {
    struct Case {
        const char* name;
        std::string drawing;
        bool gridOn;
        std::string notice;
    };
    const Case cases[] = {
        {"inch drawing under a fine grid", cad_ + "/dxf/AC1021_skymakerolof_arrayed-holes.dxf",
         true, "Grid has been switched off"},
        {"STL model", std::string(KX_TEST_DATA) + "/cad3d/stl/trimesh_20mm-xyz-cube.stl", false,
         "trimesh_20mm-xyz-cube.stl: no units in the file; millimetres assumed"},
        {"R12 drawing", cad_ + "/dxf/AC1009_libredwg_example_r12.dxf", false,
         "AC1009_libredwg_example_r12.dxf: no units in the file; millimetres assumed"},
        {"R2018 drawing with undrawable kinds", cad_ + "/dwg/AC1032_acadsharp_sample.dwg", false,
         "cannot be drawn are left out (PDFUNDERLAY 1, SHAPE 1)"},
    };
    const int grid = g_bGridVisible, unit = g_nUnitOfMeasure, autoTop = g_bAutoSwitchTopView;
    const float step = g_fGridStep;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.clear();
        frame_->Messages()->Clear();
        g_bGridVisible = c.gridOn ? 1 : 0;
        g_nUnitOfMeasure = 1;
        g_fGridStep = 0.001f;
        g_bAutoSwitchTopView = 1; // the flat drawing is shown from the top, where grids are drawn
        if (Doc()->IsModified())
            prompts_->answers = {kx::IDNO};
        ASSERT_NE(app_->OpenDocumentFile(c.drawing), nullptr);
        Settle();
        ::RedrawAllViews();
        EXPECT_TRUE(QTest::qWaitFor([&] { return HasNotice(c.notice); }, kEffectDeadlineMs))
            << "notices: " << ::testing::PrintToString(Notices());
        EXPECT_TRUE(messages_.empty()) << messages_.front();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_FALSE(frame_->StatusPane(0)->text().isEmpty());
    }
    g_bGridVisible = grid;
    g_nUnitOfMeasure = unit;
    g_bAutoSwitchTopView = autoTop;
    g_fGridStep = step;

    // View > Messages shows the list, the newest last; Clear empties it.
    Run(ID_VIEW_MESSAGES);
    CMessagesDlg* list = frame_->Messages();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    ASSERT_GT(list->List()->count(), 0);
    EXPECT_NE(list->List()
                  ->item(list->List()->count() - 1)
                  ->text()
                  .toStdString()
                  .find("PDFUNDERLAY 1, SHAPE 1"),
              std::string::npos);
    list->findChild<QPushButton*>("ClearMessages")->click();
    EXPECT_EQ(list->List()->count(), 0);
    EXPECT_TRUE(list->Entries().empty());
}

// Check For Updates with no server to reach says why, within its time bound.
TEST_F(FirstHourWindowTest, CheckForUpdatesSaysWhyTheServerIsNotReached) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    WriteEnvironmentString("UpdateServer", "http://127.0.0.1:" + std::to_string(port));
    messages_.clear();
    QElapsedTimer clock;
    clock.start();
    Run(ID_HELP_CHECK_UPDATES);
    // A refused connection answers at once; the bound is what a silent server would cost.
    EXPECT_LE(clock.elapsed(), kUpdateTimeoutMs + kEffectDeadlineMs);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("127.0.0.1:" + std::to_string(port) +
                                " could not be reached: Connection refused"),
              std::string::npos)
        << messages_[0];
}

// The Model Explorer widens its name column, and itself, for the names of an assembly, and
// keeps the width the user gave it for the next start.
TEST_F(FirstHourWindowTest, ExplorerShowsNamesWholeAndKeepsItsWidth) {
    frame_->resize(1600, 1000);
    const std::string model =
        Copy(std::string(KX_TEST_DATA) + "/cad3d/step/pythonocc_as1-oc-214.stp", "as1.stp");
    ASSERT_NE(app_->OpenDocumentFile(model), nullptr);
    ExplorerTree* tree = frame_->ModelPage()->Tree();
    tree->expandAll();
    // The longest name on screen, with the room its depth and picture take before it.
    const auto needed = [tree] {
        int most = 0;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            int depth = 0;
            for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
                ++depth;
            const int text = tree->fontMetrics().horizontalAdvance((*it)->text(0));
            most =
                std::max(most, (depth + 1) * tree->indentation() + tree->iconSize().width() + text);
        }
        return most;
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return tree->columnWidth(0) >= needed() &&
                   tree->columnWidth(0) <= tree->viewport()->width();
        },
        kEffectDeadlineMs))
        << "column " << tree->columnWidth(0) << ", names need " << needed() << ", viewport "
        << tree->viewport()->width();

    // The width the user drags the dock to is there at the next start.
    frame_->resizeDocks({frame_->ModelExplorer()}, {377}, Qt::Horizontal);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame_->ModelExplorer()->width() == 377; },
                                kEffectDeadlineMs));
    Doc()->SetModifiedFlag(false);
    Stop();
    Start();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return frame_->ModelExplorer()->width() == 377; }, kEffectDeadlineMs))
        << frame_->ModelExplorer()->width();
}

// Each dialog's title shows whole beside the title bar's buttons, and a tool window that a
// command shows sits clear of the toolbars.
TEST_F(FirstHourWindowTest, DialogTitlesShowWholeAndToolWindowsClearTheToolbars) {
    CSetCrossSectionPlaneDlg plane(frame_);
    CSetGridStepDlg gridStep(frame_);
    struct Case {
        const char* name;
        QWidget* window;
    };
    const Case cases[] = {
        {"Set Cross-Section Plane", &plane},
        {"Set Grid Step", &gridStep},
        {"Messages", frame_->Messages()},
    };
    QFont bold = QApplication::font();
    bold.setBold(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The width is set as the window shows, before the window system maps it.
        c.window->show();
        ASSERT_TRUE(c.window->isVisible());
        EXPECT_GE(c.window->width(),
                  QFontMetrics(bold).horizontalAdvance(c.window->windowTitle()) + 100);
        c.window->hide();
    }

    // Larger buttons (a high-density screen, a user's choice) make the toolbars taller than
    // the room the floating windows' fixed places leave above them.
    frame_->setIconSize(QSize(32, 32));
    for (QToolBar* bar : frame_->findChildren<QToolBar*>())
        bar->setIconSize(QSize(32, 32));
    Settle();
    int toolbarsBottom = 0;
    for (QToolBar* bar : frame_->findChildren<QToolBar*>())
        if (bar->isVisible() && frame_->toolBarArea(bar) == Qt::TopToolBarArea)
            toolbarsBottom =
                std::max(toolbarsBottom, bar->mapToGlobal(QPoint(0, bar->height())).y());
    ASSERT_GT(toolbarsBottom, 0);
    frame_->ShowMeasurementOutput(1);
    ASSERT_TRUE(frame_->MeasurementOutput()->isVisible());
    EXPECT_GE(frame_->MeasurementOutput()->frameGeometry().top(), toolbarsBottom);
    frame_->ShowMeasurementOutput(0);
}

// The Open and Save dialogs list a folder in detail, wide enough for names, sizes and dates,
// and Open offers every model the program reads first.
TEST_F(FirstHourWindowTest, FileDialogsShowDetailsAndAllModelsFirst) {
    struct Seen {
        QSize size;
        QFileDialog::ViewMode mode = QFileDialog::List;
        QString filter;
    };
    const auto look = [](Seen* seen) {
        QTimer::singleShot(0, [seen] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no file dialog";
                return;
            }
            seen->size = dialog->size();
            seen->mode = dialog->viewMode();
            seen->filter = dialog->selectedNameFilter();
            dialog->reject();
        });
    };
    DialogPrompts prompts(frame_);
    struct Case {
        const char* name;
        std::function<std::optional<std::string>()> ask;
        const char* filterStart;
    };
    const Case cases[] = {
        {"open", [&] { return prompts.AskOpenPath("Open", OpenDialogFilter(), root_); },
         "All Models (*.QMX *.qmx *.DXF *.dxf"},
        {"save",
         [&] { return prompts.AskSavePath("Save As", "Kalvex Files (*.qmx)", "qmx", root_); },
         "Kalvex Files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        look(&seen);
        EXPECT_EQ(c.ask(), std::nullopt);
        EXPECT_GE(seen.size.width(), 900);
        EXPECT_GE(seen.size.height(), 560);
        EXPECT_EQ(seen.mode, QFileDialog::Detail);
        EXPECT_TRUE(seen.filter.startsWith(c.filterStart)) << seen.filter.toStdString();
    }
}

} // namespace
