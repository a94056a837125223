// What the user made is asked about before it could be lost, and a file that cannot be opened
// says why and leaves the open model alone: the main window under an X server with the real
// scene graph and Drafton, a note and a dimension placed by clicks, Exit and File > Open taken
// through the frame's commands with scripted answers.
#include "viewer/app/tests/MainWindowFixture.h"

#include "viewer/app/dialogs/CNoteDlg.h"
#include "viewer/document/TranslatorRegistration.h"
#include "viewer/core/CommandIds.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/FKalvexDimension.h"
#include "viewer/view/pane/CMyKalvexView.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class UnsavedChangesWindowTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        CSplashWnd::HideSplashScreen();
    }

    // A box saved as `name` in the test's folder, the document then emptied.
    std::string SavedBox(const std::string& name) {
        AddBox(Scene());
        const std::string path = root_ + "/" + name;
        EXPECT_TRUE(Doc()->OnSaveDocument(path));
        Doc()->OnNewDocument();
        return path;
    }
    // File > Open with the dialog answering `path`.
    void OpenThroughTheMenu(const std::string& path) {
        prompts_->paths.push_back(path);
        Run(ID_FILE_OPEN);
    }
    // The window point of a model point in the pane.
    static QPoint WindowPoint(CMyKalvexView* pane, const float p[3]) {
        int at[2];
        pane->ProjectPointToWindow(p[0], p[1], p[2], at);
        return QPoint(at[0], at[1]);
    }
    // The next modal Note dialog gets a title and OK.
    void AnswerNoteDialog(const QString& title) {
        auto* timer = new QTimer(frame_);
        QObject::connect(timer, &QTimer::timeout, [timer, title] {
            auto* dialog = dynamic_cast<CNoteDlg*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            timer->stop();
            timer->deleteLater();
            dialog->findChild<QLineEdit*>("1106")->setText(title);
            dialog->findChild<QPlainTextEdit*>("1003")->setPlainText("Check it");
            dialog->accept();
        });
        timer->start(20);
    }
    // A freehand note on the box's corner, placed as a user places one.
    void PlaceNote(CMyKalvexView* pane) {
        Run(ID_NOTE_FREEHAND);
        const float corner[3] = {10, 20, 30};
        const QPoint arrow = WindowPoint(pane, corner);
        QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, arrow);
        AnswerNoteDialog("Bracket");
        QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, arrow + QPoint(-120, 60));
    }
    // A straight-edge dimension on the box's top edge, then the job ended.
    void PlaceDimension(CMyKalvexView* pane) {
        Run(ID_DIM_STRAIGHT_EDGE);
        int at[2];
        pane->ProjectPointToWindow(5, 0, 30, at);
        const QPoint edge(at[0], at[1]);
        for (const QPoint& point : {edge + QPoint(1, 0), edge}) {
            QMouseEvent move(QEvent::MouseMove, QPointF(point), QPointF(pane->mapToGlobal(point)),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(pane, &move);
        }
        QTest::qWait(20);
        QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, edge);
        QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, edge + QPoint(0, 40));
        Run(ID_DIM_STRAIGHT_EDGE);
    }
    bool HasNote() {
        LONG note = 0, err = 0;
        Scene()->GetFirstNoteID(&note, &err);
        return err == 1;
    }
    int Dimensions() { return Doc()->m_graphObjList.GetCount(); }
};

