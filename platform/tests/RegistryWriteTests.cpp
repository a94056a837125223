// Writing hives: write groups, temporary files left by killed writers, many processes at once.
#include "platform/registry/Registrar.h"
#include "platform/registry/Registry.h"

#include "platform/tests/RegistryTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <deque>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Reads a string value for checks. It returns "<missing>" when the key cannot be opened or the
// value cannot be read. An empty path reads the parent itself, and a null name reads the default
// value.
std::string GetString(HKEY parent, const std::string& path, const char* name) {
    HKEY key = nullptr;
    std::string value = "<missing>";
    if (RegOpenKeyEx(parent, path.c_str(), &key) == ERROR_SUCCESS) {
        if (RegGetString(key, name, &value) != ERROR_SUCCESS)
            value = "<missing>";
        RegCloseKey(key);
    }
    return value;
}

TEST_F(RegistryTest, WriteGroupIsOneChangeWrittenOnCommit) {
    const std::string hive = HiveFile("HKEY_CURRENT_USER");
    RegCloseKey(Create(HKEY_CURRENT_USER, "Before"));
    const std::string before = ReadText(hive);
    {
        // Inside a RegWriteGroup, changes are held until Commit and then written to the hive file
        // in one go.
        RegWriteGroup group;
        HKEY key = Create(HKEY_CURRENT_USER, "Settings");
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(RegSetDword(key, ("V" + std::to_string(i)).c_str(), i), ERROR_SUCCESS);
        // The group's calls see its changes; the file stays as it was, locked against others.
        DWORD seven = 0;
        EXPECT_EQ(RegGetDword(key, "V7", &seven), ERROR_SUCCESS);
        EXPECT_EQ(seven, 7u);
        EXPECT_EQ(ReadText(hive), before);
        // A fresh descriptor takes its own flock, which conflicts with the group's lock even
        // within this process. LOCK_NB failing therefore shows that the group holds the lock file.
        int fd = open((hive + ".lock").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
        close(fd);
        {
            // A group made inside another joins it.
            RegWriteGroup inner;
            EXPECT_EQ(RegSetString(key, "Inner", "joined"), ERROR_SUCCESS);
            // The inner Commit only reports success. The file stays as it was until the outer
            // group commits, as the next check shows.
            EXPECT_EQ(inner.Commit(), ERROR_SUCCESS);
        }
        EXPECT_EQ(ReadText(hive), before);
        RegCloseKey(key);
        EXPECT_EQ(group.Commit(), ERROR_SUCCESS);
        EXPECT_EQ(group.Failure(), "");
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Settings", &key), ERROR_SUCCESS);
    // 21 values: V0 to V19 plus Inner.
    EXPECT_EQ(ValueNames(key).size(), 21u);
    RegCloseKey(key);
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, "Settings", "Inner"), "joined");
    EXPECT_TRUE(Exists(HKEY_CURRENT_USER, "Before"));

    // Without Commit nothing is written.
    const std::string committed = ReadText(hive);
    {
        RegWriteGroup group;
        EXPECT_EQ(RegSetString(HKEY_CURRENT_USER, "Dropped", "x"), ERROR_SUCCESS);
    }
    EXPECT_EQ(ReadText(hive), committed);
    // The dropped value is gone from the hive as read back, not only from the file.
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, "", "Dropped"), "<missing>");
}

TEST_F(RegistryTest, WriteGroupKeepsTheFirstHiveFailure) {
    const std::string hive = HiveFile("HKEY_CLASSES_ROOT");
    // A hive that fails inside a group stays failed until the group ends, while the other hive's
    // changes still commit. Failure() then gives the first error as text naming the file, the
    // line, the cause and where the file went.
    WriteText(hive, "garbage\n");
    RegWriteGroup group;
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "CLSID", &key), ERROR_BADDB);
    // The hive stays failed for the rest of the group, though its file was moved aside.
    EXPECT_EQ(RegSetString(HKEY_CLASSES_ROOT, "x", "y"), ERROR_BADDB);
    // A missing key is no failure of a hive file.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Missing", &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegSetString(HKEY_CURRENT_USER, "Other", "1"), ERROR_SUCCESS);
    ASSERT_EQ(group.Commit(), ERROR_SUCCESS);

    std::vector<std::string> aside = FilesStartingWith("HKEY_CLASSES_ROOT.reg.damaged-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(group.Failure(), hive +
                                   ", line 1: missing header \"Windows Registry Editor Version "
                                   "5.00\". The file was moved aside to " +
                                   aside[0] + ".");
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, "", "Other"), "1");
}

