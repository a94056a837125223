// A binary STL goes from the file to the scene graph without Open CASCADE's reader; the scene
// it builds must be the one that reader gives. Each case writes the same triangles as a binary
// STL and as an ASCII twin (which Open CASCADE reads, every number printed so that it reads back
// as the very float), imports both through the viewer's document into the real scene graph and
// compares the scenes' VRML: the welded vertices, each corner's normal after smoothing, the
// triangles.
#include "integration/HostTestSupport.h"

#include "platform/com/Bstr.h"
#include "viewer/document/CMyKalvexDoc.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

using Corners = std::vector<float>; // nine floats a triangle

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

Corners CornersOfBinary(const std::string& bytes) {
    uint32_t count = 0;
    std::memcpy(&count, bytes.data() + 80, 4);
    Corners c(size_t{count} * 9);
    for (uint32_t t = 0; t < count; ++t)
        std::memcpy(&c[t * 9], bytes.data() + 84 + size_t{t} * 50 + 12, 36);
    return c;
}

std::string Binary(const Corners& c, const std::string& header) {
    std::string bytes(84 + c.size() / 9 * 50, '\0');
    std::memcpy(bytes.data(), header.data(), std::min<size_t>(header.size(), 80));
    const uint32_t count = static_cast<uint32_t>(c.size() / 9);
    std::memcpy(bytes.data() + 80, &count, 4);
    for (uint32_t t = 0; t < count; ++t)
        std::memcpy(bytes.data() + 84 + size_t{t} * 50 + 12, &c[t * 9], 36);
    return bytes;
}

std::string Ascii(const Corners& c) {
    std::string text = "solid twin\n";
    char line[160];
    for (size_t t = 0; t < c.size(); t += 9) {
        text += " facet normal 0 0 0\n  outer loop\n";
        for (size_t k = 0; k < 9; k += 3) {
            // 17 digits of the float's exact value: read as a double, it is that float.
            std::snprintf(line, sizeof line, "   vertex %.17g %.17g %.17g\n", double{c[t + k]},
                          double{c[t + k + 1]}, double{c[t + k + 2]});
            text += line;
        }
        text += "  endloop\n endfacet\n";
    }
    return text + "endsolid twin\n";
}

// A wavy 6 x 6 sheet (72 triangles), then a triangle with two equal corners, one with its
// corners on a line, and the first triangle again.
Corners SheetWithOddTriangles() {
    Corners c;
    auto z = [](int x, int y) { return static_cast<float>(0.3 * std::sin(x) * std::cos(y * 0.7)); };
    auto put = [&c, &z](int x, int y) {
        c.insert(c.end(), {static_cast<float>(x) * 1.1f, static_cast<float>(y) * 0.9f, z(x, y)});
    };
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            put(x, y), put(x + 1, y), put(x + 1, y + 1);
            put(x, y), put(x + 1, y + 1), put(x, y + 1);
        }
    c.insert(c.end(), {0, 0, 5, 1, 0, 5, 1, 0, 5});
    c.insert(c.end(), {0, 0, 7, 1, 1, 7, 2, 2, 7});
    c.insert(c.end(), c.begin(), c.begin() + 9);
    return c;
}

struct TwinCase {
    const char* name;
    Corners (*corners)();
    const char* header;    // the binary file's first bytes
    size_t sceneTriangles; // after the scene graph dropped what has no area
    size_t sceneVertices;  // after its weld
};

void PrintTo(const TwinCase& c, std::ostream* os) {
    *os << c.name;
}

Corners Cube() {
    return CornersOfBinary(ReadBytes(kCad3d / "stl/trimesh_20mm-xyz-cube.stl"));
}

const TwinCase kTwinCases[] = {
    {"FixtureCube", Cube, "binary cube", 260, 132},
    // Many binary files start as an ASCII one does: the size tells them apart.
    {"BinaryHeaderSayingSolid", Cube, "solid cube", 260, 132},
    {"SheetWithOddTriangles", SheetWithOddTriangles, "sheet", 73, 49},
};

class TrelixStlScene : public HostFixture, public testing::WithParamInterface<TwinCase> {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        ASSERT_EQ(RunProgram({kBin + "/kalvex-regsvr", "-s", kTrelix}), 0);
    }

    // The scene the file builds, as VRML.
    std::string SceneOf(const fs::path& file) {
        sg_->ResetSceneGraph();
        CMyKalvexDoc doc;
        EXPECT_EQ(doc.ImportFileQuiet(file.string()), kImportDone) << file;
        const fs::path vrml = file.parent_path() / "scene.wrl";
        kx::BstrHolder name(kx::BstrFromUtf8(vrml.string()));
        EXPECT_EQ(sg_->WriteVRML(name.get()), S_OK);
        return ReadBytes(vrml);
    }
};

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST_P(TrelixStlScene, BinaryBuildsTheSceneItsAsciiTwinBuilds) {
    const TwinCase& c = GetParam();
    const Corners corners = c.corners();
    fs::create_directories(work_ / "binary");
    fs::create_directories(work_ / "ascii");
    std::ofstream(work_ / "binary/model.stl", std::ios::binary) << Binary(corners, c.header);
    std::ofstream(work_ / "ascii/model.stl", std::ios::binary) << Ascii(corners);
    const std::string binary = SceneOf(work_ / "binary/model.stl");
    const std::string ascii = SceneOf(work_ / "ascii/model.stl");
    // A triangle's line in coordIndex and in normalIndex; a welded vertex's line in point.
    EXPECT_EQ(Count(binary, ", -1,") / 2, c.sceneTriangles);
    const size_t points = binary.find("point ["), normals = binary.find("Normal {");
    ASSERT_NE(points, std::string::npos);
    EXPECT_EQ(Count(binary.substr(points, normals - points), ",\r\n"), c.sceneVertices);
    EXPECT_EQ(binary, ascii);
}

INSTANTIATE_TEST_SUITE_P(Files, TrelixStlScene, testing::ValuesIn(kTwinCases),
                         [](const testing::TestParamInfo<TwinCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
