// Navigation steps of a pane's camera.
#include "viewer/core/NavigationSteps.h"

#include "viewer/core/CommandIds.h"
#include "viewer/core/Geometry.h"
#include "viewer/core/GlMatrix.h"
#include "viewer/core/ViewerState.h"

#include <algorithm>
#include <cmath>

namespace {

// Eye direction (target to eye) x up: the picture's left in perspective and iso. A target moved
// along it moves the picture right.
void PictureLeft(const ViewCamera& c, double left[3]) {
    double v[3];
    EyeDirection(c.m_dAzimuth, c.m_dElevation, v);
    CrossProduct(v, c.m_dUp, &left[0], &left[1], &left[2]);
}

// The section plane's two directions u = n x A and w = u x n (not normalised), A the axis the
// step rule picks for the normal n.
void SectionStepAxes(double u[3], double w[3]) {
    const double* n = g_dXSectNormal;
    const double ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
    double A[3] = {0, 1, 0};
    if (az <= ax && az <= ay)
        A[0] = 0, A[1] = 0, A[2] = 1;
    else if (ax < ay && ax < az)
        A[0] = 1, A[1] = 0, A[2] = 0;
    CrossProduct(n, A, &u[0], &u[1], &u[2]);
    CrossProduct(u, n, &w[0], &w[1], &w[2]);
}

// The axis views' pan steps: which target coordinate each of X+ and Y+ moves and by which sign
// of s (X- and Y- move it the other way).
struct AxisPan {
    int type;
    int xAxis;
    double xPlus;
    int yAxis;
    double yPlus;
};
constexpr AxisPan kAxisPans[] = {
    {kViewTop, 0, -1, 1, -1},  {kViewBottom, 0, -1, 1, +1}, {kViewFront, 0, -1, 2, -1},
    {kViewBack, 0, +1, 2, -1}, {kViewRight, 1, -1, 2, -1},  {kViewLeft, 1, +1, 2, -1},
};

} // namespace

void PanStep(ViewCamera& c, PanDirection direction) {
    const bool x = direction == PanDirection::kXPlus || direction == PanDirection::kXMinus;
    const bool plus = direction == PanDirection::kXPlus || direction == PanDirection::kYPlus;
    double* t = c.m_dTarget;
    if (c.m_nViewType == kViewPerspective || c.m_nViewType == kViewIso) {
        const double s = 0.017 * c.m_dDistance;
        double r[3];
        PictureLeft(c, r);
        for (int i = 0; i < 3; ++i) {
            if (x)
                t[i] += (plus ? s : -s) * r[i];
            else
                t[i] += (plus ? -s : s) * c.m_dUp[i];
        }
        return;
    }
    if (c.m_nViewType == kViewCrossSection) {
        const double k = 0.017 * c.m_dDistance / c.m_fScreenZoom;
        double u[3], w[3];
        SectionStepAxes(u, w);
        const double* along = x ? u : w;
        for (int i = 0; i < 3; ++i)
            t[i] += (plus ? -k : k) * along[i];
        return;
    }
    const double s = 0.03 * c.m_dDistance;
    for (const AxisPan& a : kAxisPans) {
        if (a.type != c.m_nViewType)
            continue;
        const double sign = (x ? a.xPlus : a.yPlus) * (plus ? 1 : -1);
        t[x ? a.xAxis : a.yAxis] += sign * s;
    }
}

void ZoomInStep(ViewCamera& c) {
    c.m_dDistance *= kZoomInFactor;
    if (c.m_dDistance < kMinimumDistance)
        c.m_dDistance = kMinimumDistance;
}

void ZoomOutStep(ViewCamera& c) {
    c.m_dDistance *= kZoomOutFactor;
}

