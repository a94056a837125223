// The pane's camera: projections, eye, conversions and zoom-to-fit without GL.
#include "viewer/core/ViewCamera.h"

#include "viewer/core/CameraMath.h"
#include "viewer/core/Geometry.h"
#include "viewer/core/GlMatrix.h"
#include "viewer/core/ViewerState.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Floats are widened before subtracting, so large coordinates keep their precision; a box from
// (0,0,0) to (3,4,0) gives 5.
double SceneBox::Diagonal() const {
    if (empty)
        return 0.0;
    return VectorLength(static_cast<double>(maxPoint[0]) - minPoint[0],
                        static_cast<double>(maxPoint[1]) - minPoint[1],
                        static_cast<double>(maxPoint[2]) - minPoint[2]);
}

// The midpoint of each axis, or the origin for an empty box, so callers need no empty check.
void SceneBox::Centre(double out[3]) const {
    for (int i = 0; i < 3; ++i)
        out[i] = empty ? 0.0 : (static_cast<double>(minPoint[i]) + maxPoint[i]) / 2;
}

// Azimuth turns from +X towards +Y about Z and elevation rises from the XY plane. The result is
// unit length because cos²el(cos²az + sin²az) + sin²el = 1; azimuth 45 and elevation 45 give (0.5,
// 0.5, 0.707).
void EyeDirection(double azimuth, double elevation, double v[3]) {
    const double az = azimuth * std::numbers::pi / 180;
    const double el = elevation * std::numbers::pi / 180;
    v[0] = std::cos(el) * std::cos(az);
    v[1] = std::cos(el) * std::sin(az);
    v[2] = std::sin(el);
}

// With the default camera (target at the origin, distance 30, both angles 45) the eye is at (15,
// 15, 21.2).
void EyePoint(const ViewCamera& camera, double eye[3]) {
    double v[3];
    EyeDirection(camera.m_dAzimuth, camera.m_dElevation, v);
    for (int i = 0; i < 3; ++i)
        eye[i] = camera.m_dTarget[i] + camera.m_dDistance * v[i];
}

// The six axis views: the model axes on the picture's horizontal, vertical and depth directions,
// which bounds are exchanged, the rotations after the box and the light's side.
struct AxisView {
    int type;
    int h, v, depth; // model axis indices
    bool hExchanged, vExchanged, depthReversed;
    int rotations; // 0 none, 1 -90 about X, 2 then -90 about Z
    double side;   // the eye's side on the depth axis
};

// Each row matches the fields of AxisView; for example Front has X across, Z up, Y as depth, one
// rotation, and the eye on the -Y side.
static constexpr AxisView kAxisViews[] = {
    {kViewTop, 0, 1, 2, false, false, false, 0, 1},
    {kViewBottom, 0, 1, 2, false, true, true, 0, -1},
    {kViewFront, 0, 2, 1, false, false, false, 1, -1},
    {kViewBack, 0, 2, 1, true, false, true, 1, 1},
    {kViewRight, 1, 2, 0, false, false, false, 2, 1},
    {kViewLeft, 1, 2, 0, true, false, true, 2, -1},
};

// A linear search of the six rows; perspective, iso, cross-section and unknown types get nullptr.
static const AxisView* FindAxisView(int viewType) {
    for (const AxisView& a : kAxisViews)
        if (a.type == viewType)
            return &a;
    return nullptr;
}

// The region is 7 by 7 pixels, and only in a pick pass. The y is flipped with the camera's own
// height, because m_nPickY counts from the top and GL counts from the bottom.
static void ApplyPickMatrix(const ViewCamera& camera, double m[16], const int viewport[4]) {
    if (camera.m_bPickPass == 1)
        GlPickMatrix(m, camera.m_nPickX, camera.m_dViewportHeight - camera.m_nPickY, 7, 7,
                     viewport);
}

// z scales x and y by the zoom and, through the column-major translation slots 12 and 13, shifts
// by the negated pan.
static void ApplyScreenZoom(const ViewCamera& camera, double m[16]) {
    if (camera.m_bScreenZoom == 0)
        return;
    double z[16];
    GlIdentity(z);
    z[0] = z[5] = camera.m_fScreenZoom;
    z[12] = -camera.m_fScreenPanX;
    z[13] = -camera.m_fScreenPanY;
    GlMultiply(m, z);
}

