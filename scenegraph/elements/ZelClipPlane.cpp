// Clip plane 0 from a section plane in element coordinates.
#include "elements/ZelClipPlane.h"

#include <GL/gl.h>

void ZelEnableClipPlane(const ZelSectionPlane& plane) {
    const GLdouble equation[4] = {plane.normal.x, plane.normal.y, plane.normal.z, plane.d};
    glEnable(GL_CLIP_PLANE0);
    glClipPlane(GL_CLIP_PLANE0, equation);
}