TEST_F(RegistryTest, OtherThreadsWaitForTheWriteGroup) {
    std::atomic<bool> done{false};
    std::thread other;
    {
        RegWriteGroup group;
        ASSERT_EQ(RegSetString(HKEY_CURRENT_USER, "Mine", "1"), ERROR_SUCCESS);
        // While the group is open, another thread's write must block. done is still false after 50
        // ms, and the thread finishes only after Commit.
        other = std::thread([&] {
            RegSetString(HKEY_CURRENT_USER, "Theirs", "2");
            done = true;
        });
        // A fixed time: the other thread's write may not land during it.
        std::this_thread::sleep_for(50ms);
        EXPECT_FALSE(done);
        EXPECT_EQ(group.Commit(), ERROR_SUCCESS);
    }
    // Joined before the checks so that Theirs has been written.
    other.join();
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, "", "Mine"), "1");
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, "", "Theirs"), "2");
}

TEST_F(RegistryTest, WriterRemovesTemporaryFilesOfKilledWriters) {
    ASSERT_EQ(RegSetString(HKEY_CURRENT_USER, "a", "1"), ERROR_SUCCESS);
    // Temporary files are named after the hive file plus ".tmp-" and a suffix. A writer of one
    // hive removes only that hive's leftovers.
    WriteText(dir_ + "/HKEY_CURRENT_USER.reg.tmp-Ab3xYz", "a killed writer's partial hive");
    WriteText(dir_ + "/HKEY_CLASSES_ROOT.reg.tmp-Ab3xYz", "another hive's: not ours to remove");
    ASSERT_EQ(RegSetString(HKEY_CURRENT_USER, "b", "2"), ERROR_SUCCESS);
    EXPECT_TRUE(FilesStartingWith("HKEY_CURRENT_USER.reg.tmp").empty());
    EXPECT_EQ(FilesStartingWith("HKEY_CLASSES_ROOT.reg.tmp").size(), 1u);
}

// Waits for every child; true when each exited with 0.
bool AllSucceeded(const std::vector<pid_t>& children) {
    bool ok = true;
    for (pid_t child : children) {
        int status = 0;
        // ok comes last so that && does not skip waitpid after an earlier failure, and every child
        // is reaped either way.
        ok = waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
             ok;
    }
    return ok;
}

TEST_F(RegistryTest, ProcessesRegisteringAtOnceLoseNothing) {
    // Eight processes each register 26 entries through RegistrarRegister into both hives at once.
    // Every key and each process's value under Registered must survive.
    constexpr int kProcesses = 8;
    constexpr int kKeys = 25;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A deque keeps each string in place as more are appended, so the c_str pointers
            // stored in table stay valid. A vector could move them when it grows.
            std::deque<std::string> text;
            std::vector<RegistrarEntry> table;
            for (int k = 0; k < kKeys; ++k) {
                text.push_back("Server" + std::to_string(p) + "\\Key" + std::to_string(k));
                // The %MODULE% text must read back as the path given to RegistrarRegister, for
                // example "/lib3" for process 3. These entries are read back through their default
                // value.
                table.push_back(
                    {HKEY_CLASSES_ROOT, text.back().c_str(), nullptr, "%MODULE%", kRegNone});
            }
            text.push_back("By" + std::to_string(p));
            // Every process writes a value into the same Registered key, By0 to By7.
            table.push_back(
                {HKEY_CURRENT_USER, "Registered", text.back().c_str(), "yes", kRegNone});
            _exit(RegistrarRegister(table.data(), table.size(), "/lib" + std::to_string(p)) == S_OK
                      ? 0
                      : 1);
        }
        children.push_back(child);
    }
    EXPECT_TRUE(AllSucceeded(children));
    for (int p = 0; p < kProcesses; ++p) {
        for (int k = 0; k < kKeys; ++k) {
            EXPECT_EQ(GetString(HKEY_CLASSES_ROOT,
                                "Server" + std::to_string(p) + "\\Key" + std::to_string(k),
                                nullptr),
                      "/lib" + std::to_string(p));
        }
        EXPECT_EQ(GetString(HKEY_CURRENT_USER, "Registered", ("By" + std::to_string(p)).c_str()),
                  "yes");
    }
    EXPECT_TRUE(FilesStartingWith("HKEY_CLASSES_ROOT.reg.tmp").empty());
}

