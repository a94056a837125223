/*
 * Tests table-driven registration and the command-line tool built on it, against registry hives
 * kept as files in a per-test folder. RegistrarRegister writes each table entry with %MODULE%
 * replaced by the module path, and replaces kRegForceRemove keys whole. RegistrarUnregister
 * removes the table's keys but keeps kRegNoRemove keys and whatever others added beside them.
 * Malformed tables give E_INVALIDARG before any hive file exists, and registry failures map to
 * registration error codes with nothing half-written. The type library functions write and remove
 * TypeLib and Interface keys. RegsvrTest spawns the tool and compares its exit code and output
 * exactly.
 */
#include "platform/registry/Registrar.h"

#include "platform/tests/LibraryFiles.h"
#include "platform/tests/RegistryTest.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

// The environment of the test process, copied into each spawned tool in Run.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// A class registered the way the in-process servers register theirs.
const char* const kClassKey = "CLSID\\{E1755110-B0C5-11D2-8DDF-BAFD3A000000}";

// Each row gives a hive, a key path, a value name (null for the key's default value), the data
// (null for a key with no value) and a removal flag.
const RegistrarEntry kServerTable[] = {
    {HKEY_CLASSES_ROOT, "Kalvex30.Translators", nullptr, nullptr, kRegNoRemove},
    {HKEY_CLASSES_ROOT, "Kalvex30.Translators\\.DWG", nullptr,
     "{E1755110-B0C5-11D2-8DDF-BAFD3A000000}", kRegNone},
    {HKEY_CLASSES_ROOT, "DraftonParser.DraftonParser.1", nullptr, "DraftonParser Class", kRegNone},
    {HKEY_CLASSES_ROOT, "DraftonParser.DraftonParser.1\\CLSID", nullptr,
     "{E1755110-B0C5-11D2-8DDF-BAFD3A000000}", kRegNone},
    {HKEY_CLASSES_ROOT, "CLSID", nullptr, nullptr, kRegNoRemove},
    {HKEY_CLASSES_ROOT, kClassKey, nullptr, "DraftonParser Class", kRegForceRemove},
    {HKEY_CLASSES_ROOT, "CLSID\\{E1755110-B0C5-11D2-8DDF-BAFD3A000000}\\InprocServer32", nullptr,
     "%MODULE%", kRegNone},
    {HKEY_CLASSES_ROOT, "CLSID\\{E1755110-B0C5-11D2-8DDF-BAFD3A000000}\\InprocServer32",
     "ThreadingModel", "Apartment", kRegNone},
    {HKEY_CURRENT_USER, "Software\\Velquor\\Modules\\%MODULE%", "Loaded", "yes from %MODULE%",
     kRegNone},
};
// Derived from the array, so rows can be added without changing the count.
constexpr size_t kServerTableSize = sizeof kServerTable / sizeof kServerTable[0];
const std::string kModule = "/opt/kalvex/Translators/libdrafton.so";

class RegistrarTest : public RegistryDirFixture {
protected:
    // Closes the key it opened, so checking for a key leaves no handle behind.
    bool Exists(HKEY hive, const std::string& path) {
        HKEY key = nullptr;
        LONG rc = RegOpenKeyEx(hive, path.c_str(), &key);
        if (rc == ERROR_SUCCESS)
            RegCloseKey(key);
        return rc == ERROR_SUCCESS;
    }
    // The string value, or "<missing>".
    std::string Get(HKEY hive, const std::string& path, const char* valueName = nullptr) {
        HKEY key = nullptr;
        if (RegOpenKeyEx(hive, path.c_str(), &key) != ERROR_SUCCESS)
            return "<missing>";
        std::string value;
        // A null value name reads the default value. Any error comes back as "<missing>", the same
        // as an absent key.
        LONG rc = RegGetString(key, valueName, &value);
        RegCloseKey(key);
        return rc == ERROR_SUCCESS ? value : "<missing>";
    }
    void Set(HKEY hive, const std::string& path, const char* valueName, const std::string& v) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(hive, path.c_str(), &key), ERROR_SUCCESS);
        ASSERT_EQ(RegSetString(key, valueName, v), ERROR_SUCCESS);
        RegCloseKey(key);
    }
};

