// The help in the program's own window, with no web browser to be found: the Help menu's pages
// shown and readable, links between pages followed inside the window, and the links that leave
// the help answered with a plain warning.
#include "viewer/app/tests/MainWindowFixture.h"

#include "viewer/app/commands/CommandActions.h"
#include "viewer/app/dialogs/HelpWindow.h"
#include "viewer/app/services/HelpLinks.h"
#include "viewer/core/CommandIds.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

#include <optional>

namespace {

// The extensions of every file the program opens, as the help must name them.
const char* const kOpenedExtensions[] = {".qmx",  ".dxf", ".dwg", ".sat", ".step", ".stp",
                                         ".iges", ".igs", ".stl", ".obj", ".gltf", ".glb"};

// Fixture for the help tests: it points the program folder at the build's binaries and replaces
// PATH, BROWSER and DEFAULT_BROWSER for each test. Help pages therefore must show in the program's
// own window, and web links find no browser.
class HelpWindowTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The start took the test program's folder; the help pages are in the build's.
        g_szExeDir = kBin;
        // PATH holds one empty folder and nothing names a browser: the desktop finds none.
        const std::string empty = root_ + "/no-programs";
        // PATH names a folder that exists but holds nothing, so a search along it finds no
        // program.
        QDir().mkpath(QString::fromStdString(empty));
        // Each override lives in an optional so that TearDown can end them one by one, in the
        // reverse of the order they were set.
        path_.emplace("PATH", empty.c_str());
        browser_.emplace("BROWSER", nullptr);
        defaultBrowser_.emplace("DEFAULT_BROWSER", nullptr);
    }
    void TearDown() override {
        // The base closes the window first, while the environment is still the one the test ran
        // under; then the three overrides end.
        MainWindowTest::TearDown();
        defaultBrowser_.reset();
        browser_.reset();
        path_.reset();
    }

    // Null until a help command has built the window; the missing-folder test relies on that.
    HelpWindow* Help() const { return frame_->HelpPages(); }
    // Only the file name of the shown source is kept, without folder or fragment:
    // ".../Help/KeyboardAndMouse.html#arrows" gives "KeyboardAndMouse.html".
    QString Page() const { return QFileInfo(Help()->Browser()->source().toLocalFile()).fileName(); }
    QString Text() const { return Help()->Browser()->toPlainText(); }

    // Clicks the first link whose text is `text` as the user does: the mouse on its middle.
    void ClickLink(const QString& text) {
        QTextBrowser* browser = Help()->Browser();
        // Starts at the document's beginning; each find resumes after the previous match.
        QTextCursor found(browser->document());
        QTextCursor middle;
        while (true) {
            // A match that is plain text rather than a link is skipped, and the search goes on to
            // the next occurrence.
            found = browser->document()->find(text, found);
            // When no occurrence is left, the cursor is null and the ASSERT returns from this
            // helper without clicking.
            ASSERT_FALSE(found.isNull()) << "no link " << text.toStdString();
            middle = QTextCursor(browser->document());
            // The middle of the match: a match from 10 to 20 puts the cursor at 15, well inside
            // the link's characters rather than on its edge.
            middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
            if (middle.charFormat().isAnchor())
                break;
        }
        // The cursor is placed so that ensureCursorVisible scrolls the link into the viewport; the
        // click point is then taken from the cursor's rectangle in viewport coordinates.
        browser->setTextCursor(middle);
        browser->ensureCursorVisible();
        QTest::mouseClick(browser->viewport(), Qt::LeftButton, {},
                          browser->cursorRect(middle).center());
    }

private:
    // Emplaced in SetUp and reset in TearDown.
    std::optional<ScopedEnv> path_, browser_, defaultBrowser_;
};

