// Compound files made in memory and read back: streams at the root and in nested storages,
// small and large, the names a file cannot hold refused, and a reader's limits.
#include "platform/archive/CompoundFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace {

class CompoundFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "kx-compound-XXXXXX");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Write(const std::string& bytes) {
        const std::string path = dir_ + "/file.cfb";
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string dir_;
};

TEST_F(CompoundFileTest, StreamsInNestedStoragesReadBackExactly) {
    std::string large(300000, '\0');
    std::mt19937 random(7);
    for (char& c : large)
        c = static_cast<char>(random());
    const std::vector<kx::CompoundStream> streams = {
        {"Contents", "the root's own stream"},
        {"Obj1/Contents", large}, // beyond the small-stream size: big blocks
        {"Obj1/Picture", ""},
        {"Obj2/Contents", std::string_view("a\0b", 3)},
        {"Obj2/Deep/Inner", "three levels down"},
    };
    std::string file, error;
    ASSERT_TRUE(kx::MakeCompoundFile(streams, &file, &error)) << error;
    const std::string path = Write(file);
    EXPECT_TRUE(kx::HasCompoundSignature(path));

    kx::CompoundFileReader reader;
    ASSERT_TRUE(reader.Open(path, &error)) << error;
    auto sorted = [](std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(sorted(reader.Children()), (std::vector<std::string>{"Contents", "Obj1", "Obj2"}));
    EXPECT_EQ(sorted(reader.Children("Obj1")), (std::vector<std::string>{"Contents", "Picture"}));
    EXPECT_TRUE(reader.Children("Missing").empty());
    for (const kx::CompoundStream& stream : streams) {
        std::string bytes = "old";
        ASSERT_TRUE(reader.ReadStream(stream.path, 1 << 20, &bytes, &error)) << stream.path;
        EXPECT_EQ(bytes, stream.bytes) << stream.path;
    }
    // A storage is no stream, and a stream over the limit is not read.
    EXPECT_EQ(reader.OpenStream("Obj2"), nullptr);
    std::string bytes = "untouched";
    EXPECT_FALSE(reader.ReadStream("Obj2/Deep", 1 << 20, &bytes, &error));
    EXPECT_FALSE(reader.ReadStream("Obj1/Contents", large.size() - 1, &bytes, &error));
    EXPECT_NE(error.find("more than"), std::string::npos) << error;
    EXPECT_EQ(bytes, "untouched");
}

// A file written into a descriptor, its streams read a run at a time, is the file made in
// memory byte for byte: a large document is saved the one way, a small one may be the other.
TEST_F(CompoundFileTest, AFileWrittenAsItsStreamsAreReadIsTheFileMadeInMemory) {
    std::string large(2500000, '\0'); // more than two of the writer's runs
    std::mt19937 random(11);
    for (char& c : large)
        c = static_cast<char>(random());
    const std::vector<kx::CompoundStream> streams = {
        {"Contents", large},
        {"Obj1/Contents", "small"},
        {"Obj1/Empty", ""},
    };
    std::string inMemory, error;
    ASSERT_TRUE(kx::MakeCompoundFile(streams, &inMemory, &error)) << error;

    std::vector<kx::CompoundSource> sources;
    std::vector<size_t> at(streams.size(), 0);
    for (size_t i = 0; i < streams.size(); ++i) {
        sources.push_back({streams[i].path, streams[i].bytes.size(), [&, i](void* dst, size_t n) {
                               std::memcpy(dst, streams[i].bytes.data() + at[i], n);
                               at[i] += n;
                               return true;
                           }});
    }
    const std::string path = dir_ + "/written.cfb";
    const int fd = open(path.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(kx::WriteCompoundFile(fd, sources, &error), 0) << error;
    close(fd);
    std::ifstream in(path, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    EXPECT_TRUE(written == inMemory) << written.size() << " bytes against " << inMemory.size();

    // A stream whose bytes cannot be had fails the file, whatever it had written.
    sources[0].read = [](void*, size_t) { return false; };
    const int again = open(path.c_str(), O_RDWR | O_TRUNC);
    ASSERT_GE(again, 0);
    EXPECT_NE(kx::WriteCompoundFile(again, sources, &error), 0);
    close(again);
}

TEST_F(CompoundFileTest, NamesAFileCannotHoldAreRefused) {
    struct Case {
        const char* name;
        std::vector<kx::CompoundStream> streams;
    };
    const Case cases[] = {
        {"empty name", {{"", "x"}}},
        {"empty storage name", {{"a//b", "x"}}},
        {"a stream named twice", {{"x", "1"}, {"x", "2"}}},
        {"a stream that is a storage too", {{"x", "1"}, {"x/y", "2"}}},
        {"a storage that is a stream too", {{"x/y", "1"}, {"x", "2"}}},
    };
    for (const Case& c : cases) {
        std::string file = "unchanged", error;
        EXPECT_FALSE(kx::MakeCompoundFile(c.streams, &file, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_EQ(file, "unchanged") << c.name;
    }
}

TEST_F(CompoundFileTest, WhatIsNoCompoundFileIsNotOpened) {
    for (const std::string& bytes : {std::string(), std::string("plain archive bytes"),
                                     std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)}) {
        const std::string path = Write(bytes);
        kx::CompoundFileReader reader;
        std::string error;
        EXPECT_FALSE(reader.Open(path, &error)) << bytes.size();
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(reader.Children().empty());
        EXPECT_EQ(reader.OpenStream("Contents"), nullptr);
    }
    kx::CompoundFileReader reader;
    std::string error;
    EXPECT_FALSE(reader.Open(dir_ + "/missing", &error));
}

} // namespace
