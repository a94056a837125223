// The saved scene: Save, Load and Import through real archives, the geometry block's raw and
// imploded forms, the ids after reading, and damaged archives that must fail cleanly.
#include "scenegraph/elements/ZelPointSet.h"
#include "scenegraph/elements/ZelPolyLine.h"
#include "scenegraph/geometry/ZelGlobals.h"
#include "scenegraph/nodes/ZelGeometryBlock.h"
#include "scenegraph/tests/unit/ByteBuilder.h"
#include "scenegraph/tests/unit/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

class SceneStream : public ElementTest {};

std::vector<Xyz> Points(int n, float step) {
    std::vector<Xyz> points;
    for (int i = 0; i < n; ++i) {
        points.push_back({step * static_cast<float>(i % 7), 1.0f, step});
    }
    return points;
}

// root -> A1 -> (A2 -> i2), i1 ; root -> i3. i1 and i2 share P1 (cube, polyline, point set);
// i3 holds P2 (a polyline). Two notes.
struct SmallScene {
    LONG a1, a2, i1, i2, i3, p1, p2;
    explicit SmallScene(TestSceneGraph& sg) {
        a1 = sg.Assembly(RootNodeID);
        p1 = sg.Part();
        i1 = sg.Instance(a1, p1);
        sg.Mesh(p1, Cube());
        sg.PolyLine(p1, Points(20, 0.5f));
        sg.PointSet(p1, Points(3, 2.0f));
        a2 = sg.Assembly(a1);
        i2 = sg.Instance(a2, p1);
        p2 = sg.Part();
        i3 = sg.Instance(RootNodeID, p2);
        sg.PolyLine(p2, Points(2, 1.0f));
        sg.Note({0, 0, 0}, {1, 1, 1}, "first");
        sg.Note({0, 0, 0}, {2, 2, 2}, "second");
    }
};

// Every element's geometry share of a part, in list order.
std::vector<Bytes> PartGeometry(ZelPart* part) {
    std::vector<Bytes> shares;
    for (POSITION pos = part->Elements().GetHeadPosition(); pos != nullptr;) {
        shares.push_back(Geometry(*static_cast<ZelBasicElement*>(part->Elements().GetNext(pos))));
    }
    return shares;
}

std::vector<std::string> NoteMessages(TestSceneGraph& sg) {
    std::vector<std::string> messages;
    for (POSITION pos = sg.Notes().GetHeadPosition(); pos != nullptr;) {
        messages.push_back(static_cast<ZelCallOutGO*>(sg.Notes().GetNext(pos))->message);
    }
    return messages;
}

// Where the geometry block starts: after the version and the tree, written as Save writes them.
size_t BlockOffset(TestSceneGraph& sg) {
    CMemoryStream stream;
    CArchive ar(&stream, CArchive::store);
    ar << int32_t{5};
    ar.WriteObject(sg.Root());
    return stream.Bytes().size();
}

struct BlockHeader {
    int32_t flag;
    int32_t count;
};

BlockHeader ReadBlockHeader(const Bytes& bytes, size_t at) {
    BlockHeader h{};
    std::memcpy(&h.flag, bytes.data() + at, 4);
    std::memcpy(&h.count, bytes.data() + at + 4, 4);
    return h;
}

void PutI32(Bytes& bytes, size_t at, int32_t v) {
    std::memcpy(bytes.data() + at, &v, 4);
}

// The ids of the instances below the root that `bytes` hold, once loaded into `read` or
// imported into it (then they lie below the imported assembly).
std::vector<LONG> ReadTopInstances(TestSceneGraph& read, const Bytes& bytes, bool import) {
    EXPECT_EQ(ReadBytes(read, bytes, import), S_OK);
    std::vector<LONG> instances = read.ChildIds(RootNodeID);
    return import && !instances.empty() ? read.ChildIds(instances.front()) : instances;
}

