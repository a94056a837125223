// The cap over a closed mesh's section cut: the plane's area inside the solid, filled in a shade
// of the mesh's colour and hatched, so a cut solid reads as solid and not as a hollow shell.
//
// The area comes from the stencil buffer. With the clip plane on, every face left on the kept
// side inverts the stencil of the pixels it covers (no colour, no depth, no depth test). A ray
// through a pixel meets the kept faces only on the kept side of the point where it meets the
// plane, so it crosses them an odd number of times exactly when that point lies inside the
// closed solid. A square on the plane, large enough to cover the cut, is then drawn with the
// depth test where the stencil is odd. The winding of the faces plays no part, so meshes wound
// either way are capped alike. Only the window rectangle of the mesh's box is cleared and
// drawn, so the cost follows the mesh's size on screen and other meshes' bits stay out.
//
// The ray really starts at the near plane: when that plane passes through the solid (the eye
// inside or close to it), the kept faces between the eye and the near plane are clipped away
// and the parity turns over wherever the near plane's point lies inside the solid and on the
// kept side. That is put right rather than the cap left out, since a camera inside a cut part
// is just where the cap matters: a second stencil bit takes the parity of all the faces (the
// near plane's point inside the solid), and a square on the near plane, clipped to the kept
// side, turns the first bit over where that bit is set. It costs one more pass over the faces
// only in frames where the near plane crosses the mesh's box. The far plane is not put right
// the same way (it would need the inside of its own point); a box the far plane crosses, which
// the views' depth ranges leave to scenes far larger than the eye's distance, gets no cap.
#include "scenegraph/elements/ZelTriMesh.h"

#include "scenegraph/elements/ZelGlHelpers.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

// The fill is the colour a little darker than a lit face seen square on; the hatch over it is
// darker still, or lighter on dark colours, where darker would not show.
constexpr float kFillShade = 0.8f;
constexpr float kHatchShade = 0.45f;
constexpr float kDarkBelow = 0.25f; // luminance under which the hatch lightens
constexpr float kHatchLighten = 0.5f;
constexpr int kHatchSpacing = 8; // pixels between the hatch's diagonal lines

// A 32 x 32 polygon stipple of one-pixel diagonal lines, the first row at the bottom, the left
// pixel in each byte's high bit.
const std::array<GLubyte, 128>& HatchPattern() {
    static const std::array<GLubyte, 128> pattern = [] {
        std::array<GLubyte, 128> p{};
        for (int row = 0; row < 32; ++row) {
            for (int x = 0; x < 32; ++x) {
                if ((x + row) % kHatchSpacing == 0) {
                    p[static_cast<size_t>(row * 4 + x / 8)] |=
                        static_cast<GLubyte>(0x80u >> (x % 8));
                }
            }
        }
        return p;
    }();
    return pattern;
}

struct Shades {
    float fill[3];
    float hatch[3];
};

Shades CapShades(const float color[3]) {
    Shades s{};
    const float luminance = 0.299f * color[0] + 0.587f * color[1] + 0.114f * color[2];
    for (int i = 0; i < 3; ++i) {
        s.fill[i] = color[i] * kFillShade;
        s.hatch[i] = luminance < kDarkBelow ? s.fill[i] + (1.0f - s.fill[i]) * kHatchLighten
                                            : color[i] * kHatchShade;
    }
    return s;
}

