// A mesh's surface drawn from buffer objects: the picture client arrays give, in every context
// whether or not it shares its objects with the one the buffers were made in; no client copy
// kept once the buffers hold it; buffers deleted only while their own group is current.
#include "scenegraph/elements/ZelGlBuffers.h"
#include "testsupport/SoupShapes.h"
#include "scenegraph/tests/unit/DrawTestSupport.h"

#include <GL/glext.h>

#include <climits>
#include <string>
#include <vector>

namespace {

class TriMeshBuffers : public GlDrawTest {
protected:
    void SetUp() override {
        GlDrawTest::SetUp();
        SetUpContext(kSize, kSize);
        m_buffersFrom = ZelTriMesh::buffersFrom;
    }
    void TearDown() override {
        ZelTriMesh::buffersFrom = m_buffersFrom;
        GlDrawTest::TearDown();
    }
    std::unique_ptr<ZelTriMesh> Mesh(const Soup& soup, ZelShadeMode mode) {
        auto mesh = BuildMesh(soup);
        mesh->shadeMode = mode;
        mesh->SetCamera(Eye(), Target());
        return mesh;
    }
    // The picture of the mesh alone in the context current now.
    static std::vector<uint8_t> Picture(ZelTriMesh& mesh) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        mesh.Draw(ZelTransform(), zelDrawNormal, zelPassOpaque);
        std::vector<uint8_t> pixels(static_cast<size_t>(kSize * kSize * 4));
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    static int Lit(const std::vector<uint8_t>& pixels) {
        int n = 0;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
            n += pixels[i] != 0 || pixels[i + 1] != 0 || pixels[i + 2] != 0;
        }
        return n;
    }
    // A context of the same frame set-up, sharing with the test's or not.
    std::unique_ptr<kxtest::GlTestContext> Other(bool sharing) {
        std::string error;
        auto gl = sharing ? kxtest::GlTestContext::CreateSharing(*m_gl, &error)
                          : kxtest::GlTestContext::Create(kSize, kSize, &error);
        EXPECT_TRUE(gl) << error;
        if (gl) {
            SetUpFrame(kSize, kSize);
        }
        return gl;
    }
    static void ExpectNoBufferBound() {
        GLint array = -1, elements = -1;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &array);
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elements);
        EXPECT_EQ(array, 0);
        EXPECT_EQ(elements, 0);
    }

private:
    int32_t m_buffersFrom = 0;
};

// A ball of about 80,000 triangles draws its first frames from its corners while its strips are
// built beside; the small ball draws its strips (or its flat triangles) from the first frame.
const Soup& LargeBall() {
    static const Soup ball = Sphere(32, 32, 0, 24.0, 200, 200);
    return ball;
}
const Soup& SmallBall() {
    static const Soup ball = Sphere(32, 32, 0, 24.0, 24, 24);
    return ball;
}

struct SurfaceCase {
    const char* name;
    const Soup& soup;
    ZelShadeMode mode;
};

TEST_F(TriMeshBuffers, ASurfaceFromBuffersShowsWhatClientArraysShowAndKeepsNoCopy) {
    const SurfaceCase cases[] = {
        {"flat shading", SmallBall(), ZelFlatShading},
        {"strips, smooth shading", SmallBall(), ZelSmoothShading},
        {"strips, hidden lines", SmallBall(), ZelHiddenLines},
        {"corners while the strips are built", LargeBall(), ZelSmoothShading},
    };
    for (const SurfaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto client = Mesh(c.soup, c.mode);
        auto buffered = Mesh(c.soup, c.mode);
        ZelTriMesh::buffersFrom = INT32_MAX;
        const std::vector<uint8_t> expected = Picture(*client);
        ASSERT_GT(Lit(expected), 1000) << "the picture shows the ball";
        ZelTriMesh::buffersFrom = 1;
        for (int frame = 0; frame < 2; ++frame) {
            SCOPED_TRACE(frame == 0 ? "uploading frame" : "later frame");
            EXPECT_TRUE(Picture(*buffered) == expected) << "pixels differ";
            ExpectRestoredState();
            ExpectNoBufferBound();
        }
        // What stays in client memory is at most each strip's first entry and count.
        EXPECT_GT(client->DrawingBytes(), 0);
        EXPECT_LT(buffered->DrawingBytes() * 4, client->DrawingBytes());
        // Drawn where there are no buffers (as in a context without them) all the same.
        ZelTriMesh::buffersFrom = INT32_MAX;
        EXPECT_TRUE(Picture(*buffered) == expected) << "pixels differ without buffers";
        ExpectRestoredState();
    }
}