TEST_F(RegistryTest, KilledWritersLeaveEveryConfirmedWrite) {
    // A large value makes each rewrite long enough for kills to land inside rewrites.
    HKEY key = Create(HKEY_CURRENT_USER, "Killed");
    // 64<<10 = 65536 bytes of ballast.
    const std::vector<BYTE> ballast(64 << 10, 0x5a);
    ASSERT_EQ(RegSetValueEx(key, "Ballast", REG_BINARY, ballast.data(),
                            static_cast<DWORD>(ballast.size())),
              ERROR_SUCCESS);
    // Indexes the children reported as written. next carries the numbering across rounds so each
    // V<i> is written only once.
    std::vector<int> confirmed;
    int next = 0;
    for (int round = 0; round < 6; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            // The child sends i through the pipe only after RegSetDword succeeded, so every index
            // the parent reads names a finished write.
            for (int i = next;; ++i) {
                if (RegSetDword(key, ("V" + std::to_string(i)).c_str(), static_cast<DWORD>(i)) !=
                        ERROR_SUCCESS ||
                    write(fds[1], &i, sizeof i) != sizeof i)
                    _exit(1);
            }
        }
        close(fds[1]);
        // Kill it after its second confirmed write, a different part of the way into the next
        // write each round.
        int i = 0;
        auto firstSeen = std::chrono::steady_clock::now();
        for (int seen = 0; seen < 2 && read(fds[0], &i, sizeof i) == sizeof i; ++seen) {
            confirmed.push_back(i);
            if (seen == 0)
                firstSeen = std::chrono::steady_clock::now();
        }
        // Sleeps round/6 of the time since the first confirmation: round 0 kills at once, and
        // round 5 waits five sixths of that time.
        std::this_thread::sleep_for((std::chrono::steady_clock::now() - firstSeen) * round / 6);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        // Drains the confirmations sent before the kill. read returns 0 once the dead child's
        // write end is closed, since the parent closed its own earlier.
        while (read(fds[0], &i, sizeof i) == sizeof i)
            confirmed.push_back(i);
        close(fds[0]);
        ASSERT_FALSE(confirmed.empty());
        // The next child starts after the last confirmed index.
        next = confirmed.back() + 1;
    }
    for (int i : confirmed) {
        DWORD value = 0;
        ASSERT_EQ(RegGetDword(key, ("V" + std::to_string(i)).c_str(), &value), ERROR_SUCCESS)
            << i << ": " << RegLastError();
        EXPECT_EQ(value, static_cast<DWORD>(i));
    }
    // No kill may leave a hive that reads as damaged.
    EXPECT_TRUE(FilesStartingWith("HKEY_CURRENT_USER.reg.damaged").empty());
    // The next write clears what the killed writers left.
    ASSERT_EQ(RegSetString(key, "After", "1"), ERROR_SUCCESS);
    EXPECT_TRUE(FilesStartingWith("HKEY_CURRENT_USER.reg.tmp").empty());
    RegCloseKey(key);
}

} // namespace
