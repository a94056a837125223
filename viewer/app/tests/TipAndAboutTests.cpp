// The Tip of the Day's reading of tips.txt with its profile entries, the Tip dialog, and the
// About box's texts and web-site button, on Qt's offscreen platform.
#include "viewer/app/tests/AppTestSupport.h"

#include "viewer/app/dialogs/CAboutDlg.h"
#include "viewer/app/dialogs/CTipDlg.h"
#include "viewer/app/services/HelpLinks.h"
#include "viewer/app/services/ResellerInfo.h"
#include "viewer/app/services/TipFile.h"
#include "viewer/core/Settings.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;

// Every TipTest works on one tips file under root_, and on the profile entries under "Tip"
// ("FilePos", "TimeStamp", "StartUp") that carry a reader's place and the start-up switch from one
// reader or dialog to the next.
class TipTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        path_ = root_ + "/tips.txt";
    }
    // Writes the file with a modification time of its own, `age` seconds in the past.
    void WriteTips(const std::string& text, int age = 100) {
        std::ofstream(path_, std::ios::binary) << text;
        // Back-dating by `age` makes two writes of the same text get different modification times:
        // PositionSurvivesAndAChangedFileStartsOver rewrites its file with age 10 instead of 100,
        // and the changed stamp sends the reader back to the first tip.
        fs::last_write_time(path_, fs::file_time_type::clock::now() - std::chrono::seconds(age));
    }
    // The tips one reader shows: its first and `more` further ones ("-" for none).
    std::vector<std::string> Read(int more) {
        // A new reader for each call takes up the stored FilePos, so consecutive Read calls
        // continue one after another as one reader would.
        TipReader reader(path_);
        std::vector<std::string> tips;
        // The loop includes `more`, so Read(n) returns n + 1 tips; Read(0) returns just the first.
        for (int i = 0; i <= more; ++i)
            tips.push_back(reader.NextTip().value_or("-"));
        return tips;
    }
    using Tips = std::vector<std::string>;
    std::string path_;
};