// The tree's geometry block before imploding, as Save lays it out.
TEST_F(SceneStream, RoundTripThroughAFileKeepsTreeSharedPartGeometryAndNotes) {
    TestSceneGraph original;
    SmallScene scene(original);
    const auto p1Geometry = PartGeometry(original.PartOf(scene.i1));

    const std::string path = std::filesystem::temp_directory_path() /
                             ("kx-scene-" + std::to_string(::getpid()) + ".bin");
    {
        CFileStream file(path, CFileStream::modeWrite);
        CArchive ar(&file, CArchive::store);
        ASSERT_EQ(original.Save(ar.AsUnknown()), S_OK);
        ar.Flush();
        file.Close();
    }
    TestSceneGraph loaded;
    loaded.Note({0, 0, 0}, {0, 0, 0}, "dropped by the load");
    {
        CFileStream file(path, CFileStream::modeRead);
        CArchive ar(&file, CArchive::load);
        ASSERT_EQ(loaded.Load(ar.AsUnknown()), S_OK);
        EXPECT_EQ(file.Remaining(), 0u);
    }
    std::remove(path.c_str());

    // The root takes 2 and goes back to 0; assemblies before instances in each child list; an
    // instance is numbered, then its part; notes after the last node, in list order.
    EXPECT_EQ(loaded.Root()->id, RootNodeID);
    EXPECT_EQ(loaded.ChildIds(RootNodeID), (std::vector<LONG>{3, 9}));
    EXPECT_EQ(loaded.ChildIds(3), (std::vector<LONG>{4, 7}));
    EXPECT_EQ(loaded.ChildIds(4), (std::vector<LONG>{5}));
    EXPECT_EQ(loaded.NoteIds(), (std::vector<LONG>{11, 12}));
    EXPECT_EQ(NoteMessages(loaded), (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(loaded.Counter(), 12);
    LONG next = 0;
    loaded.CreateAssembly(&next);
    EXPECT_EQ(next, 13);

    ZelPart* shared = loaded.PartOf(7);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(loaded.PartOf(5), shared);
    EXPECT_EQ(shared->useCount, 2);
    EXPECT_EQ(shared->partId, 8);
    EXPECT_EQ(loaded.PartOf(9)->partId, 10);
    EXPECT_EQ(PartGeometry(shared), p1Geometry);
    EXPECT_EQ(loaded.Node(5)->parent, loaded.Node(4));
    EXPECT_EQ(loaded.Node(3)->parent, loaded.Root());
    EXPECT_EQ(loaded.Root()->parent, nullptr);

    // Once read, the scene writes itself back the same way every time.
    const Bytes again = SavedBytes(loaded);
    TestSceneGraph third;
    ASSERT_EQ(ReadBytes(third, again), S_OK);
    EXPECT_EQ(SavedBytes(third), again);
}

TEST_F(SceneStream, ImportAddsASubtreeWithContinuingIdsAndReversedNotesAhead) {
    TestSceneGraph source;
    SmallScene scene(source);
    const Bytes saved = SavedBytes(source);

    TestSceneGraph sg;
    const LONG own = sg.Assembly(RootNodeID);
    sg.Note({0, 0, 0}, {1, 0, 0}, "own");
    const LONG before = sg.Counter();
    ASSERT_EQ(ReadBytes(sg, saved, true), S_OK);
    // The counter steps once, then the imported assembly takes the next id and keeps it.
    const LONG imported = before + 2;
    EXPECT_EQ(sg.ChildIds(RootNodeID), (std::vector<LONG>{imported, own}));
    EXPECT_EQ(sg.ChildIds(imported), (std::vector<LONG>{imported + 1, imported + 7}));
    EXPECT_EQ(sg.Node(imported)->parent, sg.Root());
    // Stored newest first ("second", "first"); each goes to the head in turn.
    EXPECT_EQ(NoteMessages(sg), (std::vector<std::string>{"first", "second", "own"}));
    EXPECT_EQ(sg.NoteIds(), (std::vector<LONG>{imported + 10, imported + 9, 2}));
    EXPECT_EQ(sg.Counter(), imported + 10);

    ASSERT_EQ(ReadBytes(sg, saved, true), S_OK);
    const auto children = sg.ChildIds(RootNodeID);
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[1], imported);
    EXPECT_EQ(children[0], sg.Counter() - 10);
    EXPECT_EQ(sg.NoteIds().size(), 5u);
}

TEST_F(SceneStream, GoldenEmptySceneBytes) {
    TestSceneGraph sg;
    sg.Root()->lastModified = 0x01020304;
    NodeBytes expected;
    expected.i32(5).newClass("ZelAssembly").node("No Name", 0, 0x01020304, 0, "");
    expected.u16(0);        // no children
    expected.i32(0).i32(0); // raw geometry block of no bytes
    expected.u16(0);        // no notes
    const Bytes saved = SavedBytes(sg);
    EXPECT_EQ(saved, expected.b);

    TestSceneGraph loaded;
    ASSERT_EQ(ReadBytes(loaded, saved), S_OK);
    EXPECT_EQ(loaded.Counter(), 2); // the root took 2 before going back to 0
    EXPECT_EQ(loaded.Root()->id, RootNodeID);
    EXPECT_EQ(SavedBytes(loaded), saved);
}

// A part holding a polyline and a point set of the given sizes, alone below the root.
void LinesAndPoints(TestSceneGraph& sg, int linePoints, std::vector<Xyz> points) {
    const LONG part = sg.Part();
    sg.Instance(RootNodeID, part);
    if (linePoints > 0) {
        sg.PolyLine(part, Points(linePoints, 0.0f));
    }
    sg.PointSet(part, std::move(points));
}

// n points of random finite floats: geometry that imploding does not make smaller.
std::vector<Xyz> Noise(int n, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<Xyz> noise;
    for (int i = 0; i < n; ++i) {
        Xyz p;
        for (float& v : p) {
            const uint32_t bits = (random() & 0x3FFFFFFFu) | 0x00800000u; // finite, normal
            std::memcpy(&v, &bits, 4);
        }
        noise.push_back(p);
    }
    return noise;
}

TEST_F(SceneStream, BlockIsRawUpToAThousandBytesAndImplodedBeyondWhenThatIsSmaller) {
    const std::vector<Xyz> noise = Noise(200, 7);
    struct Case {
        const char* what;
        int linePoints;
        std::vector<Xyz> points;
        int32_t flag;
        int32_t rawSize;
    } cases[] = {
        {"1000 bytes: raw", 12, Points(42, 1.0f), 0, 1000},
        {"1001 bytes: imploded", 13, Points(41, 1.0f), 1, 1001},
        {"incompressible: raw", 0, noise, 0, 170 + 2400},
    };
    for (const Case& c : cases) {
        TestSceneGraph sg;
        LinesAndPoints(sg, c.linePoints, c.points);
        const auto geometry = PartGeometry(sg.PartOf(2));
        const Bytes saved = SavedBytes(sg);
        const BlockHeader h = ReadBlockHeader(saved, BlockOffset(sg));
        EXPECT_EQ(h.flag, c.flag) << c.what;
        if (c.flag == 0) {
            EXPECT_EQ(h.count, c.rawSize) << c.what;
        } else {
            EXPECT_LT(h.count, c.rawSize) << c.what;
        }
        TestSceneGraph loaded;
        ASSERT_EQ(ReadBytes(loaded, saved), S_OK) << c.what;
        EXPECT_EQ(PartGeometry(loaded.PartOf(3)), geometry) << c.what;
    }
}

// An archive's stream that can only be appended to, as a pipe: the block is imploded whole
// before it is written.
class AppendOnlyStream final : public CArchiveStream {
public:
    size_t Read(void*, size_t) override { return 0; }
    void Write(const void* src, size_t n) override { m_bytes.Write(src, n); }
    uint64_t Remaining() const override { return 0; }
    const Bytes& Written() const { return m_bytes.Bytes(); }

private:
    CMemoryStream m_bytes;
};

// Written as it is imploded (into a stream that can go back) or imploded whole first (into one
// that cannot), a scene is the same bytes: imploded when that is smaller, raw when imploding
// does not make it smaller, however late in the block that shows.
TEST_F(SceneStream, StreamsThatCanGoBackOrNotHoldTheSameBytes) {
    struct Case {
        const char* what;
        int linePoints;
        std::vector<Xyz> points;
        int32_t flag;
    } cases[] = {
        {"a thousand bytes: raw", 12, Points(42, 1.0f), 0},
        {"compressible, several runs: imploded", 0, Points(300000, 0.5f), 1},
        {"incompressible, one run: raw", 0, Noise(200, 7), 0},
        {"incompressible, several runs: raw", 0, Noise(300000, 11), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSceneGraph sg;
        LinesAndPoints(sg, c.linePoints, c.points);
        sg.Note({0, 0, 0}, {1, 1, 1}, "after the block");
        const Bytes streamed = SavedBytes(sg);
        AppendOnlyStream whole;
        {
            CArchive ar(&whole, CArchive::store);
            ASSERT_EQ(sg.Save(ar.AsUnknown()), S_OK);
        }
        EXPECT_TRUE(streamed == whole.Written());
        EXPECT_EQ(ReadBlockHeader(streamed, BlockOffset(sg)).flag, c.flag);
        TestSceneGraph loaded;
        ASSERT_EQ(ReadBytes(loaded, streamed), S_OK);
        EXPECT_EQ(PartGeometry(loaded.PartOf(3)), PartGeometry(sg.PartOf(2)));
        EXPECT_EQ(NoteMessages(loaded), NoteMessages(sg));
    }
}

// A stream that can go back and fails, as a full disk does, once it would hold more than
// `limit` bytes.
class FullDiskStream final : public CArchiveStream {
public:
    explicit FullDiskStream(size_t limit) : m_limit(limit) {}
    size_t Read(void*, size_t) override { return 0; }
    void Write(const void* src, size_t n) override {
        if (m_bytes.Position() + n > m_limit) {
            throw CArchiveException(CArchiveException::generic, "No space left on device");
        }
        m_bytes.Write(src, n);
    }
    uint64_t Remaining() const override { return 0; }
    bool CanRewrite() const override { return true; }
    uint64_t Position() const override { return m_bytes.Position(); }
    void Rewrite(uint64_t at, const void* src, size_t n) override { m_bytes.Rewrite(at, src, n); }
    void CutBack(uint64_t at) override { m_bytes.CutBack(at); }

private:
    CMemoryStream m_bytes;
    size_t m_limit;
};

// A write that fails part-way through a block being imploded as it is written ends the save
// with the stream's error at once, while the encoder still has more than may wait to hand on;
// the scene saves whole afterwards.
TEST_F(SceneStream, AFailedWriteInTheBlockEndsTheSaveWithItsError) {
    TestSceneGraph sg;
    LinesAndPoints(sg, 0, Noise(600000, 3)); // over three runs that do not get smaller
    FullDiskStream full(BlockOffset(sg) + 8 + 1000);
    {
        CArchive ar(&full, CArchive::store);
        EXPECT_THROW(sg.Save(ar.AsUnknown()), CArchiveException);
    }
    TestSceneGraph loaded;
    ASSERT_EQ(ReadBytes(loaded, SavedBytes(sg)), S_OK);
    EXPECT_EQ(PartGeometry(loaded.PartOf(3)), PartGeometry(sg.PartOf(2)));
}

TEST_F(SceneStream, VersionFourBlockHasShorterHeaders) {
    TestSceneGraph sg;
    LinesAndPoints(sg, 2, Points(3, 1.5f));
    ZelPart* part = sg.PartOf(2);
    auto* line = static_cast<ZelBasicElement*>(part->Elements().GetHead());
    auto* set = static_cast<ZelBasicElement*>(part->Elements().GetTail());
    line->transparency = 0.25f;
    line->zoomFactor = 3.0f;
    line->sectionOn = 1;
    set->sectionPlaneSwitch = 0;

    // The same scene as version 4 wrote it: every header without transparency and zoom.
    Bytes raw;
    for (const Bytes& share : PartGeometry(part)) {
        raw.insert(raw.end(), share.begin(), share.begin() + 144);
        raw.insert(raw.end(), share.begin() + 152, share.end());
    }
    Bytes old = SavedBytes(sg);
    old.resize(BlockOffset(sg));
    PutI32(old, 0, 4);
    NodeBytes tail;
    tail.i32(0).i32(static_cast<int32_t>(raw.size()));
    tail.b.insert(tail.b.end(), raw.begin(), raw.end());
    tail.u16(0);
    old.insert(old.end(), tail.b.begin(), tail.b.end());

    TestSceneGraph loaded;
    ASSERT_EQ(ReadBytes(loaded, old), S_OK);
    ZelPart* read = loaded.PartOf(3);
    auto* readLine = static_cast<ZelPolyLine*>(read->Elements().GetHead());
    auto* readSet = static_cast<ZelPointSet*>(read->Elements().GetTail());
    EXPECT_EQ(readLine->transparency, 0.99f); // as constructed
    EXPECT_EQ(readLine->zoomFactor, 1.0f);
    EXPECT_EQ(readLine->sectionOn, 1);
    EXPECT_EQ(readSet->sectionPlaneSwitch, 0);
    EXPECT_EQ(readLine->fileVersion, 4);
    // The point payloads sit at 162-byte header steps.
    const Bytes readPoints = Geometry(*readSet), points = Geometry(*set);
    EXPECT_EQ(Bytes(readPoints.begin() + 170, readPoints.end()),
              Bytes(points.begin() + 170, points.end()));
}

// --- damaged archives --------------------------------------------------------------------------

// The scene's bytes written as Save writes them, with `change` in force while the tree and the
// notes are written and undone before anything else walks the tree.
Bytes ForgedBytes(TestSceneGraph& sg, const std::function<void()>& change,
                  const std::function<void()>& undo) {
    CMemoryStream stream;
    {
        CArchive ar(&stream, CArchive::store);
        ar << int32_t{5};
        change();
        ar.WriteObject(sg.Root());
        undo();
        sg.Root()->WriteGeometryBlock(ar);
        change();
        sg.Notes().Serialize(ar);
        undo();
    }
    return stream.Bytes();
}

// Replaces the first class name `from` in the bytes by `to` (of the same length).
Bytes Renamed(Bytes bytes, const std::string& from, const std::string& to) {
    auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    EXPECT_NE(at, bytes.end()) << from;
    std::copy(to.begin(), to.end(), at);
    return bytes;
}

CObList& ListOf(const CObList& list) {
    return const_cast<CObList&>(list);
}

// What a load that failed part-way leaves: an empty scene whose ids start again.
void ExpectEmptiedByAFailedLoad(TestSceneGraph& target) {
    EXPECT_EQ(target.Root()->id, RootNodeID);
    EXPECT_TRUE(target.ChildIds(RootNodeID).empty());
    EXPECT_TRUE(target.NoteIds().empty());
    LONG id = 0;
    target.CreateAssembly(&id);
    EXPECT_EQ(id, 1);
}

TEST_F(SceneStream, DamagedArchivesFailCleanlyAndLeaveTheSceneConsistent) {
    TestSceneGraph sg;
    SmallScene scene(sg);
    const Bytes good = SavedBytes(sg);
    const size_t block = BlockOffset(sg);
    const BlockHeader header = ReadBlockHeader(good, block);
    ASSERT_EQ(header.flag, 1);
    ZelAssembly* root = sg.Root();
    auto* a1 = static_cast<ZelAssembly*>(sg.Node(scene.a1));
    ZelPart* p1 = sg.PartOf(scene.i1);
    ZelPart* p2 = sg.PartOf(scene.i3);
    CObject* mesh = p1->Elements().GetHead();

    auto withBlock = [&](int32_t flag, int32_t count, size_t keep) {
        Bytes b(good.begin(), good.begin() + static_cast<long>(block));
        NodeBytes h;
        h.i32(flag).i32(count);
        b.insert(b.end(), h.b.begin(), h.b.end());
        keep = std::min(keep, good.size() - block - 8);
        b.insert(b.end(), good.begin() + static_cast<long>(block + 8),
                 good.begin() + static_cast<long>(block + 8 + keep));
        return b;
    };
    auto patched = [&](size_t at, uint8_t value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    auto addTo = [](CObList& list, CObject* ob) {
        return std::make_pair(std::function<void()>([&list, ob] { list.AddTail(ob); }),
                              std::function<void()>([&list] { list.RemoveTail(); }));
    };
    auto forged = [&](CObList& list, CObject* ob) {
        auto [change, undo] = addTo(list, ob);
        return ForgedBytes(sg, change, undo);
    };
    NodeBytes strayParent;
    strayParent.i32(5).newClass("ZelAssembly").identity().identity().str("root").i32(0).i32(0);
    strayParent.i32(1).i32(0).i32(0).str("Unset").i32(0).str("").str("").i32(1);
    strayParent.u16(0x8001).node("stray", 0, 0, 0).u16(0).u16(0);
    NodeBytes classAsChild;
    classAsChild.i32(5).newClass("ZelAssembly").node("root", 0, 0, 0).u16(1).u16(0x0001);
    NodeBytes pointSetAsChild;
    pointSetAsChild.i32(5).newClass("ZelAssembly").node("root", 0, 0, 0).u16(1);
    pointSetAsChild.newClass("ZelPointSet");

    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases = {
        {"block count negative", withBlock(1, -1, header.count)},
        {"block count huge", withBlock(1, 0x7FFFFFFF, header.count)},
        {"raw block shorter than the tree's geometry", withBlock(0, 100, 100)},
        {"raw block longer than the tree's geometry", withBlock(0, 5000, 5000)},
        {"imploded bytes cut short", withBlock(1, header.count / 2, header.count / 2)},
        {"imploded bytes of an unknown mode", patched(block + 8, 7)},
        {"imploded bytes with a bad dictionary", patched(block + 9, 9)},
        {"a point set in a child list", pointSetAsChild.b},
        {"an assembly in an element list", Renamed(good, "ZelPolyLine", "ZelAssembly")},
        {"a transform in the note list", Renamed(good, "ZelCallOutGO", "ZelTransform")},
        {"a point set in a triangle list", Renamed(good, "ZelTriangle", "ZelPointSet")},
        {"the root in its own child list", forged(ListOf(root->Children()), root)},
        {"an assembly listing its parent", forged(ListOf(a1->Children()), root)},
        {"a node listed twice", forged(ListOf(root->Children()), a1)},
        {"an element twice in one part", forged(ListOf(p1->Elements()), mesh)},
        {"one element in two parts", forged(ListOf(p2->Elements()), mesh)},
        {"the part as its own element", forged(ListOf(p1->Elements()), p1)},
        {"the root as an element", forged(ListOf(p1->Elements()), root)},
        {"a node in the note list", forged(sg.Notes(), a1)},
        {"a back-reference to a class", classAsChild.b},
        {"a parent met for the first time", strayParent.b},
    };
    for (size_t n = 0; n < good.size(); n += good.size() / 23) {
        cases.push_back(
            {"archive cut short", Bytes(good.begin(), good.begin() + static_cast<long>(n))});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Import: the scene stays as it was.
        EXPECT_THROW(ReadBytes(sg, c.bytes, true), CArchiveException);
        EXPECT_EQ(SavedBytes(sg), good);

        // Load: the scene is empty and consistent, the counter starts again.
        TestSceneGraph target;
        SmallScene before(target);
        EXPECT_THROW(ReadBytes(target, c.bytes), CArchiveException);
        ExpectEmptiedByAFailedLoad(target);
    }
}

// A block of more than a megabyte: Save implodes it from the elements as they are written (the
// bytes those of the whole raw geometry imploded at once, a shared part once, in tree order), and
// Load explodes it beside the reading, every element after the large mesh read from bytes that
// may still be arriving; a block that ends early or is damaged fails as a small one does, with
// the scene left consistent.
TEST_F(SceneStream, LargeBlockImplodedFromTheElementsAndReadWhileItExplodes) {
    TestSceneGraph sg;
    const LONG big = sg.Part();
    sg.Instance(RootNodeID, big);
    const LONG small = sg.Part();
    sg.Instance(sg.Assembly(RootNodeID), small);
    sg.Instance(RootNodeID, small);
    sg.Mesh(big, Grid(120, 100, [](int) { return true; })); // 24,000 triangles
    sg.Mesh(small, Cube());
    sg.PolyLine(small, Points(20, 0.5f));
    sg.PointSet(small, Points(3, 2.0f));
    const Bytes good = SavedBytes(sg);
    const size_t block = BlockOffset(sg);
    const BlockHeader header = ReadBlockHeader(good, block);
    ASSERT_EQ(header.flag, 1);

    const Bytes raw = RawGeometry(sg.Root());
    ASSERT_GT(raw.size(), size_t{1} << 20);
    Bytes imploded;
    GeometryBlockImplode(raw.data(), raw.size(), imploded);
    EXPECT_TRUE(
        std::equal(imploded.begin(), imploded.end(), good.begin() + static_cast<long>(block + 8)));
    EXPECT_EQ(static_cast<size_t>(header.count), imploded.size());

    const std::vector<LONG> instances = sg.ChildIds(RootNodeID); // the assembly, then the two
    for (const bool import : {false, true}) {
        SCOPED_TRACE(import ? "import" : "load");
        TestSceneGraph read;
        const std::vector<LONG> readInstances = ReadTopInstances(read, good, import);
        ASSERT_EQ(readInstances.size(), instances.size());
        for (size_t i = 1; i < instances.size(); ++i) {
            EXPECT_EQ(PartGeometry(read.PartOf(readInstances[i])),
                      PartGeometry(sg.PartOf(instances[i])));
        }
        if (!import) {
            // Once read, the scene writes itself back the same way every time.
            const Bytes again = SavedBytes(read);
            TestSceneGraph third;
            ASSERT_EQ(ReadBytes(third, again), S_OK);
            EXPECT_EQ(SavedBytes(third), again);
        }
    }

    // The block's first `keep` bytes, and the notes after it as they were.
    auto cut = [&](size_t keep) {
        Bytes b(good.begin(), good.begin() + static_cast<long>(block + 8 + keep));
        PutI32(b, block + 4, static_cast<int32_t>(keep));
        b.insert(b.end(), good.begin() + static_cast<long>(block + 8 + header.count), good.end());
        return b;
    };
    Bytes zeroedTail = good;
    std::fill(zeroedTail.begin() + static_cast<long>(block + 8 + header.count / 2),
              zeroedTail.begin() + static_cast<long>(block + 8 + header.count), 0);
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        {"imploded bytes cut to a tenth", cut(static_cast<size_t>(header.count) / 10)},
        {"imploded bytes cut before the last element", cut(static_cast<size_t>(header.count) - 40)},
        {"imploded bytes zeroed from the middle", zeroedTail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSceneGraph target;
        // The triangles read before the failure carry the saving scene's angle; a failed read
        // leaves the process-wide one as it was.
        const ZelScopedTolerances other(zelPointTolerance, zelThresholdAngle + 7.0f);
        const float angle = zelThresholdAngle;
        EXPECT_THROW(ReadBytes(target, c.bytes), CArchiveException);
        EXPECT_EQ(zelThresholdAngle, angle);
        ExpectEmptiedByAFailedLoad(target);
    }
}

// Counts in the tree that the block cannot bear out: beyond what explode can make of the stored
// bytes the block is refused at once; within it, the elements fail when the bytes end, having
// taken memory only for what arrived.
TEST_F(SceneStream, CountsTheBlockCannotHoldFailWithoutTakingTheirMemory) {
    TestSceneGraph sg;
    const LONG part = sg.Part();
    sg.Instance(RootNodeID, part);
    sg.Mesh(part, Grid(120, 100, [](int) { return true; }));
    sg.PolyLine(part, Points(1237, 0.5f));
    sg.PointSet(part, Points(1741, 2.0f));
    const Bytes good = SavedBytes(sg);
    const size_t block = BlockOffset(sg);
    const BlockHeader header = ReadBlockHeader(good, block);
    ASSERT_EQ(header.flag, 1);
    // The one place in the tree that holds `count`, followed by `next` when given.
    auto countAt = [&](int32_t count, const std::vector<int32_t>& next) {
        std::vector<size_t> found;
        for (size_t at = 0; at + 4 * (1 + next.size()) <= block; ++at) {
            bool match = std::memcmp(good.data() + at, &count, 4) == 0;
            for (size_t k = 0; match && k < next.size(); ++k) {
                match = std::memcmp(good.data() + at + 4 * (k + 1), &next[k], 4) == 0;
            }
            if (match) {
                found.push_back(at);
            }
        }
        EXPECT_EQ(found.size(), 1u) << count;
        return found.empty() ? size_t{0} : found.front();
    };
    const size_t polyLine = countAt(1237, {});
    const size_t pointSet = countAt(1741, {});
    const size_t vertices = countAt(121 * 101, {24000});
    // Within what the stored bytes can explode to, and far beyond what they do.
    const int32_t withinReach = 2'000'000;
    ASSERT_GT(256 * static_cast<int64_t>(header.count), 13 * int64_t{withinReach});
    using E = CArchiveException;
    struct Case {
        const char* what;
        size_t at;
        int32_t count;
        E::Cause cause;
    };
    const std::vector<Case> cases = {
        {"a polyline of a billion points", polyLine, 1'000'000'000, E::generic},
        {"a point set of a billion points", pointSet, 1'000'000'000, E::generic},
        {"a mesh of a billion vertices", vertices, 1'000'000'000, E::generic},
        {"a polyline of more points than arrive", polyLine, withinReach, E::endOfFile},
        {"a point set of more points than arrive", pointSet, withinReach, E::endOfFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = good;
        PutI32(bytes, c.at, c.count);
        TestSceneGraph target;
        try {
            ReadBytes(target, bytes);
            ADD_FAILURE() << "read";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << e.what();
        }
        ExpectEmptiedByAFailedLoad(target);
    }
}

// A block whose tree claims far more geometry than it holds: explode's output is reserved for
// the claim but backed with memory only a stretch ahead of what explode has given, however long
// explode waits for the stored bytes, so the claim itself takes no memory.
TEST_F(SceneStream, ExplodesOutputIsBackedOnlyAStretchAheadOfExplode) {
    Bytes raw(size_t{1} << 20);
    std::mt19937 random(7);
    for (uint8_t& b : raw) {
        b = static_cast<uint8_t>(random() % 16);
    }
    Bytes stored;
    GeometryBlockImplode(raw.data(), raw.size(), stored);
    const size_t claimed = size_t{256} << 20;
    GeometryBlockExploder exploder(stored.data(), stored.size(), claimed);
    ASSERT_TRUE(exploder.Started());
    // Explode waits for its first stored byte meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    exploder.StoredArrived(stored.size());
    ASSERT_EQ(exploder.Finish(), raw.size());
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), exploder.Data()));
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((claimed + page - 1) / page);
    ASSERT_EQ(mincore(exploder.Data(), claimed, resident.data()), 0);
    const size_t backed =
        page * static_cast<size_t>(std::count_if(resident.begin(), resident.end(),
                                                 [](unsigned char r) { return (r & 1) != 0; }));
    // The stretch ahead is 16 MB, taken in large pages of 2 MB.
    EXPECT_LE(backed, raw.size() + (size_t{20} << 20));
}

namespace {

// Everything reading leaves on a mesh: corners, normals, flags, neighbours (as places in the
// list) and the order of every per-vertex list.
struct ReadMeshState {
    std::vector<std::array<int32_t, 3>> corners;
    std::vector<std::array<float, 12>> normals; // corner normals, then the face normal
    std::vector<uint8_t> flags;
    std::vector<std::array<long, 3>> neighbours;
    std::vector<std::vector<long>> vertexLists;
};

void ExpectSameState(const ReadMeshState& read, const ReadMeshState& alone) {
    EXPECT_EQ(read.corners, alone.corners);
    EXPECT_EQ(read.normals, alone.normals);
    EXPECT_EQ(read.flags, alone.flags);
    EXPECT_EQ(read.neighbours, alone.neighbours);
    EXPECT_EQ(read.vertexLists, alone.vertexLists);
}

ReadMeshState StateOf(const ZelTriMesh& mesh) {
    const std::vector<ZelTriangle*> list = Triangles(mesh);
    std::unordered_map<const ZelTriangle*, long> places;
    for (size_t i = 0; i < list.size(); ++i) {
        places[list[i]] = static_cast<long>(i);
    }
    auto place = [&places](const ZelTriangle* t) {
        const auto at = places.find(t);
        return at == places.end() ? -1L : at->second;
    };
    ReadMeshState state;
    for (const ZelTriangle* t : list) {
        state.corners.push_back({t->v[0], t->v[1], t->v[2]});
        std::array<float, 12> n{};
        for (int c = 0; c < 3; ++c) {
            n[3 * c] = t->cn[c].x;
            n[3 * c + 1] = t->cn[c].y;
            n[3 * c + 2] = t->cn[c].z;
        }
        n[9] = t->faceNormal.x;
        n[10] = t->faceNormal.y;
        n[11] = t->faceNormal.z;
        state.normals.push_back(n);
        state.flags.push_back(t->flags);
        state.neighbours.push_back({place(t->nb[0]), place(t->nb[1]), place(t->nb[2])});
    }
    for (const ZelVertexTriangles& triangles : mesh.vertexTriangles) {
        std::vector<long> places;
        triangles.ForEach([&](ZelTriangle* t) { places.push_back(place(t)); });
        state.vertexLists.push_back(places);
    }
    return state;
}

// The same mesh read alone, from its record and its geometry, on the calling thread.
ReadMeshState ReadAlone(ZelTriMesh& source) {
    std::unique_ptr<ZelTriMesh> alone = LoadRecord<ZelTriMesh>(Record(source));
    std::vector<uint8_t> bytes = Geometry(source);
    alone->fileVersion = 5;
    ZelGeometryBuffer buffer{bytes.data(), bytes.size()};
    size_t offset = 0;
    alone->ReadGeometry(buffer, offset);
    EXPECT_EQ(offset, bytes.size());
    return StateOf(*alone);
}

// Folds along every fifth column, sharply enough to give feature edges, with some triangles
// wound against the others.
Soup FoldedGrid(int rows, int cols) {
    Soup soup = Grid(rows, cols, [](int k) { return k % 97 != 0; });
    for (auto& t : soup) {
        for (int c = 0; c < 3; ++c) {
            t[3 * c + 2] = std::fabs(std::fmod(t[3 * c], 10.0f) - 5.0f) * 0.8f;
        }
    }
    return soup;
}

ZelTriMesh* FirstMesh(ZelPart* part) {
    return static_cast<ZelTriMesh*>(part->Elements().GetHead());
}

} // namespace

// A block large enough to be read on worker threads: every mesh ends exactly as it does read
// alone from the same bytes, the large one handed out among the workers a run at a time and the
// one with an edge of three triangles linked again afterwards. A corner index out of range fails
// the read wherever it lies, with the scene left consistent.
TEST_F(SceneStream, MeshesReadOnWorkersEndAsTheyDoReadAlone) {
    TestSceneGraph sg;
    std::vector<LONG> parts;
    auto meshPart = [&](const Soup& soup) {
        parts.push_back(sg.Part());
        sg.Instance(RootNodeID, parts.back());
        sg.Mesh(parts.back(), soup);
    };
    meshPart(FoldedGrid(100, 130)); // 26,000 triangles: several runs
    for (const MeshCase& c : SmallMeshes()) {
        meshPart(c.soup);
    }
    const auto a = Tri(0, 0, 0, 1, 0, 0, 0, 1, 0);
    meshPart({a, Tri(0, 0, 0, 1, 0, 0, 0, -1, 0), Tri(0, 0, 0, 1, 0, 0, 0, 0, 1)});
    for (int k = 0; k < 20; ++k) {
        meshPart(Cube(static_cast<unsigned>(k)));
    }
    ZelTriMesh* big = FirstMesh(sg.PartOf(sg.ChildIds(RootNodeID).at(0)));
    ASSERT_GT(Geometry(*big).size(), size_t{1} << 20);
    const Bytes good = SavedBytes(sg);

    std::vector<ZelTriMesh*> sources;
    for (const LONG instance : sg.ChildIds(RootNodeID)) {
        sources.push_back(FirstMesh(sg.PartOf(instance)));
    }
    for (const bool import : {false, true}) {
        SCOPED_TRACE(import ? "import" : "load");
        TestSceneGraph read;
        const std::vector<LONG> instances = ReadTopInstances(read, good, import);
        ASSERT_EQ(instances.size(), sources.size());
        for (size_t i = 0; i < sources.size(); ++i) {
            SCOPED_TRACE(i);
            ExpectSameState(StateOf(*FirstMesh(read.PartOf(instances[i]))), ReadAlone(*sources[i]));
        }
    }

    // The block made again from raw geometry with one corner index out of range.
    const Bytes raw = RawGeometry(sg.Root());
    const size_t block = BlockOffset(sg);
    const BlockHeader header = ReadBlockHeader(good, block);
    auto withBadCorner = [&](size_t at) {
        Bytes damaged = raw;
        PutI32(damaged, at, 1 << 30);
        Bytes imploded;
        GeometryBlockImplode(damaged.data(), damaged.size(), imploded);
        Bytes b(good.begin(), good.begin() + static_cast<long>(block));
        NodeBytes h;
        h.i32(1).i32(static_cast<int32_t>(imploded.size()));
        b.insert(b.end(), h.b.begin(), h.b.end());
        b.insert(b.end(), imploded.begin(), imploded.end());
        b.insert(b.end(), good.begin() + static_cast<long>(block + 8 + header.count), good.end());
        return b;
    };
    // Where triangle k's corner indices lie in the raw geometry of mesh `m` (in block order).
    auto corners = [&](size_t m, size_t k) {
        size_t at = 0;
        for (size_t i = 0; i < m; ++i) {
            at += Geometry(*sources[i]).size();
        }
        const size_t size = Geometry(*sources[m]).size();
        const size_t records = size - 48 * static_cast<size_t>(sources[m]->triangleCount);
        return at + records + 48 * k + 36;
    };
    const size_t bigTriangles = static_cast<size_t>(big->triangleCount);
    const struct {
        const char* what;
        size_t at;
    } cases[] = {
        {"the large mesh's first run", corners(0, 5)},
        {"the large mesh's last run", corners(0, bigTriangles - 1)},
        {"a small mesh after it", corners(sources.size() - 1, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = withBadCorner(c.at);
        TestSceneGraph target;
        EXPECT_THROW(ReadBytes(target, bytes), CArchiveException);
        ExpectEmptiedByAFailedLoad(target);
        TestSceneGraph kept;
        const LONG part = kept.Part();
        kept.Instance(RootNodeID, part);
        kept.Mesh(part, Cube());
        const Bytes before = SavedBytes(kept);
        EXPECT_THROW(ReadBytes(kept, bytes, true), CArchiveException);
        EXPECT_EQ(SavedBytes(kept), before);
    }
}

TEST_F(SceneStream, DeepNestingEndsInTheArchivesError) {
    NodeBytes deepest;
    NodeBytes level;
    level.u16(0x8001).node("n", 0, 0, 0).u16(1);
    deepest.i32(5).newClass("ZelAssembly").node("root", 0, 0, 0).u16(1);
    const size_t head = deepest.b.size(), step = level.b.size();
    deepest.b.resize(head + 100000 * step);
    for (size_t i = 0; i < 100000; ++i) {
        std::memcpy(deepest.b.data() + head + i * step, level.b.data(), step);
    }
    TestSceneGraph sg;
    try {
        ReadBytes(sg, std::move(deepest.b));
        FAIL() << "lists nested 100,000 deep were read";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
    }
    EXPECT_TRUE(sg.ChildIds(RootNodeID).empty());
}

TEST_F(SceneStream, ATreeDeeperThanTheReaderTakesIsRefusedAtSave) {
    struct Case {
        int levels; // assemblies below the root, one inside the other
        bool saved; // else refused with this message
        const char* message;
    };
    const Case cases[] = {
        {255, true, ""},
        {256, false,
         "The scene cannot be saved: its tree is 256 levels deep below the root, and a saved "
         "scene holds at most 255 levels."},
        {300, false,
         "The scene cannot be saved: its tree is 300 levels deep below the root, and a saved "
         "scene holds at most 255 levels."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels);
        messages.clear();
        // Built directly: the methods build nothing deeper than 255 levels, but an import of a
        // full-depth scene adds one.
        TestSceneGraph sg;
        ZelAssembly* parent = sg.Root();
        for (int i = 0; i < c.levels; ++i) {
            auto* node = new ZelAssembly;
            parent->AddChild(node);
            parent = node;
        }
        CMemoryStream stream;
        HRESULT hr = S_OK;
        {
            CArchive ar(&stream, CArchive::store);
            hr = sg.Save(ar.AsUnknown());
        }
        if (!c.saved) {
            EXPECT_EQ(hr, E_FAIL);
            EXPECT_TRUE(stream.Bytes().empty()) << "the caller's archive got nothing";
            EXPECT_EQ(messages, std::vector<std::string>{c.message});
            continue;
        }
        ASSERT_EQ(hr, S_OK);
        EXPECT_TRUE(messages.empty());
        TestSceneGraph back;
        ASSERT_EQ(ReadBytes(back, stream.Bytes()), S_OK);
        EXPECT_EQ(back.Root()->SubtreeHeight(), c.levels);
    }
}

TEST_F(SceneStream, ForeignArchiveArgumentsAreRefused) {
    TestSceneGraph sg;
    EXPECT_EQ(sg.Save(nullptr), E_POINTER);
    EXPECT_EQ(sg.Load(nullptr), E_POINTER);
    EXPECT_EQ(sg.Import(static_cast<ISceneGraph*>(&sg)), E_INVALIDARG);
}

} // namespace
