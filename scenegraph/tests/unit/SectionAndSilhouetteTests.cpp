// The section cut of a triangle and the silhouette test of an edge, as tables of named cases
// with the expected answers written out.
#include "scenegraph/elements/ZelSectionAndSilhouette.h"
#include "scenegraph/tests/unit/MeshTestSupport.h"

namespace {

class SectionAndSilhouette : public ElementTest {};

struct CutCase {
    const char* name;
    std::array<Xyz, 3> corners; // element coordinates
    bool cut;
    Xyz x1, x2;
};

TEST_F(SectionAndSilhouette, SectionCutOfATriangle) {
    // The plane z = 5 in the world; the element sits 5 higher, so in its own coordinates the
    // plane is z = 0 and the normal (0, 0, 1) keeps z >= 0.
    ZelTriMesh element;
    element.SetCrossSectionPlane(ZelPoint(7, 3, 5), ZelUnitVector(0, 0, 1));
    ZelTransform placed;
    placed.Translate(0, 0, 5);
    const ZelSectionPlane plane = ZelSectionPlaneInElement(element, placed);

    const CutCase cases[] = {
        {"sides 1, 1, 0: on the edges 1-2 and 2-0",
         {{{0, 0, 1}, {1, 0, 1}, {0, 1, -1}}},
         true,
         {0.5f, 0.5f, 0},
         {0, 0.5f, 0}},
        {"sides 0, 1, 1: vertex 0 alone",
         {{{0, 0, -1}, {2, 0, 1}, {0, 2, 1}}},
         true,
         {0, 1, 0},
         {1, 0, 0}},
        {"one vertex on the plane, two behind: cut in that vertex",
         {{{0, 0, 0}, {1, 0, -1}, {0, 1, -1}}},
         true,
         {0, 0, 0},
         {0, 0, 0}},
        {"two vertices on the plane, one behind: the edge in the plane",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, -1}}},
         true,
         {1, 0, 0},
         {0, 0, 0}},
        {"in the plane: no cut", {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, false, {}, {}},
        {"wholly behind: no cut", {{{0, 0, -1}, {1, 0, -2}, {0, 1, -1}}}, false, {}, {}},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& a = c.corners;
        ZelPoint x1(-9, -9, -9), x2(-9, -9, -9);
        const bool cut = ZelSectionCut(plane, ZelPoint(a[0][0], a[0][1], a[0][2]),
                                       ZelPoint(a[1][0], a[1][1], a[1][2]),
                                       ZelPoint(a[2][0], a[2][1], a[2][2]), x1, x2);
        EXPECT_EQ(cut, c.cut);
        if (c.cut) {
            EXPECT_EQ((Xyz{x1.x, x1.y, x1.z}), c.x1);
            EXPECT_EQ((Xyz{x2.x, x2.y, x2.z}), c.x2);
        }
    }
}

struct SilhouetteCase {
    const char* name;
    ZelViewingType viewingType;
    Xyz eye, target; // world
    bool silhouette;
};

TEST_F(SectionAndSilhouette, SilhouetteEdges) {
    // A valley along the x axis: the shared edge from (0,0,0) to (1,0,0), one face rising to
    // y = z (normal along (0, -1, 1)), the other to -y = z (normal along (0, 1, 1)). The node
    // moves it 100 along x.
    auto mesh = BuildMesh({Tri(0, 0, 0, 1, 0, 0, 0, 1, 1), Tri(1, 0, 0, 0, 0, 0, 0, -1, 1)}, 10.0f);
    ZelTransform placed;
    placed.Translate(100, 0, 0);
    const std::vector<ZelTriangle*> t = Triangles(*mesh);
    const int shared = t[0]->NeighbourIndexOf(t[1]);
    ASSERT_GE(shared, 0);
    const int border = (shared + 1) % 3;

    const SilhouetteCase cases[] = {
        {"from above, into the valley", ZelViewFromEye, {100.5f, 0, 10}, {100.5f, 0, 0}, false},
        {"from the side, one face towards the eye",
         ZelViewFromEye,
         {100.5f, 10, 0.5f},
         {100.5f, 9, 0.5f},
         true},
        {"along a direction that sees the faces apart",
         ZelViewAlongDirection,
         {100.5f, 0, 10},
         {100.5f, 10, 10},
         true},
        {"the same eye judged towards the edge",
         ZelViewFromEye,
         {100.5f, 0, 10},
         {100.5f, 10, 10},
         false},
        {"eye in the plane of one face: seen edge-on",
         ZelViewFromEye,
         {100.5f, 5, 5},
         {100.5f, 0, 0},
         false},
        {"a viewing type the system does not make",
         static_cast<ZelViewingType>(2),
         {100.5f, 10, 0.5f},
         {100.5f, 9, 0.5f},
         false},
    };
    for (const SilhouetteCase& c : cases) {
        SCOPED_TRACE(c.name);
        mesh->viewingType = c.viewingType;
        mesh->SetCamera(ZelPoint(c.eye[0], c.eye[1], c.eye[2]),
                        ZelPoint(c.target[0], c.target[1], c.target[2]));
        EXPECT_EQ(mesh->IsSilhouetteEdge(t[0], static_cast<int16_t>(shared), placed), c.silhouette);
        EXPECT_EQ(ZelSilhouetteJudge(*mesh, mesh->vertexArray, placed)
                      .IsSilhouette(*t[1], t[1]->NeighbourIndexOf(t[0])),
                  c.silhouette)
            << "judged alike from either side";
        EXPECT_TRUE(mesh->IsSilhouetteEdge(t[0], static_cast<int16_t>(border), placed))
            << "a border edge always is";
    }

    auto square = BuildMesh({Tri(0, 0, 0, 1, 0, 0, 1, 1, 0), Tri(0, 0, 0, 1, 1, 0, 0, 1, 0)});
    const std::vector<ZelTriangle*> s = Triangles(*square);
    square->SetCamera(ZelPoint(0.5f, 0.5f, 3), ZelPoint(0.5f, 0.5f, 0));
    EXPECT_FALSE(square->IsSilhouetteEdge(s[0], static_cast<int16_t>(s[0]->NeighbourIndexOf(s[1])),
                                          ZelTransform()))
        << "coplanar faces never are";
}

} // namespace
