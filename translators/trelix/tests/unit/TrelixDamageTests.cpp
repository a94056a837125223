// Damaged files and a misbehaving reader: each import fails or succeeds with one message naming
// the file, never takes this process down, and a failed one leaves the scene as it was.
#include "testsupport/MessageCapture.h"
#include "translators/trelix/TrelixImport.h"
#include "translators/trelix/TrelixSceneBuilder.h"
#include "translators/trelix/TrelixWire.h"
#include "translators/trelix/tests/CancelAtOnce.h"
#include "translators/trelix/tests/TrelixRecordingScene.h"
#include "translators/trelix/tests/TrelixTestFiles.h"

#include <gtest/gtest.h>

#include <cstring>

#include <ostream>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

using namespace trelix_test;

namespace {

class TrelixDamage : public testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("trelix-damage-" + std::to_string(::getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // The import's result and its messages.
    HRESULT Run(const fs::path& file, std::vector<std::string>& messages,
                const std::string& reader = kReader, int timeLimit = 120) {
        MessageCapture capture;
        TrelixOptions options;
        options.timeLimit = timeLimit;
        LONG top = -1;
        const HRESULT hr =
            ImportExchangeFile(file.string(), options, reader, &scene, nullptr, &top);
        messages = capture.messages;
        return hr;
    }

    fs::path m_dir;
    TrelixRecordingScene scene;
};

struct DamageCase {
    const char* name;
    const char* file;      // written into the test's folder
    std::string (*make)(); // the damaged bytes
    bool imports;          // whether what remains may still be imported
};

// A case prints as its name, so test lists show the case rather than its bytes.
void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

std::string TruncatedStep() {
    const std::string whole = ReadAll(kFixtures / "step/pythonocc_as1-oc-214.stp");
    return whole.substr(0, whole.size() / 3);
}

// The global section's lines overwritten with bytes that are no parameters at all.
std::string BrokenIgesGlobal() {
    std::string text = ReadAll(kFixtures / "iges/pythonocc_testfile.igs");
    for (size_t line = 0; line + 80 <= text.size(); line = text.find('\n', line) + 1) {
        if (text[line + 72] == 'G')
            for (size_t i = line; i < line + 72; ++i)
                text[i] = (i % 3 == 0) ? 'H' : '9';
        if (text.find('\n', line) == std::string::npos)
            break;
    }
    return text;
}

// Every accessor's count raised far past its buffer view, the JSON's length kept.
std::string GlbAccessorsOutOfRange() {
    std::string glb = ReadAll(kFixtures / "gltf/trimesh_pins.glb");
    size_t at = 0;
    while ((at = glb.find("\"count\":", at)) != std::string::npos) {
        at += 8;
        while (at < glb.size() && glb[at] == ' ')
            ++at;
        for (; at < glb.size() && glb[at] >= '0' && glb[at] <= '9'; ++at)
            glb[at] = '9';
    }
    return glb;
}

std::string NotAFile() {
    return "ISO-10303-21;\nHEADER;\nthis is not a header\n";
}

std::string EmptyStl() {
    return ReadAll(kFixtures / "stl/trimesh_stl_empty_bin.stl");
}

// A binary STL cut in the middle of a facet: its size no longer matches its count.
std::string CutStl() {
    const std::string whole = ReadAll(kFixtures / "stl/trimesh_20mm-xyz-cube.stl");
    return whole.substr(0, 84 + 100 * 50 + 17);
}

// A binary STL whose count claims a thousand times the triangles it holds.
std::string StlCountPastItsFacets() {
    std::string bytes = ReadAll(kFixtures / "stl/trimesh_20mm-xyz-cube.stl");
    const uint32_t count = 260000;
    std::memcpy(bytes.data() + 80, &count, 4);
    return bytes;
}

const DamageCase kDamageCases[] = {
    {"TruncatedStep", "cut.stp", TruncatedStep, true},
    {"IgesBrokenGlobalSection", "broken.igs", BrokenIgesGlobal, true},
    {"GlbAccessorsPastTheirBuffer", "bad.glb", GlbAccessorsOutOfRange, false},
    {"StepWithGarbageHeader", "junk.step", NotAFile, false},
    {"StlWithNoFacets", "empty.stl", EmptyStl, false},
    {"StlCutInAFacet", "cut.stl", CutStl, true},
    {"StlCountPastItsFacets", "count.stl", StlCountPastItsFacets, true},
};

class TrelixDamageTable : public TrelixDamage, public testing::WithParamInterface<DamageCase> {};

TEST_P(TrelixDamageTable, SaysWhatAndKeepsTheSceneWhole) {
    const DamageCase& c = GetParam();
    const fs::path file = m_dir / c.file;
    WriteAll(file, c.make());
    std::vector<std::string> messages;
    const HRESULT hr = Run(file, messages);
    if (FAILED(hr)) {
        EXPECT_TRUE(scene.nodes.empty()) << "a failed import added nodes";
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(c.file), std::string::npos) << messages[0];
    } else {
        EXPECT_TRUE(c.imports) << "expected a failure";
        for (const std::string& m : messages)
            EXPECT_NE(m.find(c.file), std::string::npos) << m;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, TrelixDamageTable, testing::ValuesIn(kDamageCases),
                         [](const testing::TestParamInfo<DamageCase>& info) {
                             return std::string(info.param.name);
                         });

// A binary STL cut short keeps its whole triangles, and the message says how many of them.
TEST_F(TrelixDamage, CutBinaryStlKeepsItsWholeTrianglesAndSaysSo) {
    const fs::path file = m_dir / "cut.stl";
    WriteAll(file, CutStl());
    std::vector<std::string> messages;
    ASSERT_EQ(Run(file, messages), S_OK);
    EXPECT_EQ(scene.Triangles(false), 100);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], "cut.stl: no units in the file; millimetres assumed");
    EXPECT_NE(messages[0].find("\"cut.stl\""), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("after 100 of the 260 triangles"), std::string::npos) << messages[0];
}