TEST_F(RegistrarTest, RegisterWritesTheTableWithTheModulePath) {
    // Each test starts from an empty registry folder, so every hive is written here from nothing.
    ASSERT_EQ(RegistrarRegister(kServerTable, kServerTableSize, kModule), S_OK);
    EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, "Kalvex30.Translators"));
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, "Kalvex30.Translators\\.DWG"),
              "{E1755110-B0C5-11D2-8DDF-BAFD3A000000}");
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, kClassKey), "DraftonParser Class");
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, std::string(kClassKey) + "\\InprocServer32"), kModule);
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, std::string(kClassKey) + "\\InprocServer32", "ThreadingModel"),
              "Apartment");
    // %MODULE% is replaced in the key path as well as in the data. The path with its slashes
    // becomes one key name below Modules, because only backslashes separate levels.
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "Software\\Velquor\\Modules\\" + kModule, "Loaded"),
              "yes from " + kModule);
    // A key without a value in the table gets none.
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, "CLSID"), "<missing>");
}

TEST_F(RegistrarTest, ForceRemoveReplacesTheKeyWhole) {
    // Prepares stale state under the class key: an old default, an extra subkey and a stale value.
    // It also prepares a sibling class and an option key, both of which must survive.
    Set(HKEY_CLASSES_ROOT, kClassKey, nullptr, "Old Class");
    Set(HKEY_CLASSES_ROOT, std::string(kClassKey) + "\\Programmable", nullptr, "");
    Set(HKEY_CLASSES_ROOT, std::string(kClassKey) + "\\InprocServer32", "Stale", "x");
    Set(HKEY_CLASSES_ROOT, "CLSID\\{00000000-1111-2222-3333-444444444444}", nullptr, "Other");
    Set(HKEY_CLASSES_ROOT, "Kalvex30.Translators\\DraftonOption", "Precision", "3");

    ASSERT_EQ(RegistrarRegister(kServerTable, kServerTableSize, kModule), S_OK);
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, kClassKey), "DraftonParser Class");
    // kRegForceRemove removed the class key with everything below it before writing, so the old
    // subkey and the stale value are gone.
    EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, std::string(kClassKey) + "\\Programmable"));
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, std::string(kClassKey) + "\\InprocServer32", "Stale"),
              "<missing>");
    // Every entry for the replaced key made it, not only the first.
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, std::string(kClassKey) + "\\InprocServer32", "ThreadingModel"),
              "Apartment");
    // Keys beside it are left alone.
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, "CLSID\\{00000000-1111-2222-3333-444444444444}"), "Other");
    // A key the table does not name, below a kRegNoRemove key, is left as it was.
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, "Kalvex30.Translators\\DraftonOption", "Precision"), "3");

    // Registering again gives the very same hive.
    const std::string once = ReadText(HiveFile("HKEY_CLASSES_ROOT"));
    ASSERT_EQ(RegistrarRegister(kServerTable, kServerTableSize, kModule), S_OK);
    // The hive's text must be byte for byte the same after a second registration, so removing and
    // rewriting the key puts entries back in the same order.
    EXPECT_EQ(ReadText(HiveFile("HKEY_CLASSES_ROOT")), once);
}

