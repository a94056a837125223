// The strip buffer of a mesh: the strips of small meshes written out, every triangle exactly
// once with its own winding, the mesh's edge bits and marks as they were, invalidation, a build
// over links that disagree, and the build beside drawing against the build on the triangles.
#include "scenegraph/elements/ZelStripJob.h"
#include "scenegraph/tests/unit/MeshTestSupport.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using Strip = std::vector<Xyz>;

// The buffer read as a reader reads it: a count field rounded up, its entries, until a count
// of 0 or less. Only the vertices are kept.
std::vector<Strip> Strips(const ZelTriMesh& mesh, std::vector<float>* counts = nullptr) {
    std::vector<Strip> strips;
    const std::vector<float>& b = mesh.stripBuffer;
    size_t p = 0;
    while (p < b.size()) {
        const int n = static_cast<int>(std::ceil(b[p]));
        if (n <= 0) {
            EXPECT_EQ(p + 1, b.size()) << "the terminator ends the buffer";
            return strips;
        }
        if (counts) {
            counts->push_back(b[p]);
        }
        Strip s;
        for (int i = 0; i < n; ++i) {
            const float* e = &b[p + 1 + 6 * i];
            s.push_back({e[3], e[4], e[5]});
        }
        strips.push_back(s);
        p += 1 + 6 * static_cast<size_t>(n);
    }
    ADD_FAILURE() << "no terminator";
    return strips;
}

// A triangle as its corners in winding order, turned so the smallest corner comes first.
using Face = std::array<Xyz, 3>;
Face Turned(Face f) {
    const auto first = std::min_element(f.begin(), f.end()) - f.begin();
    std::rotate(f.begin(), f.begin() + first, f.end());
    return f;
}

// Every triangle of the strips exactly once, with the winding it has in the mesh.
void ExpectEveryTriangleOnceWithItsWinding(const ZelTriMesh& mesh) {
    std::map<Face, int> expected;
    for (const ZelTriangle* t : Triangles(mesh)) {
        Face f;
        for (int c = 0; c < 3; ++c) {
            const ZelPoint p = mesh.CornerOf(t, c);
            f[c] = {p.x, p.y, p.z};
        }
        ++expected[Turned(f)];
    }
    std::map<Face, int> drawn;
    for (const Strip& s : Strips(mesh)) {
        for (size_t i = 0; i + 2 < s.size(); ++i) {
            const Face f =
                i % 2 == 0 ? Face{s[i], s[i + 1], s[i + 2]} : Face{s[i + 1], s[i], s[i + 2]};
            ++drawn[Turned(f)];
        }
    }
    EXPECT_EQ(drawn, expected);
}

// The smooth bits of the three edges of every triangle.
std::vector<int> EdgeBits(const ZelTriMesh& mesh) {
    std::vector<int> bits;
    for (const ZelTriangle* t : Triangles(mesh)) {
        bits.push_back(t->IsSmoothEdge(0) | t->IsSmoothEdge(1) << 1 | t->IsSmoothEdge(2) << 2);
    }
    return bits;
}

bool MarksClear(const ZelTriMesh& mesh) {
    for (const ZelTriangle* t : Triangles(mesh)) {
        if (t->flags & (ZelTriangle::kVisited | ZelTriangle::kLinkMark)) {
            return false;
        }
    }
    return true;
}

class TriMeshStrips : public ElementTest {};

Soup Tetrahedron() {
    const float a[3] = {1, 1, 1}, b[3] = {1, -1, -1}, c[3] = {-1, 1, -1}, d[3] = {-1, -1, 1};
    auto tri = [](const float* p, const float* q, const float* r) {
        return Tri(p[0], p[1], p[2], q[0], q[1], q[2], r[0], r[1], r[2]);
    };
    return {tri(a, b, c), tri(a, c, d), tri(a, d, b), tri(b, d, c)};
}