// Each help command shows its own page, with its title and words, in a window that is not modal.
TEST_F(HelpWindowTest, HelpCommandsShowTheirPageInTheProgramsOwnWindow) {
    const struct {
        int id;
        const char* page;
        const char* title;
        std::vector<const char*> words;
    } cases[] = {
        {ID_HELP_QUICK_START,
         "QuickStart.html",
         "Kalvex Quick Start",
         {"STEP", "IGES", "STL", "OBJ", "glTF", "DWG", "R13 to R2018", "DXF", "SAB", "left mouse",
          "middle button", "Shift", "wheel", "Ctrl", "Ctrl+1 to Ctrl+8", "Press F"}},
        {ID_HELP_KEYBOARD_MOUSE,
         "KeyboardAndMouse.html",
         "Kalvex Keyboard and Mouse",
         {"Left drag", "Middle drag, or Shift + left drag", "Wheel",
          "about the point under the cursor", "Ctrl + left drag", "Right click", "Ctrl + Down",
          "Shift + Left, Right, Up, Down", "Esc"}},
        {ID_HELP_CONTENTS,
         "Index.html",
         "Kalvex Help",
         {"Quick Start", "Keyboard and Mouse", "STEP", "glTF", "R13 to R2018", "SAB"}},
        {ID_HELP_FAQ, "FAQ.html", "Kalvex F.A.Q.", {"Frequently asked questions"}},
    };
    // The same window is reused from case to case; each Run replaces the page it shows.
    for (const auto& c : cases) {
        Run(c.id);
        ASSERT_NE(Help(), nullptr) << c.page;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Help())) << c.page;
        // Run returned with the window still open, so the help does not hold the rest of the
        // program.
        EXPECT_FALSE(Help()->isModal()) << c.page;
        EXPECT_EQ(Page().toStdString(), c.page);
        EXPECT_EQ(Help()->windowTitle().toStdString(), c.title);
        for (const char* word : c.words)
            EXPECT_TRUE(Text().contains(word)) << c.page << " lacks " << word;
    }
    // One window serves every page, and nothing asked for a browser.
    EXPECT_EQ(frame_->findChildren<QDialog*>("HelpWindow").size(), 1);
    EXPECT_TRUE(messages_.empty()) << messages_.front();
}

// Format pages must name every extension the program opens; the keyboard page must name every
// shortcut the actions carry.
TEST_F(HelpWindowTest, PagesNameEveryFormatAndEveryKeyOfTheMenus) {
    const struct {
        int id;
        bool keys;
    } pages[] = {
        {ID_HELP_QUICK_START, false}, {ID_HELP_CONTENTS, false}, {ID_HELP_KEYBOARD_MOUSE, true}};
    for (const auto& p : pages) {
        Run(p.id);
        ASSERT_NE(Help(), nullptr);
        const QString text = Text();
        if (!p.keys) {
            for (const char* extension : kOpenedExtensions)
                EXPECT_TRUE(text.contains(extension)) << Page().toStdString() << " " << extension;
            continue;
        }
        // The keys the program really has, whatever the page was written from.
        int keys = 0;
        // Shortcuts come from the frame's live actions, so a key added to a menu but left out of
        // the page fails here.
        for (QAction* action : frame_->Actions()->findChildren<QAction*>())
            for (const QKeySequence& key : action->shortcuts()) {
                ++keys;
                // PortableText gives the spelling the page uses, such as "Ctrl+1".
                EXPECT_TRUE(text.contains(key.toString(QKeySequence::PortableText)))
                    << Page().toStdString() << " lacks " << key.toString().toStdString() << " ("
                    << action->text().toStdString() << ")";
            }
        // More than ten keys were found, so the loop cannot pass on an empty action set.
        EXPECT_GT(keys, 10);
    }
}

// The steps run in order, each click made on the page the previous step reached.
TEST_F(HelpWindowTest, LinksBetweenPagesOpenInTheWindowAndBackReturns) {
    Run(ID_HELP_CONTENTS);
    ASSERT_NE(Help(), nullptr);
    const struct {
        const char* link;
        const char* page;
        const char* fragment;
        const char* word;
    } steps[] = {
        {"Keyboard and Mouse", "KeyboardAndMouse.html", "", "Left drag"},
        {"Arrow keys in a view", "KeyboardAndMouse.html", "arrows", "Ctrl + Down"},
        {"Quick Start", "QuickStart.html", "", "middle button"},
        {"Back to the contents", "Index.html", "", "Files Kalvex opens"},
    };
    for (const auto& s : steps) {
        ClickLink(s.link);
        EXPECT_EQ(Page().toStdString(), s.page) << s.link;
        // An anchor link carries its fragment, "arrows" here; whole-page links leave it empty.
        EXPECT_EQ(Help()->Browser()->source().fragment().toStdString(), s.fragment) << s.link;
        EXPECT_TRUE(Text().contains(s.word)) << s.link;
    }
    // After Quick Start then Contents, one step back lands on QuickStart.html.
    Help()->Browser()->backward();
    EXPECT_EQ(Page().toStdString(), "QuickStart.html");
    EXPECT_TRUE(messages_.empty()) << messages_.front();
}