// The window rectangle (x, y, width, height) that covers the box's eight corners under the
// current matrices, within the viewport; the whole viewport when a corner lies behind the eye.
std::array<GLint, 4> WindowRectangle(const float low[3], const float high[3]) {
    GLdouble model[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const std::array<GLint, 4> whole = {viewport[0], viewport[1], viewport[2], viewport[3]};
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    for (int corner = 0; corner < 8; ++corner) {
        const double p[4] = {(corner & 1) ? high[0] : low[0], (corner & 2) ? high[1] : low[1],
                             (corner & 4) ? high[2] : low[2], 1.0};
        double eye[4], clip[4];
        for (int r = 0; r < 4; ++r) {
            eye[r] = model[r] * p[0] + model[4 + r] * p[1] + model[8 + r] * p[2] + model[12 + r];
        }
        for (int r = 0; r < 4; ++r) {
            clip[r] = projection[r] * eye[0] + projection[4 + r] * eye[1] +
                      projection[8 + r] * eye[2] + projection[12 + r] * eye[3];
        }
        if (!(clip[3] > 0.0)) {
            return whole;
        }
        const double wx = viewport[0] + (clip[0] / clip[3] + 1.0) * 0.5 * viewport[2];
        const double wy = viewport[1] + (clip[1] / clip[3] + 1.0) * 0.5 * viewport[3];
        x0 = std::min(x0, wx);
        y0 = std::min(y0, wy);
        x1 = std::max(x1, wx);
        y1 = std::max(y1, wy);
    }
    const double left = std::max<double>(viewport[0], std::floor(x0) - 1);
    const double bottom = std::max<double>(viewport[1], std::floor(y0) - 1);
    const double right = std::min<double>(viewport[0] + viewport[2], std::ceil(x1) + 1);
    const double top = std::min<double>(viewport[1] + viewport[3], std::ceil(y1) + 1);
    if (!(right > left && top > bottom)) {
        return {viewport[0], viewport[1], 0, 0};
    }
    return {static_cast<GLint>(left), static_cast<GLint>(bottom), static_cast<GLint>(right - left),
            static_cast<GLint>(top - bottom)};
}

// Where the near and far planes lie against the box, from the eight corners in clip
// coordinates (in front of the near plane where z + w < 0, beyond the far one where w - z < 0).
struct DepthRange {
    bool allBeforeNear = true; // the whole box is clipped away by the near plane
    bool nearCuts = false;     // some corner lies in front of the near plane
    bool farCuts = false;      // some corner lies beyond the far plane
};

DepthRange BoxAgainstDepthPlanes(const float low[3], const float high[3]) {
    GLdouble model[16], projection[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    DepthRange range;
    for (int corner = 0; corner < 8; ++corner) {
        const double p[3] = {(corner & 1) ? high[0] : low[0], (corner & 2) ? high[1] : low[1],
                             (corner & 4) ? high[2] : low[2]};
        double eye[4], clip[4];
        for (int r = 0; r < 4; ++r) {
            eye[r] = model[r] * p[0] + model[4 + r] * p[1] + model[8 + r] * p[2] + model[12 + r];
        }
        for (int r = 0; r < 4; ++r) {
            clip[r] = projection[r] * eye[0] + projection[4 + r] * eye[1] +
                      projection[8 + r] * eye[2] + projection[12 + r] * eye[3];
        }
        const bool beforeNear = clip[2] + clip[3] < 0.0;
        range.allBeforeNear = range.allBeforeNear && beforeNear;
        range.nearCuts = range.nearCuts || beforeNear;
        range.farCuts = range.farCuts || clip[3] - clip[2] < 0.0;
    }
    return range;
}

// The inverse of a 4 x 4 matrix in OpenGL's column order; false when it has none.
bool Inverse(const double m[16], double out[16]) {
    double a[4][8];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            a[r][c] = m[c * 4 + r];
            a[r][4 + c] = r == c ? 1.0 : 0.0;
        }
    }
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r) {
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) {
                pivot = r;
            }
        }
        if (!(std::fabs(a[pivot][c]) > 1e-300)) {
            return false;
        }
        std::swap(a[c], a[pivot]);
        const double d = a[c][c];
        for (double& x : a[c]) {
            x /= d;
        }
        for (int r = 0; r < 4; ++r) {
            if (r != c) {
                const double f = a[r][c];
                for (int k = 0; k < 8; ++k) {
                    a[r][k] -= f * a[c][k];
                }
            }
        }
    }
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out[c * 4 + r] = a[r][4 + c];
        }
    }
    return true;
}