// Three triangles in a row, flat: the end triangle A, the middle one, the other end B last.
Soup Row() {
    return {Tri(0, 0, 0, 1, 0, 0, 0, 1, 0), Tri(1, 0, 0, 1, 1, 0, 0, 1, 0),
            Tri(0, 1, 0, 1, 1, 0, 0, 2, 0)};
}

struct StripCase {
    const char* name;
    Soup soup;
    std::vector<Strip> strips;
    std::vector<float> counts;
    size_t floats;
};

TEST_F(TriMeshStrips, SmallMeshesGiveTheirStrips) {
    const Strip tetra[4] = {{{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}},
                            {{1, 1, 1}, {-1, 1, -1}, {-1, -1, 1}},
                            {{1, 1, 1}, {-1, -1, 1}, {1, -1, -1}},
                            {{1, -1, -1}, {-1, -1, 1}, {-1, 1, -1}}};
    const StripCase cases[] = {
        {"regular tetrahedron: no edge within 2 degrees, four lone triangles",
         Tetrahedron(),
         {tetra[0], tetra[1], tetra[2], tetra[3]},
         {2.8f, 2.8f, 2.8f, 2.8f},
         77},
        {"two triangles of a square: the later one opens, opposite corner first",
         {Tri(0, 0, 0, 1, 0, 0, 1, 1, 0), Tri(0, 0, 0, 1, 1, 0, 0, 1, 0)},
         {{{0, 1, 0}, {0, 0, 0}, {1, 1, 0}, {1, 0, 0}}},
         {3.8f},
         26},
        {"three in a row: the far end would come out reversed and stands alone",
         Row(),
         {{{1, 1, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}}, {{0, 1, 0}, {1, 1, 0}, {0, 2, 0}}},
         {3.8f, 2.8f},
         45},
    };
    for (const StripCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = BuildMesh(c.soup);
        const std::vector<int> before = EdgeBits(*mesh);
        const float angle = zelThresholdAngle;
        mesh->BuildStrips();
        std::vector<float> counts;
        EXPECT_EQ(Strips(*mesh, &counts), c.strips);
        EXPECT_EQ(counts, c.counts);
        EXPECT_EQ(mesh->stripBuffer.size(), c.floats);
        EXPECT_EQ(mesh->stripBuffer.back(), -1.2f);
        EXPECT_EQ(mesh->stripsValid, 1);
        EXPECT_EQ(EdgeBits(*mesh), before) << "edge bits as before";
        EXPECT_TRUE(MarksClear(*mesh));
        EXPECT_EQ(zelThresholdAngle, angle);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(TriMeshStrips, EveryTriangleOnceWithItsWinding) {
    std::vector<MeshCase> meshes = SmallMeshes();
    meshes.push_back({"closed cube", Cube(), 8, 12, 18, 6, 6.0});
    meshes.push_back(
        {"grid of 8 x 8 quads", Grid(8, 8, [](int) { return true; }), 81, 128, 0, 0, 64.0});
    // Large enough for the passes over every triangle to be shared out among threads.
    meshes.push_back({"grid of 200 x 200 quads", Grid(200, 200, [](int) { return true; }), 40401,
                      80000, 0, 0, 40000.0});
    for (const MeshCase& c : meshes) {
        SCOPED_TRACE(c.name);
        auto mesh = BuildMesh(c.soup);
        const std::vector<int> before = EdgeBits(*mesh);
        mesh->BuildStrips();
        ExpectEveryTriangleOnceWithItsWinding(*mesh);
        EXPECT_EQ(EdgeBits(*mesh), before);
        EXPECT_TRUE(MarksClear(*mesh));
    }
}

// The build beside drawing walks arrays of its own: it must give the buffer the build on the
// triangles gives, touch no triangle, and hand meshes whose links it cannot follow back.
TEST_F(TriMeshStrips, TheBuildBesideDrawingGivesWhatTheBuildOnTheTrianglesGives) {
    std::vector<std::pair<const char*, Soup>> meshes;
    for (const MeshCase& c : SmallMeshes()) {
        meshes.emplace_back(c.name, c.soup);
    }
    meshes.emplace_back("closed cube", Cube());
    meshes.emplace_back("three in a row", Row());
    meshes.emplace_back("regular tetrahedron", Tetrahedron());
    meshes.emplace_back("grid of 200 x 200 quads", Grid(200, 200, [](int) { return true; }));
    auto flags = [](const ZelTriMesh& m) {
        std::vector<uint8_t> f;
        for (const ZelTriangle* t : Triangles(m)) {
            f.push_back(t->flags);
        }
        return f;
    };
    for (const auto& [name, soup] : meshes) {
        SCOPED_TRACE(name);
        auto built = BuildMesh(soup);
        built->BuildStrips();
        auto beside = BuildMesh(soup);
        const std::vector<uint8_t> before = flags(*beside);
        ZelStripJob job(*beside);
        job.Wait();
        EXPECT_TRUE(job.Done());
        ASSERT_TRUE(job.built);
        EXPECT_FALSE(job.failed);
        EXPECT_TRUE(job.buffer == built->stripBuffer) << "strip buffers differ";
        EXPECT_EQ(flags(*beside), before) << "the build beside drawing touched a triangle";
    }

    auto broken = BuildMesh(Row());
    std::vector<ZelTriangle*> t = Triangles(*broken);
    const int back = t[1]->NeighbourIndexOf(t[0]);
    ASSERT_GE(back, 0);
    t[1]->SetNeighbour(back, nullptr);
    ZelStripJob job(*broken);
    job.Wait();
    EXPECT_FALSE(job.built) << "links that disagree go to the build on the triangles";
    EXPECT_TRUE(messages.empty());
}

TEST_F(TriMeshStrips, AnEmptyMeshBuildsNothing) {
    ZelTriMesh mesh;
    mesh.BuildStrips();
    EXPECT_TRUE(mesh.stripBuffer.empty());
    EXPECT_EQ(mesh.stripsValid, 0);
}

TEST_F(TriMeshStrips, ChangesOfTheMeshCallForANewBuild) {
    auto mesh = BuildMesh(Row());
    mesh->BuildStrips();
    ZelTransform move;
    move.Translate(10, 0, 0);
    mesh->Transform(move);
    EXPECT_EQ(mesh->stripsValid, 0);
    mesh->BuildStrips();
    EXPECT_EQ(Strips(*mesh)[0][0], (Xyz{11, 1, 0})) << "the strips follow the moved vertices";

    mesh->SetThresholdAngle(30.0f);
    EXPECT_EQ(mesh->stripsValid, 0);
    mesh->BuildStrips();
    mesh->SetPointTolerance(0.5f); // welds anew
    EXPECT_EQ(mesh->stripsValid, 0);
}

TEST_F(TriMeshStrips, LinksThatDisagreeAreReportedOnceAndDrawnOneByOne) {
    auto mesh = BuildMesh(Row());
    std::vector<ZelTriangle*> t = Triangles(*mesh);
    // The middle triangle forgets the first, which still names it.
    const int back = t[1]->NeighbourIndexOf(t[0]);
    ASSERT_GE(back, 0);
    t[1]->SetNeighbour(back, nullptr);
    kx::SetMessageBoxHook([&](const std::string& text, const std::string&, UINT) {
        // The host may draw again from its hook: by then the mesh is whole.
        EXPECT_EQ(mesh->stripsValid, 1);
        EXPECT_EQ(zelThresholdAngle, 40.0f);
        EXPECT_TRUE(MarksClear(*mesh));
        messages.push_back(text);
        return kx::IDOK;
    });
    zelThresholdAngle = 40.0f;
    mesh->BuildStrips();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Error in building strips"), 1);
    std::vector<float> counts;
    EXPECT_EQ(Strips(*mesh, &counts).size(), 3u);
    EXPECT_EQ(counts, (std::vector<float>{2.8f, 2.8f, 2.8f}));
    ExpectEveryTriangleOnceWithItsWinding(*mesh);

    messages.clear();
    mesh->stripsValid = 0;
    mesh->BuildStrips();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Error in building strips"), 0)
        << "said once for the mesh";
}

} // namespace