// A directional light's position from its direction in the view's own axes (right, up, towards
// the eye).
static void LightFrom(const double toEye[3], const double up[3], double right, double above,
                      double towards, float position[4]) {
    // up × toEye gives the screen's right direction; for up +Y and toEye +Z it is +X. A w of 0
    // makes each light directional, so only the ratios of the three weights matter.
    double r[3];
    CrossProduct(up, toEye, &r[0], &r[1], &r[2]);
    for (int i = 0; i < 3; ++i)
        position[i] = static_cast<float>(right * r[i] + above * up[i] + towards * toEye[i]);
    position[3] = 0;
}

SceneLights ViewLights(const double toEye[3], const double up[3], bool shaped) {
    SceneLights l;
    if (!shaped) {
        // Single lighting keeps the defaults of SceneLights: key diffuse 1, fill off, ambient 0.2.
        LightFrom(toEye, up, 0, 0, 100000, l.keyPosition);
        return l;
    }
    // Key from the upper left, fill from the lower right, both mostly from the eye's side; the
    // fill leans off the view as far as the key, opposite, so with their shares the two pull no
    // face's normal off the view direction: the face seen head-on is the brightest.
    LightFrom(toEye, up, -0.6, 0.5, 1, l.keyPosition);
    // The sideways pulls cancel after normalising: the fill's 0.4 × 0.6 / 1.016 ≈ 0.236 matches
    // the key's 0.5 × 0.6 / 1.269 ≈ 0.236.
    LightFrom(toEye, up, 0.6, -0.5, 0.65, l.fillPosition);
    l.keyDiffuse = kKeyShare;
    l.fillDiffuse = kFillShare;
    l.ambient = kAmbientShare;
    return l;
}

// The lights of a view along the eye direction v with the camera's up: the up is made square to
// v first (an up along v is replaced by the Y axis, or the X axis when v runs along Y).
static void LightAlongEye(ProjectionSetup& s, const ViewCamera& camera, const double v[3]) {
    // Gram–Schmidt: the part of up along v is removed, then the rest is scaled to unit length.
    double up[3] = {camera.m_dUp[0], camera.m_dUp[1], camera.m_dUp[2]};
    double along = up[0] * v[0] + up[1] * v[1] + up[2] * v[2];
    double length = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (int i = 0; i < 3; ++i)
            up[i] -= along * v[i];
        length = VectorLength(up[0], up[1], up[2]);
        if (length >= 1e-9)
            break;
        // The fallback axis always succeeds on the second pass for a unit v. With Y and |v1| ≤ 0.9
        // the length left is at least sqrt(1 − 0.81) ≈ 0.44; with X, |v0| ≤ 0.44, so at least 0.9.
        // The division below therefore never divides by zero.
        const bool alongY = std::abs(v[1]) > 0.9;
        up[0] = alongY ? 1 : 0;
        up[1] = alongY ? 0 : 1;
        up[2] = 0;
        along = up[0] * v[0] + up[1] * v[1];
    }
    for (int i = 0; i < 3; ++i)
        up[i] /= length;
    s.light = true;
    // OR'ed in so that a two-sided flag the caller already set (perspective, full iso) is kept.
    s.twoSided = s.twoSided || g_bShapeLighting != 0;
    s.lights = ViewLights(v, up, g_bShapeLighting != 0);
}

