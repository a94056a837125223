#include "platform/registry/RegJournal.h"

#include "platform/registry/Registrar.h"
#include "platform/tests/RegistryTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

class RegJournalTest : public RegistryTest {
protected:
    std::string Hives() {
        return ReadText(HiveFile("HKEY_CLASSES_ROOT")) + "\n--\n" +
               ReadText(HiveFile("HKEY_CURRENT_USER"));
    }
};

const RegistrarEntry kTable[] = {
    {HKEY_CLASSES_ROOT, "Kalvex30.Translators", nullptr, nullptr, kRegNoRemove},
    {HKEY_CLASSES_ROOT, "Kalvex30.Translators\\.TST", nullptr,
     "{7E570001-0000-0000-0000-0000000000AA}", kRegNone},
    {HKEY_CLASSES_ROOT, "CLSID", nullptr, nullptr, kRegNoRemove},
    {HKEY_CLASSES_ROOT, "CLSID\\{7E570001-0000-0000-0000-0000000000AA}", nullptr, "Test Class",
     kRegForceRemove},
    {HKEY_CLASSES_ROOT, "CLSID\\{7E570001-0000-0000-0000-0000000000AA}\\InprocServer32", nullptr,
     "%MODULE%", kRegNone},
    {HKEY_CURRENT_USER, "Software\\Velquor\\Test", "Loaded", "yes", kRegNone},
};

// A registration that reads before it writes: options only where none are, a name copied,
// a value's bytes and the subkeys of a key looked at, as registrations and settings code do.
void ReadingRegistration() {
    HKEY options = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, "Options", &options) == ERROR_SUCCESS) {
        RegCloseKey(options);
    } else if (RegCreateKeyEx(HKEY_CLASSES_ROOT, "Options", &options) == ERROR_SUCCESS) {
        RegSetDword(options, "Level", 3);
        RegCloseKey(options);
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Kx", &key), ERROR_SUCCESS);
    std::string name;
    RegGetString(key, "Name", &name);
    DWORD type = 0, size = 16;
    BYTE bytes[16] = {};
    RegQueryValueEx(key, "Bytes", &type, bytes, &size);
    std::string sub;
    for (DWORD i = 0; RegEnumKeyEx(key, i, &sub) == ERROR_SUCCESS; ++i) {
    }
    for (DWORD i = 0; RegEnumValue(key, i, &sub, &type) == ERROR_SUCCESS; ++i) {
    }
    RegCloseKey(key);
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\KxSeen", &key), ERROR_SUCCESS);
    RegSetString(key, "Name", name);
    RegCloseKey(key);
}

void SetUpReadRegistry() {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Kx\\One", &key), ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Kx", &key), ERROR_SUCCESS);
    RegSetString(key, "Name", "first");
    const BYTE bytes[] = {1, 2, 3};
    RegSetValueEx(key, "Bytes", REG_BINARY, bytes, sizeof bytes);
    RegCloseKey(key);
}

// A journal recorded in one registry and replayed in an empty one writes the same hives.
TEST_F(RegJournalTest, ReplayInAnEmptyRegistryWritesTheSameHives) {
    RegJournal journal;
    journal.Record();
    ASSERT_EQ(RegistrarRegister(kTable, std::size(kTable), "/opt/kx/libtest.so"), S_OK);
    journal.Stop();
    EXPECT_FALSE(journal.Foreign());
    const std::string recorded = Hives();

    RegJournal parsed;
    ASSERT_TRUE(parsed.Parse(journal.Text()));
    EXPECT_EQ(parsed.Calls(), journal.Calls());
    ScopedEnv other("KALVEX_REGISTRY_DIR", (root_ + "/other").c_str());
    RegWriteGroup group;
    ASSERT_TRUE(parsed.Replay());
    ASSERT_EQ(group.Commit(), ERROR_SUCCESS);
    EXPECT_EQ(ReadText(root_ + "/other/HKEY_CLASSES_ROOT.reg"),
              ReadText(HiveFile("HKEY_CLASSES_ROOT")));
    EXPECT_EQ(ReadText(root_ + "/other/HKEY_CURRENT_USER.reg"),
              ReadText(HiveFile("HKEY_CURRENT_USER")));
    EXPECT_NE(recorded.find("libtest.so"), std::string::npos);
}

struct ChangeCase {
    const char* change;
    std::function<void()> make;
    bool replays;
};

