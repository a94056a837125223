// The OpenGL steps the elements' drawing shares.
#include "scenegraph/elements/ZelGlHelpers.h"

#include <GL/gl.h>

#include <cmath>

void ZelEnableClipPlane(const ZelSectionPlane& plane) {
    // Points within rounding of the plane: a few units in the last place of single precision at
    // the plane's distance from the origin, and never less than at a distance of one.
    constexpr double kInPlane = 1e-5;
    const double tolerance = kInPlane * (1.0 + std::fabs(static_cast<double>(plane.d)));
    const GLdouble equation[4] = {plane.normal.x, plane.normal.y, plane.normal.z,
                                  plane.d + tolerance};
    glEnable(GL_CLIP_PLANE0);
    glClipPlane(GL_CLIP_PLANE0, equation);
}

ZelLitSurfaceScope::ZelLitSurfaceScope(const float front[3], const float back[3],
                                       float transparency, bool blended)
    : m_blended(blended) {
    GLboolean twoSided = GL_FALSE;
    glGetBooleanv(GL_LIGHT_MODEL_TWO_SIDE, &twoSided);
    m_wasTwoSided = twoSided == GL_TRUE;
    const GLfloat f[4] = {front[0], front[1], front[2], transparency};
    const GLfloat b[4] = {back[0], back[1], back[2], transparency};
    const GLfloat none[4] = {0, 0, 0, transparency};
    glEnable(GL_LIGHTING);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    if (m_blended) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
    }
    // The ambient light takes the part's colour too, so faces turned from every light keep
    // their hue instead of a grey.
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, f);
    glMaterialfv(GL_BACK, GL_AMBIENT_AND_DIFFUSE, b);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

ZelLitSurfaceScope::~ZelLitSurfaceScope() {
    if (m_blended) {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, m_wasTwoSided ? GL_TRUE : GL_FALSE);
    glDisable(GL_LIGHTING);
}

void ZelEnableNormalVertexArray(const float* entries) {
    constexpr GLsizei kStride = 6 * sizeof(float);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glNormalPointer(GL_FLOAT, kStride, entries);
    glVertexPointer(3, GL_FLOAT, kStride, entries + 3);
}

void ZelEnableNormalVertexBuffer() {
    constexpr GLsizei kStride = 6 * sizeof(float);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    // With a buffer bound the pointers are offsets into it.
    glNormalPointer(GL_FLOAT, kStride, nullptr);
    glVertexPointer(3, GL_FLOAT, kStride, reinterpret_cast<const void*>(3 * sizeof(float)));
}

void ZelDisableNormalVertexArray() {
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
}

void ZelSendLineArray(const std::vector<float>& lines, bool colored,
                      const std::vector<float>& colors, const float after[3]) {
    if (lines.empty()) {
        return;
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, lines.data());
    if (colored) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(3, GL_FLOAT, 0, colors.data());
    }
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lines.size() / 3));
    if (colored) {
        glDisableClientState(GL_COLOR_ARRAY);
        glColor3f(after[0], after[1], after[2]);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
}
