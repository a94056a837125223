// The registry: two hives (HKEY_CLASSES_ROOT, HKEY_CURRENT_USER), each kept as a text file in the
// .reg export format under $KALVEX_REGISTRY_DIR, else $XDG_CONFIG_HOME/kalvex/registry/
// (~/.config when XDG_CONFIG_HOME is unset).
//
// Key and value names are matched without regard to case and kept as first written. Names and
// string data are UTF-8. The empty value name ("" or nullptr) is the key's default value.
// Every change is written to a temporary file and renamed into place while holding a lock on
// the hive, after re-reading it, so concurrent writers in other processes keep their changes.
// A hive file that cannot be parsed is reported (RegLastError names the file), moved aside,
// and never silently emptied; calls on that hive answer ERROR_BADDB.
#pragma once

#include "../com/HResult.h"
#include "../com/WinTypes.h"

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
// Deletes `subKey` with everything below it; a null or empty `subKey` deletes the contents of `parent`.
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

// The folder in which the hive files live now (the environment is read on every call).
std::string RegistryDirectory();