// A program folder of the test's own whose contents page links out of the help.
TEST_F(HelpWindowTest, LinksOutOfTheHelpAreRefusedOrNeedABrowser) {
    // A made-up program folder: Help/Index.html links to the web, to a page that does not exist,
    // to a file beside Help, and to a mail address.
    const QString program = QString::fromStdString(root_ + "/program");
    QDir().mkpath(program + "/Help");
    QFile secret(program + "/secret.html");
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("<p>not help</p>");
    secret.close();
    QFile index(program + "/Help/Index.html");
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("<html><head><title>Test Help</title></head><body>"
                "<p><a href=\"https://example.com/kalvex\">web page</a></p>"
                "<p><a href=\"Missing.html\">missing page</a></p>"
                "<p><a href=\"../secret.html\">outside the help</a></p>"
                "<p><a href=\"mailto:someone@example.com\">mail</a></p></body></html>");
    index.close();
    // Set only after the files are written and before Run, so the help command reads this folder.
    g_szExeDir = program.toStdString();

    Run(ID_HELP_CONTENTS);
    ASSERT_NE(Help(), nullptr);
    ASSERT_EQ(Page().toStdString(), "Index.html");
    const struct {
        const char* link;
        std::vector<const char*> says;
    } cases[] = {
        {"web page",
         {"Error! Web Browser Not Found", "https://example.com/kalvex", "needs a web browser"}},
        {"missing page", {"Error! Help File Not Found"}},
        {"outside the help", {"Error! Help Document Not Found"}},
        {"mail", {"Error! Help Document Not Found"}},
    };
    for (const auto& c : cases) {
        // Cleared per case, so each click must produce exactly one message of its own.
        messages_.clear();
        ClickLink(c.link);
        ASSERT_EQ(messages_.size(), 1u) << c.link;
        for (const char* words : c.says)
            EXPECT_NE(messages_[0].find(words), std::string::npos)
                << c.link << ": " << messages_[0];
        // The page stays as it was.
        EXPECT_EQ(Page().toStdString(), "Index.html") << c.link;
        // The original page is still shown; no link replaced it.
        EXPECT_TRUE(Text().contains("web page")) << c.link;
    }

    // Where the desktop has a browser, the web link goes to it and nothing is said.
    std::vector<QUrl> opened;
    // The fake opener stands for a desktop with a browser. The old opener is put back before the
    // asserts, because a failing ASSERT would return early and leave the fake in place.
    const UrlOpener old = SetUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        // Reporting success means the help has no cause to warn.
        return true;
    });
    messages_.clear();
    ClickLink("web page");
    SetUrlOpener(old);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl("https://example.com/kalvex"));
    EXPECT_TRUE(messages_.empty()) << messages_.front();
}

// A missing Help folder and a missing page each give their own message, and no help window shows.
TEST_F(HelpWindowTest, MissingHelpFolderOrPageIsSaidAndShowsNoWindow) {
    const QString program = QString::fromStdString(root_ + "/program");
    QDir().mkpath(program);
    g_szExeDir = program.toStdString();
    const struct {
        bool makeFolder;
        const char* says;
    } cases[] = {
        {false, "Error! Help File Path Not Found"},
        {true, "Error! Help File Not Found"},
    };
    for (const auto& c : cases) {
        // The folder is made only on the second pass, so the first pass has no Help folder at all.
        if (c.makeFolder)
            QDir().mkpath(program + "/Help");
        messages_.clear();
        Run(ID_HELP_QUICK_START);
        EXPECT_EQ(messages_, std::vector<std::string>{c.says});
        // The window may never have been built (null) or be built but hidden.
        EXPECT_TRUE(!Help() || !Help()->isVisible()) << c.says;
    }
}

} // namespace