TEST_F(TriMeshBuffers, ContextsThatShareUseOneBufferAndOthersTheirOwn) {
    ZelTriMesh::buffersFrom = 1;
    auto mesh = Mesh(SmallBall(), ZelSmoothShading);
    const std::vector<uint8_t> expected = Picture(*mesh);
    ASSERT_GT(Lit(expected), 1000);
    const uint32_t first = ZelGlShareGroup::Current();
    ASSERT_NE(first, 0u);

    auto sharing = Other(true);
    ASSERT_TRUE(sharing);
    EXPECT_EQ(ZelGlShareGroup::Current(), first);
    EXPECT_TRUE(Picture(*mesh) == expected) << "drawn in a context sharing the buffers";

    auto apart = Other(false);
    ASSERT_TRUE(apart);
    const uint32_t second = ZelGlShareGroup::Current();
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, first);
    EXPECT_TRUE(Picture(*mesh) == expected) << "drawn in a context of its own";
    ExpectRestoredState();

    ASSERT_TRUE(m_gl->MakeCurrent());
    EXPECT_TRUE(Picture(*mesh) == expected) << "drawn again where the buffers were made";

    // Given up with no context current: one strip buffer in each of the two groups waits.
    kxtest::GlTestContext::DoneCurrent();
    EXPECT_EQ(ZelGlShareGroup::Current(), 0u);
    const size_t pending = ZelGlShareGroup::PendingReleases();
    mesh.reset();
    EXPECT_EQ(ZelGlShareGroup::PendingReleases(), pending + 2);
    ASSERT_TRUE(sharing->MakeCurrent());
    EXPECT_EQ(ZelGlShareGroup::Current(), first);
    EXPECT_EQ(ZelGlShareGroup::PendingReleases(), pending + 1);
    ASSERT_TRUE(apart->MakeCurrent());
    EXPECT_EQ(ZelGlShareGroup::Current(), second);
    EXPECT_EQ(ZelGlShareGroup::PendingReleases(), pending);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ASSERT_TRUE(m_gl->MakeCurrent());
}

TEST_F(TriMeshBuffers, AContextMadeWhereADestroyedOneWasDrawsTheMesh) {
    ZelTriMesh::buffersFrom = 1;
    auto mesh = Mesh(SmallBall(), ZelSmoothShading);
    const std::vector<uint8_t> expected = Picture(*mesh);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto other = Other(false);
        ASSERT_TRUE(other);
        EXPECT_TRUE(Picture(*mesh) == expected) << "pixels differ";
        ExpectRestoredState();
        other.reset(); // its group, and the mesh's buffer in it, go with it
    }
    ASSERT_TRUE(m_gl->MakeCurrent());
    EXPECT_TRUE(Picture(*mesh) == expected);
}

TEST_F(TriMeshBuffers, AChangedMeshDrawsWhatItIsNowAndDeletesItsOldBuffersAtOnce) {
    ZelTriMesh::buffersFrom = 1;
    ZelTransform shift;
    shift.Translate(5.0, -3.0, 0.0);
    for (ZelShadeMode mode : {ZelFlatShading, ZelSmoothShading}) {
        SCOPED_TRACE(mode);
        auto moved = Mesh(SmallBall(), mode);
        auto reference = Mesh(SmallBall(), mode);
        reference->Transform(shift);
        const std::vector<uint8_t> expected = Picture(*reference);
        const std::vector<uint8_t> before = Picture(*moved);
        ASSERT_FALSE(before == expected);
        const size_t pending = ZelGlShareGroup::PendingReleases();
        moved->Transform(shift);
        EXPECT_TRUE(Picture(*moved) == expected) << "drawn from the buffers of before";
        EXPECT_EQ(ZelGlShareGroup::PendingReleases(), pending);
        ExpectRestoredState();
    }
}

TEST_F(TriMeshBuffers, NoContextCurrentFindsNoGroup) {
    kxtest::GlTestContext::DoneCurrent();
    EXPECT_EQ(ZelGlShareGroup::Current(), 0u);
    ASSERT_TRUE(m_gl->MakeCurrent());
    EXPECT_NE(ZelGlShareGroup::Current(), 0u);
}

} // namespace