// A note and a dimension added to an opened document, then Exit: the save question names the
// document; Yes writes both into it, No leaves the file as it was, Cancel keeps the window.
TEST_F(UnsavedChangesWindowTest, ExitAsksAboutANoteAndADimensionAddedToAnOpenedDocument) {
    struct Case {
        const char* name;
        int answer;
        bool closed;
        bool written;
    };
    const Case cases[] = {
        {"yes: saved", kx::IDYES, true, true},
        {"no: the file as it was", kx::IDNO, true, false},
        {"cancel: the window stays", kx::IDCANCEL, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = SavedBox("plate.qmx");
        const std::string before = Bytes(path);
        // Opening with nothing changed asks nothing but the file.
        prompts_->asked.clear();
        OpenThroughTheMenu(path);
        EXPECT_EQ(prompts_->asked, std::vector<std::string>{"open dialog Open"});
        ASSERT_FALSE(Doc()->IsModified());

        CMyKalvexView* pane = frame_->Pane(0, 0);
        Run(ID_VIEW_TOP);
        pane->ZoomFit(0);
        QTest::qWait(50);
        PlaceNote(pane);
        ASSERT_TRUE(HasNote());
        PlaceDimension(pane);
        ASSERT_EQ(Dimensions(), 1);
        EXPECT_TRUE(Doc()->IsModified());

        prompts_->asked.clear();
        prompts_->answers = {kx::IDYES, c.answer};
        Run(ID_APP_EXIT);
        EXPECT_EQ(prompts_->asked, (std::vector<std::string>{"exit", "save changes plate.qmx"}));
        EXPECT_EQ(frame_->isVisible(), !c.closed);
        EXPECT_EQ(Bytes(path) != before, c.written);
        if (!c.closed) {
            prompts_->answers = {kx::IDYES, kx::IDNO};
            frame_->close();
        }
        Stop();

        // What the file holds now, read by a fresh start.
        Start();
        CSplashWnd::HideSplashScreen();
        ASSERT_NE(app_->OpenDocumentFile(path), nullptr);
        EXPECT_EQ(HasNote(), c.written);
        EXPECT_EQ(Dimensions(), c.written ? 1 : 0);
        EXPECT_TRUE(messages_.empty()) << messages_.front();
        Stop();
        Start();
    }
}

// A file that cannot be read, chosen in File > Open over an opened model: one message names
// the file and says why, and the model, its name and the recent list stay as they were.
TEST_F(UnsavedChangesWindowTest, AFailedOpenSaysWhyAndKeepsTheModelAndTheRecentList) {
    ASSERT_EQ(RegisterTranslators(kBin + "/Translators").registered,
              (std::vector<std::string>{"libdrafton.so", "libtrelix.so"}));
    const std::string cad = KX_CAD_FIXTURES;
    struct Case {
        const char* name;
        std::string source; // cut short to `keep` bytes
        size_t keep;
        std::string file;
        std::string message; // the message's first line
        std::string reason;  // found in the message after it
    };
    const std::string cut = root_ + "/cut";
    const Case cases[] = {
        {"DWG R2018 cut in its page map", cad + "/dwg/AC1032_libredwg_2018-Line.dwg", 0x200,
         cut + ".dwg", "Error! Cannot import file '" + cut + ".dwg'.",
         "Error loading DWG: DWG R2018 (AC1032) drawing: the page map lies past the end of the "
         "file"},
        {"DXF cut in its header", cad + "/dxf/AC1009_libredwg_example_r12.dxf", 300, cut + ".dxf",
         "Error! Cannot import file '" + cut + ".dxf'.",
         "Error loading DXF: the file ends after group code 20 at line 37"},
        {"SAT cut in its bodies", cad + "/sat/v700_ezdxf_cube777.sat", 400, cut + ".sat",
         "Error! Cannot import file '" + cut + ".sat'.",
         "Error loading Acis File: the data is cut short inside a record (no \"#\" before the "
         "end)"},
        {"document that is no document", "", 0, cut + ".qmx",
         "Error! Cannot read the document '" + cut + ".qmx'.", "Cannot open file"},
    };
    const std::string box = SavedBox("box.qmx");
    OpenThroughTheMenu(box);
    ASSERT_EQ(TopNodes(), 1);
    const std::vector<std::string> recent = app_->RecentFiles().Entries();
    ASSERT_EQ(recent, std::vector<std::string>{box});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::ofstream out(c.file, std::ios::binary);
            out << (c.source.empty() ? std::string("no document at all")
                                     : Bytes(c.source).substr(0, c.keep));
        }
        messages_.clear();
        prompts_->asked.clear();
        OpenThroughTheMenu(c.file);
        EXPECT_EQ(prompts_->asked, std::vector<std::string>{"open dialog Open"});
        ASSERT_EQ(messages_.size(), 1u);
        const std::string& message = messages_[0];
        EXPECT_EQ(message.substr(0, message.find('\n')), c.message) << message;
        EXPECT_NE(message.find(c.reason, c.message.size()), std::string::npos) << message;
        EXPECT_EQ(TopNodes(), 1);
        EXPECT_EQ(Doc()->GetTitle(), "box.qmx");
        EXPECT_FALSE(Doc()->IsModified());
        EXPECT_EQ(app_->RecentFiles().Entries(), recent);
        EXPECT_EQ(frame_->windowTitle(), "box.qmx - Kalvex");
    }
}

} // namespace
