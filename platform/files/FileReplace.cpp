// Replacing a file by a flushed temporary beside it; appending a flushed entry.
#include "platform/files/FileReplace.h"

#include "platform/base/RetryInterrupted.h"
#include "platform/files/PathParts.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx {

namespace {

constexpr const char* kTempSuffix = ".tmp-";
constexpr size_t kTempRandomLength = 6;
// Earlier builds wrote documents through "<target>.kx-<pid>.tmp".
constexpr std::string_view kOldTempInfix = ".kx-";
constexpr std::string_view kOldTempEnd = ".tmp";
// Where a temporary must be made with its name, its writer locks it right after making it,
// before writing a byte: an empty unlocked temporary younger than this may be one in that moment.
constexpr time_t kFreshSeconds = 60;
constexpr int kMaxLinkHops = 40;

std::string Failure(const std::string& path, int err) {
    return "cannot write " + path + ": " + std::strerror(err);
}

// Hands `bytes` to `put` (the bytes from `done` on, answering what it took or -1 with errno)
// until all are taken, going on after interrupted and partial writes; 0 or the errno of the
// failure.
template <class Put> int PutEvery(std::string_view bytes, Put&& put) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = kx::RetryInterrupted(
            [&] { return put(bytes.data() + done, bytes.size() - done, done); });
        if (n <= 0)
            return n < 0 ? errno : EIO;
        done += static_cast<size_t>(n);
    }
    return 0;
}

} // namespace

int WriteAll(int fd, std::string_view bytes) {
    return PutEvery(bytes, [fd](const char* from, size_t n, size_t) { return write(fd, from, n); });
}

int WriteAllAt(int fd, std::string_view bytes, uint64_t offset) {
    return PutEvery(bytes, [fd, offset](const char* from, size_t n, size_t done) {
        return pwrite(fd, from, n, static_cast<off_t>(offset + done));
    });
}

namespace {

// The rename or the new file must reach the disk with its folder to survive a crash.
void SyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

mode_t CurrentUmask() {
    // Read, not set: setting it to learn it would race with other threads making files.
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &mask) == 1) {
                std::fclose(status);
                return static_cast<mode_t>(mask);
            }
        std::fclose(status);
    }
    return 022;
}

bool ProcessIsGone(std::string_view digits) {
    if (digits.empty() || digits.size() > 9)
        return false;
    pid_t pid = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        pid = pid * 10 + (c - '0');
    }
    return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
}

// Whether a directory entry is a temporary that some writer of `base` made.
enum class TempKind { none, current, old };
TempKind KindOfEntry(std::string_view name, const std::string& base) {
    if (name.substr(0, base.size()) != base)
        return TempKind::none;
    const std::string_view rest = name.substr(base.size());
    if (rest.size() == std::strlen(kTempSuffix) + kTempRandomLength &&
        rest.substr(0, std::strlen(kTempSuffix)) == kTempSuffix)
        return TempKind::current;
    if (rest.size() > kOldTempInfix.size() + kOldTempEnd.size() &&
        rest.substr(0, kOldTempInfix.size()) == kOldTempInfix &&
        rest.substr(rest.size() - kOldTempEnd.size()) == kOldTempEnd &&
        ProcessIsGone(rest.substr(kOldTempInfix.size(),
                                  rest.size() - kOldTempInfix.size() - kOldTempEnd.size())))
        return TempKind::old;
    return TempKind::none;
}

