// The hive files on disk: the lock beside each hive, reading a hive, moving a damaged one
// aside, writing a new one by temporary file and rename. Internal to the registry layer.
// Each call answers a registry error code and, on failure, the text for the user in `why`.
#pragma once

#include "platform/base/WinTypes.h"

#include <string>

namespace kx::reg {

// Holds a hive's lock file ("<hive file>.lock") with flock for as long as it lives.
class HiveLock {
public:
    HiveLock() = default;
    ~HiveLock();
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;

    // Makes the folder when it is missing, opens the lock file (never blocking on whatever
    // stands at its name) and waits for the lock. ERROR_CANTWRITE when the folder cannot be
    // made or the lock file is not a regular file or cannot be locked.
    LONG Acquire(const std::string& hivePath, std::string* why);

private:
    int fd_ = -1;
};

// What tells one version of a hive file from another: writers rename a new file into place,
// and whatever writes a file in place changes its times.
struct HiveFileStamp {
    bool exists = false;
    unsigned long long device = 0, inode = 0, size = 0;
    long long modified = 0, changed = 0; // nanoseconds

    bool operator==(const HiveFileStamp&) const = default;
};

// The whole hive file and its stamp; a missing file is an empty text. ERROR_BADDB when the
// file cannot be read, and at once, without reading it, when it is not a regular file (a
// folder, a named pipe, a device): such a file would block or never end.
LONG ReadHiveFile(const std::string& path, std::string* text, HiveFileStamp* stamp,
                  std::string* why);

// The stamp of the file at `path` now.
HiveFileStamp StampOf(const std::string& path);

// Moves a damaged hive file to a new name beside it ("<hive file>.damaged-<time>") and says
// where, as a sentence for the user, or why it could not.
std::string MoveHiveAside(const std::string& path);

// Makes `text` the hive's content: written to a temporary file beside it, flushed and renamed
// over it, so that the hive is whole at every moment. Temporary files of this hive left by
// writers killed mid-write are removed first. Call with the hive's lock held.
LONG WriteHiveFile(const std::string& path, const std::string& text, std::string* why);

} // namespace kx::reg
