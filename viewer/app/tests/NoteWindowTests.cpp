// A markup note as a user makes and follows one, in the program's main window under an X server
// with the real scene graph and the fonts installed here: placed freehand on a box with the Note
// dialog, saved, opened again, and its hyperlink icon double-clicked, which hands the link to the
// desktop's opener (a recording stand-in for the https scheme).
#include "viewer/app/tests/AppTestSupport.h"

#include "viewer/app/frame/CMainFrame.h"
#include "viewer/app/frame/CMyKalvexApp.h"
#include "viewer/app/dialogs/CNoteDlg.h"
#include "viewer/app/frame/CSplashWnd.h"
#include "viewer/core/CommandIds.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "platform/com/Bstr.h"
#include "viewer/view/pane/CMyKalvexView.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include <functional>

namespace {

// The desktop's opener of https links while a test runs: it keeps what it was asked to open.
// (The opener calls a named method of a Qt object: a text browser's link signal serves.)
class RecordingOpener {
public:
    RecordingOpener() {
        QObject::connect(&receiver_, &QTextBrowser::anchorClicked,
                         [this](const QUrl& url) { opened.push_back(url.toString()); });
        QDesktopServices::setUrlHandler("https", &receiver_, "anchorClicked");
    }
    ~RecordingOpener() { QDesktopServices::unsetUrlHandler("https"); }
    QStringList opened;

private:
    QTextBrowser receiver_;
};

class NoteWindowTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        app_ = std::make_unique<CMyKalvexApp>();
        ASSERT_EQ(app_->InitInstance({"kalvex"}), -1);
        auto prompts = std::make_unique<ScriptedPrompts>();
        prompts_ = prompts.get();
        app_->SetPrompts(std::move(prompts));
        frame_ = app_->GetMainFrame();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_));
        CSplashWnd::HideSplashScreen();
    }
    void TearDown() override {
        if (frame_ && frame_->isVisible()) {
            prompts_->answers.push_back(kx::IDYES);
            frame_->close();
        }
        if (app_ && app_->GetDocument())
            app_->GetDocument()->ResetSceneGraph();
        app_.reset();
        AppFixture::TearDown();
    }
    CMyKalvexDoc* Doc() { return app_->GetDocument(); }
    ISceneGraph* Scene() { return Doc()->GetSceneGraph(); }

    // The next modal Note dialog gets these values and OK.
    void AnswerNoteDialog(const QString& title, const QString& text, const QString& link) {
        auto* timer = new QTimer(frame_);
        QObject::connect(timer, &QTimer::timeout, [timer, title, text, link] {
            auto* dialog = dynamic_cast<CNoteDlg*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            timer->stop();
            timer->deleteLater();
            dialog->findChild<QLineEdit*>("1106")->setText(title);
            dialog->findChild<QPlainTextEdit*>("1003")->setPlainText(text);
            dialog->findChild<QLineEdit*>("1009")->setText(link);
            dialog->accept();
        });
        timer->start(20);
    }

    // The window point of a model point in the pane.
    static QPoint WindowPoint(CMyKalvexView* pane, const float p[3]) {
        int at[2];
        pane->ProjectPointToWindow(p[0], p[1], p[2], at);
        return QPoint(at[0], at[1]);
    }

    std::unique_ptr<CMyKalvexApp> app_;
    CMainFrame* frame_ = nullptr;
    ScriptedPrompts* prompts_ = nullptr;
};

TEST_F(NoteWindowTest, ANotesHyperlinkOpensAfterSavingAndOpeningAgain) {
    AddBox(Scene());
    CMyKalvexView* pane = frame_->Pane(0, 0);
    app_->Router().Route(ID_VIEW_TOP);
    pane->ZoomFit(0);
    QCoreApplication::processEvents();

    const char* link = "https://example.org/spec?id=7";
    app_->Router().Route(ID_NOTE_FREEHAND);
    EXPECT_EQ(g_nInteractionMode, MODE_NOTE_FREEHAND);
    const float corner[3] = {10, 20, 30};
    const QPoint arrow = WindowPoint(pane, corner);
    QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, arrow);
    AnswerNoteDialog("Bracket", "Check the radius", link);
    QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, arrow + QPoint(-120, 60));
    LONG note = 0, err = 0;
    Scene()->GetFirstNoteID(&note, &err);
    ASSERT_EQ(err, 1) << "the note was made";
    EXPECT_EQ(g_nInteractionMode, MODE_NONE);

    const std::string path = root_ + "/noted.qmx";
    ASSERT_TRUE(Doc()->OnSaveDocument(path));
    Doc()->OnNewDocument();
    ASSERT_NE(app_->OpenDocumentFile(path), nullptr);
    ::RedrawAllViews(); // the labels drawn, and their boxes told to the scene graph
    QCoreApplication::processEvents();

    Scene()->GetFirstNoteID(&note, &err);
    ASSERT_EQ(err, 1) << "the note came back";
    float arrowPoint[3], label[3];
    BSTR strings[6] = {};
    ULONG color = 0;
    tagZELLOGFONT font{};
    LONG clipped = 0, visible = 0, sectioned = 0;
    Scene()->GetNoteData(note, arrowPoint, label, &strings[0], &strings[1], &strings[2], &color,
                         &font, &strings[3], &strings[4], &clipped, &visible, &sectioned, &err);
    const std::string storedLink = kx::BstrToUtf8(strings[2]);
    for (BSTR s : strings)
        SysFreeString(s);
    EXPECT_EQ(storedLink, link);

    // The hyperlink icon: the right half of the icon box above the label's top left corner.
    RecordingOpener opener;
    const QPoint icon = WindowPoint(pane, label) + QPoint(26, -12);
    QTest::mouseDClick(pane, Qt::LeftButton, Qt::NoModifier, icon);
    (void)QTest::qWaitFor([&opener] { return !opener.opened.isEmpty(); }, kEffectDeadlineMs);
    EXPECT_EQ(opener.opened.join(' ').toStdString(), link);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no Note dialog on the link";
    EXPECT_TRUE(messages_.empty()) << messages_.front();
}

} // namespace
