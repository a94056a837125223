// A reader started ahead of its import: the import of the same file takes its output instead of
// reading again; any other file is read afresh; the cancel, the time limit and dropping the
// read all stop the reader and leave the scene as it was. The readers are shell scripts that
// note each start in a file, then run the real reader or hang.
#include "testsupport/MessageCapture.h"
#include "translators/trelix/TrelixImport.h"
#include "translators/trelix/TrelixReadAhead.h"
#include "translators/trelix/tests/CancelAtOnce.h"
#include "translators/trelix/tests/TrelixRecordingScene.h"
#include "translators/trelix/tests/TrelixTestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>

#include <unistd.h>

namespace fs = std::filesystem;
using Kind = TrelixRecordingScene::Kind;

using namespace trelix_test;

namespace {

// Stops nothing the case did not start: every read is dropped by its owner at the end.
const int kOwner = 0;

// What passes between the read ahead and the import.
enum class Before {
    nothing,
    readerStarted, // the reader has noted its start
    readerEnded,   // the reader has read the whole file and exited
    limitPassed,   // a fixed time longer than the case's time limit
};

struct ReadAheadCase {
    const char* name;
    const char* readAhead; // the file read ahead, a fixture
    const char* imported;  // the file then imported, a fixture
    bool hang;             // the reader hangs instead of reading
    int timeLimit;
    bool cancel;
    Before before; // what the import waits for after the read ahead starts
    HRESULT hr;
    int readerStarts;
    int instances;    // in the scene after the import
    const char* says; // part of the one message, or null for none
};

void PrintTo(const ReadAheadCase& c, std::ostream* os) {
    *os << c.name;
}

const char kCube[] = "stl/trimesh_20mm-xyz-cube.stl";
const char kPins[] = "gltf/trimesh_pins.glb";

const ReadAheadCase kReadAheadCases[] = {
    {"SameFileIsReadOnce", kPins, kPins, false, 120, false, Before::nothing, S_OK, 1, 7, nullptr},
    // An STL file gives no unit, which the import says.
    {"SameFileReadBeforeTheImport", kCube, kCube, false, 120, false, Before::readerEnded, S_OK, 1,
     1, "trimesh_20mm-xyz-cube.stl: no units in the file; millimetres assumed"},
    // The first reader has started, and the import then stops it.
    {"OtherFileIsReadAfresh", kPins, kCube, false, 120, false, Before::readerStarted, S_OK, 2, 1,
     "trimesh_20mm-xyz-cube.stl: no units in the file; millimetres assumed"},
    // Started, so its start is noted before the cancel stops it.
    {"CancelStopsTheReadAhead", kCube, kCube, true, 120, true, Before::readerStarted, E_FAIL, 1, 0,
     "was cancelled"},
    // The limit counts from the reader's start, not from the import.
    {"TimeLimitCountsFromTheStart", kCube, kCube, true, 1, false, Before::limitPassed, E_FAIL, 1, 0,
     "longer than 1 seconds"},
};

class TrelixReadAheadTable : public testing::TestWithParam<ReadAheadCase> {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("trelix-ahead-" + std::to_string(::getpid()) + "-" + GetParam().name);
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        trelix::DropReadAhead(&kOwner);
        fs::remove_all(m_dir);
    }
    // A reader that notes its start, then hangs or runs the real reader and notes its end.
    fs::path Reader(bool hang) {
        const fs::path path = m_dir / "reader";
        std::ofstream(path) << "#!/bin/sh\necho started >> '" << (m_dir / "starts").string()
                            << "'\n"
                            << (hang ? "exec sleep 30\n"
                                     : "'" + kReader + "' \"$@\"\nstatus=$?\necho ended > '" +
                                           (m_dir / "ended").string() + "'\nexit $status\n");
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }
    int Starts() {
        std::ifstream in(m_dir / "starts");
        int lines = 0;
        for (std::string line; std::getline(in, line);)
            ++lines;
        return lines;
    }
    fs::path m_dir;
};

TEST_P(TrelixReadAheadTable, ImportTakesTheReadOfItsOwnFile) {
    const ReadAheadCase& c = GetParam();
    const std::string reader = Reader(c.hang).string();
    TrelixOptions options;
    options.timeLimit = c.timeLimit;
    ReadExchangeFileAhead((kFixtures / c.readAhead).string(), options, reader, &kOwner);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto waitFor = [&](const std::function<bool()>& done) {
        while (!done() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(done()) << "the read ahead did not get there in time";
    };
    switch (c.before) {
    case Before::nothing:
        break;
    case Before::readerStarted:
        waitFor([this] { return Starts() > 0; });
        break;
    case Before::readerEnded:
        waitFor([this] { return fs::exists(m_dir / "ended"); });
        break;
    case Before::limitPassed:
        // A fixed time: the limit is time itself.
        std::this_thread::sleep_for(std::chrono::seconds(c.timeLimit) +
                                    std::chrono::milliseconds(500));
        break;
    }
    TrelixRecordingScene scene;
    CancelAtOnce cancel;
    MessageCapture capture;
    LONG top = -1;
    const auto start = std::chrono::steady_clock::now();
    const HRESULT hr = ImportExchangeFile((kFixtures / c.imported).string(), options, reader,
                                          &scene, c.cancel ? &cancel : nullptr, &top);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(hr, c.hr);
    EXPECT_EQ(Starts(), c.readerStarts);
    EXPECT_EQ(scene.Count(Kind::instance), c.instances);
    if (c.hr != S_OK) {
        EXPECT_TRUE(scene.nodes.empty());
        // The hanging reader was stopped, not waited for.
        EXPECT_LT(took, 10.0);
    }
    if (c.says == nullptr) {
        EXPECT_TRUE(capture.messages.empty()) << capture.messages.front();
    } else {
        ASSERT_EQ(capture.messages.size(), 1u);
        EXPECT_NE(capture.messages[0].find(c.says), std::string::npos) << capture.messages[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Reads, TrelixReadAheadTable, testing::ValuesIn(kReadAheadCases),
                         [](const testing::TestParamInfo<ReadAheadCase>& info) {
                             return std::string(info.param.name);
                         });

// A read its owner drops before any import is stopped there and then: the reader does not
// live on.
TEST(TrelixReadAhead, DroppedReadStopsTheReader) {
    const fs::path dir =
        fs::temp_directory_path() / ("trelix-ahead-drop-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path pidFile = dir / "pid";
    const fs::path reader = dir / "reader";
    std::ofstream(reader) << "#!/bin/sh\necho $$ > '" << pidFile.string() << "'\nexec sleep 30\n";
    fs::permissions(reader, fs::perms::owner_all);
    TrelixOptions options;
    ReadExchangeFileAhead((kFixtures / kCube).string(), options, reader.string(), &kOwner);
    pid_t pid = 0;
    for (int i = 0; i < 500 && pid == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream(pidFile) >> pid;
    }
    ASSERT_GT(pid, 0);
    // Another object's drop leaves it running.
    const int other = 0;
    trelix::DropReadAhead(&other);
    EXPECT_EQ(::kill(pid, 0), 0);
    trelix::DropReadAhead(&kOwner);
    // Stopped and reaped: the process is gone.
    EXPECT_NE(::kill(pid, 0), 0);
    fs::remove_all(dir);
}

} // namespace
