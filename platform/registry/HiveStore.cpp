// Hive files on disk: lock, read, move aside, write by temporary file and rename.
#include "platform/registry/HiveStore.h"

#include "platform/base/RetryInterrupted.h"
#include "platform/base/HResult.h"
#include "platform/files/FileReplace.h"
#include "platform/files/PathParts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::reg {

namespace {

// What stands at a name instead of a regular file, for messages.
const char* KindOf(mode_t mode) {
    // The cases are tested in this order, and anything not matched, such as a symbolic link seen
    // through lstat, falls to the general wording.
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

std::string NotAFile(const std::string& path, mode_t mode) {
    return path + " is " + KindOf(mode) + ", not a file";
}

// Opens `path` without blocking on a named pipe or a device and checks that it is a regular
// file; -1 with `why` set otherwise (errno kept for the caller).
int OpenRegular(const std::string& path, int flags, std::string* why) {
    // O_NONBLOCK keeps the open from waiting on a named pipe that has no writer, and O_CLOEXEC
    // keeps the descriptor out of programs started later. The 0600 mode applies only when O_CREAT
    // makes the file. EISDIR gets the same wording as the other cases where no file stands at the
    // name.
    int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        int err = errno;
        *why = err == EISDIR ? NotAFile(path, S_IFDIR)
                             : "cannot open " + path + ": " + std::strerror(err);
        // errno is saved before strerror and the string building and then put back, so callers can
        // still test it for ENOENT.
        errno = err;
        return -1;
    }
    struct stat st {};
    // The type is judged on the opened descriptor, so the check covers what was actually opened
    // even if the name was replaced after an earlier stat.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = NotAFile(path, st.st_mode);
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

HiveFileStamp StampFrom(const struct stat& st) {
    HiveFileStamp stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = static_cast<unsigned long long>(st.st_size);
    // Times become nanoseconds in a long long, so that 2 s and 5 ns give 2000000005.
    stamp.modified = st.st_mtim.tv_sec * 1000000000ll + st.st_mtim.tv_nsec;
    stamp.changed = st.st_ctim.tv_sec * 1000000000ll + st.st_ctim.tv_nsec;
    return stamp;
}

} // namespace

HiveLock::~HiveLock() {
    // fd_ is non-negative only after Acquire succeeded, because both of Acquire's failure paths
    // leave it at -1. A lock that never took hold therefore unlocks and closes nothing.
    if (fd_ >= 0) {
        flock(fd_, LOCK_UN);
        close(fd_);
    }
}

LONG HiveLock::Acquire(const std::string& hivePath, std::string* why) {
    const std::string dir = FolderToOpen(hivePath);
    std::error_code ec;
    // create_directories succeeds without doing anything when the folder already exists.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        *why = "cannot create the registry folder " + dir + ": " + ec.message();
        return ERROR_CANTWRITE;
    }
    // The lock is taken on a separate file rather than on the hive itself. flock holds an inode,
    // and writers replace the hive by rename, which gives it a new inode.
    const std::string path = hivePath + ".lock";
    std::string cause;
    fd_ = OpenRegular(path, O_RDWR | O_CREAT, &cause);
    if (fd_ < 0) {
        *why = "cannot lock " + hivePath + ": " + cause;
        return ERROR_CANTWRITE;
    }
    // This waits until every other holder of the exclusive lock has let go. On failure the
    // descriptor is closed and fd_ is reset, so the destructor does not unlock it.
    if (kx::RetryInterrupted([&] { return flock(fd_, LOCK_EX); }) != 0) {
        *why = "cannot lock " + path + ": " + std::strerror(errno);
        close(fd_);
        fd_ = -1;
        return ERROR_CANTWRITE;
    }
    return ERROR_SUCCESS;
}

HiveFileStamp StampOf(const std::string& path) {
    struct stat st {};
    // A missing or unstatable file gives the default stamp with exists false. That equals the
    // stamp ReadHiveFile reports for a missing file.
    return stat(path.c_str(), &st) == 0 ? StampFrom(st) : HiveFileStamp();
}

LONG ReadHiveFile(const std::string& path, std::string* text, HiveFileStamp* stamp,
                  std::string* why) {
    // Both outputs are reset first, so every early return leaves an empty text and a stamp that
    // says the file does not exist.
    text->clear();
    *stamp = HiveFileStamp();
    // Looked at before opening: opening a device can itself have effects.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return ERROR_SUCCESS;
        *why = "cannot read " + path + ": " + std::strerror(errno);
        return ERROR_BADDB;
    }
    if (!S_ISREG(st.st_mode)) {
        *why = "cannot read " + NotAFile(path, st.st_mode);
        return ERROR_BADDB;
    }
    std::string cause;
    int fd = OpenRegular(path, O_RDONLY, &cause);
    if (fd < 0) {
        // A file removed between the stat and the open counts as missing, not as damaged.
        if (errno == ENOENT)
            return ERROR_SUCCESS;
        *why = "cannot read " + path + ": " + cause;
        return ERROR_BADDB;
    }
    // Read straight into the text, sized from the file; it may still grow while being read.
    struct stat opened {};
    size_t done = 0;
    if (fstat(fd, &opened) == 0)
        *stamp = StampFrom(opened);
    // The buffer is one byte larger than the file, so the end shows as a read of 0 without any
    // growth. For example, a 100-byte file gets a 101-byte buffer, one read returns 100, and the
    // next returns 0. If fstat failed, reading starts from 64 KiB.
    text->resize(stamp->exists ? static_cast<size_t>(opened.st_size) + 1 : 65536);
    while (true) {
        // The buffer doubles only when the file grew past the size first seen.
        if (done == text->size())
            text->resize(text->size() * 2);
        ssize_t n = kx::RetryInterrupted(
            [&] { return read(fd, text->data() + done, text->size() - done); });
        if (n < 0) {
            int err = errno;
            close(fd);
            text->clear();
            *why = "cannot read " + path + ": " + std::strerror(err);
            return ERROR_BADDB;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    // The text is trimmed to the bytes actually read.
    text->resize(done);
    return ERROR_SUCCESS;
}

std::string MoveHiveAside(const std::string& path) {
    // The name uses local time to the second.
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    const std::string base = path + ".damaged-" + stamp;
    std::string aside = base;
    struct stat st {};
    // lstat counts any entry as a taken name, even a dangling link. A second move within the same
    // second gets the suffix -2, and a third gets -3.
    for (int n = 2; lstat(aside.c_str(), &st) == 0; ++n)
        aside = base + "-" + std::to_string(n);
    if (std::rename(path.c_str(), aside.c_str()) != 0)
        return "It could not be moved aside: " + std::string(std::strerror(errno)) + ".";
    return "The file was moved aside to " + aside + ".";
}

LONG WriteHiveFile(const std::string& path, const std::string& text, std::string* why) {
    // kx::ReplaceFile reports only success or failure, which is mapped to the registry codes here.
    return kx::ReplaceFile(path, text, why) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

} // namespace kx::reg