// A replay goes through only while every read answers as it did; one that stops writes
// nothing, one that goes through puts back what its writes had written.
TEST_F(RegJournalTest, ReplayStopsWhereTheRegistryAnswersOtherwise) {
    auto onKx = [](const std::function<void(HKEY)>& change) {
        return [change] {
            HKEY key = nullptr;
            ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Kx", &key), ERROR_SUCCESS);
            change(key);
            RegCloseKey(key);
        };
    };
    const ChangeCase cases[] = {
        {"nothing", [] {}, true},
        {"a written key deleted", [] { RegDeleteTree(HKEY_CURRENT_USER, "Software\\KxSeen"); },
         true},
        {"the options deleted", [] { RegDeleteTree(HKEY_CLASSES_ROOT, "Options"); }, false},
        {"a string read changed", onKx([](HKEY k) { RegSetString(k, "Name", "second"); }), false},
        {"bytes read changed", onKx([](HKEY k) {
             const BYTE bytes[] = {1, 2, 4};
             RegSetValueEx(k, "Bytes", REG_BINARY, bytes, sizeof bytes);
         }),
         false},
        {"bytes read grown past the buffer", onKx([](HKEY k) {
             const BYTE bytes[20] = {1, 2, 3};
             RegSetValueEx(k, "Bytes", REG_BINARY, bytes, sizeof bytes);
         }),
         false},
        {"the type of a value read changed", onKx([](HKEY k) { RegSetDword(k, "Bytes", 7); }),
         false},
        {"a subkey added", onKx([](HKEY k) {
             HKEY sub = nullptr;
             RegCreateKeyEx(k, "Two", &sub);
             RegCloseKey(sub);
         }),
         false},
        {"a value added", onKx([](HKEY k) { RegSetDword(k, "Extra", 1); }), false},
    };
    int n = 0;
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.change);
        ScopedEnv dir("KALVEX_REGISTRY_DIR", (root_ + "/case" + std::to_string(n++)).c_str());
        SetUpReadRegistry();
        // The first run writes the options; the journal is of a run that finds them.
        ReadingRegistration();
        const std::string settled = Hives();
        RegJournal journal;
        journal.Record();
        ReadingRegistration();
        journal.Stop();
        ASSERT_EQ(Hives(), settled);

        c.make();
        const std::string changed = Hives();
        {
            RegWriteGroup group;
            EXPECT_EQ(journal.Replay(), c.replays);
            if (c.replays) {
                EXPECT_EQ(group.Commit(), ERROR_SUCCESS);
            }
        }
        EXPECT_EQ(Hives(), c.replays ? settled : changed);
    }
}

// A call on a handle opened before the recording began cannot be replayed.
TEST_F(RegJournalTest, AHandleFromBeforeTheRecordingMakesTheJournalForeign) {
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Kx");
    RegJournal journal;
    journal.Record();
    RegSetDword(key, "Level", 1);
    journal.Stop();
    RegCloseKey(key);
    EXPECT_TRUE(journal.Foreign());
    RegWriteGroup group;
    EXPECT_FALSE(journal.Replay());
}

TEST_F(RegJournalTest, ParseRefusesMalformedText) {
    const char* const texts[] = {
        "",
        "kxjournal 2\n",
        "kxjournal 1\n1 0 1 4b78 0 - 0 0 0 0 extra\n",
        "kxjournal 1\n1 0 1 4b78 0 - 0 0 0\n",          // a field short
        "kxjournal 1\n11 0 1 4b78 0 - 0 0 0 0\n",       // no such call
        "kxjournal 1\n3 2 1 4b78 0 - 0 0 0 0\n",        // handle 2 never opened
        "kxjournal 1\n1 0 1 4b7 0 - 0 0 0 0\n",         // odd hex
        "kxjournal 1\n1 0 1 4bzz 0 - 0 0 0 0\n",        // not hex
        "kxjournal 1\n1 0 2 4b78 0 - 0 0 0 0\n",        // named neither 0 nor 1
        "kxjournal 1\n1 -1 1 4b78 0 - 0 0 0 0\n",       // negative handle
        "kxjournal 1\n4 0 1 - 99999999999 - 0 0 0 0\n", // type past 32 bits
        "kxjournal 1\n4 0 1 - 0 - 0 0 8 0\n",           // unknown outputs
        "kxjournal 1\n4 0 1 - 0 - 0 0 0 99999999999\n", // code past 32 bits
    };
    for (const char* text : texts) {
        RegJournal journal;
        EXPECT_FALSE(journal.Parse(text)) << text;
        EXPECT_TRUE(journal.Calls().empty()) << text;
    }
    // An opened key's number may be used by the calls after it.
    RegJournal journal;
    EXPECT_TRUE(journal.Parse("kxjournal 1\n1 0 1 4b78 0 - 0 0 0 0\n3 2 0 - 0 - 0 0 0 0\n"));
    EXPECT_EQ(journal.Calls().size(), 2u);
    // A recorded buffer size asks for no allocation of its own: 4 GB replays like a small one.
    RegJournal query;
    ASSERT_TRUE(query.Parse("kxjournal 1\n4 0 1 78 0 - 4294967295 0 6 2\n"));
    EXPECT_TRUE(query.Replay());
}

} // namespace
