// A large mesh drawn while the view moves: its lighter form in every shade mode shows what the
// whole mesh shows (nearly pixel for pixel), sends fewer triangles and leaves the same state.
#include "testsupport/SoupShapes.h"
#include "scenegraph/elements/ZelLightForm.h"
#include "scenegraph/tests/unit/DrawTestSupport.h"

#include <chrono>
#include <thread>

namespace {

// A plate 8.5 .. 56.5 square of 2 x 120 x 120 triangles, over the strip threshold of the form.
Soup FinePlate() {
    Soup soup;
    const int n = 120;
    const float step = 48.0f / n;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const float x = 8.5f + i * step, y = 8.5f + j * step;
            const float a[3] = {x, y, 0}, b[3] = {x + step, y, 0}, c[3] = {x + step, y + step, 0},
                        d[3] = {x, y + step, 0};
            Quad(soup, a, b, c, d);
        }
    return soup;
}

class LightDrawing : public GlDrawTest {
protected:
    void SetUp() override {
        GlDrawTest::SetUp();
        SetUpContext(kSize, kSize);
    }
    void TearDown() override {
        ZelTriMesh::motionDrawing = ZelTriMesh::kMotionOff;
        GlDrawTest::TearDown();
    }
    std::vector<uint8_t> Picture(ZelTriMesh& mesh) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int pass : {zelPassOpaque, zelPassTransparent})
            mesh.Draw(ZelTransform(), zelDrawNormal, pass);
        return m_gl->ReadPixels();
    }
    // Draws the mesh at rest until the form built beside drawing after its first draw is taken.
    void WaitForForm(ZelTriMesh& mesh) {
        ZelTriMesh::motionDrawing = ZelTriMesh::kMotionAtRest;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!mesh.LightForm() && std::chrono::steady_clock::now() < until) {
            mesh.Draw(ZelTransform(), zelDrawNormal, zelPassOpaque);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
};

TEST_F(LightDrawing, EveryShadeModeShowsTheSamePlateWithFewerTriangles) {
    auto mesh = BuildMesh(FinePlate());
    mesh->SetCamera(Eye(), Target());
    ASSERT_EQ(mesh->triangleCount, 28800);
    ZelTriMesh::lightShare = 0.1;
    WaitForForm(*mesh);
    ASSERT_NE(mesh->LightForm(), nullptr);
    EXPECT_FALSE(mesh->LightFormPending());
    EXPECT_LE(mesh->LightForm()->TriangleCount(), 3600u);
    EXPECT_GE(mesh->LightForm()->TriangleCount(), 500u);

    for (ZelShadeMode mode : {ZelFlatShading, ZelSmoothShading, ZelSmoothShadingWithEdges,
                              ZelWireFrame, ZelTriangleMesh, ZelHiddenLines}) {
        SCOPED_TRACE(mode);
        mesh->shadeMode = mode;
        ZelTriMesh::motionDrawing = ZelTriMesh::kMotionAtRest;
        ZelTriMesh::drawnTriangles = 0;
        const std::vector<uint8_t> whole = Picture(*mesh);
        EXPECT_EQ(ZelTriMesh::drawnTriangles, 28800);
        ZelTriMesh::motionDrawing = ZelTriMesh::kMotionMoving;
        ZelTriMesh::drawnTriangles = 0;
        const std::vector<uint8_t> moving = Picture(*mesh);
        EXPECT_EQ(ZelTriMesh::drawnTriangles,
                  static_cast<int64_t>(mesh->LightForm()->TriangleCount()));
        ExpectRestoredState();
        // The merged vertices sit up to half a cell from the plate's border: a pixel's width
        // along it may differ; the triangle-mesh mode's lines lie where the merged edges are.
        int same = 0, lit = 0;
        for (size_t i = 0; i + 3 < whole.size(); i += 4) {
            const bool a = whole[i] || whole[i + 1] || whole[i + 2];
            const bool b = moving[i] || moving[i + 1] || moving[i + 2];
            same += a == b;
            lit += b;
        }
        EXPECT_GT(lit, 0);
        EXPECT_GE(same, mode == ZelTriangleMesh ? kSize * kSize / 2 : kSize * kSize * 9 / 10);
    }
}

// The form of a plate seen from its back, in a frame that lights front faces only, is lit as
// the whole plate is.
TEST_F(LightDrawing, TheFormOfAPlateSeenFromItsBackIsLit) {
    Soup soup = FinePlate();
    for (auto& t : soup)
        for (int i = 0; i < 3; ++i)
            std::swap(t[3 + i], t[6 + i]);
    auto mesh = BuildMesh(soup);
    mesh->SetCamera(Eye(), Target());
    ZelTriMesh::lightShare = 0.1;
    WaitForForm(*mesh);
    ASSERT_NE(mesh->LightForm(), nullptr);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    for (ZelShadeMode mode : {ZelFlatShading, ZelSmoothShading}) {
        SCOPED_TRACE(mode);
        mesh->shadeMode = mode;
        ZelTriMesh::motionDrawing = ZelTriMesh::kMotionMoving;
        Picture(*mesh);
        Near(At(32, 32), Bytes(mesh->internalColor), 3);
        ExpectRestoredState();
    }
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
}

} // namespace