// Steps are applied to m in a fixed order: pick matrix, then screen zoom, then the projection,
// then the look-at. The whole camera therefore ends up in this one matrix, and the model-view
// matrix can stay the identity.
ProjectionSetup ComputeProjection(const ViewCamera& camera, int viewType, const double t[3],
                                  double azimuth, double elevation, double dist, int full,
                                  const SceneBox& box, const int viewport[4]) {
    ProjectionSetup s;
    double* m = s.matrix;
    GlIdentity(m);
    const double aspect = camera.Aspect();
    double v[3];
    EyeDirection(azimuth, elevation, v);
    const double eye[3] = {t[0] + dist * v[0], t[1] + dist * v[1], t[2] + dist * v[2]};
    const double diagonal = box.Diagonal();
    double centre[3];
    box.Centre(centre);

    if (viewType == kViewPerspective) {
        s.valid = s.smoothShade = s.twoSided = s.frontFaceCcw = true;
        ApplyPickMatrix(camera, m, viewport);
        if (full == 1)
            ApplyScreenZoom(camera, m);
        LightAlongEye(s, camera, v);
        if (full == 0) {
            // The corner triad uses a fixed square aspect and fixed clip planes, whatever the
            // pane's size.
            GlPerspective(m, 40, 1, 0.01, 1000);
        } else {
            // With distance 30 the planes are at 1 and 2400. A scene whose diagonal is 10000
            // pushes the far plane to 5000.
            const double zNear = std::max(dist / 30, 0.01);
            const double zFar = std::max(80 * dist, diagonal / 2);
            GlPerspective(m, 40, aspect, zNear, zFar);
        }
        GlLookAt(m, eye[0], eye[1], eye[2], t[0], t[1], t[2], camera.m_dUp[0], camera.m_dUp[1],
                 camera.m_dUp[2]);
        return s;
    }
    if (viewType == kViewIso) {
        s.valid = s.smoothShade = s.frontFaceCcw = true;
        // A box point is at most |centre − t| + diagonal/2 from the target, and the eye is dist
        // from the target, so R reaches past the whole box; near is 0 at the eye.
        const double R =
            VectorLength(centre[0] - t[0], centre[1] - t[1], centre[2] - t[2]) + diagonal + dist;
        if (full == 1) {
            ApplyPickMatrix(camera, m, viewport);
            ApplyScreenZoom(camera, m);
            s.twoSided = true;
            LightAlongEye(s, camera, v);
            // The half-height is 0.45 × dist, so the visible height is 0.9 × dist: 27 units at
            // distance 30.
            GlOrtho(m, -0.45 * aspect * dist, 0.45 * aspect * dist, -0.45 * dist, 0.45 * dist, 0,
                    R);
            GlLookAt(m, eye[0], eye[1], eye[2], t[0], t[1], t[2], camera.m_dUp[0], camera.m_dUp[1],
                     camera.m_dUp[2]);
        } else {
            GlOrtho(m, -0.45, 0.45, -0.45, 0.45, -1000, 1000);
            // The corner form looks at the origin rather than t.
            GlLookAt(m, eye[0], eye[1], eye[2], 0, 0, 0, camera.m_dUp[0], camera.m_dUp[1],
                     camera.m_dUp[2]);
        }
        return s;
    }
    if (viewType == kViewCrossSection) {
        s.valid = true;
        const double* n = g_dXSectNormal;
        double up[3];
        CrossSectionUp(n, up);
        if (full == 1) {
            ApplyPickMatrix(camera, m, viewport);
            ApplyScreenZoom(camera, m);
            GlOrtho(m, -0.45 * aspect * dist, 0.45 * aspect * dist, -0.45 * dist, 0.45 * dist,
                    -50000, 50000);
            double P[3];
            ShiftedCrossSectionPoint(P);
            // If the line through the target along n misses the plane (n near zero), X stays at
            // the target.
            double X[3] = {t[0], t[1], t[2]};
            IntersectLinePlane(t, n, n[0], n[1], n[2], -(n[0] * P[0] + n[1] * P[1] + n[2] * P[2]),
                               &X[0], &X[1], &X[2]);
            // The eye is 5 behind X along −n and looks along +n. The ±50000 depth keeps that small
            // offset from clipping the scene. This view sets no lights or shading flags.
            GlLookAt(m, X[0] - 5 * n[0], X[1] - 5 * n[1], X[2] - 5 * n[2], X[0] + 5 * n[0],
                     X[1] + 5 * n[1], X[2] + 5 * n[2], up[0], up[1], up[2]);
        } else {
            GlOrtho(m, -0.45, 0.45, -0.45, 0.45, -1000, 1000);
            GlLookAt(m, -n[0], -n[1], -n[2], 0, 0, 0, up[0], up[1], up[2]);
        }
        return s;
    }
    const AxisView* a = FindAxisView(viewType);
    if (!a)
        return s;
    s.valid = s.smoothShade = s.frontFaceCcw = true;
    // The ortho window is centred on the target's coordinates along the picture's horizontal and
    // vertical axes. Width is aspect × dist and height is dist, so in these views the distance is
    // the visible height.
    const double h = t[a->h], vv = t[a->v];
    const double o[3] = {centre[a->h] - h, centre[a->v] - vv, centre[a->depth]};
    const double R = VectorLength(o[0], o[1], o[2]) + diagonal + camera.m_dDistance;
    ApplyPickMatrix(camera, m, viewport);
    double left, right, bottom, top, zNear, zFar;
    if (full == 1) {
        const double w = aspect * dist;
        left = h - w / 2, right = h + w / 2, bottom = vv - dist / 2, top = vv + dist / 2;
        zNear = -R, zFar = R;
    } else {
        left = -dist / 2, right = dist / 2, bottom = -dist / 2, top = dist / 2;
        zNear = -100, zFar = 100;
    }
    // Swapping bounds mirrors the picture. Back and Left swap left/right and near/far, so they are
    // seen from the positive side with the horizontal axis running leftwards; Bottom flips the
    // vertical axis instead.
    if (a->hExchanged)
        std::swap(left, right);
    if (a->vExchanged)
        std::swap(bottom, top);
    if (a->depthReversed)
        std::swap(zNear, zFar);
    GlOrtho(m, left, right, bottom, top, zNear, zFar);
    if (a->rotations >= 1)
        GlRotate(m, -90, 1, 0, 0);
    // The last rotation is applied to the vertex first. With both rotations, (x, y, z) reaches the
    // ortho as (y, z, x): Y across, Z up and X towards the eye, matching Right and Left.
    if (a->rotations >= 2)
        GlRotate(m, -90, 0, 0, 1);
    double toEye[3] = {0, 0, 0}, up[3] = {0, 0, 0};
    // toEye and up are unit model axes, so the lights sit in model space. up is negated when the
    // vertical bounds were swapped (Bottom's screen up is −Y).
    toEye[a->depth] = a->side;
    up[a->v] = a->vExchanged ? -1 : 1;
    s.light = true;
    // Faces seen from their backs (a fill wound clockwise) are lit as well as their fronts.
    s.twoSided = g_bShapeLighting != 0;
    s.lights = ViewLights(toEye, up, g_bShapeLighting != 0);
    return s;
}

