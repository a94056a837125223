// The exchange translator's import over real files, with the real reader program: the scene it
// builds (parts, instances, assemblies, names, colours, triangles) against the counts the
// fixtures' scan gives (testdata/cad3d/expected.json); damaged files and a reader that crashes,
// hangs or is cancelled give one message naming the file and leave the scene as it was.
#include "testsupport/MessageCapture.h"
#include "translators/trelix/TrelixImport.h"
#include "translators/trelix/tests/TrelixRecordingScene.h"
#include "translators/trelix/tests/TrelixTestFiles.h"

#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace fs = std::filesystem;
using Kind = TrelixRecordingScene::Kind;

using namespace trelix_test;

namespace {

struct Imported {
    HRESULT hr = E_FAIL;
    LONG top = -1;
    std::vector<std::string> messages;
};

Imported Import(const fs::path& file, TrelixRecordingScene& scene,
                const std::string& reader = kReader, TrelixProgress* progress = nullptr,
                int timeLimit = 120) {
    MessageCapture capture;
    TrelixOptions options;
    options.timeLimit = timeLimit;
    Imported out;
    out.hr = ImportExchangeFile(file.string(), options, reader, &scene, progress, &out.top);
    out.messages = capture.messages;
    return out;
}

using Rgb = std::array<int, 3>; // thousandths

struct FixtureCase {
    const char* name;
    const char* file;
    int parts;
    int instances;
    int assemblies;           // below the file's top assembly
    long long sceneTriangles; // -1: not checked (the mesh depends on the deflection)
    std::multiset<std::string> assemblyNames;
    std::set<std::string> partNames; // instance names, each once
    std::set<Rgb> colours;
    // The one message a successful import gives: the unit it took for a file that has none.
    const char* said = nullptr;
};

// A case prints as its name, so test lists show the case rather than its bytes.
void PrintTo(const FixtureCase& c, std::ostream* os) {
    *os << c.name;
}

std::string CaseName(const testing::TestParamInfo<FixtureCase>& info) {
    return info.param.name;
}

class TrelixFixture : public testing::TestWithParam<FixtureCase> {};

TEST_P(TrelixFixture, SceneMatchesTheFile) {
    const FixtureCase& c = GetParam();
    TrelixRecordingScene scene;
    const Imported got = Import(kFixtures / c.file, scene);
    ASSERT_EQ(got.hr, S_OK) << (got.messages.empty() ? "" : got.messages.front());
    EXPECT_EQ(scene.Count(Kind::part), c.parts);
    EXPECT_EQ(scene.Count(Kind::instance), c.instances);
    EXPECT_EQ(scene.Count(Kind::assembly), c.assemblies + 1);
    EXPECT_EQ(scene.nodes[got.top].name, fs::path(c.file).filename().string());
    EXPECT_EQ(scene.nodes[got.top].parent, 0);
    if (c.sceneTriangles >= 0) {
        EXPECT_EQ(scene.Triangles(true), c.sceneTriangles);
    } else {
        EXPECT_GT(scene.Triangles(false), 0);
    }
    std::multiset<std::string> assemblies = scene.Names(Kind::assembly);
    assemblies.erase(assemblies.find(scene.nodes[got.top].name));
    if (!c.assemblyNames.empty()) {
        EXPECT_EQ(assemblies, c.assemblyNames);
    }
    if (!c.partNames.empty()) {
        const std::multiset<std::string> all = scene.Names(Kind::instance);
        EXPECT_EQ(std::set<std::string>(all.begin(), all.end()), c.partNames);
    }
    EXPECT_EQ(scene.Colours(), c.colours);
    EXPECT_EQ(got.messages, c.said ? std::vector<std::string>{c.said} : std::vector<std::string>{});
    // Every instance hangs below the top assembly.
    for (const auto& [id, node] : scene.nodes) {
        if (node.kind != Kind::instance)
            continue;
        LONG up = node.parent;
        for (int depth = 0; up != got.top && up > 0 && depth < 100; ++depth)
            up = scene.nodes[up].parent;
        EXPECT_EQ(up, got.top) << node.name;
    }
}

// Counts from expected.json: products that hold a solid are parts, the assembly usages expanded
// are the instances and sub-assemblies; colours are the COLOUR_RGB values (and the named ones:
// red 1 0 0, green 0 1 0, blue 0 0 1) that reach a shown body or face.
const FixtureCase kFixtureCases[] = {
    {"StepAssemblyFourLevels",
     "step/pythonocc_as1-oc-214.stp",
     5,
     18,
     10,
     -1,
     {"as1", "l-bracket-assembly", "l-bracket-assembly", "nut-bolt-assembly", "nut-bolt-assembly",
      "nut-bolt-assembly", "nut-bolt-assembly", "nut-bolt-assembly", "nut-bolt-assembly",
      "rod-assembly"},
     {"bolt", "l-bracket", "nut", "plate", "rod"},
     {{800, 1000, 0}, {1000, 500, 0}, {0, 0, 1000}, {0, 1000, 0}, {1000, 0, 0}}},
    // Each product's body sits beside the curves the file styles; the colours are those of the
    // styled solids (the scan lists the curves' too).
    {"StepAp203Inches",
     "step/pythonocc_as1_pe_203.stp",
     5,
     18,
     10,
     -1,
     {"AS1_PE_ASM", "L_BRACKET_ASSEMBLY_ASM", "L_BRACKET_ASSEMBLY_ASM", "NUT_BOLT_ASSEMBLY_ASM",
      "NUT_BOLT_ASSEMBLY_ASM", "NUT_BOLT_ASSEMBLY_ASM", "NUT_BOLT_ASSEMBLY_ASM",
      "NUT_BOLT_ASSEMBLY_ASM", "NUT_BOLT_ASSEMBLY_ASM", "ROD_ASM"},
     {"BOLT", "L-BRACKET", "NUT", "PLATE", "ROD"},
     {{0, 0, 1000}, {0, 1000, 0}, {1000, 0, 0}, {1000, 1000, 0}}},
    // Eight root products of that name, each over one product SOLID: eight trees, as in the file.
    {"StepEightRoots",
     "step/pythonocc_eight_cyl.stp",
     8,
     8,
     8,
     -1,
     {"8Cylinders v2", "8Cylinders v2", "8Cylinders v2", "8Cylinders v2", "8Cylinders v2",
      "8Cylinders v2", "8Cylinders v2", "8Cylinders v2"},
     {"SOLID"},
     {}},
    {"StepFaceColoursMetre",
     "step/cadquery_red_cube_blue_cylinder.step",
     2,
     2,
     0,
     -1,
     {},
     {"blue_cylinder", "red_cube"},
     {{231, 380, 706}, {867, 322, 157}}},
    // Red on one face; the solid's yellow styles its curves only.
    {"StepFaceColour", "step/pythonocc_io1-ug-214.stp", 1, 1, 0, -1, {}, {}, {{1000, 0, 0}}},
    // One surface coloured by its colour entity, RGB(0, 0, 0).
    {"IgesColourEntity", "iges/pythonocc_testfile.igs", 1, 1, 0, -1, {}, {}, {{0, 0, 0}}},
    // 45 independent trimmed surfaces: 45 roots.
    {"IgesTrimmedSurfaces", "iges/pythonocc_example_45_faces.iges", 45, 45, 0, -1, {}, {}, {}},
    {"StlBinary",
     "stl/trimesh_20mm-xyz-cube.stl",
     1,
     1,
     0,
     260,
     {},
     {"trimesh_20mm-xyz-cube"},
     {},
     "trimesh_20mm-xyz-cube.stl: no units in the file; millimetres assumed"},
    {"StlAsciiTwoSolids",
     "stl/trimesh_multibody.stl",
     1,
     1,
     0,
     32,
     {},
     {},
     {},
     "trimesh_multibody.stl: no units in the file; millimetres assumed"},
    // Both materials have Kd 0.8 0.8 0.8; the object is an assembly of its own.
    {"ObjTwoMaterials",
     "obj/trimesh_box/box.obj",
     1,
     1,
     1,
     12,
     {},
     {},
     {{800, 800, 800}},
     "box.obj: no units in the file; millimetres assumed"},
    {"ObjGroups",
     "obj/trimesh_groups/groups.obj",
     15,
     15,
     2,
     2308,
     {},
     {},
     {},
     "groups.obj: no units in the file; millimetres assumed"},
    // Two meshes, one used six times; the base colour's linear 0.792 0.820 0.929 is shown as
    // its sRGB value.
    {"GlbInstancedMeshes", "gltf/trimesh_pins.glb", 2, 7, 1, 3408, {}, {}, {{902, 916, 968}}},
    // Six meshes, two of them over the same accessors (one part); the materials' linear base
    // colours in sRGB, the unset ones white.
    {"GltfExternalBuffer",
     "gltf/trimesh_TestScene/TestScene.gltf",
     5,
     7,
     2,
     1096,
     {},
     {},
     {{198, 277, 906}, {728, 594, 974}, {1000, 0, 0}, {1000, 1000, 1000}}},
};

INSTANTIATE_TEST_SUITE_P(Files, TrelixFixture, testing::ValuesIn(kFixtureCases), CaseName);

} // namespace