bool PointUnderCursor(const ViewCamera& camera, double x, double y, double point[3]) {
    ViewCamera c = camera;
    c.m_bPickPass = 0;
    // The ray through a pixel does not depend on the near and far planes, so no box is read.
    const SceneBox box;
    const ProjectionSetup s = PictureProjection(c, box);
    if (!s.valid)
        return false;
    const int viewport[4] = {0, 0, static_cast<int>(c.m_dViewportWidth),
                             static_cast<int>(c.m_dViewportHeight)};
    double identity[16];
    GlIdentity(identity);
    const double wy = c.m_dViewportHeight - y;
    double n[3], f[3];
    if (!GlUnProject(x, wy, 0, identity, s.matrix, viewport, &n[0], &n[1], &n[2]) ||
        !GlUnProject(x, wy, 1, identity, s.matrix, viewport, &f[0], &f[1], &f[2]))
        return false;
    const double ray[3] = {f[0] - n[0], f[1] - n[1], f[2] - n[2]};
    // The parallel views' rays all run along the view; the perspective's facing plane is the
    // eye direction's.
    double normal[3] = {ray[0], ray[1], ray[2]};
    if (c.m_nViewType == kViewPerspective)
        EyeDirection(c.m_dAzimuth, c.m_dElevation, normal);
    const double* t = c.m_dTarget;
    const double d = -(normal[0] * t[0] + normal[1] * t[1] + normal[2] * t[2]);
    double p[3];
    if (!IntersectLinePlane(n, ray, normal[0], normal[1], normal[2], d, &p[0], &p[1], &p[2]))
        return false;
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
        return false;
    std::copy(p, p + 3, point);
    return true;
}

void ZoomAbout(ViewCamera& c, const double point[3], double factor) {
    const double before = c.m_dDistance;
    c.m_dDistance = std::max(before * factor, kMinimumDistance);
    if (!(before > 0))
        return;
    const double ratio = c.m_dDistance / before;
    for (int i = 0; i < 3; ++i)
        c.m_dTarget[i] = point[i] + ratio * (c.m_dTarget[i] - point[i]);
}

bool WheelZoomStep(ViewCamera& c, int delta, bool inverted, double x, double y) {
    if (delta == 0)
        return false;
    const bool zoomIn = (delta > 0) != inverted;
    const double factor = zoomIn ? kZoomInFactor : kZoomOutFactor;
    double point[3];
    if (!PointUnderCursor(c, x, y, point))
        std::copy(c.m_dTarget, c.m_dTarget + 3, point);
    ZoomAbout(c, point, factor);
    return true;
}

void PanDragStep(ViewCamera& c, const ViewCamera& start, double fromX, double fromY, double toX,
                 double toY) {
    double from[3], to[3];
    if (!PointUnderCursor(start, fromX, fromY, from) || !PointUnderCursor(start, toX, toY, to))
        return;
    // Eye and target move together by the offset between the two points on the facing plane:
    // the first point then lies where the second was seen.
    for (int i = 0; i < 3; ++i)
        c.m_dTarget[i] = start.m_dTarget[i] + from[i] - to[i];
}

int NavigationCommandOfKey(NavigationKey key, bool shift, bool ctrl) {
    switch (key) {
    case NavigationKey::kLeft:
        return shift ? ID_CAMERA_PAN_X_MINUS : ctrl ? 0 : ID_CAMERA_ROTATE_UP_LEFT;
    case NavigationKey::kUp:
        return shift ? ID_CAMERA_PAN_Y_PLUS : ctrl ? ID_CAMERA_ZOOM_OUT : ID_CAMERA_ROTATE_PLANE_UP;
    case NavigationKey::kRight:
        return shift ? ID_CAMERA_PAN_X_PLUS : ctrl ? 0 : ID_CAMERA_ROTATE_UP_RIGHT;
    case NavigationKey::kDown:
        return shift  ? ID_CAMERA_PAN_Y_MINUS
               : ctrl ? ID_CAMERA_ZOOM_IN
                      : ID_CAMERA_ROTATE_PLANE_DOWN;
    case NavigationKey::kHome:
        return shift || ctrl ? 0 : ID_VIEW_HOME;
    default:
        return 0;
    }
}