// A square covering the window just beyond the near plane, sent in eye coordinates (the
// model-view matrix the identity), so the clip plane, kept in eye coordinates, cuts it where
// it cuts the near plane. False when the projection has no inverse.
bool SendNearSquare() {
    GLdouble projection[16], inverse[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    if (!Inverse(projection, inverse)) {
        return false;
    }
    // Far enough past the near plane that float rounding keeps it inside the depth range.
    constexpr double kPastNear = -1.0 + 1e-4;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glBegin(GL_QUADS);
    const int corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& q : corners) {
        const double ndc[4] = {static_cast<double>(q[0]), static_cast<double>(q[1]), kPastNear,
                               1.0};
        double e[4];
        for (int r = 0; r < 4; ++r) {
            e[r] = inverse[r] * ndc[0] + inverse[4 + r] * ndc[1] + inverse[8 + r] * ndc[2] +
                   inverse[12 + r] * ndc[3];
        }
        // The same point with a positive w, so the clip plane's test keeps its sense.
        const double sign = e[3] < 0 ? -1.0 : 1.0;
        glVertex4d(sign * e[0], sign * e[1], sign * e[2], sign * e[3]);
    }
    glEnd();
    glPopMatrix();
    return true;
}

// A square on the plane around the box's centre, its half side the box's half diagonal: every
// point of the plane inside the box lies in it.
void SendCapSquare(const ZelSectionPlane& plane, const float low[3], const float high[3]) {
    const double n[3] = {plane.normal.x, plane.normal.y, plane.normal.z};
    double c[3], half = 0;
    for (int i = 0; i < 3; ++i) {
        c[i] = 0.5 * (static_cast<double>(low[i]) + high[i]);
        const double h = 0.5 * (static_cast<double>(high[i]) - low[i]);
        half += h * h;
    }
    half = std::sqrt(half) * 1.01 + 1e-6;
    const double side = n[0] * c[0] + n[1] * c[1] + n[2] * c[2] + plane.d;
    for (int i = 0; i < 3; ++i) {
        c[i] -= side * n[i];
    }
    // Two unit axes in the plane: u across the normal's smallest component, v = n x u.
    const int k = std::fabs(n[0]) <= std::fabs(n[1]) && std::fabs(n[0]) <= std::fabs(n[2]) ? 0
                  : std::fabs(n[1]) <= std::fabs(n[2])                                     ? 1
                                                                                           : 2;
    double a[3] = {0, 0, 0};
    a[k] = 1;
    double u[3] = {n[1] * a[2] - n[2] * a[1], n[2] * a[0] - n[0] * a[2], n[0] * a[1] - n[1] * a[0]};
    const double ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (double& x : u) {
        x /= ul;
    }
    const double v[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2],
                         n[0] * u[1] - n[1] * u[0]};
    // The cut face looks out of the kept material, against the plane's normal.
    glNormal3d(-n[0], -n[1], -n[2]);
    glBegin(GL_QUADS);
    const int corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& q : corners) {
        glVertex3d(c[0] + half * (q[0] * u[0] + q[1] * v[0]),
                   c[1] + half * (q[0] * u[1] + q[1] * v[1]),
                   c[2] + half * (q[0] * u[2] + q[1] * v[2]));
    }
    glEnd();
}

} // namespace

bool ZelTriMesh::IsClosedSolid() {
    DrawCache& draw = Drawing();
    if (!draw.closedKnown) {
        bool closed = triangleCount > 0;
        bool first = true;
        ForEachTriangle([&](const ZelTriangle* t) {
            closed = closed && t->HasAllNeighbours();
            for (int c = 0; c < 3; ++c) {
                const ZelPoint p = CornerOf(t, c);
                const float xyz[3] = {p.x, p.y, p.z};
                for (int i = 0; i < 3; ++i) {
                    draw.boxLow[i] = first ? xyz[i] : std::min(draw.boxLow[i], xyz[i]);
                    draw.boxHigh[i] = first ? xyz[i] : std::max(draw.boxHigh[i], xyz[i]);
                }
                first = false;
            }
        });
        draw.closed = closed;
        draw.closedKnown = true;
    }
    return draw.closed;
}

