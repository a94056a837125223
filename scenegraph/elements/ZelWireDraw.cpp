// The drawing of the wire elements: a polyline's chain with its stipple patterns, and the point
// markers and section marks that polylines and point sets draw alike.
#include "scenegraph/elements/ZelGlHelpers.h"
#include "scenegraph/elements/ZelPointSet.h"
#include "scenegraph/elements/ZelPolyLine.h"
#include "scenegraph/geometry/ZelReadableColor.h"

#include <GL/gl.h>

#include <algorithm>
#include <vector>

namespace {

constexpr float kSectionMarkSize = 5.0f;
constexpr float kSimplePointSize = 2.0f;
constexpr uint32_t kSimplePointLimit = 2000; // points sent whole by simple drawing

// Where consecutive points lie on different sides of the plane (exactly one side value
// negative; 0 counts as the positive side), a point at the crossing.
template <class Points> void SendCrossings(const ZelSectionPlane& plane, const Points& points) {
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const ZelPoint& p = points[i];
        const ZelPoint& q = points[i + 1];
        const float sp = plane.Side(p);
        const float sq = plane.Side(q);
        if ((sp < 0.0f) == (sq < 0.0f)) {
            continue;
        }
        const ZelUnitVector u(q.x - p.x, q.y - p.y, q.z - p.z);
        const float s = -sp / (plane.normal.x * u.x + plane.normal.y * u.y + plane.normal.z * u.z);
        glVertex3f(p.x + s * u.x, p.y + s * u.y, p.z + s * u.z);
    }
}

// The markers of a polyline or point set: every point unless the section outline is drawn,
// then the green section marks, which show through the surface when the plane does not clip.
template <class Points>
void DrawMarkers(ZelBasicElement& e, const Points& points, const ZelTransform& t, int drawType) {
    const ZelShadeMode saved = e.shadeMode;
    if (drawType == zelDrawSectionOutline) {
        e.shadeMode = ZelCrossSectionOutline;
    }
    glEnable(GL_DEPTH_TEST);
    const ZelSectionPlane plane = ZelSectionPlaneInElement(e, t);
    if (e.sectionOn != 0 && e.sectionPlaneSwitch != 0) {
        ZelEnableClipPlane(plane);
    }
    if (e.shadeMode != ZelCrossSectionOutline) {
        if (e.vertexVisible != 0) {
            glColor3f(1.0f, 1.0f, 0.0f);
        } else {
            glColor3f(1.0f, 0.0f, 0.0f);
        }
        glPointSize(kMarkerSize);
        glBegin(GL_POINTS);
        for (const ZelPoint& p : points) {
            glVertex3f(p.x, p.y, p.z);
        }
        glEnd();
    }
    if (e.sectionOn != 0 && (e.transparentSection != 0 || e.sectionPlaneSwitch != 0)) {
        glDisable(GL_CLIP_PLANE0);
        if (e.sectionPlaneSwitch == 0) {
            glDisable(GL_DEPTH_TEST);
        }
        glColor3f(0.0f, 1.0f, 0.0f);
        glPointSize(kSectionMarkSize);
        glBegin(GL_POINTS);
        SendCrossings(plane, points);
        glEnd();
    }
    glEnable(GL_DEPTH_TEST);
    e.shadeMode = saved;
}

} // namespace

void ZelPolyLine::Draw(const ZelTransform& t, int requestedType, int pass) {
    // Caps are the meshes' business: a line draws as in the drawing it was asked for.
    const int drawType = ZelSplitDrawType(requestedType).type;
    const size_t count = std::min<size_t>(pointCount, pointArray.size());
    if (count < 2 || wireFrameVisible == 0) {
        return;
    }
    if (pass == zelPassOptions) {
        DrawPoints(t, drawType);
        return;
    }
    const ZelSectionPlane plane = ZelSectionPlaneInElement(*this, t);
    if (sectionOn != 0 && sectionPlaneSwitch != 0) {
        ZelEnableClipPlane(plane);
    } else {
        glDisable(GL_CLIP_PLANE0);
    }
    auto send = [this](size_t i) {
        const PolyLinePoint& p = pointArray[i];
        glVertex3f(p.x, p.y, p.z);
    };
    // A segment takes the pattern of its end point's code where the code changes; the run
    // before the first change keeps the pattern the draw type set. Its width is always its end
    // point's code's.
    auto stripWalk = [&] {
        glLineWidth(ZelLineWidthOfCode(pointArray[1].code));
        glBegin(GL_LINE_STRIP);
        send(0);
        for (size_t i = 1; i < count; ++i) {
            if (pointArray[i].code != pointArray[i - 1].code) {
                glEnd();
                uint16_t pattern = 0;
                if (ZelStipplePattern(pointArray[i].code, pattern)) {
                    glLineStipple(1, pattern);
                }
                glLineWidth(ZelLineWidthOfCode(pointArray[i].code));
                glBegin(GL_LINE_STRIP);
                send(i - 1);
            }
            send(i);
        }
        glEnd();
    };
    switch (drawType) {
    case zelDrawNormal: {
        // The drawing's colour, unless it would vanish into the background.
        float color[3];
        ZelReadableLineColor(externalColor, backgroundColor, color);
        glColor3f(color[0], color[1], color[2]);
        glLineStipple(1, kSolid);
        stripWalk();
        glLineWidth(1.0f);
        break;
    }
    case zelDrawSelectionHighlight:
        glLineWidth(1.0f);
        glLineStipple(1, kDashed);
        glColor3f(1.0f, 0.0f, 0.0f);
        stripWalk();
        glLineWidth(1.0f);
        break;
    case zelDrawSimple: {
        const size_t step = count > kSimplePointLimit ? count / kSimplePointLimit : 1;
        glColor3f(externalColor[0], externalColor[1], externalColor[2]);
        glPointSize(kSimplePointSize);
        glBegin(GL_POINTS);
        for (size_t i = 0; i < count; i += step) {
            send(i);
        }
        glEnd();
        break;
    }
    default:
        break;
    }
    if (sectionOn != 0 && (sectionPlaneSwitch != 0 || drawType == zelDrawSectionOutline)) {
        glDisable(GL_CLIP_PLANE0);
        glColor3f(1.0f, 0.0f, 0.0f);
        glPointSize(kMarkerSize);
        glBegin(GL_POINTS);
        SendCrossings(plane, pointArray);
        glEnd();
    }
    glLineStipple(1, kSolid);
    if (vertexVisible != 0) {
        DrawPoints(t, drawType);
    }
}

void ZelPolyLine::DrawPoints(const ZelTransform& t, int drawType) {
    DrawMarkers(*this, pointArray, t, drawType);
}

void ZelPointSet::Draw(const ZelTransform& t, int drawType, int) {
    DrawPoints(t, ZelSplitDrawType(drawType).type);
}

void ZelPointSet::DrawPoints(const ZelTransform& t, int drawType) {
    DrawMarkers(*this, pointArray, t, drawType);
}