TEST_F(RegistrarTest, UnregisterKeepsNoRemoveKeysAndWhatOthersPutThere) {
    ASSERT_EQ(RegistrarRegister(kServerTable, kServerTableSize, kModule), S_OK);
    Set(HKEY_CLASSES_ROOT, "CLSID\\{00000000-1111-2222-3333-444444444444}", nullptr, "Other");
    Set(HKEY_CLASSES_ROOT, "Kalvex30.Translators\\DraftonOption", "Precision", "3");
    Set(HKEY_CLASSES_ROOT, "Kalvex30.Translators\\.IGS", nullptr, "{other}");
    // Whatever lies below a removable key goes with it.
    Set(HKEY_CLASSES_ROOT, std::string(kClassKey) + "\\Added\\Later", nullptr, "x");

    // Keys others put there are added after the registration, so unregistering must tell them
    // apart from the table's own.
    ASSERT_EQ(RegistrarUnregister(kServerTable, kServerTableSize, kModule), S_OK);
    // CLSID carries kRegNoRemove, so it stays even though the table lists it.
    EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, "CLSID"));
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, "CLSID\\{00000000-1111-2222-3333-444444444444}"), "Other");
    EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, kClassKey));
    EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, "Kalvex30.Translators"));
    // .DWG is a kRegNone entry of the table and goes. .IGS was added by someone else and stays.
    EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, "Kalvex30.Translators\\.DWG"));
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, "Kalvex30.Translators\\DraftonOption", "Precision"), "3");
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, "Kalvex30.Translators\\.IGS"), "{other}");
    EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, "DraftonParser.DraftonParser.1"));
    EXPECT_FALSE(Exists(HKEY_CURRENT_USER, "Software\\Velquor\\Modules\\" + kModule));
    // The Modules parent was never a table row, so only the row's own key is removed.
    EXPECT_TRUE(Exists(HKEY_CURRENT_USER, "Software\\Velquor\\Modules"));

    // Nothing left to remove is no failure.
    EXPECT_EQ(RegistrarUnregister(kServerTable, kServerTableSize, kModule), S_OK);
}

TEST_F(RegistrarTest, KeyAboveAKeptKeyStays) {
    // Outer is removable but holds the kRegNoRemove key Shared. Once another party adds Theirs
    // below Shared, unregistering must keep Outer and Shared and remove only Mine and Own.
    const RegistrarEntry table[] = {
        {HKEY_CURRENT_USER, "Outer", nullptr, "outer", kRegNone},
        {HKEY_CURRENT_USER, "Outer\\Shared", nullptr, nullptr, kRegNoRemove},
        {HKEY_CURRENT_USER, "Outer\\Shared\\Mine", nullptr, "mine", kRegNone},
        {HKEY_CURRENT_USER, "Outer\\Own", nullptr, "own", kRegNone},
    };
    ASSERT_EQ(RegistrarRegister(table, 4, kModule), S_OK);
    Set(HKEY_CURRENT_USER, "Outer\\Shared\\Theirs", nullptr, "theirs");
    ASSERT_EQ(RegistrarUnregister(table, 4, kModule), S_OK);
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "Outer\\Shared\\Theirs"), "theirs");
    EXPECT_FALSE(Exists(HKEY_CURRENT_USER, "Outer\\Shared\\Mine"));
    EXPECT_FALSE(Exists(HKEY_CURRENT_USER, "Outer\\Own"));
}

