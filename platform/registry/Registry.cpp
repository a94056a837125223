#include "Registry.h"

#include "HiveFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using kx::reg::HiveKey;
using kx::reg::HiveValue;

struct RegKeyHandle {
    static constexpr uint32_t kMagic = 0x4b58524bu;
    uint32_t magic = kMagic;
    int hive = 0;                  // index into kHiveNames
    std::vector<std::string> path; // levels below the hive, as the caller wrote them
    bool predefined = false;
};

namespace {

const char* const kHiveNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER"};

RegKeyHandle g_classesRoot{RegKeyHandle::kMagic, 0, {}, true};
RegKeyHandle g_currentUser{RegKeyHandle::kMagic, 1, {}, true};

// One registry call at a time in this process; other processes are kept out by the file lock.
std::mutex g_mutex;

thread_local std::string t_lastError;

LONG Fail(LONG code, const std::string& text) {
    t_lastError = text;
    return code;
}

bool ValidHandle(HKEY key) {
    return key != nullptr && key->magic == RegKeyHandle::kMagic;
}

std::string HivePath(int hive) {
    return RegistryDirectory() + "/" + kHiveNames[hive] + ".reg";
}

std::string KeyText(int hive, const std::vector<std::string>& levels) {
    std::string text = kHiveNames[hive];
    for (const std::string& level : levels)
        text += "\\" + level;
    return text;
}

bool HasLineBreak(const std::string& s) {
    return s.find_first_of("\r\n") != std::string::npos;
}

// The handle's levels followed by those of `subKey`; false on a malformed path.
bool JoinPath(HKEY key, const char* subKey, std::vector<std::string>* levels) {
    std::vector<std::string> extra;
    if (!kx::reg::SplitKeyPath(subKey ? subKey : "", &extra))
        return false;
    for (const std::string& level : extra) {
        if (HasLineBreak(level))
            return false;
    }
    *levels = key->path;
    levels->insert(levels->end(), extra.begin(), extra.end());
    return true;
}

HiveKey* Resolve(HiveKey& root, const std::vector<std::string>& levels, size_t count) {
    HiveKey* node = &root;
    for (size_t i = 0; i < count && node; ++i)
        node = node->FindChild(levels[i]);
    return node;
}

HiveKey* Resolve(HiveKey& root, const std::vector<std::string>& levels) {
    return Resolve(root, levels, levels.size());
}

// Holds the hive's lock file with flock for as long as it lives.
class HiveLock {
public:
    HiveLock() = default;
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;
    ~HiveLock() {
        if (fd_ >= 0) {
            flock(fd_, LOCK_UN);
            close(fd_);
        }
    }

    LONG Acquire(int hive) {
        std::string dir = RegistryDirectory();
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec)
            return Fail(ERROR_CANTWRITE,
                        "cannot create the registry folder " + dir + ": " + ec.message());
        std::string path = dir + "/" + kHiveNames[hive] + ".reg.lock";
        fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0)
            return Fail(ERROR_CANTWRITE, "cannot open " + path + ": " + std::strerror(errno));
        while (flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR)
                return Fail(ERROR_CANTWRITE, "cannot lock " + path + ": " + std::strerror(errno));
        }
        return ERROR_SUCCESS;
    }

private:
    int fd_ = -1;
};

// Reads the whole file; a missing file is an empty hive.
LONG ReadHiveText(const std::string& path, std::string* text) {
    text->clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return ERROR_SUCCESS;
        return Fail(ERROR_BADDB, "cannot read " + path + ": " + std::strerror(errno));
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return Fail(ERROR_BADDB, "cannot read " + path + ": not a regular file");
    }
    char buf[65536];
    while (true) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int err = errno;
            close(fd);
            return Fail(ERROR_BADDB, "cannot read " + path + ": " + std::strerror(err));
        }
        if (n == 0)
            break;
        text->append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return ERROR_SUCCESS;
}

std::string AsideName(const std::string& path) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::string base = path + ".damaged-" + stamp;
    std::string name = base;
    struct stat st {};
    for (int n = 2; lstat(name.c_str(), &st) == 0; ++n)
        name = base + "-" + std::to_string(n);
    return name;
}

// Reads and parses the hive. A hive that does not parse is moved aside (under the lock, after
// checking again that it is still damaged) so the next calls start from an empty hive while the
// user keeps the damaged copy.
LONG LoadHive(int hive, HiveKey* root, bool locked) {
    std::string path = HivePath(hive);
    std::string text;
    if (LONG rc = ReadHiveText(path, &text); rc != ERROR_SUCCESS)
        return rc;
    kx::reg::ParseError error;
    if (kx::reg::ParseHive(text, kHiveNames[hive], root, &error))
        return ERROR_SUCCESS;
    if (!locked) {
        HiveLock lock;
        if (lock.Acquire(hive) == ERROR_SUCCESS)
            return LoadHive(hive, root, true);
    }
    std::string message = path + ", line " + std::to_string(error.line) + ": " + error.cause + ".";
    if (locked) {
        std::string aside = AsideName(path);
        if (std::rename(path.c_str(), aside.c_str()) == 0)
            message += " The file was moved aside to " + aside + ".";
        else
            message += " It could not be moved aside: " + std::string(std::strerror(errno)) + ".";
    }
    root->values.clear();
    root->children.clear();
    return Fail(ERROR_BADDB, message);
}

