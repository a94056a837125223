// The OpenGL steps the elements' drawing shares.
#include "scenegraph/elements/ZelGlHelpers.h"

#include <GL/gl.h>

void ZelEnableClipPlane(const ZelSectionPlane& plane) {
    const GLdouble equation[4] = {plane.normal.x, plane.normal.y, plane.normal.z, plane.d};
    glEnable(GL_CLIP_PLANE0);
    glClipPlane(GL_CLIP_PLANE0, equation);
}

void ZelEnableNormalVertexArray(const float* entries) {
    constexpr GLsizei kStride = 6 * sizeof(float);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glNormalPointer(GL_FLOAT, kStride, entries);
    glVertexPointer(3, GL_FLOAT, kStride, entries + 3);
}

void ZelDisableNormalVertexArray() {
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
}
