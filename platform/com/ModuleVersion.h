// The version strings of a server library, queried through its exported KxGetModuleVersion
// (a Linux shared library has no version resource).
#pragma once

struct KxModuleVersion {
    const char* fileDescription;
    const char* productName;
    const char* internalName;
    const char* originalFilename;
    const char* fileVersion;
    const char* productVersion;
    const char* companyName;
    const char* language; // "US English"
    const char* codePage; // "Unicode"
    bool oleSelfRegister; // a self-registering COM server
};

using KxGetModuleVersionFn = const KxModuleVersion* (*)();
constexpr const char* kKxGetModuleVersionName = "KxGetModuleVersion";