void ZelTriMesh::DrawSectionCap(const ZelSectionPlane& plane, ZelShadeMode look, bool blended) {
    if (!IsClosedSolid()) {
        return;
    }
    const DrawCache& draw = Drawing();
    // A plane that misses the box cuts nothing.
    bool positive = false, negative = false;
    for (int corner = 0; corner < 8; ++corner) {
        const ZelPoint p((corner & 1) ? draw.boxHigh[0] : draw.boxLow[0],
                         (corner & 2) ? draw.boxHigh[1] : draw.boxLow[1],
                         (corner & 4) ? draw.boxHigh[2] : draw.boxLow[2]);
        (plane.Side(p) >= 0 ? positive : negative) = true;
    }
    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    if (!positive || !negative || stencilBits < 1) {
        return;
    }
    const DepthRange depth = BoxAgainstDepthPlanes(draw.boxLow, draw.boxHigh);
    if (depth.allBeforeNear || depth.farCuts || (depth.nearCuts && stencilBits < 2)) {
        return;
    }
    const std::array<GLint, 4> rect = WindowRectangle(draw.boxLow, draw.boxHigh);
    if (rect[2] <= 0 || rect[3] <= 0) {
        return;
    }
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT |
                 GL_SCISSOR_BIT | GL_POLYGON_STIPPLE_BIT | GL_POLYGON_BIT | GL_CURRENT_BIT |
                 GL_LIGHTING_BIT | GL_TRANSFORM_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(rect[0], rect[1], rect[2], rect[3]);
    glStencilMask(~0u);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);

    // The parity of the kept faces over each pixel.
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 0, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INVERT);
    // The caller's clip plane is off where only the outline is drawn.
    ZelEnableClipPlane(plane);
    auto sendFaces = [this, look] {
        if (look == ZelFlatShading) {
            DrawFlat();
        } else {
            DrawStrips();
        }
    };
    glStencilMask(1u);
    sendFaces();
    if (depth.nearCuts) {
        // Bit 2: inside the solid at the near plane. Then bit 1 turned over where that point
        // is inside and on the kept side.
        glDisable(GL_CLIP_PLANE0);
        glStencilMask(2u);
        sendFaces();
        glEnable(GL_CLIP_PLANE0);
        glStencilMask(1u);
        glStencilFunc(GL_EQUAL, 2, 2);
        if (!SendNearSquare()) {
            glPopAttrib();
            glPopClientAttrib();
            return;
        }
    }

    // The cap where the parity is odd, on the plane itself, so the clip plane stays off for it.
    glDisable(GL_CLIP_PLANE0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(blended ? GL_FALSE : GL_TRUE);
    if (blended) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glStencilFunc(GL_EQUAL, 1, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    // A little behind the plane, so the outline drawn on it afterwards shows over the cap.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 1.0f);
    // Hidden lines show the cut in the background colour with the hatch in the line colour.
    const bool hiddenLines = look == ZelHiddenLines;
    const Shades shades = CapShades(externalColor);
    const float alpha = blended ? transparency : 1.0f;
    const float* fill = hiddenLines ? backgroundColor : shades.fill;
    const float* hatch = hiddenLines ? externalColor : shades.hatch;
    glColor4f(fill[0], fill[1], fill[2], alpha);
    SendCapSquare(plane, draw.boxLow, draw.boxHigh);
    glEnable(GL_POLYGON_STIPPLE);
    glPolygonStipple(HatchPattern().data());
    glColor4f(hatch[0], hatch[1], hatch[2], alpha);
    SendCapSquare(plane, draw.boxLow, draw.boxHigh);
    glPopAttrib();
    glPopClientAttrib();
}
