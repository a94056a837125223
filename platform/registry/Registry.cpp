// The registry's calls: handles, the read and write paths, write groups.
#include "platform/registry/Registry.h"

#include "platform/registry/HiveFile.h"
#include "platform/registry/HiveStore.h"
#include "platform/registry/RegRecorder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>

#include <pwd.h>
#include <unistd.h>

using kx::reg::HiveKey;
using kx::reg::HiveValue;

// The object every HKEY points to. Each call re-resolves `path` against the hive it reads, so a
// handle stays usable after its key is deleted; calls through it then answer ERROR_FILE_NOT_FOUND.
// `magic` is what ValidHandle compares to reject a pointer that is not a handle, and `predefined`
// marks the two static hive handles that CloseKeyCall must never delete.
struct RegKeyHandle {
    static constexpr uint32_t kMagic = 0x4b58524bu;
    uint32_t magic = kMagic;
    int hive = 0;                  // index into kHiveNames
    std::vector<std::string> path; // levels below the hive, as the caller wrote them
    bool predefined = false;
};

namespace {

// In the order in which a write group locks them.
const char* const kHiveNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER"};
// Must match the length of kHiveNames: hive indices run 0 (classes root) and 1 (current user), and
// write groups size their arrays by it.
constexpr int kHiveCount = 2;

// The hive handles have empty paths, so a subkey path given to them is the full path from the
// hive, and `predefined` makes closing them a no-op.
RegKeyHandle g_classesRoot{RegKeyHandle::kMagic, 0, {}, true};
RegKeyHandle g_currentUser{RegKeyHandle::kMagic, 1, {}, true};

// One registry call (or write group) at a time in this process; other processes are kept out
// by the file lock.
std::mutex g_mutex;

// Per thread, so a failure text set by one caller is never overwritten by another thread's call
// before RegLastError reads it.
thread_local std::string t_lastError;

// One hive as a write group holds it: locked on first touch, read once, changed in memory.
struct GroupHive {
    // A group tries each lock once. A failed attempt is kept in lockRc and lockWhy and answered
    // again on every later touch instead of being retried.
    bool lockTried = false;
    std::string path; // fixed when first touched, whatever the environment says later
    kx::reg::HiveLock lock;
    LONG lockRc = ERROR_SUCCESS;
    std::string lockWhy;
    // Like the lock, the hive is read only once per group. A failed read is kept in loadRc and
    // loadWhy so every later call in the group gets the same answer.
    bool loaded = false;
    LONG loadRc = ERROR_SUCCESS;
    std::string loadWhy;
    HiveKey root;
    // Set when any operation in the group reported a change. Commit writes only hives with this
    // set.
    bool changed = false;
};

// processLock is declared first, so it takes g_mutex as the state is built and is destroyed last,
// after the hives have released their file locks. While a group lives, every other thread's
// registry call waits.
struct WriteGroupState {
    std::unique_lock<std::mutex> processLock{g_mutex};
    GroupHive hives[kHiveCount];
    std::string failure; // the first failure of a hive file
};

// The open write group of this thread, if any.
thread_local WriteGroupState* t_group = nullptr;

// Records the text for RegLastError and passes the code through, so callers can write `return
// Fail(...)`.
LONG Fail(LONG code, const std::string& text) {
    t_lastError = text;
    return code;
}

// A failure of a hive file, which an open write group remembers for its Failure().
LONG HiveFail(LONG code, const std::string& text) {
    // Only the first hive-file failure of a group is kept; later ones still set t_lastError but
    // leave the group's text alone.
    if (t_group && t_group->failure.empty())
        t_group->failure = text;
    return Fail(code, text);
}

bool ValidHandle(HKEY key) {
    return key != nullptr && key->magic == RegKeyHandle::kMagic;
}

// Recomputed from the environment on every call. For example, a directory of
// "/home/u/.config/kalvex/registry" and hive 1 give
// "/home/u/.config/kalvex/registry/HKEY_CURRENT_USER.reg".
std::string HivePath(int hive) {
    return RegistryDirectory() + "/" + kHiveNames[hive] + ".reg";
}

// Used only in error texts: hive 0 with levels {"CLSID", "X"} gives "HKEY_CLASSES_ROOT\CLSID\X".
std::string KeyText(int hive, const std::vector<std::string>& levels) {
    std::string text = kHiveNames[hive];
    for (const std::string& level : levels)
        text += "\\" + level;
    return text;
}

// Key names (in JoinPath) and value names (in SetValueCall) containing CR or LF are refused with
// ERROR_INVALID_PARAMETER.
bool HasLineBreak(const std::string& s) {
    return s.find_first_of("\r\n") != std::string::npos;
}

// The handle's levels followed by those of `subKey`; ERROR_INVALID_PARAMETER on a malformed
// path or one beyond the limits.
LONG JoinPath(HKEY key, const char* subKey, std::vector<std::string>* levels) {
    // A null subKey is treated as "", which yields no extra levels, so the result is the handle's
    // own path.
    std::vector<std::string> extra;
    bool wellFormed = kx::reg::SplitKeyPath(subKey ? subKey : "", &extra);
    for (const std::string& level : extra)
        wellFormed = wellFormed && !HasLineBreak(level);
    if (!wellFormed)
        return Fail(ERROR_INVALID_PARAMETER,
                    "malformed key path \"" + std::string(subKey ? subKey : "") + "\"");
    for (const std::string& level : extra) {
        if (level.size() > kx::reg::kMaxNameLength)
            return Fail(ERROR_INVALID_PARAMETER, "key name longer than " +
                                                     std::to_string(kx::reg::kMaxNameLength) +
                                                     " bytes");
    }
    // Depth counts the parent's levels as well. A handle three levels deep plus a two-level subKey
    // is depth five.
    if (key->path.size() + extra.size() > kx::reg::kMaxKeyDepth)
        return Fail(ERROR_INVALID_PARAMETER,
                    "key deeper than " + std::to_string(kx::reg::kMaxKeyDepth) + " levels");
    *levels = key->path;
    levels->insert(levels->end(), extra.begin(), extra.end());
    return ERROR_SUCCESS;
}

// Walks only the first `count` levels and stops at the first missing one, returning null. A count
// of 0 gives the root; DeleteKeyCall and DeleteTreeCall pass size - 1 to get the parent of the
// last level.
HiveKey* Resolve(HiveKey& root, const std::vector<std::string>& levels, size_t count) {
    HiveKey* node = &root;
    for (size_t i = 0; i < count && node; ++i)
        node = node->FindChild(levels[i]);
    return node;
}

HiveKey* Resolve(HiveKey& root, const std::vector<std::string>& levels) {
    return Resolve(root, levels, levels.size());
}

// Reads and parses the hive at `path`. A hive that does not parse is moved aside (under the
// lock, once it is sure the file is still the damaged one) so the next calls start from an
// empty hive while the user keeps the damaged copy.
LONG LoadHive(int hive, const std::string& path, HiveKey* root, bool locked) {
    // The stamp taken with the read is what later proves whether the damaged file is still the one
    // on disk.
    std::string text, why;
    kx::reg::HiveFileStamp stamp;
    if (LONG rc = kx::reg::ReadHiveFile(path, &text, &stamp, &why); rc != ERROR_SUCCESS)
        return HiveFail(rc, why);
    kx::reg::ParseError error;
    if (kx::reg::ParseHive(text, kHiveNames[hive], root, &error))
        return ERROR_SUCCESS;
    // Drops whatever the failed parse left in the tree, so no caller ever works on a half-read
    // hive.
    root->Clear();
    text = std::string();
    const std::string fault =
        path + ", line " + std::to_string(error.line) + ": " + error.cause + ". ";
    kx::reg::HiveLock lock;
    // Moving the file aside needs the lock. A caller that already holds it (WriteOp, GroupRoot)
    // passes locked = true and skips this step.
    if (!locked) {
        if (lock.Acquire(path, &why) != ERROR_SUCCESS)
            return HiveFail(ERROR_BADDB, fault + "It could not be moved aside: " + why + ".");
        // Another writer may have replaced the file meanwhile.
        if (kx::reg::StampOf(path) != stamp)
            return LoadHive(hive, path, root, true);
    }
    // Even after the file is moved aside this call fails with ERROR_BADDB; only the calls after it
    // start from an empty hive. The fault text is followed by whatever MoveHiveAside reports.
    return HiveFail(ERROR_BADDB, fault + kx::reg::MoveHiveAside(path));
}

// The tree of `hive` as the open write group holds it, locking and reading it on first touch.
LONG GroupRoot(WriteGroupState& group, int hive, HiveKey** root) {
    // Touching a hive first locks every hive before it in index order. Asking for hive 1 first
    // still locks hive 0 before hive 1, so each group takes the locks in the order kHiveNames
    // lists them.
    for (int i = 0; i <= hive; ++i) {
        GroupHive& h = group.hives[i];
        if (!h.lockTried) {
            h.lockTried = true;
            h.path = HivePath(i);
            h.lockRc = h.lock.Acquire(h.path, &h.lockWhy);
        }
    }
    GroupHive& h = group.hives[hive];
    if (h.lockRc != ERROR_SUCCESS)
        return HiveFail(h.lockRc, h.lockWhy);
    if (!h.loaded) {
        h.loaded = true;
        // locked = true because the group already holds this hive's file lock.
        h.loadRc = LoadHive(hive, h.path, &h.root, true);
        // t_lastError is copied because later calls on this thread overwrite it, while the group
        // must keep answering with this text.
        if (h.loadRc != ERROR_SUCCESS)
            h.loadWhy = t_lastError;
    }
    // Fail rather than HiveFail: the first load already recorded the failure through HiveFail
    // inside LoadHive.
    if (h.loadRc != ERROR_SUCCESS)
        return Fail(h.loadRc, h.loadWhy);
    *root = &h.root;
    return ERROR_SUCCESS;
}

// A read-only call: the hive as the file holds it now, or as the open write group has it.
LONG ReadOp(HKEY key, const std::function<LONG(HiveKey& root)>& op) {
    if (!ValidHandle(key))
        return Fail(ERROR_INVALID_HANDLE, "invalid registry handle");
    // Inside a group, g_mutex is already held by the group's processLock; locking the
    // non-recursive mutex again here would deadlock.
    if (t_group) {
        HiveKey* root = nullptr;
        if (LONG rc = GroupRoot(*t_group, key->hive, &root); rc != ERROR_SUCCESS)
            return rc;
        return op(*root);
    }
    // Outside a group each read loads the file afresh without its file lock. Two calls in a row,
    // such as successive enumeration indices, may therefore see different contents if another
    // writer changes the file between them.
    std::lock_guard<std::mutex> guard(g_mutex);
    HiveKey root;
    if (LONG rc = LoadHive(key->hive, HivePath(key->hive), &root, false); rc != ERROR_SUCCESS)
        return rc;
    return op(root);
}

// A change: lock, re-read, apply, write back when `op` reports a change; inside a write group,
// applied to the group's copy and written when the group commits.
LONG WriteOp(HKEY key, const std::function<LONG(HiveKey& root, bool* changed)>& op) {
    if (!ValidHandle(key))
        return Fail(ERROR_INVALID_HANDLE, "invalid registry handle");
    bool changed = false;
    if (t_group) {
        HiveKey* root = nullptr;
        if (LONG rc = GroupRoot(*t_group, key->hive, &root); rc != ERROR_SUCCESS)
            return rc;
        LONG rc = op(*root, &changed);
        // OR-ed so a later operation that changes nothing cannot clear a change made earlier in
        // the group.
        t_group->hives[key->hive].changed |= changed;
        return rc;
    }
    std::lock_guard<std::mutex> guard(g_mutex);
    const std::string path = HivePath(key->hive);
    // The file lock is held from the read to the write, so a change another process makes in
    // between cannot be overwritten with stale contents.
    kx::reg::HiveLock lock;
    std::string why;
    if (LONG rc = lock.Acquire(path, &why); rc != ERROR_SUCCESS)
        return HiveFail(rc, why);
    HiveKey root;
    if (LONG rc = LoadHive(key->hive, path, &root, true); rc != ERROR_SUCCESS)
        return rc;
    LONG rc = op(root, &changed);
    // A failing op leaves the file as it was: its edits live only in this local tree, which is
    // discarded.
    if (rc == ERROR_SUCCESS && changed) {
        rc = kx::reg::WriteHiveFile(path, kx::reg::FormatHive(root, kHiveNames[key->hive]), &why);
        if (rc != ERROR_SUCCESS)
            return HiveFail(rc, why);
    }
    return rc;
}

LONG NotFound(int hive, const std::vector<std::string>& levels) {
    return Fail(ERROR_FILE_NOT_FOUND, "no such key: " + KeyText(hive, levels));
}

std::string ValueNameOf(const char* valueName) {
    return valueName ? valueName : "";
}

} // namespace

