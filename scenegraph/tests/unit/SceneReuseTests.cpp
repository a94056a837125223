// StartAfresh: whatever one scene leaves in the scene graph and the process, the next scene
// saves the bytes a scene graph fresh from the library saves for it.
#include "scenegraph/geometry/ZelGlobals.h"
#include "scenegraph/tests/unit/SceneTestSupport.h"

#include "platform/com/Bstr.h"

#include <cctype>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>

namespace {

constexpr int64_t kNoteTime = 1700000000;

// The scene every case saves after starting afresh: an assembly with two instances of a meshed
// part and one of a polyline part, and a note.
void BuildReference(TestSceneGraph& sg) {
    const LONG assembly = sg.Assembly(RootNodeID);
    const LONG mesh = sg.Part();
    sg.Instance(assembly, mesh);
    sg.Instance(assembly, mesh);
    sg.Mesh(mesh, Cube());
    const LONG wire = sg.Part();
    sg.Instance(RootNodeID, wire);
    sg.PolyLine(wire, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    sg.Note({0, 0, 0}, {1, 1, 1}, "reference");
    // A note is stamped with the time it was made; the two saves compared may fall in two
    // seconds.
    static_cast<ZelCallOutGO*>(sg.Notes().GetHead())->lastModified = kNoteTime;
}

// A document saved while the process-wide threshold angle was another: loading it makes that
// angle the process's.
std::vector<uint8_t> SavedAtAngle(float angle) {
    const float kept = zelThresholdAngle;
    zelThresholdAngle = angle;
    TestSceneGraph other;
    const LONG part = other.Part();
    other.Instance(RootNodeID, part);
    other.Mesh(part, Fan(6));
    std::vector<uint8_t> bytes = SavedBytes(other);
    zelThresholdAngle = kept;
    return bytes;
}

struct LeftOverCase {
    const char* name;
    std::function<void(TestSceneGraph&)> leave;
};

class SceneReuse : public ::testing::TestWithParam<LeftOverCase> {
protected:
    void SetUp() override { ZelResetGlobals(); }
    void TearDown() override { ZelResetGlobals(); }
};

// Nodes and notes are stamped with the second they were made, as 32-bit seconds: two saves
// are alike when they differ only in stamps of [from, to].
bool AlikeButStamps(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int64_t from,
                    int64_t to) {
    if (a.size() != b.size())
        return false;
    const auto stampAt = [&](const std::vector<uint8_t>& bytes, size_t at) {
        int32_t t = 0;
        std::memcpy(&t, bytes.data() + at, sizeof t);
        return t >= from && t <= to;
    };
    for (size_t i = 0; i < a.size();) {
        if (a[i] == b[i]) {
            ++i;
            continue;
        }
        // Some 4-byte window over byte i must read as a stamp in both.
        bool stamp = false;
        for (size_t at = i >= 3 ? i - 3 : 0; at <= i && at + 4 <= a.size() && !stamp; ++at) {
            if (stampAt(a, at) && stampAt(b, at)) {
                stamp = true;
                i = at + 4;
            }
        }
        if (!stamp)
            return false;
    }
    return true;
}

TEST_P(SceneReuse, NextSceneSavesAsInAFreshSceneGraph) {
    const int64_t from = static_cast<int64_t>(std::time(nullptr));
    std::vector<uint8_t> fresh;
    {
        TestSceneGraph first;
        BuildReference(first);
        fresh = SavedBytes(first);
    }
    TestSceneGraph sg;
    GetParam().leave(sg);
    ASSERT_EQ(sg.StartAfresh(), S_OK);
    EXPECT_EQ(sg.Counter(), 0);
    LONG empty = 0;
    ASSERT_EQ(sg.IsEmpty(&empty), S_OK);
    EXPECT_EQ(empty, 1);
    BuildReference(sg);
    EXPECT_TRUE(AlikeButStamps(SavedBytes(sg), fresh, from, std::time(nullptr)));
    EXPECT_EQ(zelThresholdAngle, kZelLoadThresholdAngle);
    EXPECT_EQ(zelPointTolerance, kZelLoadPointTolerance);
}

const LeftOverCase kLeftOvers[] = {
    {"nothing", [](TestSceneGraph&) {}},
    {"a whole scene", [](TestSceneGraph& sg) { BuildReference(sg); }},
    {"a scene emptied as the viewer empties it",
     [](TestSceneGraph& sg) {
         BuildReference(sg);
         ASSERT_EQ(sg.ResetSceneGraph(), S_OK);
     }},
    {"nodes made and never placed",
     [](TestSceneGraph& sg) {
         LONG id = 0;
         ASSERT_EQ(sg.CreateAssembly(&id), S_OK);
         ASSERT_EQ(sg.CreatePartInstance(&id), S_OK);
         ASSERT_EQ(sg.CreatePart(&id), S_OK);
     }},
    {"a mesh begun and never ended, as a failed import leaves it",
     [](TestSceneGraph& sg) {
         const LONG part = sg.Part();
         sg.Instance(sg.Assembly(RootNodeID), part);
         LONG err = 0;
         ASSERT_EQ(sg.BeginTriMesh(part, &err), S_OK);
         for (auto t : Cube())
             ASSERT_EQ(sg.AddTriangle3P(part, t.data(), &err), S_OK);
     }},
    {"notes alone",
     [](TestSceneGraph& sg) {
         sg.Note({0, 0, 0}, {2, 2, 2}, "one");
         sg.Note({1, 0, 0}, {3, 2, 2}, "two");
     }},
    {"a named and moved root",
     [](TestSceneGraph& sg) {
         LONG err = 0;
         kx::BstrHolder name(kx::BstrFromCp1252("top"));
         ASSERT_EQ(sg.SetNodeName(RootNodeID, name.get(), &err), S_OK);
         ASSERT_EQ(sg.Translate(RootNodeID, 5, 6, 7, &err), S_OK);
         ASSERT_EQ(sg.RotateZ(RootNodeID, 30, &err), S_OK);
     }},
    {"a document read at another threshold angle",
     [](TestSceneGraph& sg) {
         ASSERT_EQ(ReadBytes(sg, SavedAtAngle(12.5f)), S_OK);
         ASSERT_EQ(zelThresholdAngle, 12.5f);
     }},
    {"a user-name walk left open",
     [](TestSceneGraph& sg) {
         BuildReference(sg);
         LONG err = 0;
         BSTR name = nullptr;
         ASSERT_EQ(sg.GetFirstUsername(RootNodeID, &name, &err), S_OK);
         kx::BstrHolder held(name);
     }},
};

INSTANTIATE_TEST_SUITE_P(LeftOvers, SceneReuse, ::testing::ValuesIn(kLeftOvers),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
