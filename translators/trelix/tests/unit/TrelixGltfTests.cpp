// glTF files made by the test, through the real reader: what a file names outside its folder
// (or that is no regular file) is refused at once with its URI named; a required extension the
// reader cannot decode is named; materials' base colours and vertex colours reach the parts.
#include "testsupport/MessageCapture.h"
#include "translators/trelix/TrelixImport.h"
#include "translators/trelix/tests/TrelixRecordingScene.h"
#include "translators/trelix/tests/TrelixTestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Rgb = std::array<int, 3>; // thousandths

using namespace trelix_test;

namespace {

// One triangle primitive of a made glTF: its corner x offset, its material (-1: none) and its
// corners' colours (RGB bytes, empty: none).
struct Primitive {
    float x = 0;
    int material = -1;
    std::vector<uint8_t> colours;
    int mode = 4;
};

std::string Bytes(const void* p, size_t n) {
    return std::string(static_cast<const char*>(p), n);
}

// A glTF of one mesh with `primitives`, their data in `bin`; the buffer is `uri` (empty: a
// GLB's own chunk). `more` is added to the top object (",\"key\":...").
std::string MakeJson(const std::vector<Primitive>& primitives, const std::vector<Rgb>& materials,
                     const std::string& uri, std::string& bin, const std::string& more = "") {
    std::string accessors, views, prims;
    int accessor = 0;
    auto view = [&](const std::string& data, const char* type, int componentType, bool normalized) {
        const std::string sep = accessor == 0 ? "" : ",";
        views += sep + "{\"buffer\":0,\"byteOffset\":" + std::to_string(bin.size()) +
                 ",\"byteLength\":" + std::to_string(data.size()) + "}";
        accessors += sep + "{\"bufferView\":" + std::to_string(accessor) +
                     ",\"componentType\":" + std::to_string(componentType) +
                     ",\"count\":3,\"type\":\"" + type + "\"" +
                     (normalized ? ",\"normalized\":true" : "") + "}";
        bin += data;
        while (bin.size() % 4 != 0)
            bin += '\0';
        return accessor++;
    };
    for (const Primitive& p : primitives) {
        const float corners[9] = {p.x, 0, 0, p.x + 1, 0, 0, p.x, 1, 0};
        const int position = view(Bytes(corners, sizeof corners), "VEC3", 5126, false);
        std::string attributes = "\"POSITION\":" + std::to_string(position);
        if (!p.colours.empty())
            attributes +=
                ",\"COLOR_0\":" +
                std::to_string(view(Bytes(p.colours.data(), p.colours.size()), "VEC3", 5121, true));
        prims += std::string(prims.empty() ? "" : ",") + "{\"attributes\":{" + attributes + "}" +
                 (p.material >= 0 ? ",\"material\":" + std::to_string(p.material) : "") +
                 ",\"mode\":" + std::to_string(p.mode) + "}";
    }
    std::string mats;
    for (const Rgb& m : materials)
        mats += std::string(mats.empty() ? "" : ",") +
                "{\"pbrMetallicRoughness\":{\"baseColorFactor\":[" + std::to_string(m[0] / 1000.0) +
                "," + std::to_string(m[1] / 1000.0) + "," + std::to_string(m[2] / 1000.0) + ",1]}}";
    const std::string buffer = "{\"byteLength\":" + std::to_string(bin.size()) +
                               (uri.empty() ? "" : ",\"uri\":\"" + uri + "\"") + "}";
    return "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
           "\"nodes\":[{\"mesh\":0}],\"meshes\":[{\"primitives\":[" +
           prims + "]}]," + (mats.empty() ? "" : "\"materials\":[" + mats + "],") +
           "\"accessors\":[" + accessors + "],\"bufferViews\":[" + views + "],\"buffers\":[" +
           buffer + "]" + more + "}";
}

std::string MakeGlb(std::string json, std::string bin) {
    while (json.size() % 4 != 0)
        json += ' ';
    const uint32_t head[5] = {0x46546C67, 2, static_cast<uint32_t>(28 + json.size() + bin.size()),
                              static_cast<uint32_t>(json.size()), 0x4E4F534A};
    const uint32_t binHead[2] = {static_cast<uint32_t>(bin.size()), 0x004E4942};
    return Bytes(head, sizeof head) + json + Bytes(binHead, sizeof binHead) + bin;
}

class TrelixGltf : public testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("trelix-gltf-" + std::to_string(::getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "model");
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // The import's result and its messages; a reader that blocks is stopped by the time
    // limit, which a sound one never comes near.
    HRESULT Run(const fs::path& file, std::vector<std::string>& messages) {
        MessageCapture capture;
        TrelixOptions options;
        options.timeLimit = 30;
        LONG top = -1;
        const HRESULT hr =
            ImportExchangeFile(file.string(), options, kReader, &scene, nullptr, &top);
        messages = capture.messages;
        return hr;
    }

    fs::path m_dir;
    TrelixRecordingScene scene;
};

// How a case lays out the file its buffer names, inside the test's folder (the model lies in
// "model/"; "secret.bin" beside that folder holds a valid triangle).
enum class Layout { none, fifo, linkOut, secret };

struct RefusedCase {
    const char* name;
    const char* uri;
    Layout layout;
    const char* why;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class TrelixGltfRefused : public TrelixGltf, public testing::WithParamInterface<RefusedCase> {};

TEST_P(TrelixGltfRefused, NamesTheUriAndAddsNothing) {
    const RefusedCase& c = GetParam();
    std::string bin;
    const std::string json = MakeJson({{}}, {}, c.uri, bin);
    WriteAll(m_dir / "secret.bin", bin);
    if (c.layout == Layout::fifo) {
        ASSERT_EQ(::mkfifo((m_dir / "model/pipe.bin").c_str(), 0600), 0);
    }
    if (c.layout == Layout::linkOut)
        fs::create_symlink(m_dir / "secret.bin", m_dir / "model/link.bin");
    const fs::path file = m_dir / "model/scene.gltf";
    WriteAll(file, json);
    std::vector<std::string> messages;
    EXPECT_EQ(Run(file, messages), E_FAIL);
    EXPECT_TRUE(scene.nodes.empty()) << "a refused file added nodes";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("\"" + std::string(c.uri) + "\""), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(c.why), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("scene.gltf"), std::string::npos) << messages[0];
}

const RefusedCase kRefusedCases[] = {
    {"ClimbsOutOfItsFolder", "../secret.bin", Layout::secret, "outside the model's folder"},
    {"ClimbsFarOut", "../../../../../../../../etc/passwd", Layout::none,
     "outside the model's folder"},
    {"ClimbsOutByEscapes", "..%2Fsecret.bin", Layout::secret, "outside the model's folder"},
    {"SymlinkPointingOut", "link.bin", Layout::linkOut, "outside the model's folder"},
    {"AbsolutePath", "/etc/passwd", Layout::none, "absolute path"},
    {"FileUri", "file:///etc/passwd", Layout::none, "no file name beside the model"},
    {"Fifo", "pipe.bin", Layout::fifo, "no regular file"},
    {"Missing", "gone.bin", Layout::none, "cannot be found"},
};

INSTANTIATE_TEST_SUITE_P(Uris, TrelixGltfRefused, testing::ValuesIn(kRefusedCases),
                         [](const testing::TestParamInfo<RefusedCase>& info) {
                             return std::string(info.param.name);
                         });

// A buffer in a folder below the model's is read.
TEST_F(TrelixGltf, BufferInASubfolderIsRead) {
    std::string bin;
    const std::string json = MakeJson({{}}, {}, "data/tri.bin", bin);
    fs::create_directories(m_dir / "model/data");
    WriteAll(m_dir / "model/data/tri.bin", bin);
    WriteAll(m_dir / "model/scene.gltf", json);
    std::vector<std::string> messages;
    ASSERT_EQ(Run(m_dir / "model/scene.gltf", messages), S_OK)
        << (messages.empty() ? "" : messages[0]);
    EXPECT_EQ(scene.Triangles(false), 1);
}

struct ExtensionCase {
    const char* name;
    bool glb;
    const char* required;
    const char* named; // in the refusal; null: read
};

void PrintTo(const ExtensionCase& c, std::ostream* os) {
    *os << c.name;
}

class TrelixGltfExtension : public TrelixGltf, public testing::WithParamInterface<ExtensionCase> {};

TEST_P(TrelixGltfExtension, UndecodableOnesAreNamed) {
    const ExtensionCase& c = GetParam();
    std::string bin;
    const std::string more = std::string(",\"extensionsUsed\":[") + c.required +
                             "],\"extensionsRequired\":[" + c.required + "]";
    const std::string json = MakeJson({{}}, {}, c.glb ? "" : "tri.bin", bin, more);
    const fs::path file = m_dir / "model" / (c.glb ? "draco.glb" : "draco.gltf");
    WriteAll(m_dir / "model/tri.bin", bin);
    WriteAll(file, c.glb ? MakeGlb(json, bin) : json);
    std::vector<std::string> messages;
    const HRESULT hr = Run(file, messages);
    if (c.named == nullptr) {
        EXPECT_EQ(hr, S_OK) << (messages.empty() ? "" : messages[0]);
        EXPECT_EQ(scene.Triangles(false), 1);
        return;
    }
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_TRUE(scene.nodes.empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(c.named), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(file.filename().string()), std::string::npos) << messages[0];
}

const ExtensionCase kExtensionCases[] = {
    {"DracoGltf", false, "\"KHR_draco_mesh_compression\"", "KHR_draco_mesh_compression"},
    {"DracoGlb", true, "\"KHR_draco_mesh_compression\"", "KHR_draco_mesh_compression"},
    {"TwoMissing", true, "\"EXT_meshopt_compression\",\"KHR_texture_transform\",\"EXT_x\"",
     "EXT_meshopt_compression, EXT_x"},
    // A texture's transform changes nothing the reader shows.
    {"TextureTransformOnly", true, "\"KHR_texture_transform\"", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Required, TrelixGltfExtension, testing::ValuesIn(kExtensionCases),
                         [](const testing::TestParamInfo<ExtensionCase>& info) {
                             return std::string(info.param.name);
                         });

// 28 primitives of one mesh over three materials: each triangle comes in its material's
// base colour (linear values shown as sRGB: linear 0.5 is 0.735), none in the default.
TEST_F(TrelixGltf, GlbBaseColoursReachTheParts) {
    std::vector<Primitive> primitives;
    for (int i = 0; i < 28; ++i)
        primitives.push_back({static_cast<float>(i), i % 3, {}});
    std::string bin;
    const std::string json =
        MakeJson(primitives, {{1000, 0, 0}, {0, 500, 0}, {0, 0, 1000}}, "", bin);
    WriteAll(m_dir / "model/colours.glb", MakeGlb(json, bin));
    std::vector<std::string> messages;
    ASSERT_EQ(Run(m_dir / "model/colours.glb", messages), S_OK);
    EXPECT_EQ(scene.Colours(), (std::set<Rgb>{{1000, 0, 0}, {0, 735, 0}, {0, 0, 1000}}));
    long long coloured = 0;
    for (const auto& [id, node] : scene.nodes)
        for (const TrelixRecordingScene::Mesh& m : node.meshes)
            coloured += m.coloured ? m.triangles : 0;
    EXPECT_EQ(coloured, 28);
}

// Vertex colours tint the base colour by their mean: corners red, red and blue give the mean
// (2/3, 0, 1/3), shown as sRGB; white where there is no material.
TEST_F(TrelixGltf, VertexColoursAveragedIntoTheirPrimitive) {
    const std::vector<uint8_t> redRedBlue = {255, 0, 0, 255, 0, 0, 0, 0, 255};
    const std::vector<uint8_t> green = {0, 255, 0, 0, 255, 0, 0, 255, 0};
    std::string bin;
    const std::string json =
        MakeJson({{0, -1, redRedBlue}, {2, 0, green}, {4, -1, {}}}, {{1000, 500, 1000}}, "", bin);
    WriteAll(m_dir / "model/vertex.glb", MakeGlb(json, bin));
    std::vector<std::string> messages;
    ASSERT_EQ(Run(m_dir / "model/vertex.glb", messages), S_OK);
    // sRGB of linear 2/3 is 0.836, of 1/3 0.6125; the green one takes its material's
    // green (linear 0.5, sRGB 0.735); the plain one has no colour of its own.
    EXPECT_EQ(scene.Colours(), (std::set<Rgb>{{836, 0, 613}, {0, 735, 0}}));
}

// Strips are not read: a file of strips alone is refused, saying so, not shown empty.
TEST_F(TrelixGltf, OnlyStripsIsRefusedSayingSo) {
    Primitive strip;
    strip.mode = 5;
    std::string bin;
    const std::string json = MakeJson({strip}, {}, "", bin);
    WriteAll(m_dir / "model/strips.glb", MakeGlb(json, bin));
    std::vector<std::string> messages;
    EXPECT_EQ(Run(m_dir / "model/strips.glb", messages), E_FAIL);
    EXPECT_TRUE(scene.nodes.empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("1 primitives drawn as points, lines, strips or fans"),
              std::string::npos)
        << messages[0];
}

} // namespace