// A binary STL of more triangles than one part record can carry (a sparse file of 6 GB, which
// takes no room on the disk) is refused before anything is sent.
TEST_F(TrelixDamage, StlPastWhatAPartCarriesIsRefused) {
    const fs::path file = m_dir / "huge.stl";
    std::string head(84, '\0');
    const uint32_t count = 120000000;
    std::memcpy(head.data() + 80, &count, 4);
    WriteAll(file, head);
    fs::resize_file(file, 84 + uint64_t{count} * 50);
    std::vector<std::string> messages;
    EXPECT_EQ(Run(file, messages), E_FAIL);
    EXPECT_TRUE(scene.nodes.empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("\"huge.stl\""), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("more than one part can carry"), std::string::npos) << messages[0];
}

// A reader standing in for one that misbehaves: a shell script.
fs::path Script(const fs::path& dir, const char* name, const std::string& body) {
    const fs::path path = dir / name;
    WriteAll(path, "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

struct ReaderCase {
    const char* name;
    const char* script;
    int timeLimit;
    const char* says; // part of the message
};

// A case prints as its name, so test lists show the case rather than its bytes.
void PrintTo(const ReaderCase& c, std::ostream* os) {
    *os << c.name;
}

const ReaderCase kReaderCases[] = {
    {"Crashes", "printf 'TRLX'; kill -SEGV $$", 60, "Segmentation fault"},
    {"Hangs", "exec sleep 30", 1, "longer than 1 seconds"},
    {"StopsHalfway", "printf 'TRLX\\002\\000\\000\\000\\002\\077\\000\\000\\000'; exit 0", 60,
     "stops short"},
    // A reader of another build, whose records this one may not read the same way.
    {"SpeaksAnotherVersion", "printf 'TRLX\\001\\000\\000\\000'; exit 0", 60, "no header"},
    {"WritesNothing", "exit 0", 60, "incomplete"},
};

class TrelixReaderTable : public TrelixDamage, public testing::WithParamInterface<ReaderCase> {};

TEST_P(TrelixReaderTable, FailsWithAMessageNamingTheFile) {
    const ReaderCase& c = GetParam();
    const fs::path file = m_dir / "model.step";
    WriteAll(file, ReadAll(kFixtures / "step/cadquery_red_cube_blue_cylinder.step"));
    std::vector<std::string> messages;
    const HRESULT hr = Run(file, messages, Script(m_dir, "reader", c.script).string(), c.timeLimit);
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_TRUE(scene.nodes.empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("model.step"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(c.says), std::string::npos) << messages[0];
}

INSTANTIATE_TEST_SUITE_P(Readers, TrelixReaderTable, testing::ValuesIn(kReaderCases),
                         [](const testing::TestParamInfo<ReaderCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(TrelixDamage, MissingReaderProgramIsSaid) {
    const fs::path file = m_dir / "model.stl";
    WriteAll(file, ReadAll(kFixtures / "stl/trimesh_20mm-xyz-cube.stl"));
    std::vector<std::string> messages;
    EXPECT_EQ(Run(file, messages, (m_dir / "no-such-reader").string()), E_FAIL);
    EXPECT_TRUE(scene.nodes.empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("model.stl"), std::string::npos);
}

// Cancel from the progress window stops the reader at once, adds nothing and says so.
TEST_F(TrelixDamage, CancelStopsTheReader) {
    const fs::path file = m_dir / "model.step";
    WriteAll(file, "");
    MessageCapture capture;
    CancelAtOnce cancel;
    TrelixOptions options;
    LONG top = -1;
    EXPECT_EQ(ImportExchangeFile(file.string(), options,
                                 Script(m_dir, "reader", "exec sleep 30").string(), &scene, &cancel,
                                 &top),
              E_FAIL);
    EXPECT_TRUE(scene.nodes.empty());
    ASSERT_EQ(capture.messages.size(), 1u);
    EXPECT_EQ(capture.messages[0],
              "The import of \"model.step\" was cancelled; nothing was imported");
}

// Streams that do not hold together are refused before anything is built.
struct StreamCase {
    const char* name;
    void (*write)(trelix::WireWriter&);
    const char* fault;
};

// A case prints as its name, so test lists show the case rather than its bytes.
void PrintTo(const StreamCase& c, std::ostream* os) {
    *os << c.name;
}

void InstanceOfMissingPart(trelix::WireWriter& w) {
    w.Node(-1, trelix::NodeKind::instance, "a", {}, 0);
    w.End();
}
void ParentAfterChild(trelix::WireWriter& w) {
    w.Node(1, trelix::NodeKind::assembly, "a", {}, -1);
    w.End();
}
void NoEnd(trelix::WireWriter& w) {
    w.Message("read");
}
void PartCountPastItsBytes(trelix::WireWriter& w) {
    w.BeginPart("p", 1000000); // a million meshes announced, none written
    w.FinishPart();
    w.End();
}

// A mesh whose normals byte is neither kind.
void MeshOfUnknownNormals(trelix::WireWriter& w) {
    w.BeginPart("p", 1);
    w.MeshHead({}, 0, static_cast<trelix::MeshNormals>(2));
    w.Polylines({});
    w.FinishPart();
    w.End();
}
// Face-normal corners cut short: one triangle announced, eight floats sent.
void FaceNormalMeshPastItsBytes(trelix::WireWriter& w) {
    w.BeginPart("p", 1);
    w.MeshHead({}, 1, trelix::MeshNormals::face);
    w.Polylines({{0, 0, 0, 1, 1}});
    w.FinishPart();
    w.End();
}

const StreamCase kStreamCases[] = {
    {"InstanceOfMissingPart", InstanceOfMissingPart, "node"},
    {"ParentAfterChild", ParentAfterChild, "node"},
    {"NoEnd", NoEnd, "short"},
    {"PartCountPastItsBytes", PartCountPastItsBytes, "part"},
    {"MeshOfUnknownNormals", MeshOfUnknownNormals, "part"},
    {"FaceNormalMeshPastItsBytes", FaceNormalMeshPastItsBytes, "part"},
};

class TrelixStreamTable : public testing::TestWithParam<StreamCase> {};

TEST_P(TrelixStreamTable, IsRefused) {
    trelix::WireWriter w;
    w.Header();
    GetParam().write(w);
    const trelix::StreamSummary s = trelix::CheckStream(w.Bytes());
    EXPECT_FALSE(s.complete);
    EXPECT_NE(s.fault.find(GetParam().fault), std::string::npos) << s.fault;
}

INSTANTIATE_TEST_SUITE_P(Streams, TrelixStreamTable, testing::ValuesIn(kStreamCases),
                         [](const testing::TestParamInfo<StreamCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