// Removes the temporaries of `target` whose writers are gone. A writer holds a lock on its
// temporary from the start to the rename, so a temporary that can be locked is stale.
void RemoveStaleTemporaries(const std::string& target) {
    const std::string base = FileNameOf(target);
    DIR* dir = opendir(FolderToOpen(target).c_str());
    if (!dir)
        return;
    const time_t now = std::time(nullptr);
    while (dirent* entry = readdir(dir)) {
        const TempKind kind = KindOfEntry(entry->d_name, base);
        if (kind == TempKind::none)
            continue;
        const int fd = openat(dirfd(dir), entry->d_name,
                              O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        const bool unlocked = regular && flock(fd, LOCK_EX | LOCK_NB) == 0;
        const bool starting =
            kind == TempKind::current && st.st_size == 0 && now - st.st_mtime < kFreshSeconds;
        if (unlocked && !starting)
            unlinkat(dirfd(dir), entry->d_name, 0);
        close(fd); // drops the lock
    }
    closedir(dir);
}

// Gives the temporary what the file it replaces had; a new file what creating one gives.
void TakeAttributes(int fd, const std::string& target) {
    struct stat st {};
    if (stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        fchmod(fd, 0666 & ~CurrentUmask());
        return;
    }
    if (fchown(fd, st.st_uid, st.st_gid) != 0) {
        // Another user's file in a folder we may write to: keep its group at least, when we
        // are in it; otherwise the new file is ours.
        if (fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
        }
    }
    fchmod(fd, st.st_mode & 07777);
}

// The new content's file beside the target, locked from the moment it exists until it is renamed
// or removed, so that a temporary found unlocked is one whose writer is gone. Where the file
// system allows it the file has no name until it is complete, and a killed write leaves nothing.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string target) : target_(std::move(target)) {}
    ~TemporaryFile() {
        if (!name.empty())
            unlink(name.c_str());
        if (fd >= 0)
            close(fd);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // 0 or the errno of the failure.
    int Open() {
        fd = open(FolderToOpen(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0) {
            name = TemporaryPrefix(target_) + std::string(kTempRandomLength, 'X');
            fd = mkostemp(name.data(), O_CLOEXEC);
            if (fd < 0) {
                name.clear();
                return errno;
            }
        }
        return flock(fd, LOCK_EX) == 0 ? 0 : errno;
    }
    // Gives a file made without a name one beside the target; 0 or the errno of the failure.
    int Name() {
        if (!name.empty())
            return 0;
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string candidate = TemporaryPrefix(target_) + RandomLetters();
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) ==
                0) {
                name = std::move(candidate);
                return 0;
            }
            if (errno != EEXIST)
                return errno;
        }
        return EEXIST;
    }

    int fd = -1;
    // The temporary's name once it has one; empty after the rename.
    std::string name;

private:
    static std::string RandomLetters() {
        static constexpr char kLetters[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        unsigned char random[kTempRandomLength];
        if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
            for (size_t i = 0; i < sizeof random; ++i)
                random[i] = static_cast<unsigned char>(std::rand());
        std::string letters;
        for (unsigned char r : random)
            letters.push_back(kLetters[r % (sizeof kLetters - 1)]);
        return letters;
    }

    std::string target_;
};

} // namespace

void IgnoreFileSizeSignal() {
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGXFSZ, SIG_IGN); });
}

std::string TemporaryPrefix(const std::string& path) {
    return path + kTempSuffix;
}

std::string ResolveLinks(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::string target(static_cast<size_t>(st.st_size) + 1, '\0');
        const ssize_t n = readlink(current.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<size_t>(n) >= target.size())
            return current; // changed under us; the open reports what stands there now
        target.resize(static_cast<size_t>(n));
        current = target.front() == '/' ? target : FolderToOpen(current) + "/" + target;
    }
    return {};
}

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string* why) {
    return ReplaceFileBy(
        path, [bytes](int fd) { return WriteAll(fd, bytes); }, why);
}

bool ReplaceFileBy(const std::string& path, const std::function<int(int fd)>& write,
                   std::string* why) {
    IgnoreFileSizeSignal();
    const std::string target = ResolveLinks(path);
    if (target.empty()) {
        *why = Failure(path, ELOOP);
        return false;
    }
    RemoveStaleTemporaries(target);
    TemporaryFile temp(target);
    int err = temp.Open();
    if (err == 0)
        err = write(temp.fd);
    if (err == 0) {
        TakeAttributes(temp.fd, target);
        if (fsync(temp.fd) != 0)
            err = errno;
    }
    if (err == 0)
        err = temp.Name();
    if (err == 0 && std::rename(temp.name.c_str(), target.c_str()) != 0)
        err = errno;
    if (err == 0)
        temp.name.clear(); // renamed: nothing left to remove
    if (err != 0) {
        *why = Failure(path, err);
        return false;
    }
    SyncFolder(FolderToOpen(target));
    return true;
}

bool AppendToFile(const std::string& path, std::string_view bytes, std::string* why) {
    IgnoreFileSizeSignal();
    struct stat before {};
    const bool existed = stat(path.c_str(), &before) == 0;
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        *why = Failure(path, errno);
        return false;
    }
    struct stat opened {};
    int err = fstat(fd, &opened) == 0 ? 0 : errno;
    if (err == 0)
        err = WriteAll(fd, bytes);
    // A write cut short (a full disk, the size limit) takes its part of the entry back.
    if (err != 0 && err != EBADF && ftruncate(fd, opened.st_size) != 0) {
    }
    if (err == 0 && fsync(fd) != 0)
        err = errno;
    if (close(fd) != 0 && err == 0)
        err = errno;
    if (err != 0) {
        *why = Failure(path, err);
        return false;
    }
    if (!existed)
        SyncFolder(FolderToOpen(ResolveLinks(path)));
    return true;
}

} // namespace kx
