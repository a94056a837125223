// Save, Load and Import with one allocation failing, at every allocation the call makes in
// turn: each answers E_OUTOFMEMORY, throws nothing, and leaves the scene as it was (a failed
// Load keeps the old scene, a failed Import adds nothing).
#include "scenegraph/tests/unit/SceneStreamSupport.h"
#include "testsupport/OneAllocationFails.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A scene unlike SmallScene (one part, one note), to be loaded or imported over it.
Bytes OtherSceneBytes() {
    TestSceneGraph other;
    const LONG part = other.Part();
    other.Instance(other.Assembly(RootNodeID), part);
    other.Mesh(part, Cube());
    other.PolyLine(part, Points(5, 1.0f));
    other.Note({0, 0, 0}, {3, 3, 3}, "stored");
    return SavedBytes(other);
}

// What a scene shows of itself: its saved bytes and its notes' ids.
struct Seen {
    Bytes saved;
    std::vector<LONG> notes;
    bool operator==(const Seen&) const = default;
};

Seen Look(TestSceneGraph& sg) {
    return {SavedBytes(sg), sg.NoteIds()};
}

// The id the next node made would get (the node is left pending, as nothing holds it).
LONG NextId(TestSceneGraph& sg) {
    LONG id = 0;
    EXPECT_EQ(sg.CreateAssembly(&id), S_OK);
    return id;
}

TEST_F(SceneStream, EachFailedAllocationIsAnsweredAndLeavesTheSceneAsItWas) {
    const Bytes stored = OtherSceneBytes();
    struct Case {
        const char* entry;
        std::function<HRESULT(TestSceneGraph&, IUnknown*)> call;
        bool loading; // the archive reads `stored`, else it is written
    };
    const Case cases[] = {
        {"Save", [](TestSceneGraph& sg, IUnknown* ar) { return sg.Save(ar); }, false},
        {"Load", [](TestSceneGraph& sg, IUnknown* ar) { return sg.Load(ar); }, true},
        {"Import", [](TestSceneGraph& sg, IUnknown* ar) { return sg.Import(ar); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        bool succeeded = false;
        long failures = 0;
        for (long at = 1; at < 100000 && !succeeded; ++at) {
            SCOPED_TRACE(at);
            TestSceneGraph sg;
            SmallScene scene(sg);
            const Seen before = Look(sg);
            const LONG nextId = NextId(sg);
            CMemoryStream stream(c.loading ? stored : Bytes{});
            HRESULT hr = S_OK;
            bool failed = false;
            {
                CArchive ar(&stream, c.loading ? CArchive::load : CArchive::store);
                IUnknown* arch = ar.AsUnknown();
                try {
                    OneAllocationFails fail(at);
                    hr = c.call(sg, arch);
                    failed = fail.Failed();
                } catch (const std::exception& e) {
                    ADD_FAILURE() << "an exception crossed the interface: " << e.what();
                    break;
                }
            }
            if (!failed) {
                EXPECT_EQ(hr, S_OK);
                succeeded = true;
                continue;
            }
            // A failure the work has a way round (a smaller buffer) may still succeed.
            if (hr == S_OK) {
                continue;
            }
            ++failures;
            EXPECT_EQ(hr, E_OUTOFMEMORY);
            EXPECT_TRUE(Look(sg) == before);
            EXPECT_EQ(NextId(sg), nextId + 1);
        }
        EXPECT_TRUE(succeeded) << "the call never got through";
        EXPECT_GT(failures, 0) << "no failed allocation was answered";
    }
}

} // namespace
