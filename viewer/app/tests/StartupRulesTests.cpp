// The start-up's rules: which command lines start the batch conversion, the run counter of the
// automatic update check, the translators registered at start and the help links.
#include "viewer/app/tests/AppTestSupport.h"

#include "viewer/app/services/HelpLinks.h"
#include "viewer/app/frame/StartupRules.h"
#include "viewer/app/services/TranslatorRegistration.h"

#include <QDir>
#include <QFile>

#include <filesystem>

namespace {

TEST(StartupRules, BatchCommandLineTable) {
    const std::pair<const char*, bool> cases[] = {
        {"/convert", true},
        {"/CONVERT", true},
        {"/Convert a b", true},
        {"  /convert *.dwg", true},
        {"/CONVERT\t*.dxf", true},
        {"/CONVERTX", false},
        {"/CONVERT_x a", false},
        {"convert a", false},
        {"a /CONVERT", false},
        {"/c", false},
        {"ab", false},
        {"", false},
        {"model.qmx", false},
    };
    for (const auto& [text, batch] : cases)
        EXPECT_EQ(IsBatchCommandLine(text), batch) << '"' << text << '"';
}

TEST(StartupRules, ArgumentTextJoinsTheArgumentsAfterTheProgram) {
    EXPECT_EQ(ArgumentText({"kalvex"}), "");
    EXPECT_EQ(ArgumentText({"/opt/kalvex", "/CONVERT", "a.dwg", "b.dxf"}), "/CONVERT a.dwg b.dxf");
}

struct RunCountCase {
    int frequency;
    const char* stored;
    bool check;
    const char* store;
};

TEST(StartupRules, NumOfRunsTable) {
    const RunCountCase cases[] = {
        {1, "30", true, "1"},                         // the default: the first start checks
        {1, "45", false, "1"},                        // above 30: no check, counting starts again
        {1, "29", false, "30"},                       // the next start checks
        {1, "1", false, "2"},    {2, "5", true, "6"}, // always
        {0, "30", false, "1"},                        // never
        {1, "junk", false, "1"}, {1, " 30", true, "1"},
        {1, "-3", false, "-2"},  {1, "2147483647", false, "1"},
    };
    for (const RunCountCase& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " at frequency " + std::to_string(c.frequency));
        const RunCountDecision d = DecideUpdateCheck(c.frequency, c.stored);
        EXPECT_EQ(d.check, c.check);
        EXPECT_EQ(d.store, c.store);
    }
}

class TranslatorRegistrationTest : public AppFixture {};

TEST_F(TranslatorRegistrationTest, MissingFolderIsSilentEmptyFolderSaysSo) {
    EXPECT_FALSE(RegisterTranslators(root_ + "/nowhere").folderFound);
    EXPECT_TRUE(messages_.empty());
    std::filesystem::create_directories(root_ + "/Translators");
    std::ofstream(root_ + "/Translators/readme.txt") << "not a library";
    const TranslatorRegistrationResult result = RegisterTranslators(root_ + "/Translators");
    EXPECT_TRUE(result.folderFound);
    EXPECT_EQ(messages_, std::vector<std::string>{kTranslatorsNotFoundMessage});
}

// Only the registration export runs: a library without it and a file that is no library are
// skipped, and those after them still register.
TEST_F(TranslatorRegistrationTest, EachLibraryWithTheExportRegistersOnce) {
    const std::string folder = root_ + "/Translators";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(kNodara, folder + "/a-no-export.so");
    std::ofstream(folder + "/b-damaged.so") << "\x7f"
                                               "ELF but not really";
    std::filesystem::copy_file(std::string(KX_TEST_DIR) + "/kxtest_translator_export.so",
                               folder + "/c-translator.so");
    const TranslatorRegistrationResult result = RegisterTranslators(folder);
    EXPECT_EQ(result.registered, std::vector<std::string>{"c-translator.so"});
    EXPECT_EQ(result.skipped, (std::vector<std::string>{"a-no-export.so", "b-damaged.so"}));
    EXPECT_TRUE(messages_.empty());
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "Kalvex30.Translators\\.TST", &key), ERROR_SUCCESS);
    std::string value;
    EXPECT_EQ(RegGetString(key, nullptr, &value), ERROR_SUCCESS);
    EXPECT_EQ(value, "registered");
    RegCloseKey(key);
    // The scene-graph library was loaded and looked at, never registered.
    EXPECT_NE(RegOpenKeyEx(HKEY_CLASSES_ROOT, "Kalvex30.Translators\\.DWG", &key), ERROR_SUCCESS);
}

class HelpLinksTest : public ViewerFixture {};

TEST_F(HelpLinksTest, OnlyWebAddressesAndTheProgramsOwnHelpFiles) {
    const QString program = QString::fromStdString(root_);
    QDir(program).mkpath("Help");
    QFile(program + "/Help/Index.html").open(QIODevice::WriteOnly);
    QFile(program + "/secret.html").open(QIODevice::WriteOnly);
    const std::pair<QUrl, bool> cases[] = {
        {QUrl("https://example.com/kalvex"), true},
        {QUrl("http://example.com/"), true},
        {QUrl("HTTP://example.com/"), true},
        {QUrl("file:" + program + "/Help/Index.html"), true},
        {QUrl("file:" + program + "/Help/../secret.html"), false},
        {QUrl("file:" + program + "/secret.html"), false},
        {QUrl("file:/etc/passwd"), false},
        {QUrl("javascript:alert(1)"), false},
        {QUrl("ftp://example.com/x"), false},
        {QUrl("mailto:someone@example.com"), false},
        {QUrl("http:///nohost"), false},
        {QUrl("calc.exe"), false},
    };
    for (const auto& [url, allowed] : cases)
        EXPECT_EQ(IsAllowedLink(url, program), allowed) << url.toString().toStdString();
}

TEST_F(HelpLinksTest, MissingFolderOrPageGivesItsWarning) {
    const QString program = QString::fromStdString(root_);
    EXPECT_STREQ(OpenHelpPage(program, "Index.html"), "Error! Help File Path Not Found");
    QDir(program).mkpath("Help");
    EXPECT_STREQ(OpenHelpPage(program, "FAQ.html"), "Error! Help File Not Found");
}

} // namespace
