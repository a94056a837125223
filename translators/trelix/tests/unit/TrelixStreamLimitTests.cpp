// The most a reader may send for a file: 64 MiB, 64 bytes per byte of a mesh file and 1024 per
// byte of a solid's, 72 per triangle of the budget; a .gltf counts the files its URIs name.
#include "translators/trelix/TrelixWorkerStream.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>

namespace fs = std::filesystem;

namespace {

struct LimitCase {
    const char* name;
    const char* file;
    std::string text; // the file's bytes, padded with spaces to 1,000
    uint64_t limit;   // with a budget of 1,000 triangles
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

const LimitCase kLimits[] = {
    {"Step", "model.step", "ISO-10303-21;", 67108864 + 1024000 + 72000},
    {"Obj", "model.obj", "v 0 0 0", 67108864 + 64000 + 72000},
    // The one buffer beside it counts; embedded data and a file that is not there add nothing.
    {"GltfWithItsBuffer", "scene.gltf",
     R"({"buffers":[{"uri" : "mesh%20data.bin"},{"uri":"data:application/octet-stream;base64,AA=="},)"
     R"({"uri":"missing.bin"}]})",
     67108864 + 64 * 2000 + 72000},
};

class TrelixStreamLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(TrelixStreamLimit, ComesFromTheFileAndTheBudget) {
    const LimitCase& c = GetParam();
    const fs::path dir =
        fs::temp_directory_path() / ("trelix-limit-" + std::to_string(::getpid()) + "-" + c.name);
    fs::create_directories(dir);
    std::string text = c.text;
    text.resize(1000, ' ');
    std::ofstream(dir / c.file, std::ios::binary) << text;
    std::ofstream(dir / "mesh data.bin", std::ios::binary) << std::string(1000, '\0');
    EXPECT_EQ(trelix::StreamLimit((dir / c.file).string(), 1000), c.limit);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Files, TrelixStreamLimit, testing::ValuesIn(kLimits),
                         [](const testing::TestParamInfo<LimitCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
