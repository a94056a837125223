/*
 * Keeps an axis-aligned box as six float bounds and a valid flag, saved and loaded through the
 * archive in one fixed order. Merge widens a box by valid boxes only, Diagonal gives the length
 * across the stored bounds whatever the flag, and DrawWire sends the twelve edges as OpenGL lines.
 */
#include "scenegraph/geometry/ZelBoundBox.h"

#include <GL/gl.h>

#include <cmath>

IMPLEMENT_SERIAL(ZelBoundBox, CObject, 0)

ZelBoundBox::ZelBoundBox()
    : xmin(1e-28f), xmax(1e-28f), ymin(1e-28f), ymax(-1e-28f), zmin(-1e-28f), zmax(-1e-28f),
      valid(0) {}

ZelBoundBox::ZelBoundBox(const ZelBoundBox& o) : CObject() {
    Copy(o);
}

void ZelBoundBox::Copy(const ZelBoundBox& o) {
    xmin = o.xmin;
    xmax = o.xmax;
    ymin = o.ymin;
    ymax = o.ymax;
    zmin = o.zmin;
    zmax = o.zmax;
    valid = o.valid;
}

void ZelBoundBox::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // Loading reads in the same order storing writes, so the two lines change together.
        ar << xmin << xmax << ymin << ymax << zmin << zmax << valid;
    } else {
        ar >> xmin >> xmax >> ymin >> ymax >> zmin >> zmax >> valid;
    }
}

void ZelBoundBox::Merge(const ZelBoundBox& o) {
    if (o.valid == 0) {
        return;
    }
    // An empty box's default bounds take part too: merging an x range of 5 to 6 into a new box
    // gives xmin 1e-28 and xmax 6.
    if (o.xmin < xmin)
        xmin = o.xmin;
    if (o.xmax > xmax)
        xmax = o.xmax;
    if (o.ymin < ymin)
        ymin = o.ymin;
    if (o.ymax > ymax)
        ymax = o.ymax;
    if (o.zmin < zmin)
        zmin = o.zmin;
    if (o.zmax > zmax)
        zmax = o.zmax;
    valid = 1;
}

float ZelBoundBox::Diagonal() const {
    const float dx = xmax - xmin;
    const float dy = ymax - ymin;
    const float dz = zmax - zmin;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void ZelBoundBox::DrawWire() const {
    // Nine edges: the four at ymin, the upright at xmax and zmin, then the four at ymax; the other
    // three uprights follow.
    glBegin(GL_LINES);
    glVertex3f(xmax, ymin, zmin);
    glVertex3f(xmax, ymin, zmax);
    glVertex3f(xmax, ymin, zmax);
    glVertex3f(xmin, ymin, zmax);
    glVertex3f(xmin, ymin, zmax);
    glVertex3f(xmin, ymin, zmin);
    glVertex3f(xmin, ymin, zmin);
    glVertex3f(xmax, ymin, zmin);
    glVertex3f(xmax, ymin, zmin);
    glVertex3f(xmax, ymax, zmin);
    glVertex3f(xmax, ymax, zmin);
    glVertex3f(xmax, ymax, zmax);
    glVertex3f(xmax, ymax, zmax);
    glVertex3f(xmin, ymax, zmax);
    glVertex3f(xmin, ymax, zmax);
    glVertex3f(xmin, ymax, zmin);
    glVertex3f(xmin, ymax, zmin);
    glVertex3f(xmax, ymax, zmin);
    glEnd();
    glBegin(GL_LINES);
    glVertex3f(xmax, ymin, zmax);
    glVertex3f(xmax, ymax, zmax);
    glEnd();
    glBegin(GL_LINES);
    glVertex3f(xmin, ymin, zmax);
    glVertex3f(xmin, ymax, zmax);
    glEnd();
    glBegin(GL_LINES);
    glVertex3f(xmin, ymin, zmin);
    glVertex3f(xmin, ymax, zmin);
    glEnd();
}
