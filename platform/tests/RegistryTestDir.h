// A fresh registry folder for one test: KALVEX_REGISTRY_DIR points at a new temporary folder
// for the test's lifetime and is put back afterwards. RegistryTest adds the helpers the
// registry's own tests share.
#pragma once

#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

// Sets an environment variable, or unsets it when given null, for the object's lifetime and
// restores the previous state on destruction. Copying is refused, so only one object restores a
// given change.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Records whether the variable was set at all, so a variable that was unset is unset again
        // rather than set to an empty string.
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    // Empty when the variable was unset before.
    std::optional<std::string> old_;
};

// Gives each test its own scratch folder and registry location and removes all of it afterwards,
// so no test sees another test's hive files.
class RegistryDirFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "kxreg-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX with unique characters and creates the folder in
        // place. If it cannot, the setup fails.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        dir_ = root_ + "/registry";
        // From here on, every registry call in the test resolves its hive files under dir_.
        env_.emplace("KALVEX_REGISTRY_DIR", dir_.c_str());
    }
    void TearDown() override {
        // The variable is restored before the folder is removed, so nothing is left pointing at a
        // path that is about to disappear.
        env_.reset();
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::filesystem::remove_all(root_, ec);
    }

    // For example, HiveFile("HKEY_CURRENT_USER") gives dir_ + "/HKEY_CURRENT_USER.reg".
    std::string HiveFile(const char* hive) const { return dir_ + "/" + hive + ".reg"; }

    static std::string ReadText(const std::string& path) {
        // Opening at the end makes tellg the file size, and binary mode returns CR and NUL bytes
        // as they are. A missing or unreadable file gives an empty string, which cannot be told
        // apart from an empty file.
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        if (!in)
            return std::string();
        std::string text(static_cast<size_t>(in.tellg()), '\0');
        in.seekg(0);
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        return text;
    }
    void WriteText(const std::string& path, const std::string& text) {
        // Creates missing parent folders first, so a hive can be written by hand before the
        // registry has made its folder. The temporary stream is closed at the end of the
        // statement.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary)
            .write(text.data(), static_cast<std::streamsize>(text.size()));
    }

    std::string root_; // scratch folder of the test, removed afterwards
    std::string dir_;  // the registry folder, below root_, not created in advance
    // Optional, so SetUp can build it once dir_ is known and TearDown can restore the variable at
    // a chosen point.
    std::optional<ScopedEnv> env_;
};

// Key helpers on top of the scratch registry folder. Failures go to gtest while each helper still
// returns its result.
class RegistryTest : public RegistryDirFixture {
protected:
    HKEY Create(HKEY parent, const char* path) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyEx(parent, path, &key), ERROR_SUCCESS) << path;
        return key;
    }
    bool Exists(HKEY parent, const char* path) {
        HKEY key = nullptr;
        LONG rc = RegOpenKeyEx(parent, path, &key);
        // The probe closes what it opened, so it leaves no handle behind.
        if (rc == ERROR_SUCCESS)
            RegCloseKey(key);
        return rc == ERROR_SUCCESS;
    }
    std::vector<std::string> SubKeys(HKEY key) {
        std::vector<std::string> names;
        std::string name;
        // Stops at the first non-success code, so an error gives the same empty list as no
        // subkeys.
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
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                found.push_back(entry.path().string());
        }
        return found;
    }
};