// The viewport sizes are truncated to whole pixels, and the full form is always used.
ProjectionSetup PictureProjection(const ViewCamera& camera, const SceneBox& box) {
    const int viewport[4] = {0, 0, static_cast<int>(camera.m_dViewportWidth),
                             static_cast<int>(camera.m_dViewportHeight)};
    return ComputeProjection(camera, camera.m_nViewType, camera.m_dTarget, camera.m_dAzimuth,
                             camera.m_dElevation, camera.m_dDistance, 1, box, viewport);
}

bool PictureProjectionState(const ViewCamera& camera, const SceneBox& box, ProjectionState* state) {
    ViewCamera picture = camera;
    // The copy drops the pick pass, so the state describes the whole picture and not the 7 by 7
    // pick region.
    picture.m_bPickPass = 0;
    const ProjectionSetup setup = PictureProjection(picture, box);
    if (!setup.valid)
        return false;
    *state = ProjectionState{};
    GlIdentity(state->modelView);
    std::copy(setup.matrix, setup.matrix + 16, state->projection);
    state->viewport[2] = static_cast<int>(camera.m_dViewportWidth);
    state->viewport[3] = static_cast<int>(camera.m_dViewportHeight);
    return true;
}

bool SceneGraphEye(const ViewCamera& camera, double eye[3]) {
    if (camera.m_nViewType == kViewPerspective || camera.m_nViewType == kViewIso) {
        EyePoint(camera, eye);
        return true;
    }
    const AxisView* a = FindAxisView(camera.m_nViewType);
    if (!a)
        return false;
    for (int i = 0; i < 3; ++i)
        eye[i] = camera.m_dTarget[i];
    // The eye moves only along depth. For Front, with target (1, 2, 3) and distance 30, the eye is
    // at (1, −28, 3).
    eye[a->depth] += a->side * camera.m_dDistance;
    return true;
}

// The cross-section also falls through to 1.
float SceneGraphZoomFactor(const ViewCamera& camera) {
    if (camera.m_nViewType == kViewPerspective || camera.m_nViewType == kViewIso)
        return camera.m_fScreenZoom;
    return 1.0f;
}