// Each case puts a good row first and a bad one second. Because the good row must not be written
// either, the whole table is checked before anything is written.
TEST_F(RegistrarTest, MalformedTablesChangeNothing) {
    struct Case {
        const char* label;
        RegistrarEntry bad;
        std::string module;
    };
    // The cases are a null key path, a null hive handle, an empty path that would name the whole
    // hive, an empty level made by a doubled backslash, and %MODULE% with no module path.
    const std::vector<Case> cases = {
        {"null key", {HKEY_CLASSES_ROOT, nullptr, nullptr, "x", kRegNone}, kModule},
        {"foreign handle", {nullptr, "Key", nullptr, "x", kRegNone}, kModule},
        {"whole hive", {HKEY_CLASSES_ROOT, "", nullptr, nullptr, kRegForceRemove}, kModule},
        {"empty level", {HKEY_CLASSES_ROOT, "A\\\\B", nullptr, nullptr, kRegNone}, kModule},
        {"no module path", {HKEY_CLASSES_ROOT, "Key", nullptr, "%MODULE%", kRegNone}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const RegistrarEntry table[] = {
            {HKEY_CLASSES_ROOT, "Good", nullptr, "1", kRegNone},
            c.bad,
        };
        EXPECT_EQ(RegistrarRegister(table, 2, c.module), E_INVALIDARG);
        EXPECT_EQ(RegistrarUnregister(table, 2, c.module), E_INVALIDARG);
        // The hive file is never even created.
        EXPECT_FALSE(fs::exists(HiveFile("HKEY_CLASSES_ROOT")));
    }
    // A null table with a nonzero count is refused. With a count of 0 it is an empty table and
    // succeeds.
    EXPECT_EQ(RegistrarRegister(nullptr, 1, kModule), E_INVALIDARG);
    EXPECT_EQ(RegistrarRegister(nullptr, 0, kModule), S_OK);
}

TEST_F(RegistrarTest, RegistryFailuresBecomeRegistrationErrors) {
    // A damaged hive.
    WriteText(HiveFile("HKEY_CLASSES_ROOT"), "not a hive\n");
    // A damaged hive file makes registering fail with REGDB_E_WRITEREGDB.
    EXPECT_EQ(RegistrarRegister(kServerTable, kServerTableSize, kModule), REGDB_E_WRITEREGDB);
    // Written again because the failed attempt can move the damaged file aside, as RegsvrTest
    // shows. Unregistering a damaged hive gives SELFREG_E_CLASS.
    WriteText(HiveFile("HKEY_CLASSES_ROOT"), "not a hive\n");
    EXPECT_EQ(RegistrarUnregister(kServerTable, kServerTableSize, kModule), SELFREG_E_CLASS);
    // A registry folder that cannot be made (a file stands in its way).
    WriteText(root_ + "/blocker", "");
    // Points the registry folder below a regular file, so the folder cannot be created.
    ScopedEnv blocked("KALVEX_REGISTRY_DIR", (root_ + "/blocker/registry").c_str());
    EXPECT_EQ(RegistrarRegister(kServerTable, kServerTableSize, kModule), REGDB_E_WRITEREGDB);
}

TEST_F(RegistrarTest, RegistrationFailingPartWayWritesNothing) {
    // The table's last entry lies in a hive that cannot be locked.
    ASSERT_TRUE(fs::create_directories(HiveFile("HKEY_CURRENT_USER") + ".lock"));
    EXPECT_EQ(RegistrarRegister(kServerTable, kServerTableSize, kModule), REGDB_E_WRITEREGDB);
    // RegLastError carries the cause, naming the lock path.
    EXPECT_NE(RegLastError().find("HKEY_CURRENT_USER.reg.lock is a folder"), std::string::npos)
        << RegLastError();
    EXPECT_FALSE(fs::exists(HiveFile("HKEY_CLASSES_ROOT")));
    EXPECT_FALSE(fs::exists(HiveFile("HKEY_CURRENT_USER")));
}

const GUID kLibId = {0x2AD66DA1, 0x2636, 0x11D2, {0x8D, 0x2E, 0x4C, 0x6D, 0x56, 0x00, 0x00, 0x00}};
const TypeLibInterface kInterfaces[] = {
    {{0x2AD66DAE, 0x2636, 0x11D2, {0x8D, 0x2E, 0x4C, 0x6D, 0x56, 0x00, 0x00, 0x00}}, "ISceneGraph"},
    {{0xabcdef01, 0x2345, 0x6789, {0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67, 0x89}}, "IOther"},
};
// Library id, version "1.0", help string, and the two interfaces with their count.
const TypeLibDescription kLib = {kLibId, "1.0", "Nodara 1.0 Type Library", kInterfaces, 2};

TEST_F(RegistrarTest, TypeLibraryKeys) {
    const std::string module = "/opt/kalvex/libnodara.so";
    ASSERT_EQ(RegisterTypeLib(kLib, module), S_OK);
    // The version key holds the help string. \0\win32 holds the module path and FLAGS holds "0".
    // HELPDIR is the module's folder: "/opt/kalvex/libnodara.so" gives "/opt/kalvex".
    const std::string base = "TypeLib\\{2AD66DA1-2636-11D2-8D2E-4C6D56000000}\\1.0";
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, base), "Nodara 1.0 Type Library");
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, base + "\\0\\win32"), module);
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, base + "\\FLAGS"), "0");
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, base + "\\HELPDIR"), "/opt/kalvex");
    const char* marshaller = "{00020424-0000-0000-C000-000000000046}";
    // The GUIDs appear in upper case in key names: the field 0xabcdef01 becomes ABCDEF01.
    for (const auto& [key, name] :
         {std::pair<std::string, std::string>{"Interface\\{2AD66DAE-2636-11D2-8D2E-4C6D56000000}",
                                              "ISceneGraph"},
          {"Interface\\{ABCDEF01-2345-6789-ABCD-EF0123456789}", "IOther"}}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(Get(HKEY_CLASSES_ROOT, key), name);
        // Both proxy-stub keys of each interface name the same class id.
        EXPECT_EQ(Get(HKEY_CLASSES_ROOT, key + "\\ProxyStubClsid"), marshaller);
        EXPECT_EQ(Get(HKEY_CLASSES_ROOT, key + "\\ProxyStubClsid32"), marshaller);
        EXPECT_EQ(Get(HKEY_CLASSES_ROOT, key + "\\TypeLib"),
                  "{2AD66DA1-2636-11D2-8D2E-4C6D56000000}");
        EXPECT_EQ(Get(HKEY_CLASSES_ROOT, key + "\\TypeLib", "Version"), "1.0");
    }

    // Another library has since taken over IOther: unregistering leaves that interface.
    Set(HKEY_CLASSES_ROOT, "Interface\\{ABCDEF01-2345-6789-ABCD-EF0123456789}\\TypeLib", nullptr,
        "{11111111-2222-3333-4444-555555555555}");
    // IOther's TypeLib now names another library, so unregistering leaves that interface alone.
    ASSERT_EQ(UnRegisterTypeLib(kLib), S_OK);
    // Removing the only version removes the whole library key. The TypeLib parent stays.
    EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, "TypeLib\\{2AD66DA1-2636-11D2-8D2E-4C6D56000000}"));
    EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, "Interface\\{2AD66DAE-2636-11D2-8D2E-4C6D56000000}"));
    EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, "Interface\\{ABCDEF01-2345-6789-ABCD-EF0123456789}"));
    EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, "TypeLib"));
    // Unregistering what is already gone still succeeds.
    EXPECT_EQ(UnRegisterTypeLib(kLib), S_OK);
}

