// A mesh drawn into a real OpenGL context: what each shade mode shows, the transparent pass,
// the section plane, the highlight, the vertex markers, and the state left behind.
#include "testsupport/SoupShapes.h"
#include "scenegraph/tests/unit/DrawTestSupport.h"
#include "scenegraph/geometry/ZelReadableColor.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>

namespace {

class TriMeshDrawing : public GlDrawTest {
protected:
    void SetUp() override {
        GlDrawTest::SetUp();
        SetUpContext(kSize, kSize);
    }
    std::unique_ptr<ZelTriMesh> Mesh(const Soup& soup, ZelShadeMode mode) {
        auto mesh = BuildMesh(soup);
        mesh->shadeMode = mode;
        mesh->SetCamera(Eye(), Target());
        return mesh;
    }
};

// The square every mode draws: 8.5 .. 56.5 on x and y, so its borders run along pixel centres
// (rows and columns 8 and 56) and its diagonal through pixel (32, 32).
Soup Plate(float z = 0) {
    return Square(8.5f, 8.5f, 56.5f, 56.5f, z);
}

TEST_F(TriMeshDrawing, LitFacesShowTheFrontAndBackColours) {
    for (ZelShadeMode mode : {ZelFlatShading, ZelSmoothShading}) {
        SCOPED_TRACE(mode);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        auto front = Mesh(Square(8.5f, 8.5f, 30.5f, 56.5f, 0), mode);
        // Wound the other way: its back faces the viewer.
        auto back = Mesh({Tri(34.5f, 8.5f, 0, 56.5f, 56.5f, 0, 56.5f, 8.5f, 0)}, mode);
        front->Draw(ZelTransform(), zelDrawNormal, zelPassOpaque);
        back->Draw(ZelTransform(), zelDrawNormal, zelPassOpaque);
        Near(At(20, 32), Bytes(front->externalColor));
        Near(At(54, 20), Bytes(back->internalColor));
        ExpectRestoredState();
    }
}

struct PassCase {
    const char* name;
    float transparency;
    bool opaquePass, transparentPass;
};

TEST_F(TriMeshDrawing, TransparentMeshesDrawBlendedInTheirOwnPass) {
    const PassCase cases[] = {{"mesh default", 1.05f, true, false},
                              {"0.99", 0.99f, true, false},
                              {"exactly 0.95 is opaque", 0.95f, true, false},
                              {"0.5", 0.5f, false, true}};
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A red plate behind a blue one, both far from the background they are drawn for
        // (white paper), so they keep their colours.
        auto behind = Mesh(Plate(-10), ZelFlatShading);
        behind->externalColor[0] = 1;
        behind->externalColor[1] = behind->externalColor[2] = 0;
        auto glass = Mesh(Square(20.5f, 20.5f, 44.5f, 44.5f, 10), ZelFlatShading);
        glass->externalColor[0] = glass->externalColor[1] = 0;
        glass->externalColor[2] = 1;
        for (ZelTriMesh* m : {behind.get(), glass.get()})
            std::fill(m->backgroundColor, m->backgroundColor + 3, 1.0f);
        glass->transparency = c.transparency;
        for (int pass : {zelPassOpaque, zelPassTransparent}) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            behind->Draw(ZelTransform(), zelDrawNormal, zelPassOpaque);
            glass->Draw(ZelTransform(), zelDrawNormal, pass);
            const bool drawn = pass == zelPassOpaque ? c.opaquePass : c.transparentPass;
            if (!drawn) {
                EXPECT_EQ(At(32, 32), (Rgb{255, 0, 0})) << "pass " << pass;
            } else if (pass == zelPassOpaque) {
                EXPECT_EQ(At(32, 32), (Rgb{0, 0, 255}));
            } else {
                Near(At(32, 32), {128, 0, 128}); // half and half
            }
            ExpectRestoredState();
        }
    }
}

TEST_F(TriMeshDrawing, WireFrameShowsBordersButNotTheDiagonalOfAFlatFace) {
    auto mesh = Mesh(Plate(), ZelWireFrame);
    mesh->Draw(ZelTransform(), zelDrawNormal, zelPassOpaque);
    EXPECT_EQ(At(30, 8), Bytes(mesh->borderColor));
    EXPECT_EQ(At(8, 30), Bytes(mesh->borderColor));
    EXPECT_EQ(At(32, 32), kBackground);
    ExpectRestoredState();

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    mesh->shadeMode = ZelTriangleMesh;
    mesh->Draw(ZelTransform(), zelDrawNormal, zelPassOpaque);
    EXPECT_EQ(At(30, 8), Bytes(mesh->externalColor));
    EXPECT_EQ(At(32, 32), Bytes(mesh->externalColor)) << "every edge, the diagonal too";
}

