// The module code every translator library shares: its lock count, its class object, its
// registration and its exports (DllGetClassObject, DllCanUnloadNow, DllRegisterServer,
// DllUnregisterServer and KxRegisterTranslator). Each library is built with its own copy, so
// the lock count and the path are that library's; what differs between translators is the
// description each one gives through ThisTranslator().
#pragma once

#include "platform/base/Guid.h"
#include "platform/base/WinTypes.h"
#include "platform/com/Unknown.h"

#include <cstddef>
#include <string>

struct TranslatorDescription {
    CLSID clsid;
    const char* clsidText; // the class id in braces, as the registry keys name it
    const char* progId;    // "<Name>Parser.<Name>Parser"; ".1" is added for the versioned one
    const char* className; // the default value of the class id's and the ProgIDs' keys
    const char* const* extensions; // ".DWG", ...: the keys under Kalvex30.Translators
    size_t extensionCount;
    GUID libid;
    const char* typeLibName;
    // Writes the translator's default options; called before the registration.
    void (*writeDefaultOptions)();
    // A new translator object with no reference yet, or null when memory ran out.
    IUnknown* (*createObject)();
};

// The translator's description; each library defines it once.
const TranslatorDescription& ThisTranslator();

// The module's lock count: every live object and class-object reference holds one.
ULONG TranslatorLock();
ULONG TranslatorUnlock();
LONG TranslatorLockCount();
// The path of the library this code lies in.
std::string TranslatorModulePath();
