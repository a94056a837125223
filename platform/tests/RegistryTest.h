// The helpers the registry's own tests share, on a registry folder of the test's own.
#pragma once

#include "platform/registry/Registry.h"
#include "testsupport/RegistryTestDir.h"

#include <filesystem>
#include <string>
#include <vector>

// Test fixture that adds key helpers to the per-test registry folder. Failures are reported
// through gtest and the helpers still return what they found, so a test keeps running after one.
class RegistryTest : public RegistryDirFixture {
protected:
    // A failed create is recorded together with the path. The handle is returned either way, and
    // the caller must close it.
    HKEY Create(HKEY parent, const char* path) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyEx(parent, path, &key), ERROR_SUCCESS) << path;
        return key;
    }
    // Opens the key and closes it at once, so a check leaves no handle behind.
    bool Exists(HKEY parent, const char* path) {
        HKEY key = nullptr;
        LONG rc = RegOpenKeyEx(parent, path, &key);
        if (rc == ERROR_SUCCESS)
            RegCloseKey(key);
        return rc == ERROR_SUCCESS;
    }
    std::vector<std::string> SubKeys(HKEY key) {
        std::vector<std::string> names;
        std::string name;
        // Enumeration stops at the first code that is not success. An error, such as a deleted
        // key, therefore gives an empty list, the same as having no subkeys.
        for (DWORD i = 0; RegEnumKeyEx(key, i, &name) == ERROR_SUCCESS; ++i)
            names.push_back(name);
        return names;
    }
    std::vector<std::string> ValueNames(HKEY key) {
        std::vector<std::string> names;
        std::string name;
        for (DWORD i = 0; RegEnumValue(key, i, &name, nullptr) == ERROR_SUCCESS; ++i)
            names.push_back(name);
        return names;
    }
    // Files of the registry folder whose names start with `prefix`.
    std::vector<std::string> FilesStartingWith(const std::string& prefix) {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            // rfind at position 0 matches only the start of the file name.
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                found.push_back(entry.path().string());
        }
        return found;
    }
};
