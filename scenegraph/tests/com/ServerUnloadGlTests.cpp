// The server's library after drawing: once its object is released, CoFreeUnusedLibraries
// unmaps it whole, whatever drawing left behind on the thread that drew, and the next
// CoCreateInstance loads it afresh with an empty scene.
#include "scenegraph/tests/com/ComFixture.h"

#include "interfaces/SceneGraphCodes.h"
#include "testsupport/GlTestContext.h"

#include <GL/gl.h>

namespace {

using ServerUnload = SceneGraphCom;

// A part below the root, in a new instance; the part's id.
LONG PlacedPart(ISceneGraph* sg, LONG* instance) {
    LONG part = 0, err = 0;
    sg->CreatePart(&part);
    sg->CreatePartInstance(instance);
    EXPECT_EQ(sg->SetPart(*instance, part, &err), S_OK);
    EXPECT_EQ(sg->SetParent(*instance, RootNodeID, &err), S_OK);
    return part;
}

TEST_F(ServerUnload, DrawnSceneUnloadsWholeAndComesBackEmpty) {
    std::string error;
    auto gl = kxtest::GlTestContext::Create(32, 32, &error);
    ASSERT_TRUE(gl) << error;
    glMatrixMode(GL_PROJECTION);
    glOrtho(0, 32, 0, 32, -100, 100);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);

    // A flat mesh whose colour is the background's, so its lit colours are worked out to be
    // told apart from it, and a line of the background's colour, whose colour is too.
    LONG err = 0, mesh = 0, line = 0;
    const LONG meshPart = PlacedPart(m_sg, &mesh);
    float square[2][9] = {{4, 4, 0, 28, 4, 0, 28, 28, 0}, {4, 4, 0, 28, 28, 0, 4, 28, 0}};
    ASSERT_EQ(m_sg->BeginTriMesh(meshPart, &err), S_OK);
    for (auto& t : square) {
        ASSERT_EQ(m_sg->AddTriangle3P(meshPart, t, &err), S_OK);
    }
    ASSERT_EQ(m_sg->EndTriMesh(meshPart, &err), S_OK);
    ASSERT_EQ(m_sg->SetShadeMode(mesh, ZelSmoothShading, &err), S_OK);
    const LONG linePart = PlacedPart(m_sg, &line);
    float ends[2][3] = {{2, 2, 1}, {30, 30, 1}};
    ASSERT_EQ(m_sg->BeginPolyLine(linePart, &err), S_OK);
    for (auto& p : ends) {
        ASSERT_EQ(m_sg->AddPolyLinePoint(linePart, p, &err), S_OK);
    }
    ASSERT_EQ(m_sg->EndPolyLine(linePart, &err), S_OK);
    for (LONG node : {mesh, line}) {
        ASSERT_EQ(m_sg->SetExternalColor(node, 0, 0, 0, &err), S_OK);
        ASSERT_EQ(m_sg->SetBackgroundColor(node, 0, 0, 0, &err), S_OK);
    }
    ASSERT_EQ(m_sg->Draw(RootNodeID, 0, &err), S_OK);
    ASSERT_EQ(err, 1);
    LONG empty = 1;
    ASSERT_EQ(m_sg->IsEmpty(&empty), S_OK);
    ASSERT_EQ(empty, 0);

    m_sg->Release();
    m_sg = nullptr;
    CoFreeUnusedLibraries();
    EXPECT_FALSE(NodaraLoaded()) << "the library stays mapped after its last object";

    ASSERT_EQ(Create(&m_sg), S_OK);
    EXPECT_EQ(m_sg->IsEmpty(&empty), S_OK);
    EXPECT_EQ(empty, 1) << "a new object holds the scene of the library's earlier life";
}

} // namespace