TEST_F(RegistrarTest, TypeLibraryUnregistrationKeepsOtherVersions) {
    // A copy that differs only in version, registered from another path.
    TypeLibDescription v2 = kLib;
    v2.version = "2.0";
    ASSERT_EQ(RegisterTypeLib(kLib, "/a/lib.so"), S_OK);
    ASSERT_EQ(RegisterTypeLib(v2, "/b/lib.so"), S_OK);
    // Only version 1.0 goes. Version 2.0 keeps its own module path.
    ASSERT_EQ(UnRegisterTypeLib(kLib), S_OK);
    const std::string lib = "TypeLib\\{2AD66DA1-2636-11D2-8D2E-4C6D56000000}";
    EXPECT_FALSE(Exists(HKEY_CLASSES_ROOT, lib + "\\1.0"));
    // The 2.0 registration rewrote the interfaces' TypeLib keys, so they carry Version 2.0 and
    // survive the removal of 1.0.
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, lib + "\\2.0\\0\\win32"), "/b/lib.so");
    // The interfaces now belong to version 2.0 and stay.
    EXPECT_EQ(Get(HKEY_CLASSES_ROOT, "Interface\\{2AD66DAE-2636-11D2-8D2E-4C6D56000000}\\TypeLib",
                  "Version"),
              "2.0");
}

