// The start-up's rules: which command lines start the batch conversion, the run counter of the
// automatic update check, the translators registered at start and the help links.
#include "viewer/app/tests/AppTestSupport.h"

#include "platform/registry/Registry.h"
#include "viewer/app/services/HelpLinks.h"
#include "viewer/app/frame/StartupRules.h"
#include "viewer/document/TranslatorRegistration.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include <dlfcn.h>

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

// A start after one change: the export runs again where the library or its record changed or
// the registry would answer it otherwise (options it writes only when missing are gone); else
// its record is replayed, which puts back values that went missing. Either way the registry
// ends as the export leaves it.
struct RestartCase {
    const char* change;
    std::function<void(const std::string& library, const std::string& registry)> make;
    int exportCalls;
};

TEST_F(TranslatorRegistrationTest, ALaterStartRunsTheExportOnlyWhenItCouldDoOtherwise) {
    namespace fs = std::filesystem;
    auto deleteKey = [](const char* key) {
        return [key](const std::string&, const std::string&) {
            EXPECT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, key), ERROR_SUCCESS) << key;
        };
    };
    const RestartCase cases[] = {
        {"nothing", [](const std::string&, const std::string&) {}, 0},
        {"a registered value deleted",
         [](const std::string&, const std::string&) {
             HKEY key = nullptr;
             ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "Kalvex30.Translators\\.TST", &key),
                       ERROR_SUCCESS);
             EXPECT_EQ(RegDeleteValue(key, nullptr), ERROR_SUCCESS);
             RegCloseKey(key);
         },
         0},
        {"the registered key deleted", deleteKey("Kalvex30.Translators"), 1},
        {"the options deleted", deleteKey("Kalvex30.Translators\\.TST\\Options"), 1},
        {"the library rebuilt",
         [](const std::string& library, const std::string&) {
             std::ofstream(library, std::ios::app | std::ios::binary) << '\0';
         },
         1},
        {"the library touched",
         [](const std::string& library, const std::string&) {
             fs::last_write_time(library, fs::last_write_time(library) - std::chrono::hours(1));
         },
         1},
        {"the record damaged",
         [](const std::string&, const std::string& registry) {
             for (const auto& entry : fs::directory_iterator(registry + "/Translators"))
                 std::ofstream(entry.path()) << "kxtranslator 1\nnot the stamp\n";
         },
         1},
        {"the records removed",
         [](const std::string&, const std::string& registry) {
             fs::remove_all(registry + "/Translators");
         },
         1},
    };
    int n = 0;
    for (const RestartCase& c : cases) {
        SCOPED_TRACE(c.change);
        const std::string caseRoot = root_ + "/case" + std::to_string(n++);
        const std::string registry = caseRoot + "/registry", folder = caseRoot + "/Translators";
        const std::string log = caseRoot + "/calls.log";
        const std::string library = folder + "/c-translator.so";
        fs::create_directories(folder);
        fs::copy_file(std::string(KX_TEST_DIR) + "/kxtest_translator_export.so", library);
        ScopedEnv registryDir("KALVEX_REGISTRY_DIR", registry.c_str());
        ScopedEnv logFile("KX_TEST_EXPORT_LOG", log.c_str());
        auto calls = [&] {
            const std::string text = ReadText(log);
            fs::remove(log);
            return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        };
        // The first start writes the options; the second finds them and records that.
        RegisterTranslators(folder);
        RegisterTranslators(folder);
        EXPECT_EQ(calls(), 2);
        const std::string settled = ReadText(registry + "/HKEY_CLASSES_ROOT.reg");
        c.make(library, registry);
        const TranslatorRegistrationResult result = RegisterTranslators(folder);
        EXPECT_EQ(result.registered, std::vector<std::string>{"c-translator.so"});
        EXPECT_EQ(calls(), c.exportCalls);
        EXPECT_EQ(ReadText(registry + "/HKEY_CLASSES_ROOT.reg"), settled);
    }
}

// The registration as every start made it before records were kept: each library loaded and
// its export run.
void RunEveryExport(const std::string& folder) {
    for (const char* name : {"libdrafton.so", "libtrelix.so"}) {
        void* handle = dlopen((folder + "/" + name).c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << name;
        auto entry = reinterpret_cast<HRESULT (*)()>(dlsym(handle, kTranslatorRegistrationExport));
        ASSERT_NE(entry, nullptr) << name;
        RegWriteGroup group;
        if (SUCCEEDED(entry()))
            group.Commit();
        dlclose(handle);
    }
}

// The program's own translators: after three starts and whatever went missing of what they
// registered before the third, the registry holds what loading them at every start gave.
TEST_F(TranslatorRegistrationTest, TheProgramsTranslatorsLeaveTheRegistryAsTheirExportsDo) {
    const std::string folder = kBin + "/Translators";
    const char* const missing[] = {
        nullptr,
        "Kalvex30.Translators\\DraftonOption",
        "Kalvex30.Translators\\TrelixOption",
        "Kalvex30.Translators\\.STL",
        "CLSID\\{464A61FD-5BF4-438A-8A93-349826DF5AE4}\\InprocServer32",
        "TypeLib",
    };
    int n = 0;
    for (const char* key : missing) {
        SCOPED_TRACE(key ? key : "nothing");
        std::string hives[2][2];
        for (int recorded = 0; recorded < 2; ++recorded) {
            const std::string registry = root_ + "/case" + std::to_string(n++);
            ScopedEnv registryDir("KALVEX_REGISTRY_DIR", registry.c_str());
            for (int start = 0; start < 3; ++start) {
                if (start == 2 && key) {
                    EXPECT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, key), ERROR_SUCCESS);
                }
                if (recorded) {
                    EXPECT_EQ(RegisterTranslators(folder).registered,
                              (std::vector<std::string>{"libdrafton.so", "libtrelix.so"}));
                } else {
                    RunEveryExport(folder);
                }
            }
            hives[recorded][0] = ReadText(registry + "/HKEY_CLASSES_ROOT.reg");
            hives[recorded][1] = ReadText(registry + "/HKEY_CURRENT_USER.reg");
        }
        EXPECT_FALSE(hives[0][0].empty());
        EXPECT_EQ(hives[1][0], hives[0][0]);
        EXPECT_EQ(hives[1][1], hives[0][1]);
    }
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