const HKEY HKEY_CLASSES_ROOT = &g_classesRoot;
const HKEY HKEY_CURRENT_USER = &g_currentUser;

// Order of precedence: KALVEX_REGISTRY_DIR if non-empty, then an absolute XDG_CONFIG_HOME, then
// the home directory from HOME or the password database, and finally /tmp.
std::string RegistryDirectory() {
    // Strips trailing slashes but keeps a lone "/", so "/data//" becomes "/data" and "/" stays
    // "/".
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
        // Used only when HOME is unset or empty.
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

// *result is nulled before any other check, so every failure leaves the caller with a null handle.
static LONG CreateKeyCall(HKEY parent, const char* subKey, HKEY* result) {
    if (!result)
        return Fail(ERROR_INVALID_PARAMETER, "no place for the key handle");
    *result = nullptr;
    if (!ValidHandle(parent))
        return Fail(ERROR_INVALID_HANDLE, "invalid registry handle");
    std::vector<std::string> levels;
    if (LONG rc = JoinPath(parent, subKey, &levels); rc != ERROR_SUCCESS)
        return rc;
    // Missing levels are created one by one. A key that already exists is not a change, so opening
    // an existing key through this call writes nothing.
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
    // The handle is allocated only after the key exists. It carries the joined levels, not a
    // pointer into the tree.
    if (rc == ERROR_SUCCESS)
        *result = new RegKeyHandle{RegKeyHandle::kMagic, parent->hive, levels, false};
    return rc;
}

static LONG OpenKeyCall(HKEY parent, const char* subKey, HKEY* result) {
    if (!result)
        return Fail(ERROR_INVALID_PARAMETER, "no place for the key handle");
    *result = nullptr;
    if (!ValidHandle(parent))
        return Fail(ERROR_INVALID_HANDLE, "invalid registry handle");
    std::vector<std::string> levels;
    if (LONG rc = JoinPath(parent, subKey, &levels); rc != ERROR_SUCCESS)
        return rc;
    // Only checks that the path exists at this moment; the returned handle keeps no hold on the
    // key.
    LONG rc = ReadOp(parent, [&](HiveKey& root) {
        return Resolve(root, levels) ? ERROR_SUCCESS : NotFound(parent->hive, levels);
    });
    if (rc == ERROR_SUCCESS)
        *result = new RegKeyHandle{RegKeyHandle::kMagic, parent->hive, levels, false};
    return rc;
}

static LONG CloseKeyCall(HKEY key) {
    if (!ValidHandle(key))
        return Fail(ERROR_INVALID_HANDLE, "invalid registry handle");
    // Closing a hive handle succeeds without doing anything.
    if (key->predefined)
        return ERROR_SUCCESS;
    key->magic = 0;
    delete key;
    return ERROR_SUCCESS;
}

static LONG SetValueCall(HKEY key, const char* valueName, DWORD type, const BYTE* data,
                         DWORD size) {
    // Every check runs before WriteOp, so a malformed request neither locks nor reads the hive
    // file.
    if (!data && size > 0)
        return Fail(ERROR_INVALID_PARAMETER, "value data missing");
    std::string name = ValueNameOf(valueName);
    if (HasLineBreak(name))
        return Fail(ERROR_INVALID_PARAMETER, "line break in the value name");
    if (name.size() > kx::reg::kMaxNameLength)
        return Fail(ERROR_INVALID_PARAMETER,
                    "value name longer than " + std::to_string(kx::reg::kMaxNameLength) + " bytes");
    if (type == REG_DWORD && size != 4)
        return Fail(ERROR_INVALID_PARAMETER, "a REG_DWORD value takes 4 bytes");
    std::vector<BYTE> bytes;
    // For example, data "abc\0\0" with size 5 is stored as the 4 bytes "abc\0", and "abc" with
    // size 3 is also stored as "abc\0".
    if (type == REG_SZ) {
        // A string ends at its first NUL; it is kept with exactly one.
        bytes.assign(data, std::find(data, data + size, BYTE{0}));
        bytes.push_back(0);
    } else {
        bytes.assign(data, data + size);
    }
    // The limit applies to the stored bytes, so for REG_SZ it counts the added NUL.
    if (bytes.size() > kx::reg::kMaxValueSize)
        return Fail(ERROR_INVALID_PARAMETER,
                    "value data longer than " + std::to_string(kx::reg::kMaxValueSize) + " bytes");
    return WriteOp(key, [&](HiveKey& root, bool* changed) {
        HiveKey* node = Resolve(root, key->path);
        if (!node)
            return NotFound(key->hive, key->path);
        *changed = node->SetValue(name, type, std::move(bytes));
        return ERROR_SUCCESS;
    });
}

// Follows the usual size protocol: pass a null data with a size pointer to learn the size. When
// the buffer is too small, *size gets the needed size and ERROR_MORE_DATA is returned, with type
// already filled and the buffer untouched. A 10-byte value with *size = 4 gives *size = 10.
static LONG QueryValueCall(HKEY key, const char* valueName, DWORD* type, BYTE* data, DWORD* size) {
    if (data && !size)
        return Fail(ERROR_INVALID_PARAMETER, "buffer given without its size");
    std::string name = ValueNameOf(valueName);
    return ReadOp(key, [&](HiveKey& root) {
        HiveKey* node = Resolve(root, key->path);
        if (!node)
            return NotFound(key->hive, key->path);
        const HiveValue* v = node->FindValue(name);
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

static LONG DeleteValueCall(HKEY key, const char* valueName) {
    std::string name = ValueNameOf(valueName);
    return WriteOp(key, [&](HiveKey& root, bool* changed) {
        HiveKey* node = Resolve(root, key->path);
        if (!node)
            return NotFound(key->hive, key->path);
        // A missing value is ERROR_FILE_NOT_FOUND and the hive is not written.
        if (!node->RemoveValue(name))
            return Fail(ERROR_FILE_NOT_FOUND,
                        "no value \"" + name + "\" in " + KeyText(key->hive, key->path));
        *changed = true;
        return ERROR_SUCCESS;
    });
}

// Unlike DeleteTreeCall, a null subKey is refused. An empty subKey names the handle's own key, and
// on a hive handle that makes levels empty, which is refused below.
static LONG DeleteKeyCall(HKEY parent, const char* subKey) {
    if (!subKey)
        return Fail(ERROR_INVALID_PARAMETER, "no key name");
    if (!ValidHandle(parent))
        return Fail(ERROR_INVALID_HANDLE, "invalid registry handle");
    std::vector<std::string> levels;
    if (LONG rc = JoinPath(parent, subKey, &levels); rc != ERROR_SUCCESS)
        return rc;
    if (levels.empty())
        return Fail(ERROR_ACCESS_DENIED, "a hive cannot be deleted");
    return WriteOp(parent, [&](HiveKey& root, bool* changed) {
        HiveKey* owner = Resolve(root, levels, levels.size() - 1);
        HiveKey* node = owner ? owner->FindChild(levels.back()) : nullptr;
        if (!node)
            return NotFound(parent->hive, levels);
        // Only keys without subkeys can go; RegDeleteTree removes whole subtrees.
        if (!node->Children().empty())
            return Fail(ERROR_ACCESS_DENIED,
                        KeyText(parent->hive, levels) + " has subkeys and cannot be deleted");
        owner->RemoveChild(levels.back());
        *changed = true;
        return ERROR_SUCCESS;
    });
}

static LONG DeleteTreeCall(HKEY parent, const char* subKey) {
    if (!ValidHandle(parent))
        return Fail(ERROR_INVALID_HANDLE, "invalid registry handle");
    std::vector<std::string> levels;
    if (LONG rc = JoinPath(parent, subKey, &levels); rc != ERROR_SUCCESS)
        return rc;
    // A null or empty subKey clears the key's values and subkeys but keeps the key itself; on a
    // hive handle it empties the whole hive.
    const bool contentsOnly = !subKey || !*subKey;
    return WriteOp(parent, [&](HiveKey& root, bool* changed) {
        if (contentsOnly) {
            HiveKey* node = Resolve(root, levels);
            if (!node)
                return NotFound(parent->hive, levels);
            *changed = !node->Values().empty() || !node->Children().empty();
            node->Clear();
            return ERROR_SUCCESS;
        }
        HiveKey* owner = Resolve(root, levels, levels.size() - 1);
        if (!owner || !owner->RemoveChild(levels.back()))
            return NotFound(parent->hive, levels);
        *changed = true;
        return ERROR_SUCCESS;
    });
}

static LONG EnumKeyCall(HKEY key, DWORD index, std::string* name) {
    if (!name)
        return Fail(ERROR_INVALID_PARAMETER, "no place for the name");
    return ReadOp(key, [&](HiveKey& root) {
        HiveKey* node = Resolve(root, key->path);
        if (!node)
            return NotFound(key->hive, key->path);
        // Past the end it returns ERROR_NO_MORE_ITEMS without setting any error text; callers
        // enumerate from 0 until they get this.
        if (index >= node->Children().size())
            return ERROR_NO_MORE_ITEMS;
        *name = node->Children()[index]->Name();
        return ERROR_SUCCESS;
    });
}

static LONG EnumValueCall(HKEY key, DWORD index, std::string* name, DWORD* type) {
    if (!name)
        return Fail(ERROR_INVALID_PARAMETER, "no place for the name");
    return ReadOp(key, [&](HiveKey& root) {
        HiveKey* node = Resolve(root, key->path);
        if (!node)
            return NotFound(key->hive, key->path);
        if (index >= node->Values().size())
            return ERROR_NO_MORE_ITEMS;
        *name = node->Values()[index].name;
        if (type)
            *type = node->Values()[index].type;
        return ERROR_SUCCESS;
    });
}

// The size includes the terminating NUL. A string with an embedded NUL is stored only up to it,
// because SetValueCall cuts there.
LONG RegSetString(HKEY key, const char* valueName, const std::string& value) {
    return RegSetValueEx(key, valueName, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>(value.size() + 1));
}

static LONG GetStringCall(HKEY key, const char* valueName, std::string* value) {
    if (!value)
        return Fail(ERROR_INVALID_PARAMETER, "no place for the value");
    std::string name = ValueNameOf(valueName);
    return ReadOp(key, [&](HiveKey& root) {
        HiveKey* node = Resolve(root, key->path);
        if (!node)
            return NotFound(key->hive, key->path);
        const HiveValue* v = node->FindValue(name);
        if (!v)
            return Fail(ERROR_FILE_NOT_FOUND,
                        "no value \"" + name + "\" in " + KeyText(key->hive, key->path));
        if (v->type != REG_SZ)
            return Fail(ERROR_INVALID_PARAMETER, "value \"" + name + "\" is not a string");
        // Only REG_SZ is accepted. The text ends at the first NUL, so the stored terminator is not
        // part of the result.
        auto end = std::find(v->data.begin(), v->data.end(), BYTE{0});
        value->assign(v->data.begin(), end);
        return ERROR_SUCCESS;
    });
}

// Stored little-endian whatever the host: 0x12345678 is kept as the bytes 78 56 34 12.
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
    // Going through RegQueryValueEx means a recording keeps this read as a query call.
    LONG rc = RegQueryValueEx(key, valueName, &type, bytes, &size);
    // ERROR_MORE_DATA means the value is longer than 4 bytes. That case, a 4-byte value of another
    // type, and a shorter REG_DWORD are all answered as "not a DWORD".
    if (rc == ERROR_MORE_DATA || (rc == ERROR_SUCCESS && (type != REG_DWORD || size != 4)))
        return Fail(ERROR_INVALID_PARAMETER,
                    "value \"" + ValueNameOf(valueName) + "\" is not a DWORD");
    if (rc != ERROR_SUCCESS)
        return rc;
    *value = static_cast<DWORD>(bytes[0]) | static_cast<DWORD>(bytes[1]) << 8 |
             static_cast<DWORD>(bytes[2]) << 16 | static_cast<DWORD>(bytes[3]) << 24;
    return ERROR_SUCCESS;
}

// Building WriteGroupState takes g_mutex, so this blocks while another thread runs a registry call
// or holds a group. A group opened inside another one on the same thread shares it, and only the
// outermost commits or discards.
RegWriteGroup::RegWriteGroup() {
    if (t_group)
        return; // joins the group already open on this thread
    t_group = new WriteGroupState;
    outermost_ = true;
}

RegWriteGroup::~RegWriteGroup() {
    if (outermost_ && open_) {
        // Deleting the state drops the in-memory changes and releases the file locks and then
        // g_mutex.
        delete t_group; // uncommitted: the hives stay as they were
        t_group = nullptr;
    }
}

// Changed hives are written in index order and the loop stops at the first failure. If hive 0 was
// written and hive 1 fails, hive 0 keeps its new contents.
LONG RegWriteGroup::Commit() {
    if (!outermost_ || !open_)
        return ERROR_SUCCESS;
    LONG rc = ERROR_SUCCESS;
    for (int i = 0; i < kHiveCount && rc == ERROR_SUCCESS; ++i) {
        GroupHive& h = t_group->hives[i];
        if (!h.changed)
            continue;
        std::string why;
        rc = kx::reg::WriteHiveFile(h.path, kx::reg::FormatHive(h.root, kHiveNames[i]), &why);
        if (rc != ERROR_SUCCESS)
            HiveFail(rc, why);
    }
    // Copied before the state is deleted, so Failure() still answers after Commit.
    failure_ = t_group->failure;
    delete t_group; // releases the hive locks and the process lock
    t_group = nullptr;
    open_ = false;
    return rc;
}

std::string RegWriteGroup::Failure() const {
    // While open it reads the live state, which may still gain a first failure; after Commit it
    // gives the saved copy.
    return open_ && t_group ? t_group->failure : failure_;
}

// The registry's calls as the header declares them: each is the call above, kept by the
// recorder of this thread's calls, if any (RegRecorder.h).

namespace {

// Keeps a call in the recording of this thread, if any: `answer` adds what the call answered,
// `opened` is the key it opened. Gives the number of `key` in the recording, -1 when none
// records.
template <class Answer>
int Keep(RegJournalCall::Op op, HKEY key, const char* name, LONG rc, Answer answer,
         HKEY opened = nullptr) {
    // Without a recording on this thread each wrapper pays only this check.
    RegRecorder* journal = RegRecorder::Recording();
    if (!journal)
        return -1;
    try {
        RegJournalCall call;
        call.op = op;
        // The key's number is taken before Add, which registers `opened` (the handle a successful
        // create or open returned).
        call.key = journal->HandleNumber(key);
        call.named = name != nullptr;
        call.name = name ? name : "";
        answer(call);
        call.rc = rc;
        const int number = call.key;
        journal->Add(std::move(call), opened);
        return number;
    } catch (const std::bad_alloc&) {
        // A journal missing a call would replay a different registration.
        journal->MarkIncomplete();
        return -1;
    }
}

// The calls answer as the system's do: memory running out is ERROR_OUTOFMEMORY, never an
// exception thrown through a caller that cannot take one (a library's registration entry).
template <class Call> LONG AnswerOutOfMemory(Call&& call) {
    // Wraps each inner call so that no std::bad_alloc escapes into a caller.
    try {
        return call();
    } catch (const std::bad_alloc&) {
        // Assigning the text may itself run out of memory; the error code is still returned in
        // that case.
        try {
            t_lastError = "out of memory";
        } catch (const std::bad_alloc&) {
        }
        return ERROR_OUTOFMEMORY;
    }
}

// For calls whose journal entry needs nothing beyond the op, key, name and result.
int Keep(RegJournalCall::Op op, HKEY key, const char* name, LONG rc, HKEY opened = nullptr) {
    return Keep(
        op, key, name, rc, [](RegJournalCall&) {}, opened);
}

} // namespace

LONG RegCreateKeyEx(HKEY parent, const char* subKey, HKEY* result) {
    const LONG rc = AnswerOutOfMemory([&] { return CreateKeyCall(parent, subKey, result); });
    // *result is read only on success; on failure CreateKeyCall has left it null, or the result
    // pointer was null.
    Keep(RegJournalCall::kCreateKey, parent, subKey, rc, rc == ERROR_SUCCESS ? *result : nullptr);
    return rc;
}

LONG RegOpenKeyEx(HKEY parent, const char* subKey, HKEY* result) {
    const LONG rc = AnswerOutOfMemory([&] { return OpenKeyCall(parent, subKey, result); });
    Keep(RegJournalCall::kOpenKey, parent, subKey, rc, rc == ERROR_SUCCESS ? *result : nullptr);
    return rc;
}

LONG RegCloseKey(HKEY key) {
    const LONG rc = AnswerOutOfMemory([&] { return CloseKeyCall(key); });
    // The entry is kept after the handle is closed, and Closed is then told that handle's number.
    const int number = Keep(RegJournalCall::kCloseKey, key, nullptr, rc);
    if (RegRecorder* journal = RegRecorder::Recording())
        journal->Closed(number);
    return rc;
}

LONG RegSetValueEx(HKEY key, const char* valueName, DWORD type, const BYTE* data, DWORD size) {
    const LONG rc =
        AnswerOutOfMemory([&] { return SetValueCall(key, valueName, type, data, size); });
    // The journal keeps the caller's bytes as given, before SetValueCall trims a REG_SZ to its
    // first NUL, and it keeps them even when the call failed.
    Keep(RegJournalCall::kSetValue, key, valueName, rc, [&](RegJournalCall& call) {
        call.type = type;
        if (data)
            call.data.assign(data, data + size);
    });
    return rc;
}

LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* type, BYTE* data, DWORD* size) {
    // Saved before the call because QueryValueCall overwrites *size. It is recorded as the
    // caller's buffer capacity.
    const DWORD capacity = size ? *size : 0;
    const LONG rc =
        AnswerOutOfMemory([&] { return QueryValueCall(key, valueName, type, data, size); });
    Keep(RegJournalCall::kQueryValue, key, valueName, rc, [&](RegJournalCall& call) {
        call.outputs = (type ? RegJournalCall::kWantsType : 0) |
                       (data ? RegJournalCall::kWantsData : 0) |
                       (size ? RegJournalCall::kWantsSize : 0);
        call.number = capacity;
        // A too-small buffer still records the type and the needed size, but data is copied only
        // on success, and never more than the capacity.
        if (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) {
            call.type = type ? *type : 0;
            call.size = size ? *size : 0;
            if (rc == ERROR_SUCCESS && data && size)
                call.data.assign(data, data + std::min(*size, capacity));
        }
    });
    return rc;
}

LONG RegDeleteValue(HKEY key, const char* valueName) {
    const LONG rc = AnswerOutOfMemory([&] { return DeleteValueCall(key, valueName); });
    Keep(RegJournalCall::kDeleteValue, key, valueName, rc);
    return rc;
}

LONG RegDeleteKey(HKEY parent, const char* subKey) {
    const LONG rc = AnswerOutOfMemory([&] { return DeleteKeyCall(parent, subKey); });
    Keep(RegJournalCall::kDeleteKey, parent, subKey, rc);
    return rc;
}

LONG RegDeleteTree(HKEY parent, const char* subKey) {
    const LONG rc = AnswerOutOfMemory([&] { return DeleteTreeCall(parent, subKey); });
    Keep(RegJournalCall::kDeleteTree, parent, subKey, rc);
    return rc;
}

LONG RegEnumKeyEx(HKEY key, DWORD index, std::string* name) {
    const LONG rc = AnswerOutOfMemory([&] { return EnumKeyCall(key, index, name); });
    Keep(RegJournalCall::kEnumKey, key, nullptr, rc, [&](RegJournalCall& call) {
        call.number = index;
        if (rc == ERROR_SUCCESS)
            call.data = RegJournalBytes(*name);
    });
    return rc;
}

LONG RegEnumValue(HKEY key, DWORD index, std::string* name, DWORD* type) {
    DWORD answered = 0;
    // The inner call always gets a type slot, so the journal has the type even when the caller
    // passed none. The caller's *type is set only on success.
    const LONG rc = AnswerOutOfMemory([&] { return EnumValueCall(key, index, name, &answered); });
    if (type && rc == ERROR_SUCCESS)
        *type = answered;
    Keep(RegJournalCall::kEnumValue, key, nullptr, rc, [&](RegJournalCall& call) {
        call.number = index;
        if (rc == ERROR_SUCCESS) {
            call.data = RegJournalBytes(*name);
            call.type = answered;
        }
    });
    return rc;
}

LONG RegGetString(HKEY key, const char* valueName, std::string* value) {
    const LONG rc = AnswerOutOfMemory([&] { return GetStringCall(key, valueName, value); });
    // Only a successful read records the string, kept as its bytes.
    Keep(RegJournalCall::kGetString, key, valueName, rc, [&](RegJournalCall& call) {
        if (rc == ERROR_SUCCESS)
            call.data = RegJournalBytes(*value);
    });
    return rc;
}