TEST_F(RegistrarTest, MalformedTypeLibraryIsRefused) {
    TypeLibDescription noVersion = kLib;
    noVersion.version = nullptr;
    TypeLibDescription noInterfaces = kLib;
    // The interface count stays 2 while the pointer is null.
    noInterfaces.interfaces = nullptr;
    EXPECT_EQ(RegisterTypeLib(noVersion, "/a/lib.so"), E_INVALIDARG);
    EXPECT_EQ(RegisterTypeLib(noInterfaces, "/a/lib.so"), E_INVALIDARG);
    // An empty module path is refused as well.
    EXPECT_EQ(RegisterTypeLib(kLib, ""), E_INVALIDARG);
    EXPECT_EQ(UnRegisterTypeLib(noVersion), E_INVALIDARG);
    EXPECT_FALSE(fs::exists(HiveFile("HKEY_CLASSES_ROOT")));
}

TEST(ModulePathTest, NamesTheFileHoldingTheAddress) {
    // A static in the test program resolves to the running executable, and a function of the
    // platform library resolves to that library's file. A null address gives an empty string.
    static const int inProgram = 0;
    EXPECT_EQ(ModulePathOf(&inProgram), fs::read_symlink("/proc/self/exe").string());
    const std::string platform = ModulePathOf(reinterpret_cast<const void*>(&RegistryDirectory));
    EXPECT_EQ(platform, std::string(KX_BIN_DIR) + "/libkxplatform.so");
    EXPECT_EQ(ModulePathOf(nullptr), "");
}

// kalvex-regsvr run on the test server library.
class RegsvrTest : public RegistryDirFixture {
protected:
    struct Result {
        // Stays -1 when the spawn fails or a signal ends the tool.
        int exitCode = -1;
        std::string out;
        std::string err;
    };