TEST_F(TriMeshDrawing, WireFrameShowsFeatureEdgesInTheEdgeColour) {
    // Two faces folded by 59 degrees along x = 32.5.
    auto fold = Mesh({Tri(8.5f, 8.5f, 0, 32.5f, 8.5f, 0, 32.5f, 56.5f, 0),
                      Tri(32.5f, 8.5f, 0, 56.5f, 8.5f, 40, 32.5f, 56.5f, 0)},
                     ZelWireFrame);
    fold->Draw(ZelTransform(), zelDrawNormal, zelPassOpaque);
    EXPECT_EQ(At(32, 30), Bytes(fold->edgeColor));
}

TEST_F(TriMeshDrawing, HiddenLinesHideWhatLiesBehindASurface) {
    // A plate in front over the lower left part of one behind.
    Soup soup = Square(8.5f, 8.5f, 40.5f, 40.5f, 10);
    for (const auto& t : Square(24.5f, 24.5f, 56.5f, 56.5f, -10)) {
        soup.push_back(t);
    }
    auto mesh = Mesh(soup, ZelHiddenLines);
    mesh->Draw(ZelTransform(), zelDrawNormal, zelPassOpaque);
    EXPECT_EQ(At(24, 32), Bytes(mesh->backgroundColor)) << "the back plate's edge is hidden";
    EXPECT_EQ(At(24, 50), Bytes(mesh->externalColor)) << "where nothing is in front it shows";
    EXPECT_EQ(At(30, 40), Bytes(mesh->externalColor)) << "the front plate's edge";
    EXPECT_EQ(At(16, 16), Bytes(mesh->backgroundColor)) << "the fill";
    ExpectRestoredState();
}