int IntersectLinePlane(const double P[3], const double D[3], double a, double b, double c, double d,
                       double* ox, double* oy, double* oz) {
    // The parallel test is on the raw dot product. With a short direction or normal vector, the
    // line counts as parallel sooner.
    const double denominator = a * D[0] + b * D[1] + c * D[2];
    if (std::fabs(denominator) <= 0.00001)
        return 0;
    // s solves a(P + sD) + … + d = 0. For P = (0, 0, 5), D = (0, 0, −1) and the plane z = 0, the
    // denominator is −1 and s = 5, giving (0, 0, 0).
    const double s = -(a * P[0] + b * P[1] + c * P[2] + d) / denominator;
    *ox = P[0] + s * D[0];
    *oy = P[1] + s * D[1];
    *oz = P[2] + s * D[2];
    return 1;
}

void CrossSectionUp(const double n[3], double up[3]) {
    const double ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
    const double m = std::max(ax, std::max(ay, az));
    up[0] = up[1] = up[2] = 0;
    // Picks the first of Z, Y, X whose component is below 90% of the largest one, so up is never
    // the dominant axis. n = (0, 0, 1) gives +Y. A diagonal or zero normal leaves none below and
    // gets Z.
    if (az < 0.9 * m)
        up[2] = 1;
    else if (ay < 0.9 * m)
        up[1] = 1;
    else if (ax < 0.9 * m)
        up[0] = 1;
    else
        up[2] = 1;
}

// The near-plane point under the window point (x, y from the top) in the projection of
// `viewType` with the camera's own values.
static bool NearPoint(const ViewCamera& camera, int viewType, const SceneBox& box, int x, int y,
                      double q[3]) {
    const int viewport[4] = {0, 0, static_cast<int>(camera.m_dViewportWidth),
                             static_cast<int>(camera.m_dViewportHeight)};
    const ProjectionSetup s =
        ComputeProjection(camera, viewType, camera.m_dTarget, camera.m_dAzimuth,
                          camera.m_dElevation, camera.m_dDistance, 1, box, viewport);
    double identity[16];
    GlIdentity(identity);
    // Window depth 0 with an identity model view unprojects to the near plane. The y is flipped
    // from top-based to GL's bottom-based rows.
    return GlUnProject(x, viewport[3] - y, 0, identity, s.matrix, viewport, &q[0], &q[1], &q[2]);
}

int ScreenToWorldPerspective(const ViewCamera& camera, const SceneBox& box, int x, int y,
                             double* ox, double* oy, double* oz) {
    double q[3], eye[3];
    if (!NearPoint(camera, kViewPerspective, box, x, y, q))
        return 0;
    EyePoint(camera, eye);
    // The ray from the eye through the cursor's near point is taken to the camera distance. At the
    // window centre this lands on the target.
    double dir[3] = {q[0] - eye[0], q[1] - eye[1], q[2] - eye[2]};
    NormalizeVector(&dir[0], &dir[1], &dir[2]);
    *ox = eye[0] + dir[0] * camera.m_dDistance;
    *oy = eye[1] + dir[1] * camera.m_dDistance;
    *oz = eye[2] + dir[2] * camera.m_dDistance;
    return 1;
}

int ScreenToWorldIso(const ViewCamera& camera, const SceneBox& box, int x, int y, double* ox,
                     double* oy, double* oz) {
    double q[3], eye[3];
    if (!NearPoint(camera, kViewIso, box, x, y, q))
        return 0;
    EyePoint(camera, eye);
    const double* t = camera.m_dTarget;
    // The iso projection is orthographic, so cursor rays run along the view direction n from the
    // near point. The plane has the same normal and passes through the target.
    const double n[3] = {t[0] - eye[0], t[1] - eye[1], t[2] - eye[2]};
    return IntersectLinePlane(q, n, n[0], n[1], n[2], -(n[0] * t[0] + n[1] * t[1] + n[2] * t[2]),
                              ox, oy, oz);
}

