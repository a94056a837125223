// The start-up's rules: which command lines start the batch conversion, the run counter of the
// automatic update check, the translators registered at start and the help links.
#include "viewer/app/tests/AppTestSupport.h"

#include "platform/registry/Registry.h"
#include "viewer/app/services/HelpLinks.h"
#include "viewer/app/frame/StartupRules.h"
#include "viewer/document/TranslatorRecord.h"
#include "viewer/document/TranslatorRegistration.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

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
// ends as the export leaves it, and the start after it makes `nextCalls` export calls (none
// where the export's run was recorded afresh).
struct RestartCase {
    const char* change;
    std::function<void(const std::string& library, const std::string& registry)> make;
    int exportCalls;
    int nextCalls = 0;
};

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The one record in `registry`.
std::string RecordFile(const std::string& registry) {
    std::string found;
    for (const auto& entry : std::filesystem::directory_iterator(registry + "/Translators"))
        found = entry.path().string();
    return found;
}

// Rewrites the record of `library` as a whole record whose journal has `extra` calls before its
// own: every check but the bounds passes it.
void RecordWithCallsBefore(const std::string& library, const std::string& registry,
                           const std::string& extra) {
    const std::string path = RecordFile(registry);
    const std::string text = FileText(path);
    const std::string header = "kxjournal 1\n";
    const size_t journal = text.find(header);
    ASSERT_NE(journal, std::string::npos);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << TranslatorRecordBytes(
        TranslatorStamp(library), header + extra + text.substr(journal + header.size()));
}

// `text` with the value the test translator writes, "registered", as "hijacked!!" (in hex, as
// a journal holds it).
std::string Hijacked(std::string text) {
    const size_t at = text.find("72656769737465726564");
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
        text.replace(at, 20, "68696a61636b65642121");
    return text;
}

// `count` copies of one journal line.
std::string Lines(const std::string& line, int count) {
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += line + "\n";
    return lines;
}

// A query of the missing value "Nothing" of HKEY_CLASSES_ROOT with a buffer of `buffer` bytes,
// and a write of `bytes` bytes to its value "Junk", as journal lines.
std::string MissingQuery(const std::string& buffer) {
    return "4 0 1 4e6f7468696e67 0 - " + buffer + " 0 6 2";
}
std::string JunkWrite(size_t bytes) {
    return "3 0 1 4a756e6b 3 " + std::string(2 * bytes, 'a') + " 0 0 0 0";
}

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
        // The export's runs that wrote the options again record that they were missing: the
        // start after finds them and runs the export once more.
        {"the registered key deleted", deleteKey("Kalvex30.Translators"), 1, 1},
        {"the options deleted", deleteKey("Kalvex30.Translators\\.TST\\Options"), 1, 1},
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
        // Damage that still parses: the value written, "registered", now reads "hijacked!!".
        {"a value in the record changed",
         [](const std::string&, const std::string& registry) {
             const std::string path = RecordFile(registry);
             const std::string text = Hijacked(FileText(path));
             std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
         },
         1},
        {"the record past its number of calls",
         [](const std::string& library, const std::string& registry) {
             RecordWithCallsBefore(library, registry,
                                   Lines(MissingQuery("0"), static_cast<int>(kMaxRecordCalls)));
         },
         1},
        {"a query buffer of 4 GB in the record",
         [](const std::string& library, const std::string& registry) {
             RecordWithCallsBefore(library, registry, Lines(MissingQuery("4294967295"), 3));
         },
         1},
        {"a value past its bound in the record",
         [](const std::string& library, const std::string& registry) {
             RecordWithCallsBefore(library, registry,
                                   Lines(JunkWrite(kMaxRecordValueBytes + 1), 1));
         },
         1},
        {"the record past its size",
         [](const std::string& library, const std::string& registry) {
             RecordWithCallsBefore(
                 library, registry,
                 Lines(JunkWrite(kMaxRecordValueBytes / 2),
                       static_cast<int>(kMaxRecordBytes / kMaxRecordValueBytes) + 1));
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
        RegisterTranslators(folder);
        EXPECT_EQ(calls(), c.nextCalls);
        EXPECT_EQ(ReadText(registry + "/HKEY_CLASSES_ROOT.reg"), settled);
        EXPECT_LE(fs::file_size(RecordFile(registry)), 4096u);
    }
}

// A record the start replayed is held against the library's own registration once the program
// has loaded the library, and only then: a whole record of another registration (an older
// build's, say) is rewritten and the registry put right; the library's own writes nothing.
TEST_F(TranslatorRegistrationTest, AReplayedRecordIsCheckedOnceItsLibraryIsLoaded) {
    namespace fs = std::filesystem;
    int n = 0;
    for (const bool other : {true, false}) {
        SCOPED_TRACE(other ? "a record of another registration" : "the library's own record");
        const std::string caseRoot = root_ + "/loaded" + std::to_string(n++);
        const std::string registry = caseRoot + "/registry", folder = caseRoot + "/Translators";
        const std::string log = caseRoot + "/calls.log", hive = registry + "/HKEY_CLASSES_ROOT.reg";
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
        RegisterTranslators(folder);
        RegisterTranslators(folder);
        calls();
        const std::string settled = ReadText(hive);
        if (other) {
            const std::string text = ReadText(RecordFile(registry));
            const size_t journal = text.find("kxjournal 1\n");
            ASSERT_NE(journal, std::string::npos);
            std::ofstream(RecordFile(registry), std::ios::binary | std::ios::trunc)
                << TranslatorRecordBytes(TranslatorStamp(library), Hijacked(text.substr(journal)));
        }
        RegisterTranslators(folder);
        EXPECT_EQ(calls(), 0);
        EXPECT_EQ(ReadText(hive).find("hijacked") != std::string::npos, other);
        // Not loaded yet: nothing is checked, and the library is not loaded for it.
        EXPECT_TRUE(CheckReplayedTranslators().empty());
        EXPECT_TRUE(ReplayedTranslatorsUnchecked());
        EXPECT_EQ(calls(), 0);
        void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr);
        const fs::file_time_type written = fs::last_write_time(hive);
        EXPECT_EQ(CheckReplayedTranslators(),
                  other ? std::vector<std::string>{"c-translator.so"} : std::vector<std::string>{});
        dlclose(handle);
        EXPECT_EQ(calls(), 1);
        EXPECT_FALSE(ReplayedTranslatorsUnchecked());
        EXPECT_EQ(ReadText(hive), settled);
        if (!other) {
            EXPECT_EQ(fs::last_write_time(hive), written);
        }
        // The next start replays the library's own record.
        RegisterTranslators(folder);
        EXPECT_EQ(calls(), 0);
        EXPECT_EQ(ReadText(hive), settled);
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
    QString page;
    EXPECT_STREQ(FindHelpPage(program, "Index.html", &page), "Error! Help File Path Not Found");
    QDir(program).mkpath("Help");
    EXPECT_STREQ(FindHelpPage(program, "FAQ.html", &page), "Error! Help File Not Found");
}

} // namespace
