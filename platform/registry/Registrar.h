// A server's registration as a static table: DllRegisterServer writes it and
// DllUnregisterServer removes it with the same table, so the two cannot drift apart.
// "%MODULE%" in key paths and values stands for the server library's own path.
#pragma once

#include "platform/registry/Registry.h"

#include "platform/base/Guid.h"

#include <cstddef>
#include <string>

enum RegistrarFlags : unsigned { kRegNone = 0, kRegNoRemove = 1, kRegForceRemove = 2 };

struct RegistrarEntry {
    HKEY hive;             // HKEY_CLASSES_ROOT or HKEY_CURRENT_USER
    const char* key;       // '\'-separated path from the hive; may hold %MODULE%
    const char* valueName; // nullptr: the key's default value
    const char* value;     // nullptr: the key only, no value; may hold %MODULE%
    unsigned flags; // on the key: kRegNoRemove never deleted on unregistration (e.g. "CLSID"),
                    // kRegForceRemove the key's whole subtree is deleted before registering
};

// Writes the entries in order, each value as REG_SZ, as one change of each hive (a
// RegWriteGroup): a registration that fails part way writes nothing. A kRegForceRemove key is
// emptied the first time the table names it, so later entries for the same key add to the fresh
// copy. The first failure's HRESULT (REGDB_E_WRITEREGDB for a registry failure, E_INVALIDARG for a
// malformed entry) ends the registration; else S_OK.
HRESULT RegistrarRegister(const RegistrarEntry* table, size_t count, const std::string& modulePath);

// Deletes every key of the table with everything below it, except kRegNoRemove keys: those
// stay (with their default value) and only their removable subkeys and the named values the
// table gave them go. A key that has a kRegNoRemove key of the table below it stays as well.
// Missing keys and values are no error. The first failure's HRESULT (SELFREG_E_CLASS for a
// registry failure), else S_OK.
HRESULT RegistrarUnregister(const RegistrarEntry* table, size_t count,
                            const std::string& modulePath);

// A type library and its interfaces, registered under HKEY_CLASSES_ROOT the way the system
// registers a type library: TypeLib\{LIBID}\<version> and Interface\{IID} for each interface,
// marshalled by the automation marshaller.
struct TypeLibInterface {
    GUID iid;
    const char* name;
};

struct TypeLibDescription {
    GUID libid;
    const char* version; // "1.0"
    const char* helpString;
    const TypeLibInterface* interfaces;
    size_t interfaceCount;
};

// S_OK, E_INVALIDARG for a malformed description, SELFREG_E_TYPELIB when the registry fails.
HRESULT RegisterTypeLib(const TypeLibDescription& lib, const std::string& modulePath);
// Removes the version's key (and the library's key when no other version remains) and the
// interface keys that still name this library. Missing keys are no error.
HRESULT UnRegisterTypeLib(const TypeLibDescription& lib);

// The full path of the shared library or program that holds `address` (dladdr, made
// absolute); empty when no loaded object holds it.
std::string ModulePathOf(const void* address);