int ScreenToWorldCrossSection(const ViewCamera& camera, const SceneBox& box, int x, int y,
                              double* ox, double* oy, double* oz) {
    double q[3];
    if (!NearPoint(camera, kViewCrossSection, box, x, y, q))
        return 0;
    const double* n = g_dXSectNormal;
    double P[3];
    ShiftedCrossSectionPoint(P);
    // The cursor ray runs along the section normal onto the shifted section plane.
    return IntersectLinePlane(q, n, n[0], n[1], n[2], -(n[0] * P[0] + n[1] * P[1] + n[2] * P[2]),
                              ox, oy, oz);
}

// Whether every corner of the box lands inside the viewport under the perspective projection of
// the camera at `distance`; a corner behind the eye does not.
static bool CornersFit(const ViewCamera& camera, const SceneBox& fit, const SceneBox& scene,
                       double distance) {
    const int viewport[4] = {0, 0, static_cast<int>(camera.m_dViewportWidth),
                             static_cast<int>(camera.m_dViewportHeight)};
    const ProjectionSetup s =
        ComputeProjection(camera, kViewPerspective, camera.m_dTarget, camera.m_dAzimuth,
                          camera.m_dElevation, distance, 1, scene, viewport);
    double identity[16];
    GlIdentity(identity);
    for (int corner = 0; corner < 8; ++corner) {
        const double p[3] = {(corner & 1) ? fit.maxPoint[0] : fit.minPoint[0],
                             (corner & 2) ? fit.maxPoint[1] : fit.minPoint[1],
                             (corner & 4) ? fit.maxPoint[2] : fit.minPoint[2]};
        double wx, wy, wz;
        if (!GlProject(p[0], p[1], p[2], identity, s.matrix, viewport, &wx, &wy, &wz))
            return false;
        // A corner at or behind the eye projects mirrored; it never fits.
        double clipW = 0;
        // Row 3 of the column-major matrix (elements 3, 7, 11, 15) gives clip w. w ≤ 0 means the
        // corner is at or behind the eye.
        for (int i = 0; i < 3; ++i)
            clipW += s.matrix[4 * i + 3] * p[i];
        clipW += s.matrix[15];
        if (!(clipW > 0) || !std::isfinite(wx) || !std::isfinite(wy))
            return false;
        // Truncated to whole pixels, the ends included.
        const double px = std::trunc(wx), py = std::trunc(wy);
        // A corner exactly on the right or top edge (px equal to the width) still fits; NaN
        // coordinates fail the isfinite test above.
        if (px < 0 || py < 0 || px > viewport[2] || py > viewport[3])
            return false;
    }
    return true;
}

double ZoomFitDistance(const ViewCamera& camera, const SceneBox& fit, const SceneBox& scene) {
    const double dx = static_cast<double>(fit.maxPoint[0]) - fit.minPoint[0];
    const double dy = static_cast<double>(fit.maxPoint[1]) - fit.minPoint[1];
    const double dz = static_cast<double>(fit.maxPoint[2]) - fit.minPoint[2];
    double distance;
    const int type = camera.m_nViewType;
    // These three views are all fitted with the perspective projection, since CornersFit always
    // uses it.
    if (type == kViewPerspective || type == kViewIso || type == kViewCrossSection) {
        const double diagonal = VectorLength(dx, dy, dz);
        float f = 10.0f;
        // The loop ends where a corner falls outside; the cap keeps a box that never does (a
        // point) from shrinking f without end.
        for (int step = 0; step < 400; ++step) {
            // f shrinks by 0.8 after each trial, so at the break f is 0.8 × the first failing
            // factor.
            distance = diagonal * f;
            f = f * 0.8f;
            if (!CornersFit(camera, fit, scene, distance))
                break;
        }
        // If the first failing factor is 10 × 0.8⁵ ≈ 3.28, f is 2.62 and the distance is 2.62 /
        // 0.6 ≈ 4.37 diagonals. A box that fails at once gets 13.3 diagonals.
        distance = diagonal * f / 0.6;
    } else {
        const double a = camera.Aspect();
        // The maximum covers every axis view at once: X or Y across (over the aspect) and Y or Z
        // up. With aspect 2 and extents 10, 4, 3 it is max(5, 2, 4, 3) = 5, giving 5.25.
        distance = 1.05 * std::max(std::max(dx / a, dy / a), std::max(dy, dz));
    }
    // The negated test also floors a NaN distance.
    if (!(distance >= kMinimumFitDistance))
        distance = kMinimumFitDistance;
    return distance;
}
