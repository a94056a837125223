// A fresh registry folder for one test: KALVEX_REGISTRY_DIR points at a new temporary folder
// for the test's lifetime and is put back afterwards; ScopedEnv does the same for any variable.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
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
    std::optional<std::string> old_;
};

class RegistryDirFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "kxreg-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        dir_ = root_ + "/registry";
        env_.emplace("KALVEX_REGISTRY_DIR", dir_.c_str());
    }
    void TearDown() override {
        env_.reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    std::string HiveFile(const char* hive) const { return dir_ + "/" + hive + ".reg"; }

    static std::string ReadText(const std::string& path) {
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        if (!in)
            return std::string();
        std::string text(static_cast<size_t>(in.tellg()), '\0');
        in.seekg(0);
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        return text;
    }
    void WriteText(const std::string& path, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary)
            .write(text.data(), static_cast<std::streamsize>(text.size()));
    }

    std::string root_; // scratch folder of the test, removed afterwards
    std::string dir_;  // the registry folder, below root_, not created in advance
    std::optional<ScopedEnv> env_;
};