LONG WriteHive(int hive, const HiveKey& root) {
    std::string path = HivePath(hive);
    std::string text = kx::reg::FormatHive(root, kHiveNames[hive]);
    std::string temp = path + ".tmp-XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return Fail(ERROR_CANTWRITE, "cannot write " + path + ": " + std::strerror(errno));
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    int err = done == text.size() ? 0 : errno;
    if (err == 0 && fsync(fd) != 0)
        err = errno;
    if (close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && std::rename(temp.c_str(), path.c_str()) != 0)
        err = errno;
    if (err != 0) {
        unlink(temp.c_str());
        return Fail(ERROR_CANTWRITE, "cannot write " + path + ": " + std::strerror(err));
    }
    // The rename itself must reach the disk for the change to survive a crash.
    int dirFd = open(RegistryDirectory().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return ERROR_SUCCESS;
}

// A read-only call: the hive as the file holds it now.
LONG ReadOp(HKEY key, const std::function<LONG(HiveKey& root)>& op) {
    if (!ValidHandle(key))
        return Fail(ERROR_INVALID_HANDLE, "invalid registry handle");
    std::lock_guard<std::mutex> guard(g_mutex);
    HiveKey root;
    if (LONG rc = LoadHive(key->hive, &root, false); rc != ERROR_SUCCESS)
        return rc;
    return op(root);
}

// A change: lock, re-read, apply, write back when `op` reports a change.
LONG WriteOp(HKEY key, const std::function<LONG(HiveKey& root, bool* changed)>& op) {
    if (!ValidHandle(key))
        return Fail(ERROR_INVALID_HANDLE, "invalid registry handle");
    std::lock_guard<std::mutex> guard(g_mutex);
    HiveLock lock;
    if (LONG rc = lock.Acquire(key->hive); rc != ERROR_SUCCESS)
        return rc;
    HiveKey root;
    if (LONG rc = LoadHive(key->hive, &root, true); rc != ERROR_SUCCESS)
        return rc;
    bool changed = false;
    LONG rc = op(root, &changed);
    if (rc == ERROR_SUCCESS && changed)
        rc = WriteHive(key->hive, root);
    return rc;
}

LONG NotFound(int hive, const std::vector<std::string>& levels) {
    return Fail(ERROR_FILE_NOT_FOUND, "no such key: " + KeyText(hive, levels));
}

LONG BadPath(const char* subKey) {
    return Fail(ERROR_INVALID_PARAMETER,
                "malformed key path \"" + std::string(subKey ? subKey : "") + "\"");
}

std::string ValueNameOf(const char* valueName) {
    return valueName ? valueName : "";
}

} // namespace

const HKEY HKEY_CLASSES_ROOT = &g_classesRoot;
const HKEY HKEY_CURRENT_USER = &g_currentUser;

std::string RegistryDirectory() {
    auto trimmed = [](std::string dir) {
        while (dir.size() > 1 && dir.back() == '/')
            dir.pop_back();
        return dir;
    };
    const char* own = std::getenv("KALVEX_REGISTRY_DIR");
    if (own && *own)
        return trimmed(own);
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute XDG_CONFIG_HOME counts; a relative one is to be ignored.
    if (config && config[0] == '/')
        return trimmed(config) + "/kalvex/registry";
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h) {
        home = h;
    } else {
        struct passwd pw {};
        struct passwd* found = nullptr;
        char buf[4096];
        if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir)
            home = found->pw_dir;
    }
    if (home.empty())
        home = "/tmp";
    return trimmed(home) + "/.config/kalvex/registry";
}

std::string RegLastError() {
    return t_lastError;
}

LONG RegCreateKeyEx(HKEY parent, const char* subKey, HKEY* result) {
    if (!result)
        return Fail(ERROR_INVALID_PARAMETER, "no place for the key handle");
    *result = nullptr;
    if (!ValidHandle(parent))
        return Fail(ERROR_INVALID_HANDLE, "invalid registry handle");
    std::vector<std::string> levels;
    if (!JoinPath(parent, subKey, &levels))
        return BadPath(subKey);
    LONG rc = WriteOp(parent, [&](HiveKey& root, bool* changed) {
        HiveKey* node = &root;
        for (const std::string& level : levels) {
            HiveKey* child = node->FindChild(level);
            if (!child) {
                child = node->AddChild(level);
                *changed = true;
            }
            node = child;
        }
        return ERROR_SUCCESS;
    });
    if (rc == ERROR_SUCCESS)
        *result = new RegKeyHandle{RegKeyHandle::kMagic, parent->hive, levels, false};
    return rc;
}

