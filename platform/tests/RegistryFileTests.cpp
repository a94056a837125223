// Hive files that are no files (a named pipe, a device, a folder, a lock that is a folder) and
// the limits of a hive's text as the registry calls meet them.
#include "platform/registry/HiveFile.h"
#include "platform/registry/Registry.h"

#include "platform/tests/RegistryTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Whether `call` returns within `limit` when run in a child process: a call that blocks (on a
// named pipe, say) must fail the test, not hang it.
bool ReturnsWithin(const std::function<void()>& call, std::chrono::seconds limit) {
    pid_t child = fork();
    if (child == 0) {
        call();
        _exit(0);
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct UnusableCase {
    const char* label;
    // Puts the thing in place of the hive file (or its lock) at `hive`.
    void (*make)(const std::string& hive);
    LONG readCode;  // of reading a key
    LONG writeCode; // of writing a value
    std::string cause;
};

void PrintTo(const UnusableCase& c, std::ostream* os) {
    *os << c.label;
}

class UnusableHiveFileTest : public RegistryTest,
                             public ::testing::WithParamInterface<UnusableCase> {};

TEST_P(UnusableHiveFileTest, IsRefusedAtOnceAndLeftInPlace) {
    const UnusableCase& c = GetParam();
    const std::string hive = HiveFile("HKEY_CURRENT_USER");
    HKEY other = Create(HKEY_CLASSES_ROOT, "Other");
    c.make(hive);
    const auto before = fs::symlink_status(hive).type();

    auto read = [] {
        HKEY key = nullptr;
        LONG rc = RegOpenKeyEx(HKEY_CURRENT_USER, "", &key);
        if (key)
            RegCloseKey(key);
        return rc;
    };
    auto write = [] { return RegSetString(HKEY_CURRENT_USER, "V", "x"); };
    ASSERT_TRUE(ReturnsWithin(
        [&] {
            read();
            write();
        },
        std::chrono::seconds(10)))
        << "a call blocked";

    EXPECT_EQ(read(), c.readCode);
    if (c.readCode != ERROR_SUCCESS) {
        EXPECT_NE(RegLastError().find(c.cause), std::string::npos) << RegLastError();
    }
    EXPECT_EQ(write(), c.writeCode);
    EXPECT_NE(RegLastError().find(c.cause), std::string::npos) << RegLastError();
    EXPECT_EQ(fs::symlink_status(hive).type(), before);
    EXPECT_TRUE(FilesStartingWith("HKEY_CURRENT_USER.reg.damaged-").empty());
    // The other hive goes on working.
    EXPECT_EQ(RegSetString(other, "V", "y"), ERROR_SUCCESS);
    RegCloseKey(other);
}

const UnusableCase kUnusableCases[] = {
    {"NamedPipe", [](const std::string& hive) { ASSERT_EQ(mkfifo(hive.c_str(), 0600), 0); },
     ERROR_BADDB, ERROR_BADDB, "HKEY_CURRENT_USER.reg is a named pipe, not a file"},
    {"Device", [](const std::string& hive) { fs::create_symlink("/dev/zero", hive); }, ERROR_BADDB,
     ERROR_BADDB, "HKEY_CURRENT_USER.reg is a device, not a file"},
    {"Folder", [](const std::string& hive) { fs::create_directories(hive); }, ERROR_BADDB,
     ERROR_BADDB, "HKEY_CURRENT_USER.reg is a folder, not a file"},
    // Reading needs no lock; writing refuses.
    {"LockIsAFolder", [](const std::string& hive) { fs::create_directories(hive + ".lock"); },
     ERROR_SUCCESS, ERROR_CANTWRITE, "HKEY_CURRENT_USER.reg.lock is a folder, not a file"},
    {"LockIsANamedPipe",
     [](const std::string& hive) { ASSERT_EQ(mkfifo((hive + ".lock").c_str(), 0600), 0); },
     ERROR_SUCCESS, ERROR_CANTWRITE, "HKEY_CURRENT_USER.reg.lock is a named pipe, not a file"},
};

INSTANTIATE_TEST_SUITE_P(Cases, UnusableHiveFileTest, ::testing::ValuesIn(kUnusableCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(RegistryTest, ChangesBeyondTheLimitsAreRefused) {
    using namespace kx::reg;
    std::string deepest;
    for (size_t i = 0; i < kMaxKeyDepth; ++i)
        deepest += (i ? "\\" : "") + std::to_string(i % 10);
    const std::string longName(kMaxNameLength, 'n');
    HKEY key = Create(HKEY_CURRENT_USER, deepest.c_str());
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(RegSetString(key, longName.c_str(), "at the limits"), ERROR_SUCCESS);
    RegCloseKey(Create(HKEY_CURRENT_USER, longName.c_str()));

    HKEY refused = nullptr;
    EXPECT_EQ(RegCreateKeyEx(key, "one more", &refused), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, (longName + "n").c_str(), &refused),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetString(key, (longName + "n").c_str(), "x"), ERROR_INVALID_PARAMETER);
    const std::vector<BYTE> tooLarge(kMaxValueSize + 1);
    EXPECT_EQ(RegSetValueEx(key, "Blob", REG_BINARY, tooLarge.data(),
                            static_cast<DWORD>(tooLarge.size())),
              ERROR_INVALID_PARAMETER);
    RegCloseKey(key);

    // What was written at the limits reads back from the file.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, deepest.c_str(), &key), ERROR_SUCCESS)
        << RegLastError();
    std::string value;
    EXPECT_EQ(RegGetString(key, longName.c_str(), &value), ERROR_SUCCESS);
    EXPECT_EQ(value, "at the limits");
    RegCloseKey(key);
    EXPECT_TRUE(Exists(HKEY_CURRENT_USER, longName.c_str()));
}

} // namespace