    // Runs the tool with `args` (no shell) in `cwd`, with `extraEnv` ("NAME=value") added.
    Result Run(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {},
               const std::string& cwd = "") {
        Result result;
        const std::string outPath = root_ + "/out.txt", errPath = root_ + "/err.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's stdout and stderr go to files under the test folder. They are truncated on
        // each run and read back once the tool has exited.
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        if (!cwd.empty())
            posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
        const std::string tool = std::string(KX_BIN_DIR) + "/kalvex-regsvr";
        // The const_cast only fits posix_spawn's char* array. The strings live in `tool` and
        // `args` until the spawn returns.
        std::vector<char*> argv{const_cast<char*>(tool.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<std::string> envText;
        // A failure switch inherited from the runner is dropped, so only the cases that ask for it
        // through `extraEnv` get it.
        for (char** e = environ; *e; ++e) {
            if (std::string(*e).rfind("KXTEST_FAIL_REGISTER=", 0) != 0)
                envText.push_back(*e);
        }
        envText.insert(envText.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> envp;
        // The envp pointers point into envText's strings, so envText must not change between here
        // and the spawn.
        for (std::string& e : envText)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid = 0;
        int rc = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0) << tool;
        // A failed spawn is already reported, and the result keeps exitCode -1.
        if (rc != 0)
            return result;
        int status = 0;
        waitpid(pid, &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = ReadText(outPath);
        result.err = ReadText(errPath);
        return result;
    }

    // The test server library and the class key it registers.
    const std::string server_ = std::string(KX_TEST_DIR) + "/kxtest_regserver.so";
    const std::string classKey_ = "CLSID\\{6B1E3A70-5C2D-4E8F-9A01-23456789ABCD}";

    std::string InprocServer() {
        HKEY key = nullptr;
        std::string value = "<missing>";
        if (RegOpenKeyEx(HKEY_CLASSES_ROOT, (classKey_ + "\\InprocServer32").c_str(), &key) ==
            ERROR_SUCCESS) {
            // The default value of the class's InprocServer32 key, or "<missing>" when the key is
            // absent.
            RegGetString(key, nullptr, &value);
            RegCloseKey(key);
        }
        return value;
    }
};

TEST_F(RegsvrTest, ReportsLikeTheSystemTool) {
    const std::string platform = std::string(KX_BIN_DIR) + "/libkxplatform.so";
    const std::string missing = root_ + "/nothing.so";
    // Files that are no whole library: the loader must never be handed them.
    const std::string empty = root_ + "/empty.so", noise = root_ + "/noise.so",
                      truncated = root_ + "/truncated.so", folder = root_ + "/folder.so";
    WriteText(empty, "");
    std::string bytes(4096, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    WriteText(noise, bytes);
    // Cut halfway through the loaded segments, as an interrupted copy leaves a file.
    WriteTruncatedLibrary(server_, truncated);
    fs::create_directories(folder);
    const std::string unresolved = std::string(KX_TEST_DIR) + "/kxtest_unresolved.so";
    // The first line that every load failure shares.
    auto failedToLoad = [](const std::string& library) {
        return "The module \"" + library + "\" failed to load.\n";
    };
    struct Case {
        const char* label;
        std::vector<std::string> args;
        std::vector<std::string> env;
        int exitCode;
        std::string out; // exact
        std::string err; // exact, or the start of it when it ends in "..."
    };
    // The exit codes, as the cases show: 0 success, 2 bad usage, 3 the entry point returned
    // failure, 4 the library could not be loaded, 5 the entry point was not found. Options may use
    // - or /, in either case, and may come after the library. -s silences all output.
    // --registry-dir prints the registry folder and exits 0.
    const std::vector<Case> cases = {
        {"register", {server_}, {}, 0, "DllRegisterServer in " + server_ + " succeeded.\n", ""},
        {"unregister",
         {"-u", server_},
         {},
         0,
         "DllUnregisterServer in " + server_ + " succeeded.\n",
         ""},
        {"slash forms any case", {"/U", "/s", server_}, {}, 0, "", ""},
        {"silent", {"-S", server_}, {}, 0, "", ""},
        {"call fails",
         {server_},
         {"KXTEST_FAIL_REGISTER=1"},
         3,
         "",
         "DllRegisterServer in " + server_ + " failed.\nReturn code was: 0x80004005\n"},
        {"call fails silently", {"-s", server_}, {"KXTEST_FAIL_REGISTER=1"}, 3, "", ""},
        {"cannot load",
         {missing},
         {},
         4,
         "",
         "The module \"" + missing + "\" failed to load.\n..."},
        {"cannot load silently", {missing, "-s"}, {}, 4, "", ""},
        {"empty file", {empty}, {}, 4, "", failedToLoad(empty) + empty + ": the file is empty\n"},
        {"random bytes", {noise}, {}, 4, "", failedToLoad(noise) + noise + ": not an ELF file\n"},
        {"truncated library",
         {truncated},
         {},
         4,
         "",
         failedToLoad(truncated) + truncated + ": segment ..."},
        {"folder",
         {folder},
         {},
         4,
         "",
         failedToLoad(folder) + folder + " is a folder, not a library\n"},
        {"unresolved symbol",
         {unresolved},
         {},
         4,
         "",
         failedToLoad(unresolved) + unresolved +
             ": undefined symbol: KxTestFunctionNobodyDefines..."},
        {"no entry point",
         {platform},
         {},
         5,
         "",
         "The module \"" + platform +
             "\" was loaded but the entry-point DllRegisterServer was not found.\n"},
        {"no library", {}, {}, 2, "", "Usage: kalvex-regsvr..."},
        {"unknown option", {"-x", server_}, {}, 2, "", "Usage: kalvex-regsvr..."},
        {"two libraries", {server_, server_}, {}, 2, "", "Usage: kalvex-regsvr..."},
        {"bad usage silently", {"-s"}, {}, 2, "", ""},
        {"registry folder", {"--registry-dir"}, {}, 0, dir_ + "\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Result r = Run(c.args, c.env);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out, c.out);
        // An expected text ending in "..." is matched only on what comes before it, for messages
        // whose tail comes from the loader or depends on the library.
        if (c.err.size() > 3 && c.err.compare(c.err.size() - 3, 3, "...") == 0)
            EXPECT_EQ(r.err.substr(0, c.err.size() - 3), c.err.substr(0, c.err.size() - 3))
                << r.err;
        else
            EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(RegsvrTest, RegistersTheServersOwnPathAndUnregistersIt) {
    HKEY key = nullptr;
    // An unrelated class key, made first, must survive the unregistration.
    ASSERT_EQ(
        RegCreateKeyEx(HKEY_CLASSES_ROOT, "CLSID\\{00000000-1111-2222-3333-444444444444}", &key),
        ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(Run({"-s", server_}).exitCode, 0);
    // The registered path is the server's own path, normalized.
    EXPECT_EQ(InprocServer(), fs::path(server_).lexically_normal().string());

    ASSERT_EQ(Run({"-s", "-u", server_}).exitCode, 0);
    EXPECT_EQ(InprocServer(), "<missing>");
    // Unregistering removes the class key and the server's other key, and leaves the unrelated
    // class.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, classKey_.c_str(), &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "KxTest.RegServer", &key), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(
        RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID\\{00000000-1111-2222-3333-444444444444}", &key),
        ERROR_SUCCESS);
    RegCloseKey(key);

    // A failed registration writes nothing.
    EXPECT_EQ(Run({"-s", server_}, {"KXTEST_FAIL_REGISTER=1"}).exitCode, 3);
    // A registration that fails, with exit code 3, leaves no InprocServer32 value behind.
    EXPECT_EQ(InprocServer(), "<missing>");
}

TEST_F(RegsvrTest, RegistryFailureIsExplained) {
    const std::string hive = HiveFile("HKEY_CLASSES_ROOT");
    const std::string failed =
        "DllRegisterServer in " + server_ + " failed.\nReturn code was: 0x80040151\n";

    // A damaged hive: the file, the line, the cause and where the file went.
    WriteText(hive, "not a hive\n");
    // A damaged hive: the message names the file, the line, the cause and where the file was
    // moved. Exactly one file with the ".damaged-" prefix must appear.
    Result r = Run({server_});
    EXPECT_EQ(r.exitCode, 3);
    std::vector<std::string> aside;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        if (entry.path().filename().string().rfind("HKEY_CLASSES_ROOT.reg.damaged-", 0) == 0)
            aside.push_back(entry.path().string());
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(r.err, failed + hive +
                         ", line 1: missing header \"Windows Registry Editor Version 5.00\". "
                         "The file was moved aside to " +
                         aside[0] + ".\n");

    // A hive that cannot be locked: nothing is written.
    fs::remove(hive + ".lock");
    // Any lock file left by the first run is removed first, so the folder can be created in its
    // place.
    fs::create_directories(hive + ".lock");
    r = Run({server_});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err,
              failed + "cannot lock " + hive + ": " + hive + ".lock is a folder, not a file\n");
    // Locking failed before any write, so no hive file was created.
    EXPECT_FALSE(fs::exists(hive));
    // In silent mode the same failure prints nothing.
    EXPECT_EQ(Run({"-s", server_}).err, "");
}

TEST_F(RegsvrTest, RelativePathIsMadeAbsolute) {
    // The tool runs inside the test folder with a bare name. Its output repeats the name as given,
    // while the registry stores the absolute, normalized path.
    Result r = Run({"kxtest_regserver.so"}, {}, KX_TEST_DIR);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "DllRegisterServer in kxtest_regserver.so succeeded.\n");
    EXPECT_EQ(InprocServer(), fs::path(server_).lexically_normal().string());
}

} // namespace