LONG RegOpenKeyEx(HKEY parent, const char* subKey, HKEY* result) {
    if (!result)
        return Fail(ERROR_INVALID_PARAMETER, "no place for the key handle");
    *result = nullptr;
    if (!ValidHandle(parent))
        return Fail(ERROR_INVALID_HANDLE, "invalid registry handle");
    std::vector<std::string> levels;
    if (!JoinPath(parent, subKey, &levels))
        return BadPath(subKey);
    LONG rc = ReadOp(parent, [&](HiveKey& root) {
        return Resolve(root, levels) ? ERROR_SUCCESS : NotFound(parent->hive, levels);
    });
    if (rc == ERROR_SUCCESS)
        *result = new RegKeyHandle{RegKeyHandle::kMagic, parent->hive, levels, false};
    return rc;
}

LONG RegCloseKey(HKEY key) {
    if (!ValidHandle(key))
        return Fail(ERROR_INVALID_HANDLE, "invalid registry handle");
    if (key->predefined)
        return ERROR_SUCCESS;
    key->magic = 0;
    delete key;
    return ERROR_SUCCESS;
}

LONG RegSetValueEx(HKEY key, const char* valueName, DWORD type, const BYTE* data, DWORD size) {
    if (!data && size > 0)
        return Fail(ERROR_INVALID_PARAMETER, "value data missing");
    std::string name = ValueNameOf(valueName);
    if (HasLineBreak(name))
        return Fail(ERROR_INVALID_PARAMETER, "line break in the value name");
    if (type == REG_DWORD && size != 4)
        return Fail(ERROR_INVALID_PARAMETER, "a REG_DWORD value takes 4 bytes");
    std::vector<BYTE> bytes(data, data + size);
    if (type == REG_SZ) {
        // A string ends at its first NUL; it is kept with exactly one.
        auto nul = std::find(bytes.begin(), bytes.end(), BYTE{0});
        bytes.erase(nul, bytes.end());
        bytes.push_back(0);
    }
    return WriteOp(key, [&](HiveKey& root, bool* changed) {
        HiveKey* node = Resolve(root, key->path);
        if (!node)
            return NotFound(key->hive, key->path);
        if (HiveValue* v = node->FindValue(name)) {
            if (v->type == type && v->data == bytes)
                return ERROR_SUCCESS;
            v->type = type;
            v->data = std::move(bytes);
        } else {
            node->values.push_back(HiveValue{name, type, std::move(bytes)});
        }
        *changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* type, BYTE* data, DWORD* size) {
    if (data && !size)
        return Fail(ERROR_INVALID_PARAMETER, "buffer given without its size");
    std::string name = ValueNameOf(valueName);
    return ReadOp(key, [&](HiveKey& root) {
        HiveKey* node = Resolve(root, key->path);
        if (!node)
            return NotFound(key->hive, key->path);
        HiveValue* v = node->FindValue(name);
        if (!v)
            return Fail(ERROR_FILE_NOT_FOUND,
                        "no value \"" + name + "\" in " + KeyText(key->hive, key->path));
        if (type)
            *type = v->type;
        DWORD needed = static_cast<DWORD>(v->data.size());
        if (data) {
            if (*size < needed) {
                *size = needed;
                return Fail(ERROR_MORE_DATA, "buffer too small for \"" + name + "\"");
            }
            if (needed > 0)
                std::memcpy(data, v->data.data(), needed);
        }
        if (size)
            *size = needed;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValue(HKEY key, const char* valueName) {
    std::string name = ValueNameOf(valueName);
    return WriteOp(key, [&](HiveKey& root, bool* changed) {
        HiveKey* node = Resolve(root, key->path);
        if (!node)
            return NotFound(key->hive, key->path);
        if (!node->RemoveValue(name))
            return Fail(ERROR_FILE_NOT_FOUND,
                        "no value \"" + name + "\" in " + KeyText(key->hive, key->path));
        *changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteKey(HKEY parent, const char* subKey) {
    if (!subKey)
        return Fail(ERROR_INVALID_PARAMETER, "no key name");
    if (!ValidHandle(parent))
        return Fail(ERROR_INVALID_HANDLE, "invalid registry handle");
    std::vector<std::string> levels;
    if (!JoinPath(parent, subKey, &levels))
        return BadPath(subKey);
    if (levels.empty())
        return Fail(ERROR_ACCESS_DENIED, "a hive cannot be deleted");
    return WriteOp(parent, [&](HiveKey& root, bool* changed) {
        HiveKey* owner = Resolve(root, levels, levels.size() - 1);
        HiveKey* node = owner ? owner->FindChild(levels.back()) : nullptr;
        if (!node)
            return NotFound(parent->hive, levels);
        if (!node->children.empty())
            return Fail(ERROR_ACCESS_DENIED,
                        KeyText(parent->hive, levels) + " has subkeys and cannot be deleted");
        owner->RemoveChild(levels.back());
        *changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteTree(HKEY parent, const char* subKey) {
    if (!ValidHandle(parent))
        return Fail(ERROR_INVALID_HANDLE, "invalid registry handle");
    std::vector<std::string> levels;
    if (!JoinPath(parent, subKey, &levels))
        return BadPath(subKey);
    const bool contentsOnly = !subKey || !*subKey;
    return WriteOp(parent, [&](HiveKey& root, bool* changed) {
        if (contentsOnly) {
            HiveKey* node = Resolve(root, levels);
            if (!node)
                return NotFound(parent->hive, levels);
            *changed = !node->values.empty() || !node->children.empty();
            node->values.clear();
            node->children.clear();
            return ERROR_SUCCESS;
        }
        HiveKey* owner = Resolve(root, levels, levels.size() - 1);
        if (!owner || !owner->RemoveChild(levels.back()))
            return NotFound(parent->hive, levels);
        *changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegEnumKeyEx(HKEY key, DWORD index, std::string* name) {
    if (!name)
        return Fail(ERROR_INVALID_PARAMETER, "no place for the name");
    return ReadOp(key, [&](HiveKey& root) {
        HiveKey* node = Resolve(root, key->path);
        if (!node)
            return NotFound(key->hive, key->path);
        if (index >= node->children.size())
            return ERROR_NO_MORE_ITEMS;
        *name = node->children[index]->name;
        return ERROR_SUCCESS;
    });
}

LONG RegEnumValue(HKEY key, DWORD index, std::string* name, DWORD* type) {
    if (!name)
        return Fail(ERROR_INVALID_PARAMETER, "no place for the name");
    return ReadOp(key, [&](HiveKey& root) {
        HiveKey* node = Resolve(root, key->path);
        if (!node)
            return NotFound(key->hive, key->path);
        if (index >= node->values.size())
            return ERROR_NO_MORE_ITEMS;
        *name = node->values[index].name;
        if (type)
            *type = node->values[index].type;
        return ERROR_SUCCESS;
    });
}

LONG RegSetString(HKEY key, const char* valueName, const std::string& value) {
    return RegSetValueEx(key, valueName, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>(value.size() + 1));
}

LONG RegGetString(HKEY key, const char* valueName, std::string* value) {
    if (!value)
        return Fail(ERROR_INVALID_PARAMETER, "no place for the value");
    std::string name = ValueNameOf(valueName);
    return ReadOp(key, [&](HiveKey& root) {
        HiveKey* node = Resolve(root, key->path);
        if (!node)
            return NotFound(key->hive, key->path);
        HiveValue* v = node->FindValue(name);
        if (!v)
            return Fail(ERROR_FILE_NOT_FOUND,
                        "no value \"" + name + "\" in " + KeyText(key->hive, key->path));
        if (v->type != REG_SZ)
            return Fail(ERROR_INVALID_PARAMETER, "value \"" + name + "\" is not a string");
        auto end = std::find(v->data.begin(), v->data.end(), BYTE{0});
        value->assign(v->data.begin(), end);
        return ERROR_SUCCESS;
    });
}

LONG RegSetDword(HKEY key, const char* valueName, DWORD value) {
    const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                           static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
    return RegSetValueEx(key, valueName, REG_DWORD, bytes, 4);
}

LONG RegGetDword(HKEY key, const char* valueName, DWORD* value) {
    if (!value)
        return Fail(ERROR_INVALID_PARAMETER, "no place for the value");
    DWORD type = 0;
    BYTE bytes[4] = {};
    DWORD size = sizeof bytes;
    LONG rc = RegQueryValueEx(key, valueName, &type, bytes, &size);
    if (rc == ERROR_MORE_DATA || (rc == ERROR_SUCCESS && (type != REG_DWORD || size != 4)))
        return Fail(ERROR_INVALID_PARAMETER,
                    "value \"" + ValueNameOf(valueName) + "\" is not a DWORD");
    if (rc != ERROR_SUCCESS)
        return rc;
    *value = static_cast<DWORD>(bytes[0]) | static_cast<DWORD>(bytes[1]) << 8 |
             static_cast<DWORD>(bytes[2]) << 16 | static_cast<DWORD>(bytes[3]) << 24;
    return ERROR_SUCCESS;
}
