// The registry: two hives (HKEY_CLASSES_ROOT, HKEY_CURRENT_USER), each kept as a text file in the
// .reg export format under $KALVEX_REGISTRY_DIR, else $XDG_CONFIG_HOME/kalvex/registry/
// (~/.config when XDG_CONFIG_HOME is unset).
//
// Key and value names are matched without regard to case and kept as first written. Names and
// string data are UTF-8. The empty value name ("" or nullptr) is the key's default value.
// Every change is written to a temporary file and renamed into place while holding a lock on
// the hive, after re-reading it, so concurrent writers in other processes keep their changes;
// a RegWriteGroup makes many changes one such read-modify-write.
// A hive file that cannot be parsed is reported (RegLastError names the file), moved aside,
// and never silently emptied; calls on that hive answer ERROR_BADDB. A hive file that is not a
// regular file (a folder, a named pipe, a device) is refused at once and left where it is.
//
// Limits: a key lies at most 512 levels below its hive; a key level's or a value's name holds
// at most 16,383 bytes; a value's data at most 16 MiB; a line of a hive file at most 64 MiB.
// A change beyond them is refused with ERROR_INVALID_PARAMETER; a hive file beyond them is
// damaged.
#pragma once

#include "platform/base/HResult.h"
#include "platform/base/WinTypes.h"

#include <string>
#include <vector>

struct RegKeyHandle;
using HKEY = RegKeyHandle*;

extern const HKEY HKEY_CLASSES_ROOT;
extern const HKEY HKEY_CURRENT_USER;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

// Opens (creating every missing level) `subKey` below `parent`. `subKey` uses '\' separators;
// empty opens a new handle on `parent` itself. Close every handle with RegCloseKey.
LONG RegCreateKeyEx(HKEY parent, const char* subKey, HKEY* result);
// Opens an existing key; ERROR_FILE_NOT_FOUND when any level is missing.
LONG RegOpenKeyEx(HKEY parent, const char* subKey, HKEY* result);
LONG RegCloseKey(HKEY key);

// Values. `data` is the raw bytes: REG_SZ is UTF-8 with its terminating NUL counted in `size`,
// REG_DWORD four little-endian bytes.
LONG RegSetValueEx(HKEY key, const char* valueName, DWORD type, const BYTE* data, DWORD size);
// Windows rules: `type`, `data` may be null; `*size` in: capacity, out: bytes needed;
// ERROR_MORE_DATA when the capacity is too small (nothing copied).
LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* type, BYTE* data, DWORD* size);
LONG RegDeleteValue(HKEY key, const char* valueName);

// Deletes `subKey` (no subkeys allowed: ERROR_ACCESS_DENIED otherwise).
LONG RegDeleteKey(HKEY parent, const char* subKey);
// Deletes `subKey` with everything below it; a null or empty `subKey` deletes the contents of
// `parent`.
LONG RegDeleteTree(HKEY parent, const char* subKey);

// Enumeration by index, in the order names were first written; ERROR_NO_MORE_ITEMS past the end.
LONG RegEnumKeyEx(HKEY key, DWORD index, std::string* name);
LONG RegEnumValue(HKEY key, DWORD index, std::string* name, DWORD* type);

// Convenience for the common cases.
LONG RegSetString(HKEY key, const char* valueName, const std::string& value);
LONG RegGetString(HKEY key, const char* valueName, std::string* value);
LONG RegSetDword(HKEY key, const char* valueName, DWORD value);
LONG RegGetDword(HKEY key, const char* valueName, DWORD* value);

// Text of the last failure on this thread (file name and cause), for messages.
std::string RegLastError();

// Gathers the registry calls this thread makes while it lives into one locked
// read-modify-write per hive. The first call that touches a hive locks it (and every hive
// before it in the order HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, so that processes always lock
// in one order) and reads it once; later calls read and change that copy; Commit writes each
// changed hive once, with one rename. Without Commit nothing is written.
// Registry calls from other threads of the process wait until the group ends: a group must
// not wait for another thread's registry call. A group made while another is open on the same
// thread joins it, and only the outermost one writes.
class RegWriteGroup {
public:
    RegWriteGroup();
    ~RegWriteGroup();
    RegWriteGroup(const RegWriteGroup&) = delete;
    RegWriteGroup& operator=(const RegWriteGroup&) = delete;

    // Writes every hive the group changed, in the order above, stops at the first failure
    // (a hive written before it keeps its changes) and ends the group. ERROR_SUCCESS, or the
    // failure's code with RegLastError telling it. A joined group's Commit writes nothing.
    LONG Commit();
    // The registry's own explanation of the first failure of a hive file the group met (a
    // damaged or unreadable hive, one that cannot be locked or written): the file, the line and
    // cause, where a damaged file was moved. Empty when there was none.
    std::string Failure() const;

private:
    bool outermost_ = false;
    bool open_ = true;
    std::string failure_; // the group's failure, kept when the outermost group ends
};

// The folder in which the hive files live now (the environment is read on every call).
std::string RegistryDirectory();
