// The reader's output does not depend on how many threads mesh: the same file read on one
// thread and on several gives the same records byte for byte (progress records aside, which
// follow the threads' timing). Cases with many parts (parts side by side, the last ones with
// their faces in parallel) and with fewer parts than threads (every part's faces in parallel).
#include "translators/trelix/TrelixWire.h"
#include "translators/trelix/TrelixWorker.h"
#include "translators/trelix/tests/TrelixTestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using namespace trelix_test;

namespace {

struct ThreadsCase {
    const char* name;
    const char* file;
    const char* threads;
    int parts; // part records the file gives
};

void PrintTo(const ThreadsCase& c, std::ostream* os) {
    *os << c.name;
}

// The records other than progress, each as its tag and payload, and the number of parts.
struct Records {
    std::vector<std::string> kept;
    int parts = 0;
};

Records ReadWith(const fs::path& file, const std::string& threads) {
    const trelix::ReaderRun run =
        trelix::RunReader({kReader, "--threads", threads, "--", file.string()}, 120, nullptr);
    EXPECT_EQ(run.end, trelix::ReaderEnd::exited);
    EXPECT_EQ(run.code, 0);
    Records out;
    if (!trelix::HasHeader(run.bytes))
        return out;
    size_t offset = trelix::kHeaderBytes, next = 0;
    trelix::Frame frame;
    while (trelix::NextFrame(run.bytes, offset, frame, next)) {
        offset = next;
        if (frame.tag == trelix::Tag::progress)
            continue;
        out.parts += frame.tag == trelix::Tag::part ? 1 : 0;
        out.kept.push_back(std::string(1, static_cast<char>(frame.tag)) +
                           std::string(frame.payload, frame.size));
    }
    EXPECT_EQ(offset, run.bytes.size()) << "a record was cut short";
    return out;
}

const ThreadsCase kThreadsCases[] = {
    {"AssemblyOnEightThreads", "step/pythonocc_as1-oc-214.stp", "8", 5},
    {"AssemblyOnTwoThreads", "step/pythonocc_as1-oc-214.stp", "2", 5},
    {"FewerPartsThanThreads", "step/cadquery_red_cube_blue_cylinder.step", "8", 2},
    {"EightPartsOnThreeThreads", "step/pythonocc_eight_cyl.stp", "3", 8},
};

class TrelixMeshThreads : public testing::TestWithParam<ThreadsCase> {};

TEST_P(TrelixMeshThreads, OutputIsTheSameAsOnOneThread) {
    const ThreadsCase& c = GetParam();
    const Records one = ReadWith(kFixtures / c.file, "1");
    const Records many = ReadWith(kFixtures / c.file, c.threads);
    EXPECT_EQ(one.parts, c.parts);
    ASSERT_EQ(many.kept.size(), one.kept.size());
    for (size_t i = 0; i < one.kept.size(); ++i)
        EXPECT_TRUE(many.kept[i] == one.kept[i]) << "record " << i << " differs";
}

INSTANTIATE_TEST_SUITE_P(Files, TrelixMeshThreads, testing::ValuesIn(kThreadsCases),
                         [](const testing::TestParamInfo<ThreadsCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