TEST_F(TriMeshDrawing, SmoothShadingWithEdgesDrawsThemInAContrastingColour) {
    struct Case {
        const char* name;
        float part[3];
        float edge[3];
        int contrasting = 1; // ZelTriMesh::contrastingEdges
    };
    const Case cases[] = {
        {"the default cyan is light: darker edges", {0, 0.85f, 0.85f}, {0, 0.17f, 0.17f}},
        {"white: dark grey edges", {1, 1, 1}, {0.2f, 0.2f, 0.2f}},
        {"dark blue: light edges", {0, 0, 0.5f}, {0.7f, 0.7f, 0.85f}},
        {"black: light grey edges", {0, 0, 0}, {0.7f, 0.7f, 0.7f}},
        // The older look: each channel times 1.8, at most 1, nothing made 0.3.
        {"older look: cyan brightened", {0, 0.85f, 0.85f}, {0.3f, 1, 1}, 0},
        {"older look: dark blue brightened", {0, 0, 0.5f}, {0.3f, 0.3f, 0.9f}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ZelTriMesh::contrastingEdges = c.contrasting;
        auto mesh = Mesh(Plate(), ZelSmoothShadingWithEdges);
        std::copy(c.part, c.part + 3, mesh->externalColor);
        // A background far from the plate, which as a flat fill would otherwise be moved away
        // from a background close to it.
        const float far = ZelLuminance(c.part) > 0.18f ? 0.0f : 1.0f;
        std::fill(mesh->backgroundColor, mesh->backgroundColor + 3, far);
        mesh->Draw(ZelTransform(), zelDrawNormal, zelPassOpaque);
        Near(At(30, 8), Bytes(c.edge));
        Near(At(32, 32), Bytes(c.part));
        ExpectRestoredState();
    }
    ZelTriMesh::contrastingEdges = 1;
}

TEST_F(TriMeshDrawing, PointsAreThinnedAboveTwoThousandVertices) {
    m_gl.reset();
    SetUpContext(300, 150);
    struct Case {
        int rows, cols; // of quads: (rows + 1) x (cols + 1) vertices
        int points;
    } cases[] = {{39, 49, 2000}, {49, 99, 2500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Vertices 3 pixels apart on pixel corners: each point covers 2 x 2 pixels of its own.
        Soup soup = Grid(c.rows, c.cols, [](int) { return true; });
        for (auto& t : soup) {
            for (int i = 0; i < 9; i += 3) {
                t[i] = t[i] * 3 + 2;
                t[i + 1] = t[i + 1] * 3 + 2;
            }
        }
        auto mesh = Mesh(soup, ZelPointsOnly);
        mesh->Draw(ZelTransform(), zelDrawNormal, zelPassOpaque);
        EXPECT_EQ(Count(Bytes(mesh->externalColor)), 4 * c.points);
    }
}

TEST_F(TriMeshDrawing, SectionPlaneClipsAndOutlinesOnlyWithThePlaneSwitch) {
    for (int planeSwitch : {1, 0}) {
        SCOPED_TRACE(planeSwitch);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        auto mesh = Mesh(Plate(), ZelFlatShading);
        // Keeps x >= 32.
        mesh->SetCrossSectionPlane(ZelPoint(32, 0, 0), ZelUnitVector(1, 0, 0));
        mesh->sectionOn = 1;
        mesh->sectionPlaneSwitch = planeSwitch;
        mesh->Draw(ZelTransform(), zelDrawNormal, zelPassOpaque);
        Near(At(45, 32), Bytes(mesh->externalColor));
        if (planeSwitch) {
            EXPECT_EQ(At(20, 32), kBackground) << "cut away";
            EXPECT_EQ(At(31, 32), (Rgb{255, 0, 0})) << "the red outline, 2 pixels wide";
        } else {
            Near(At(20, 32), Bytes(mesh->externalColor));
            Near(At(31, 32), Bytes(mesh->externalColor));
        }
        ExpectRestoredState();

        // The section view draws only the outline, in the external colour, whatever the switch.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        mesh->Draw(ZelTransform(), zelDrawSectionOutline, zelPassOpaque);
        // A line of width 1 along x = 32 lights one of the two columns beside it.
        EXPECT_TRUE(At(31, 32) == Bytes(mesh->externalColor) ||
                    At(32, 32) == Bytes(mesh->externalColor));
        EXPECT_EQ(At(45, 32), kBackground);
        ExpectRestoredState();
    }
}

TEST_F(TriMeshDrawing, HighlightIsRedDashedOverEverything) {
    auto cover = Mesh(Plate(10), ZelFlatShading);
    auto mesh = Mesh(Plate(-10), ZelFlatShading);
    cover->Draw(ZelTransform(), zelDrawNormal, zelPassOpaque);
    mesh->Draw(ZelTransform(), zelDrawSelectionHighlight, zelPassOpaque);
    int red = 0, other = 0;
    for (int x = 12; x < 52; ++x) {
        (At(x, 8) == Rgb{255, 0, 0} ? red : other) += 1;
    }
    EXPECT_EQ(red, 20) << "2 pixels on, 2 off";
    EXPECT_EQ(other, 20);
    EXPECT_EQ(mesh->shadeMode, ZelFlatShading);
    ExpectRestoredState();
}

TEST_F(TriMeshDrawing, EveryDrawTypeLeavesTheShadeModeAndTheState) {
    auto mesh = Mesh(Plate(), ZelHiddenLines);
    mesh->SetCrossSectionPlane(ZelPoint(32, 0, 0), ZelUnitVector(1, 0, 0));
    mesh->sectionOn = 1;
    mesh->vertexVisible = 1;
    mesh->optionsShadeMode = 1;
    for (int drawType = 0; drawType < 4; ++drawType) {
        for (int pass = 0; pass < 3; ++pass) {
            SCOPED_TRACE(drawType * 10 + pass);
            mesh->Draw(ZelTransform(), drawType, pass);
            EXPECT_EQ(mesh->shadeMode, ZelHiddenLines);
            ExpectRestoredState();
        }
    }
    mesh->DrawSimple(ZelTransform());
    EXPECT_EQ(mesh->shadeMode, ZelHiddenLines);
    ExpectRestoredState();
}

TEST_F(TriMeshDrawing, VertexMarkers) {
    auto mesh = Mesh(Plate(), ZelFlatShading);
    mesh->Draw(ZelTransform(), zelDrawNormal, zelPassOptions);
    EXPECT_EQ(At(32, 32), kBackground) << "the points pass draws only markers";
    EXPECT_EQ(At(56, 56), (Rgb{255, 0, 0}));

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    mesh->vertexVisible = 1;
    mesh->Draw(ZelTransform(), zelDrawNormal, zelPassOpaque);
    EXPECT_EQ(At(56, 56), (Rgb{255, 255, 0}));

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    mesh->surfaceVisible = 0;
    for (int pass = 0; pass < 3; ++pass) {
        mesh->Draw(ZelTransform(), zelDrawNormal, pass);
    }
    EXPECT_EQ(Count(kBackground), kSize * kSize) << "a hidden surface draws nothing at all";
    ExpectRestoredState();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// What the mesh keeps to draw from must give the picture of the plain calls: each triangle
// after its face normal, each strip of the buffer as a strip, each edge of the edge walk.

class ImmediateReference : public TriMeshDrawing {
protected:
    static void Surface(const ZelTriMesh& m, bool strips) {
        const GLfloat front[4] = {m.externalColor[0], m.externalColor[1], m.externalColor[2],
                                  m.transparency};
        const GLfloat back[4] = {m.internalColor[0], m.internalColor[1], m.internalColor[2],
                                 m.transparency};
        glEnable(GL_LIGHTING);
        glMaterialfv(GL_FRONT, GL_DIFFUSE, front);
        glMaterialfv(GL_BACK, GL_DIFFUSE, back);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        if (strips) {
            const std::vector<float>& b = m.stripBuffer;
            for (size_t p = 0; std::ceil(b[p]) > 0;) {
                const int n = static_cast<int>(std::ceil(b[p]));
                glBegin(GL_TRIANGLE_STRIP);
                for (int i = 0; i < n; ++i) {
                    const float* e = &b[p + 1 + 6 * i];
                    glNormal3f(e[0], e[1], e[2]);
                    glVertex3f(e[3], e[4], e[5]);
                }
                glEnd();
                p += 1 + 6 * static_cast<size_t>(n);
            }
        } else {
            glBegin(GL_TRIANGLES);
            for (const ZelTriangle* t : Triangles(m)) {
                glNormal3f(t->faceNormal.x, t->faceNormal.y, t->faceNormal.z);
                for (int c = 0; c < 3; ++c) {
                    const ZelPoint p = m.CornerOf(t, c);
                    glVertex3f(p.x, p.y, p.z);
                }
            }
            glEnd();
        }
        glDisable(GL_LIGHTING);
    }
    // The edge walk with the visited bits; `pull` moves an end point or drops the edge.
    template <class Pull> static void Edges(ZelTriMesh& m, Pull pull) {
        glBegin(GL_LINES);
        for (ZelTriangle* t : Triangles(m)) {
            t->SetFlag(ZelTriangle::kVisited);
            for (int j = 0; j < 3; ++j) {
                if (t->Neighbour(j) && t->Neighbour(j)->IsVisited()) {
                    continue;
                }
                ZelPoint a = m.CornerOf(t, j), b = m.CornerOf(t, (j + 1) % 3);
                if (pull(*t, j, a) && pull(*t, j, b)) {
                    glVertex3f(a.x, a.y, a.z);
                    glVertex3f(b.x, b.y, b.z);
                }
            }
        }
        glEnd();
        m.ClearTriangleFlags(ZelTriangle::kVisited);
    }
};

TEST_F(ImmediateReference, ArraysGiveThePictureOfThePlainCalls) {
    // A ball beside a box, turned so that light and depth vary across both.
    Soup soup = Sphere(24, 32, 0, 16.0, 16, 20);
    for (auto t : Cube()) {
        for (int i = 0; i < 9; ++i) {
            t[i] = t[i] * 14 + (i % 3 == 0 ? 42 : i % 3 == 1 ? 24 : -7);
        }
        soup.push_back(t);
    }
    auto mesh = Mesh(soup, ZelFlatShading);
    mesh->zoomFactor = 0.5f;
    glTranslatef(32, 32, 0);
    glRotatef(35, 1, 0.4f, 0);
    glTranslatef(-32, -32, 0);
    ZelTransform identity;
    const ZelPoint eye = Eye();
    auto reference = [&](ZelShadeMode mode) {
        switch (mode) {
        case ZelFlatShading:
            Surface(*mesh, false);
            break;
        case ZelSmoothShading:
            Surface(*mesh, true);
            break;
        case ZelTriangleMesh:
            glColor3fv(mesh->externalColor);
            Edges(*mesh, [](const ZelTriangle&, int, ZelPoint&) { return true; });
            break;
        default: // smooth shading with edges
            Surface(*mesh, true);
            glColor3f(0, 0.17f, 0.17f); // the default cyan's darker edges
            Edges(*mesh, [&](const ZelTriangle& t, int j, ZelPoint& p) {
                ZelVector v(eye.x - p.x, eye.y - p.y, eye.z - p.z);
                if (t.Neighbour(j) == nullptr) {
                    p.Set(p.x + v.x * 0.001f, p.y + v.y * 0.001f, p.z + v.z * 0.001f);
                    return true;
                }
                if (t.IsSmoothEdge(j)) {
                    return false;
                }
                const float k = 600.0f * mesh->zoomFactor;
                p.Set(p.x + v.x / k, p.y + v.y / k, p.z + v.z / k);
                return true;
            });
            break;
        }
    };
    for (ZelShadeMode mode :
         {ZelFlatShading, ZelSmoothShading, ZelTriangleMesh, ZelSmoothShadingWithEdges}) {
        SCOPED_TRACE(mode);
        mesh->shadeMode = mode;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        mesh->Draw(identity, zelDrawNormal, zelPassOpaque);
        const std::vector<uint8_t> drawn = m_gl->ReadPixels();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        reference(mode);
        const std::vector<uint8_t> expected = m_gl->ReadPixels();
        EXPECT_GT(Count(kBackground), 0);
        EXPECT_LT(Count(kBackground), kSize * kSize - 400) << "the picture shows the model";
        EXPECT_TRUE(drawn == expected) << "pixels differ";
    }
}

namespace {

// The first draw of a large mesh draws its triangles while its strips are built on a thread of
// their own. That picture must be the one the strips give, in each mode that draws them; the
// strips taken afterwards must be what a build before the draw leaves (the buffer, every
// triangle's flags), also when the mesh moved while they were being built; links that disagree
// are still reported once.
struct LargeFirstDrawCase {
    const char* name;
    ZelShadeMode mode;
    bool brokenLink;
    bool movedWhileBuilding;
};

TEST_F(TriMeshDrawing, TheFirstDrawOfALargeMeshGivesWhatABuildBeforeItGives) {
    // About 80,000 triangles: past the size from which strips are built beside drawing.
    const Soup ball = Sphere(32, 32, 0, 24.0, 200, 200);
    const LargeFirstDrawCase cases[] = {
        {"smooth shading", ZelSmoothShading, false, false},
        {"smooth shading with edges", ZelSmoothShadingWithEdges, false, false},
        {"hidden lines", ZelHiddenLines, false, false},
        {"links that disagree", ZelSmoothShading, true, false},
        {"moved while building", ZelSmoothShading, false, true},
    };
    auto flags = [](const ZelTriMesh& m) {
        std::vector<uint8_t> f;
        for (const ZelTriangle* t : Triangles(m)) {
            f.push_back(t->flags);
        }
        return f;
    };
    ZelTransform shift;
    shift.Translate(2.0, -1.0, 0.0);
    for (const LargeFirstDrawCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<ZelTriMesh>> meshes;
        for (int k = 0; k < 2; ++k) {
            meshes.push_back(Mesh(ball, c.mode));
            if (c.brokenLink) {
                // A triangle forgets a neighbour that still names it. The edge flags decide a
                // shared edge from its triangle at the lower address, so that one keeps its
                // link: both builds then meet the one-sided link and warn of it alike.
                std::vector<ZelTriangle*> t = Triangles(*meshes.back());
                ZelTriangle* keeps = t[5000];
                ZelTriangle* forgets = keeps->Neighbour(0);
                if (std::less<const ZelTriangle*>()(forgets, keeps)) {
                    std::swap(keeps, forgets);
                }
                const int back = forgets->NeighbourIndexOf(keeps);
                ASSERT_GE(back, 0);
                forgets->SetNeighbour(back, nullptr);
            }
        }
        ZelTriMesh& built = *meshes[0];
        ZelTriMesh& drawn = *meshes[1];
        if (c.movedWhileBuilding) {
            built.Transform(shift);
        }
        built.BuildStrips();
        const size_t reported = messages.size();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        built.Draw(ZelTransform(), zelDrawNormal, zelPassOpaque);
        const std::vector<uint8_t> expected = m_gl->ReadPixels();
        EXPECT_LT(Count(kBackground), kSize * kSize - 400) << "the picture shows the ball";

        if (c.movedWhileBuilding) {
            drawn.Draw(ZelTransform(), zelDrawNormal, zelPassOpaque);
            drawn.Transform(shift);
            EXPECT_EQ(drawn.stripsValid, 0);
        }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawn.Draw(ZelTransform(), zelDrawNormal, zelPassOpaque);
        EXPECT_TRUE(m_gl->ReadPixels() == expected) << "the first frame differs";
        ExpectRestoredState();

        drawn.BuildStrips(); // waits for the build under way and takes its strips
        EXPECT_EQ(drawn.stripsValid, 1);
        EXPECT_TRUE(drawn.stripBuffer == built.stripBuffer) << "strip buffers differ";
        EXPECT_EQ(flags(drawn), flags(built));
        EXPECT_EQ(messages.size() - reported, reported)
            << "the same messages, as often: " << ::testing::PrintToString(messages);

        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawn.Draw(ZelTransform(), zelDrawNormal, zelPassOpaque);
        EXPECT_TRUE(m_gl->ReadPixels() == expected) << "a later frame differs";
        messages.clear();
    }
}

} // namespace

namespace {

// The unit cube scaled to 32 and placed over x, y 16 .. 48 and z -16 .. 16, with the triangles
// whose bits are set in `flip` wound the other way and those set in `dropped` left out (bits 2
// and 3 are the top side).
Soup CutCube(unsigned flip, unsigned dropped = 0) {
    Soup soup;
    const Soup unit = Cube(flip);
    for (size_t f = 0; f < unit.size(); ++f) {
        if (dropped & (1u << f)) {
            continue;
        }
        std::array<float, 9> t = unit[f];
        for (int c = 0; c < 3; ++c) {
            t[3 * c] = 16 + 32 * t[3 * c];
            t[3 * c + 1] = 16 + 32 * t[3 * c + 1];
            t[3 * c + 2] = -16 + 32 * t[3 * c + 2];
        }
        soup.push_back(t);
    }
    return soup;
}

struct CapCase {
    const char* name;
    Soup soup;
    ZelShadeMode mode;
    int drawType;
    bool capped;
    int planeSwitch = 1; // 0: the plane cuts nothing away (a transparent section)
};

TEST_F(TriMeshDrawing, ClosedSolidsCutByThePlaneShowTheirCap) {
    // A ramp from the lower left (z -16) to the upper right (z 16): an open surface.
    const Soup ramp = {Tri(16, 16, -16, 48, 16, 16, 48, 48, 16),
                       Tri(16, 16, -16, 48, 48, 16, 16, 48, -16)};
    const CapCase cases[] = {
        {"closed cube, flat", CutCube(0), ZelFlatShading, zelDrawCappedSection, true},
        {"closed cube, smooth", CutCube(0), ZelSmoothShading, zelDrawCappedSection, true},
        {"closed cube wound both ways", CutCube(0b101001000110), ZelSmoothShadingWithEdges,
         zelDrawCappedSection, true},
        {"closed cube drawn without caps", CutCube(0), ZelFlatShading, zelDrawNormal, false},
        {"box without its top", CutCube(0, 0b1100), ZelFlatShading, zelDrawCappedSection, false},
        {"single ramp", ramp, ZelSmoothShading, zelDrawCappedSection, false},
        // The fast frame: the mesh drawn in its simple mode (points), the cut filled as the full
        // frame fills it.
        {"simple drawing, capped", CutCube(0), ZelSmoothShading,
         zelDrawCappedSection + zelDrawSimple, true},
        {"simple drawing of a wire frame, capped", CutCube(0), ZelWireFrame,
         zelDrawCappedSection + zelDrawSimple, false},
        // The cross-section view: the outline, and the cut filled even where the plane clips
        // nothing in the other views.
        {"section outline, capped", CutCube(0), ZelSmoothShading,
         zelDrawCappedSection + zelDrawSectionOutline, true, 0},
    };
    // The cap's fill is the external colour (0.6, 0.4, 0.2) times 0.8 and its hatch times 0.45.
    const Rgb fill = {122, 82, 41};
    const Rgb hatch = {69, 46, 23};
    for (const CapCase& c : cases) {
        SCOPED_TRACE(c.name);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        auto mesh = Mesh(c.soup, c.mode);
        const float outside[3] = {0.6f, 0.4f, 0.2f}, inner[3] = {0.2f, 0.8f, 0.2f};
        std::copy(outside, outside + 3, mesh->externalColor);
        std::copy(inner, inner + 3, mesh->internalColor);
        // Keeps z <= 0: the eye above looks into the cut.
        mesh->SetCrossSectionPlane(ZelPoint(0, 0, 0), ZelUnitVector(0, 0, -1));
        mesh->sectionOn = 1;
        mesh->sectionPlaneSwitch = c.planeSwitch;
        mesh->Draw(ZelTransform(), c.drawType, zelPassOpaque);
        int fills = 0, hatches = 0, inside = 0;
        for (int y = 20; y < 44; ++y) {
            for (int x = 20; x < 44; ++x) {
                const Rgb p = At(x, y);
                fills += p == fill;
                hatches += p == hatch;
                inside += std::abs(p[1] - 204) <= 2 && std::abs(p[0] - 51) <= 2;
            }
        }
        if (c.capped) {
            EXPECT_EQ(fills + hatches, 24 * 24) << "the whole cut is filled";
            EXPECT_GT(hatches, 24 * 24 / 10) << "and hatched";
            EXPECT_GT(fills, 24 * 24 / 2);
        } else {
            EXPECT_EQ(fills + hatches, 0);
        }
        const bool surfaceDrawn = c.drawType == zelDrawNormal || c.drawType == zelDrawCappedSection;
        if (c.soup.size() >= 10 && (surfaceDrawn || c.capped)) {
            // Without a cap the inside of the bottom shows, in the internal colour.
            EXPECT_EQ(inside, c.capped ? 0 : 24 * 24);
        } else {
            EXPECT_EQ(At(40, 40), kBackground) << "the ramp's cut-away half";
        }
        // Outside the cube nothing is drawn.
        EXPECT_EQ(At(8, 8), kBackground);
        EXPECT_EQ(At(56, 56), kBackground);
        EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
        EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
        EXPECT_FALSE(glIsEnabled(GL_POLYGON_STIPPLE));
        ExpectRestoredState();
    }
}

struct NearCase {
    const char* name;
    float eye[3];
    bool lookingUp;     // along +z from below the cut, else along -z from above
    int capColumns[2];  // window columns [from, to) where the cut shows capped on row 32
    int bareColumns[2]; // and where it must not
};

// A perspective camera whose near plane passes through the cube's kept half: the cap is where the
// plane lies inside the cube, as with the near plane clear of it.
TEST_F(TriMeshDrawing, TheCapStaysRightWhenTheNearPlaneCutsTheSolid) {
    const NearCase cases[] = {
        // Inside the kept half, 2 units in from the wall x = 16 and 4 below the cut: the plane
        // shows x 22 down to 14 (x 16 at column 48), the wall in front of x below 16.
        {"eye inside the solid, below the cut", {18, 32, -4}, true, {2, 44}, {52, 62}},
        // 40 above: the plane shows x -8 .. 72, the cube's 16 .. 48 at columns 19 to 45.
        {"eye above the cut, near plane clear", {32, 32, 40}, false, {21, 43}, {2, 17}},
    };
    const Rgb fill = {122, 82, 41};
    const Rgb hatch = {69, 46, 23};
    for (const NearCase& c : cases) {
        SCOPED_TRACE(c.name);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glFrustum(-1, 1, -1, 1, 1, 100); // 90 degrees across
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        if (c.lookingUp) {
            glScaled(-1, 1, -1);
        }
        glTranslated(-c.eye[0], -c.eye[1], -c.eye[2]);
        auto mesh = Mesh(CutCube(0), ZelSmoothShading);
        const float outside[3] = {0.6f, 0.4f, 0.2f};
        std::copy(outside, outside + 3, mesh->externalColor);
        std::copy(outside, outside + 3, mesh->internalColor);
        mesh->SetCrossSectionPlane(ZelPoint(0, 0, 0), ZelUnitVector(0, 0, -1));
        mesh->sectionOn = 1;
        mesh->sectionPlaneSwitch = 1;
        mesh->Draw(ZelTransform(), zelDrawCappedSection, zelPassOpaque);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        auto capped = [&](int x) { return At(x, 32) == fill || At(x, 32) == hatch; };
        for (int x = c.capColumns[0]; x < c.capColumns[1]; ++x) {
            EXPECT_TRUE(capped(x)) << "column " << x;
        }
        for (int x = c.bareColumns[0]; x < c.bareColumns[1]; ++x) {
            EXPECT_FALSE(capped(x)) << "column " << x;
        }
        EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
        ExpectRestoredState();
    }
}

struct FillCase {
    const char* name;
    bool flat; // a flat plate (a fill), else a closed cube
    float background[3];
    float light; // the diffuse share of the one light along the view
    bool moved;  // the colour is moved away from the background
};

// A floor plan's dark blue (colour 152, RGB 0 102 204) as a fill on the default background
// reaches the contrast its lines reach, also under a dimmer light; on white paper, and as a
// solid's face, it keeps its colour.
TEST_F(TriMeshDrawing, AFlatFillIsMovedAwayFromABackgroundItWouldVanishInto) {
    const float blue[3] = {0, 102 / 255.0f, 204 / 255.0f};
    const FillCase cases[] = {
        {"default background, full light", true, {50 / 255.0f, 50 / 255.0f, 150 / 255.0f}, 1, true},
        {"default background, light 0.6",
         true,
         {50 / 255.0f, 50 / 255.0f, 150 / 255.0f},
         0.6f,
         true},
        {"white paper", true, {1, 1, 1}, 1, false},
        {"a solid's face", false, {50 / 255.0f, 50 / 255.0f, 150 / 255.0f}, 1, false},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const GLfloat diffuse[4] = {c.light, c.light, c.light, 1};
        glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
        auto mesh = Mesh(c.flat ? Plate() : CutCube(0), ZelSmoothShading);
        std::copy(blue, blue + 3, mesh->externalColor);
        std::copy(blue, blue + 3, mesh->internalColor);
        std::copy(c.background, c.background + 3, mesh->backgroundColor);
        mesh->Draw(ZelTransform(), zelDrawNormal, zelPassOpaque);
        const Rgb drawn = At(32, 32);
        const float rgb[3] = {drawn[0] / 255.0f, drawn[1] / 255.0f, drawn[2] / 255.0f};
        if (c.moved) {
            EXPECT_GE(ZelContrast(rgb, c.background), 2.95f);
            EXPECT_GT(drawn[2], drawn[0]) << "still blue";
        } else {
            Near(drawn, Bytes(blue[0] * c.light, blue[1] * c.light, blue[2] * c.light));
        }
        ExpectRestoredState();
    }
    const GLfloat white[4] = {1, 1, 1, 1};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
}

} // namespace

namespace {

// A face lying in the section plane is kept whole: rounding puts its corners a hair to either
// side of a tilted plane, and the clip plane must not take some of its triangles and leave others.
TEST_F(TriMeshDrawing, AFaceLyingInTheSectionPlaneIsKeptWhole) {
    auto z = [](float x, float y) { return 0.37f * x + 0.11f * y + 0.7f; };
    Soup soup;
    constexpr int kSteps = 12;
    constexpr float kFrom = 8.5f, kStep = 4.0f;
    for (int i = 0; i < kSteps; ++i) {
        for (int j = 0; j < kSteps; ++j) {
            const float x0 = kFrom + i * kStep, y0 = kFrom + j * kStep;
            const float x1 = x0 + kStep, y1 = y0 + kStep;
            soup.push_back(Tri(x0, y0, z(x0, y0), x1, y0, z(x1, y0), x1, y1, z(x1, y1)));
            soup.push_back(Tri(x0, y0, z(x0, y0), x1, y1, z(x1, y1), x0, y1, z(x0, y1)));
        }
    }
    auto mesh = Mesh(soup, ZelFlatShading);
    mesh->SetCrossSectionPlane(ZelPoint(32, 32, z(32, 32)), ZelUnitVector(-0.37f, -0.11f, 1));
    mesh->sectionOn = 1;
    mesh->sectionPlaneSwitch = 1;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    mesh->Draw(ZelTransform(), zelDrawNormal, zelPassOpaque);
    int gaps = 0;
    for (int y = 12; y < 52; ++y) {
        for (int x = 12; x < 52; ++x) {
            gaps += At(x, y) == kBackground;
        }
    }
    EXPECT_EQ(gaps, 0);
}

} // namespace

// A large mesh whose corners all carry their triangle's normal, as a mesh read without normals
// has them, is drawn by its corners until its strips are built: with flat shading, each triangle
// lit by one corner. The picture must be that of each triangle sent with its three normals, and
// the shade model must be left as it was.
TEST_F(ImmediateReference, AFacetedMeshDrawnByItsCornersKeepsItsFacets) {
    // About 80,000 triangles: past the size from which strips are built beside drawing.
    const Soup ball = Sphere(32, 32, 0, 24.0, 200, 200);
    auto mesh = std::make_unique<ZelTriMesh>();
    mesh->SetThresholdAngle(40.0f);
    mesh->SetPointTolerance(1e-4f);
    mesh->BeginTriMesh();
    for (const auto& t : ball) {
        const float u[3] = {t[3] - t[0], t[4] - t[1], t[5] - t[2]};
        const float v[3] = {t[6] - t[0], t[7] - t[1], t[8] - t[2]};
        const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                            u[0] * v[1] - u[1] * v[0]};
        const float normals[9] = {n[0], n[1], n[2], n[0], n[1], n[2], n[0], n[1], n[2]};
        mesh->AddTriangle3P3N(t.data(), normals);
    }
    mesh->EndTriMesh();
    mesh->SetThresholdAngle(40.0f);
    mesh->shadeMode = ZelSmoothShading;
    glTranslatef(32, 32, 0);
    glRotatef(35, 1, 0.4f, 0);
    glTranslatef(-32, -32, 0);

    glShadeModel(GL_SMOOTH);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    mesh->Draw(ZelTransform(), zelDrawNormal, zelPassOpaque);
    ASSERT_EQ(mesh->stripsValid, 0) << "the first draw is by the corners";
    const std::vector<uint8_t> drawn = m_gl->ReadPixels();
    GLint shading = 0;
    glGetIntegerv(GL_SHADE_MODEL, &shading);
    EXPECT_EQ(shading, GL_SMOOTH);
    ExpectRestoredState();

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const GLfloat front[4] = {mesh->externalColor[0], mesh->externalColor[1],
                              mesh->externalColor[2], mesh->transparency};
    glEnable(GL_LIGHTING);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, front);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glBegin(GL_TRIANGLES);
    for (const ZelTriangle* t : Triangles(*mesh)) {
        for (int c = 0; c < 3; ++c) {
            glNormal3f(t->cn[c].x, t->cn[c].y, t->cn[c].z);
            const ZelPoint p = mesh->CornerOf(t, c);
            glVertex3f(p.x, p.y, p.z);
        }
    }
    glEnd();
    glDisable(GL_LIGHTING);
    const std::vector<uint8_t> expected = m_gl->ReadPixels();
    EXPECT_LT(Count(kBackground), kSize * kSize - 400) << "the picture shows the ball";
    EXPECT_TRUE(drawn == expected) << "pixels differ";
    mesh->BuildStrips(); // waits for the build under way
}