TEST_F(TipTest, SkippedLinesAndWrapAround) {
    struct Case {
        const char* name;
        std::string file;
        Tips tips;
    };
    // Lines starting with ";", a space or a tab, and empty lines, are skipped. A CR before LF does
    // not stay in the tip. After the last tip the reader wraps to the first. With no tip line,
    // NextTip has no value and Read shows "-".
    const Case cases[] = {
        {"one tip among comments", "; comment\n\none tip\n", {"one tip", "one tip", "one tip"}},
        {"wrap-around", "first\nsecond\n", {"first", "second", "first"}},
        {"blank, tab and CR LF lines", " indented\n\tindented\r\n\r\nonly\r\n", {"only", "only"}},
        {"no line end at the end", "a\nb", {"a", "b", "a"}},
        {"no tip line at all", "; only\n\n  \n", {"-", "-"}},
        {"empty file", "", {"-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting FilePos makes each case start at the top instead of where the previous case's
        // reader stopped.
        WriteProfileString("Tip", "FilePos", "0");
        WriteTips(c.file);
        // Size minus one, because Read counts the tips after the first.
        EXPECT_EQ(Read(static_cast<int>(c.tips.size()) - 1), c.tips);
    }
}

TEST_F(TipTest, PositionSurvivesAndAChangedFileStartsOver) {
    WriteTips("; tips\nfirst\nsecond\nthird\n");
    EXPECT_EQ(Read(0), Tips{"first"});
    // "; tips\n" is 7 bytes and "first\n" is 6, so after the first tip the stored position is 13:
    // the offset of "second".
    EXPECT_EQ(GetProfileString("Tip", "FilePos", ""), "13");
    EXPECT_EQ(GetProfileString("Tip", "TimeStamp", ""), FileTimeStamp(path_));
    EXPECT_EQ(Read(0), Tips{"second"});
    // After "second", Read(1) gives "third" and then wraps to "first".
    EXPECT_EQ(Read(1), (Tips{"third", "first"}));
    // Same text, a new modification time: the first tip again.
    WriteTips("; tips\nfirst\nsecond\nthird\n", 10);
    EXPECT_EQ(Read(0), Tips{"first"});
    // A position that cannot be reached is reported and the reading starts at the top.
    WriteProfileString("Tip", "FilePos", "-5");
    // A negative FilePos cannot be sought. SeekFailed reports it, yet reading still starts at the
    // top.
    TipReader reader(path_);
    EXPECT_TRUE(reader.SeekFailed());
    EXPECT_EQ(reader.NextTip(), "first");
}

TEST_F(TipTest, ALongLineIsCut) {
    // The 1500-character line is cut to kMaxTipLength. The next tip is "short", not the rest of
    // the long line.
    WriteTips(std::string(1500, 'x') + "\nshort\n");
    const Tips tips = Read(1);
    EXPECT_EQ(tips[0], std::string(kMaxTipLength, 'x'));
    EXPECT_EQ(tips[1], "short");
}

TEST_F(TipTest, DialogStoresTheStartUpSwitchAndHandlesFilesWithoutTips) {
    WriteTips("first\nsecond\n");
    EXPECT_TRUE(ShowTipsAtStartup());
    {
        // The dialog is scoped so that it is gone before the StartUp entry is checked below.
        CTipDlg dialog(nullptr, path_);
        EXPECT_EQ(dialog.TipText(), "first");
        EXPECT_TRUE(dialog.StartUpCheck()->isChecked());
        dialog.NextButton()->click();
        EXPECT_EQ(dialog.TipText(), "second");
        // The click unchecks the start-up box. Closing stores "1" under StartUp, and
        // ShowTipsAtStartup reads that as false.
        dialog.StartUpCheck()->click();
        dialog.findChild<QPushButton*>("Close")->click();
    }
    EXPECT_EQ(GetProfileString("Tip", "StartUp", ""), "1");
    EXPECT_FALSE(ShowTipsAtStartup());

    struct Case {
        const char* name;
        std::string file; // empty: no file
        QString text;
    };
    // A file with no tip line shows empty text, while a missing file shows kTipFileMissing. In
    // both cases Next is disabled.
    const Case cases[] = {
        {"no tip line", "; nothing\n\n", ""},
        {"no file", "", kTipFileMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing first leaves the "no file" case with no file left over from the case before.
        fs::remove(path_);
        if (!c.file.empty())
            WriteTips(c.file);
        CTipDlg dialog(nullptr, path_);
        EXPECT_EQ(dialog.TipText(), c.text);
        EXPECT_FALSE(dialog.NextButton()->isEnabled());
    }
}

// A tips file that is no regular file is refused at once, with a message, and the dialog opens
// as for a missing file; a FIFO would otherwise hold the program until some writer came.
TEST_F(TipTest, SpecialTipsFilesAreRefusedNotWaitedOn) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        std::vector<std::string> messages;
    };
    // A FIFO, a directory and an oversized file each give one message and the missing-file text. A
    // plain missing file gives the same text with no message.
    const Case cases[] = {
        {"fifo",
         [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         {"Trouble reading the tips file."}},
        {"directory",
         [](const std::string& p) { fs::create_directory(p); },
         {"Trouble reading the tips file."}},
        {"too long",
         [](const std::string& p) {
             // One byte over kMaxTipFileBytes is enough for refusal.
             std::ofstream(p, std::ios::binary) << std::string(kMaxTipFileBytes + 1, 'x');
         },
         {"Trouble reading the tips file."}},
        {"missing", [](const std::string&) {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all clears whatever the previous case made, whether a FIFO, a directory or a
        // file.
        fs::remove_all(path_);
        c.make(path_);
        // messages_ holds the messages the fixture captured. Clearing it makes each comparison
        // cover this case alone.
        messages_.clear();
        CTipDlg dialog(nullptr, path_);
        EXPECT_EQ(dialog.TipText(), kTipFileMissing);
        EXPECT_FALSE(dialog.NextButton()->isEnabled());
        EXPECT_EQ(messages_, c.messages);
    }
    fs::remove_all(path_);
}

TEST_F(TipTest, APositionPastTheEndStartsOverQuietly) {
    WriteTips("first\nsecond\n");
    EXPECT_EQ(Read(0), Tips{"first"});
    // "first\nsecond\n" is 13 bytes, so 500 lies past the end. Unlike -5, it reports no seek
    // failure and reading starts at the top.
    WriteProfileString("Tip", "FilePos", "500");
    TipReader reader(path_);
    EXPECT_FALSE(reader.SeekFailed());
    EXPECT_EQ(reader.NextTip(), "first");
}

TEST_F(TipTest, TheProgramsTipsFileHoldsTips) {
    // g_szExeDir is the build's program folder.
    TipReader reader(TipsFilePath());
    // TipsFilePath points at the tips file beside the program, so this checks the file that ships
    // with it.
    ASSERT_TRUE(reader.IsOpen());
    const std::optional<std::string> tip = reader.NextTip();
    ASSERT_TRUE(tip.has_value());
    EXPECT_GT(tip->size(), 20u);
}

class AboutTest : public AppFixture {
protected:
    static void SetReseller(const std::vector<std::pair<const char*, const char*>>& values) {
        HKEY key = nullptr;
        // ASSERT_EQ in a void function returns from it on failure, so no value is written under a
        // key that failed to open.
        ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, kResellerInfoKey, &key), ERROR_SUCCESS);
        for (const auto& [name, value] : values)
            RegSetString(key, name, value);
        RegCloseKey(key);
    }
};

TEST_F(AboutTest, ResellerTextsOrTheMakers) {
    const QString makerHeading = "For support and upgrades contact Velquor:";
    const QString makerButton = "Go to Velquor's Web Site";
    {
        // With no reseller values set, every text comes from the maker's constants.
        const AboutTexts t = ReadAboutTexts();
        EXPECT_EQ(t.address1, kMakerCompany);
        EXPECT_EQ(t.tel, kMakerTel);
        EXPECT_EQ(t.webSite, kMakerWebSite);
        EXPECT_EQ(t.heading, makerHeading);
        EXPECT_EQ(t.buttonText, makerButton);
    }
    SetReseller({{"Address1", "CAD Shop Ltd"}, {"Tel", "+44 1 2345"}});
    {
        CAboutDlg dialog;
        const AboutTexts& t = dialog.Texts();
        EXPECT_EQ(t.address1, "CAD Shop Ltd");
        EXPECT_EQ(t.tel, "+44 1 2345");
        EXPECT_EQ(t.fax, kMakerFax); // each missing value falls back
        EXPECT_EQ(t.heading, "Contact your local reseller");
        EXPECT_EQ(dialog.WebSiteButton()->text(), "Go to Reseller's Web Site");
        EXPECT_EQ(dialog.findChild<QLabel*>("Address1")->text(), "CAD Shop Ltd");
        EXPECT_EQ(dialog.findChild<QLabel*>("Heading")->text(), "Contact your local reseller");
    }
    // This Address1 has the letters of the maker's name in the heading with their case reversed.
    // It still yields the maker's heading and button text, while the address is shown exactly as
    // stored.
    SetReseller({{"Address1", "vELQUOR"}});
    {
        const AboutTexts t = ReadAboutTexts();
        EXPECT_EQ(t.address1, "vELQUOR");
        EXPECT_EQ(t.heading, makerHeading);
        EXPECT_EQ(t.buttonText, makerButton);
    }
}

TEST_F(AboutTest, WebSiteButtonOpensOnlyWebAddresses) {
    std::vector<QUrl> opened;
    // The recorder replaces the real opener so no browser starts. The returned previous opener is
    // restored at the end.
    const UrlOpener old = SetUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    struct Case {
        const char* webSite;
        int opened;
        std::vector<std::string> messages;
    };
    // Only the web address opens. An empty site opens nothing without a message, and a file path
    // or a mailto address gives the error message instead of opening.
    const Case cases[] = {
        {"https://cadshop.example", 1, {}},
        {"", 0, {}},
        {"/usr/bin/xcalc", 0, {"Error! Web Site Not Found"}},
        {"mailto:x@cadshop.example", 0, {"Error! Web Site Not Found"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.webSite);
        // The dialog is built after the value is written, so it reads this case's WebSite.
        SetReseller({{"WebSite", c.webSite}});
        opened.clear();
        messages_.clear();
        CAboutDlg dialog;
        dialog.WebSiteButton()->click();
        EXPECT_EQ(static_cast<int>(opened.size()), c.opened);
        EXPECT_EQ(messages_, c.messages);
    }
    SetUrlOpener(old);
}

} // namespace
