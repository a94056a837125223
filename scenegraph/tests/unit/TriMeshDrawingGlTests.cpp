// A mesh drawn into a real OpenGL context: what each shade mode shows, the transparent pass,
// the section plane, the highlight, the vertex markers, and the state left behind.
#include "tests/unit/DrawTestSupport.h"

#include <cstdlib>

namespace {

constexpr int kSize = 64;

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
        // A red plate behind a blue one.
        auto behind = Mesh(Plate(-10), ZelFlatShading);
        behind->externalColor[0] = 1;
        behind->externalColor[1] = behind->externalColor[2] = 0;
        auto glass = Mesh(Square(20.5f, 20.5f, 44.5f, 44.5f, 10), ZelFlatShading);
        glass->externalColor[0] = glass->externalColor[1] = 0;
        glass->externalColor[2] = 1;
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

TEST_F(TriMeshDrawing, SmoothShadingWithEdgesDrawsThemLighter) {
    auto mesh = Mesh(Plate(), ZelSmoothShadingWithEdges);
    mesh->Draw(ZelTransform(), zelDrawNormal, zelPassOpaque);
    Near(At(30, 8), Bytes(0.3f, 1.0f, 1.0f)); // (0, 0.85, 0.85) gives (0.3, 1, 1)
    Near(At(32, 32), Bytes(mesh->externalColor));
    ExpectRestoredState();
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
