// What the drawing tests share: a small OpenGL context with the frame set-up the viewer makes
// (a known orthographic camera where one model unit is one pixel, looking down the z axis from
// +z; one white light along the view; two-sided lighting; depth test and line stippling on),
// and the pixel and colour helpers.
#pragma once

#include "testsupport/GlTestContext.h"
#include "scenegraph/tests/unit/MeshTestSupport.h"

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

using Rgb = std::array<int, 3>;

// A colour of the scene as the 8-bit framebuffer holds it.
inline Rgb Bytes(float r, float g, float b) {
    auto byte = [](float v) { return static_cast<int>(std::lround(v * 255.0f)); };
    return {byte(r), byte(g), byte(b)};
}
inline Rgb Bytes(const float c[3]) {
    return Bytes(c[0], c[1], c[2]);
}

// The background the tests clear to.
inline const Rgb kBackground = {0, 0, 0};
// The side of the square picture the drawing tests draw into, in pixels.
inline constexpr int kSize = 64;

class GlDrawTest : public ElementTest {
protected:
    // The eye the elements are given: straight above the middle of the picture.
    static constexpr float kEyeHeight = 1000.0f;

    void SetUpContext(int width, int height) {
        std::string error;
        m_gl = kxtest::GlTestContext::Create(width, height, &error);
        ASSERT_TRUE(m_gl) << error;
        SetUpFrame(width, height);
    }
    // The frame set-up above in the context current now.
    static void SetUpFrame(int width, int height) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, width, 0, height, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LINE_STIPPLE);
        const GLfloat white[4] = {1, 1, 1, 1};
        const GLfloat none[4] = {0, 0, 0, 1};
        const GLfloat towardsViewer[4] = {0, 0, 1, 0};
        glEnable(GL_LIGHT0);
        glLightfv(GL_LIGHT0, GL_POSITION, towardsViewer);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        glLightfv(GL_LIGHT0, GL_AMBIENT, none);
        glLightfv(GL_LIGHT0, GL_SPECULAR, none);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
        const GLfloat black[4] = {0, 0, 0, 1};
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    }
    ZelPoint Eye() const {
        return ZelPoint(m_gl->Width() / 2.0f, m_gl->Height() / 2.0f, kEyeHeight);
    }
    ZelPoint Target() const { return ZelPoint(m_gl->Width() / 2.0f, m_gl->Height() / 2.0f, 0); }

    Rgb At(int x, int y) const {
        const auto p = m_gl->Pixel(x, y);
        return {p[0], p[1], p[2]};
    }
    // Lit and blended colours may differ from the exact bytes by rounding.
    static void Near(const Rgb& got, const Rgb& want, int tolerance = 2) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_LE(std::abs(got[i] - want[i]), tolerance) << "channel " << i;
        }
    }
    // Pixels of exactly this colour in the whole picture.
    int Count(const Rgb& c) const {
        const std::vector<uint8_t> px = m_gl->ReadPixels();
        int n = 0;
        for (size_t i = 0; i + 3 < px.size(); i += 4) {
            n += px[i] == c[0] && px[i + 1] == c[1] && px[i + 2] == c[2];
        }
        return n;
    }

    std::unique_ptr<kxtest::GlTestContext> m_gl;
};

// The state a draw promises to leave behind, whatever it changed on the way.
inline void ExpectRestoredState() {
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_TRUE(depthWrites);
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 1.0f);
    GLint pattern = 0;
    glGetIntegerv(GL_LINE_STIPPLE_PATTERN, &pattern);
    EXPECT_EQ(pattern, 0xFFFF);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A flat square of two triangles, counter-clockwise seen from +z, at height z.
inline Soup Square(float x0, float y0, float x1, float y1, float z) {
    return {Tri(x0, y0, z, x1, y0, z, x1, y1, z), Tri(x0, y0, z, x1, y1, z, x0, y1, z)};
}
