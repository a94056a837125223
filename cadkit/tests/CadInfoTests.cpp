// kalvex-cadinfo as a user runs it: its report of a small drawing and of a DWG file, and its
// exit status and message for a file it cannot read.
#include "cadkit/tests/CadTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

namespace cadkit {
namespace {

std::string run(const std::string& arguments, int& status) {
    std::string command = std::string(KX_BIN_DIR) + "/kalvex-cadinfo " + arguments + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    std::array<char, 4096> buffer;
    std::size_t n;
    while (pipe && (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        out.append(buffer.data(), n);
    }
    int raw = pipe ? pclose(pipe) : -1;
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

TEST(CadInfo, ReportsADrawing) {
    test::Tags header = {{0, "SECTION"},      {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"},
                         {9, "$PROJECTNAME"}, {1, "Bridge"}, {0, "ENDSEC"}};
    test::Tags entities = {{0, "LINE"},   {8, "WALLS"}, {11, "1"}, {0, "CIRCLE"}, {40, "1"},
                           {0, "3DFACE"}, {11, "1"},    {12, "1"}, {22, "1"}};
    std::string dir = test::tempDir();
    std::string path = dir + "/small.dxf";
    std::ofstream(path, std::ios::binary) << test::asciiDxf(test::withEntities(entities, header));
    int status = -1;
    std::string out = run(path, status);
    std::filesystem::remove_all(dir);
    EXPECT_EQ(status, 0);
    for (const char* line :
         {"version: AC1015\n", "project name: Bridge\n", "layers: 2\n", "  WALLS: colour 7\n",
          "  *MODEL_SPACE: 3 entities (3DFACE 1, CIRCLE 1, LINE 1)\n",
          "    drawn: 3 entities, 2 polylines (50 points), 1 faces (3 corners)\n"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "in:\n" << out;
    }
}

TEST(CadInfo, ReportsADwgLikeADxf) {
    std::string dir = test::fixtureDir();
    int status = -1;
    std::string out = run(dir + "/dwg/AC1015_libredwg_2000-entities-3d.dwg", status);
    EXPECT_EQ(status, 0);
    for (const char* line :
         {"version: AC1015\n", "layers: 2\n", "  Defpoints: colour 7\n",
          "  *MODEL_SPACE: 14 entities (3DFACE 1, ARC 1, ATTDEF 1, CIRCLE 1, DIMENSION 1, INSERT "
          "2, LINE 1, LWPOLYLINE 1, POINT 1, SHAPE 1, SOLID 1, TEXT 1, TRACE 1, +0 VERTEX, +1 "
          "ATTRIB, +1 SEQEND)\n"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "in:\n" << out;
    }
    out = run(dir + "/dwg/AC1018_libredwg_2004-Line.dwg", status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("  *MODEL_SPACE: 1 entities (LINE 1)\n"), std::string::npos) << out;
}

TEST(CadInfo, FailsOnWhatItCannotRead) {
    int status = -1;
    std::string out = run("/nonexistent/x.dxf", status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("cannot open"), std::string::npos);
    out = run("", status);
    EXPECT_EQ(status, 2);
    EXPECT_NE(out.find("usage: kalvex-cadinfo FILE"), std::string::npos);
}

} // namespace
} // namespace cadkit
