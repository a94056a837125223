// kalvex-cadinfo on SAT files: the header, the BODY entities, what the vectoriser draws and how
// the solids tessellate; a damaged file is refused with the parser's message.
#include "cadkit/tests/CadTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace cadkit {
namespace {

// Runs the tool on path, its output (both streams) in out; returns its exit status.
int cadinfo(const std::string& path, std::string& out) {
    const std::string dir = test::tempDir();
    const std::string log = dir + "/out.txt";
    const std::string command =
        std::string(KX_BIN_DIR) + "/kalvex-cadinfo '" + path + "' >'" + log + "' 2>&1";
    const int raw = std::system(command.c_str());
    std::ifstream in(log);
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    std::filesystem::remove_all(dir);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(CadInfoSat, ReportsASatFile) {
    std::string out;
    ASSERT_EQ(cadinfo(std::string(KX_CADKIT_TEST_DIR) + "/data/box.sat", out), 0) << out;
    for (const char* line :
         {"SAT version: 700\n", "product: @7 Kalvex @8 ACIS 7.0", "version: (none)\n",
          "  *MODEL_SPACE: 1 entities (BODY 1)\n",
          "    drawn: 1 entities, 0 polylines (0 points), 12 faces (36 corners)\n",
          "    solids: 1, 12 triangles, 12 edges, 6 faces meshed, 0 drawn as edges, 0 not "
          "read\n"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "in:\n" << out;
    }
}

TEST(CadInfoSat, RefusesADamagedFile) {
    const std::string dir = test::tempDir();
    const std::string path = dir + "/cut.SAT";
    std::ofstream(path) << "700 0 1 0\n@1 x @1 y @1 z\n1 1e-06 1e-10\nbody $-1 -1 $-1 $1";
    std::string out;
    EXPECT_EQ(cadinfo(path, out), 1);
    std::filesystem::remove_all(dir);
    EXPECT_NE(out.find("cut short"), std::string::npos) << out;
}

} // namespace
} // namespace cadkit
