// Saved scenes with a large geometry block: imploded from the elements as they are written,
// read while it explodes and on worker threads, and counts it cannot hold.
#include "scenegraph/geometry/ZelGlobals.h"
#include "scenegraph/nodes/ZelGeometryBlock.h"
#include "scenegraph/tests/unit/ByteBuilder.h"
#include "scenegraph/tests/unit/SceneStreamSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

// The ids of the instances below the root that `bytes` hold, once loaded into `read` or
// imported into it (then they lie below the imported assembly).
std::vector<LONG> ReadTopInstances(TestSceneGraph& read, const Bytes& bytes, bool import) {
    EXPECT_EQ(ReadBytes(read, bytes, import), S_OK);
    std::vector<LONG> instances = read.ChildIds(RootNodeID);
    return import && !instances.empty() ? read.ChildIds(instances.front()) : instances;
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
    // Explode waits for its first stored byte meanwhile: a fixed time, in which a populate
    // running ahead of explode would back the claim.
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
        state.neighbours.push_back(
            {place(t->Neighbour(0)), place(t->Neighbour(1)), place(t->Neighbour(2))});
    }
    for (const ZelVertexTrianglesView triangles : mesh.vertexTriangles) {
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

// A built mesh keeps its per-vertex triangles in the compact table, which numbers them by their
// place in the triangle list, and turns it into lists before any triangle leaves the list; a
// read mesh links them one triangle at a time into lists, then keeps the compact table. Either
// way, however the list changed since the build, each vertex lists the places of the triangles
// that use it, the latest first (a triangle once per corner there).
TEST_F(SceneStream, MeshesListTheTrianglesAtEachVertexLatestFirstInEitherForm) {
    using Edit = void (*)(ZelTriMesh&);
    const struct {
        const char* name;
        Soup soup;
        Edit edit;
        bool compact;
    } cases[] = {
        {"fan, as built", Fan(12), [](ZelTriMesh&) {}, true},
        {"cube with mixed winding, as built", Cube(0b101001100101), [](ZelTriMesh&) {}, true},
        {"fan, its fifth triangle removed", Fan(12),
         [](ZelTriMesh& m) { m.RemoveTriangle(m.triangleList[4]); }, false},
        {"strip, its first and last triangles removed",
         Grid(1, 20, [](int k) { return k % 2 == 0; }),
         [](ZelTriMesh& m) {
             m.RemoveTriangle(m.triangleList[0]);
             m.RemoveTriangle(m.triangleList[m.triangleList.Size() - 1]);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = BuildMesh(c.soup);
        c.edit(*mesh);
        EXPECT_EQ(mesh->vertexTriangles.IsCompact(), c.compact);
        const ReadMeshState built = StateOf(*mesh);
        std::vector<std::vector<long>> expected(built.vertexLists.size());
        for (size_t i = 0; i < built.corners.size(); ++i) {
            for (const int32_t k : built.corners[i]) {
                auto& places = expected.at(static_cast<size_t>(k));
                places.insert(places.begin(), static_cast<long>(i));
            }
        }
        EXPECT_EQ(built.vertexLists, expected);

        std::unique_ptr<ZelTriMesh> read = LoadRecord<ZelTriMesh>(Record(*mesh));
        std::vector<uint8_t> bytes = Geometry(*mesh);
        read->fileVersion = 5;
        ZelGeometryBuffer buffer{bytes.data(), bytes.size()};
        size_t offset = 0;
        read->ReadGeometry(buffer, offset);
        EXPECT_TRUE(read->vertexTriangles.IsCompact());
        const ReadMeshState copy = StateOf(*read);
        EXPECT_EQ(copy.corners, built.corners);
        // The read copy has spare vertices at the end, with no triangles.
        expected.resize(copy.vertexLists.size());
        EXPECT_EQ(copy.vertexLists, expected);
    }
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

} // namespace
