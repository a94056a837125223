// The colours of a flat fill (a solid, a solid hatch, a filled letter) kept readable on the
// background, as lines are: a drawing's fill is read like its lines, and a dark colour on a dark
// background vanishes alike. Only what the lights make of the colour is seen, so the share of the
// light that reaches the fill's plane is read from the lights in force and the colour moved until
// that share of it stands out. Nothing is stored: the background and the lights are the frame's.
// Solids and curved surfaces keep their colours; their shading already sets their faces apart.
// So do see-through fills, which show what lies behind them, and fills whose hue alone tells
// them from the background.
#include "scenegraph/elements/ZelTriMesh.h"

#include "scenegraph/geometry/ZelReadableColor.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

// A fill's vertices lie this close to its plane, as a share of their distance from its first
// corner.
constexpr double kFlatWithin = 1e-4;
constexpr double kFloatRounding = 1e-6; // a few units in the last place of a float
// A colour this far from the background stays as it is whatever the light does to it, so the
// lights need not be read.
constexpr float kFarFromBackground = 2.5f * kZelMinLineContrast;
constexpr GLenum kLights[] = {GL_LIGHT0, GL_LIGHT1};
// A surface drawn in the transparent pass (as the drawing's own threshold) shows what lies
// behind it, so its colour alone is not what is seen; it keeps it.
constexpr float kSeeThroughBelow = 0.95f;
// A fill whose lit colour lies this far from the background's in some channel stands out by its
// hue whatever their luminances: a saturated red on the default dark blue is plain to see, and
// moving it towards white would only wash it out.
constexpr float kHueApart = 0.5f;

// The share of each channel that the lights in force give a surface of unit normal `n` (eye
// coordinates) whose ambient and diffuse colour is white: the scene's ambient light and each
// light's ambient and diffuse parts, as the fixed lighting adds them.
void LitShare(const double n[3], float lit[3]) {
    GLfloat ambient[4] = {0, 0, 0, 1};
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
    for (int c = 0; c < 3; ++c)
        lit[c] = ambient[c];
    for (GLenum light : kLights) {
        if (!glIsEnabled(light))
            continue;
        GLfloat position[4], diffuse[4], own[4];
        glGetLightfv(light, GL_POSITION, position);
        glGetLightfv(light, GL_DIFFUSE, diffuse);
        glGetLightfv(light, GL_AMBIENT, own);
        const double length = std::sqrt(position[0] * position[0] + position[1] * position[1] +
                                        position[2] * position[2]);
        const double facing =
            length > 0 ? (n[0] * position[0] + n[1] * position[1] + n[2] * position[2]) / length
                       : 0.0;
        for (int c = 0; c < 3; ++c)
            lit[c] += own[c] + diffuse[c] * static_cast<float>(std::max(0.0, facing));
    }
}

// Whether what the lights make of `color` stands apart from the background by its hue.
bool StandsApartInHue(const float color[3], const float lit[3], const float background[3]) {
    for (int c = 0; c < 3; ++c)
        if (std::fabs(std::min(color[c] * lit[c], 1.0f) - background[c]) >= kHueApart)
            return true;
    return false;
}

// `color` as it is when it stands apart from the background by its hue, else as readable as a
// line would be.
void ReadableFillColor(const float color[3], const float lit[3], const float background[3],
                       float out[3]) {
    if (StandsApartInHue(color, lit, background))
        std::copy(color, color + 3, out);
    else
        ZelReadableLitColor(color, lit, background, out);
}

} // namespace

bool ZelTriMesh::IsPlanar() {
    DrawCache& draw = Drawing();
    if (draw.planarKnown)
        return draw.planar;
    draw.planarKnown = true;
    draw.planar = false;
    const ZelTriangle* first = triangleList.IsEmpty() ? nullptr : triangleList[0];
    if (first == nullptr)
        return false;
    const ZelUnitNormal& n = first->faceNormal;
    if (!(std::fabs(n.x * n.x + n.y * n.y + n.z * n.z - 1.0f) < 1e-3f))
        return false;
    const ZelPoint o = CornerOf(first, 0);
    // Over the vertex array, which a solid or a curved surface leaves within its first few
    // vertices, so only fills are walked to the end. A vertex counts as in the plane when it
    // lies within kFlatWithin of its distance from the first corner off it.
    const size_t count = std::min(UsedVertexCount(), vertexArray.size());
    for (size_t i = 0; i < count; ++i) {
        const ZelVertex& p = vertexArray[i];
        const double dx = static_cast<double>(p.x) - o.x, dy = static_cast<double>(p.y) - o.y,
                     dz = static_cast<double>(p.z) - o.z;
        const double off = n.x * dx + n.y * dy + n.z * dz;
        // Far from the origin a float's own rounding counts too.
        const double size = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z),
                                      std::fabs(o.x), std::fabs(o.y), std::fabs(o.z)});
        if (std::fabs(off) >
            kFlatWithin * std::sqrt(dx * dx + dy * dy + dz * dz) + kFloatRounding * size)
            return false;
    }
    draw.planar = true;
    draw.planeNormal[0] = n.x;
    draw.planeNormal[1] = n.y;
    draw.planeNormal[2] = n.z;
    return true;
}

void ZelTriMesh::LitSurfaceColors(float front[3], float back[3]) {
    std::copy(externalColor, externalColor + 3, front);
    std::copy(internalColor, internalColor + 3, back);
    if (transparency < kSeeThroughBelow)
        return;
    if (ZelContrast(externalColor, backgroundColor) >= kFarFromBackground &&
        ZelContrast(internalColor, backgroundColor) >= kFarFromBackground)
        return;
    if (!IsPlanar())
        return;
    // The plane's normal in eye coordinates (the model-view matrix of a node turns and moves,
    // so its upper left part carries normals).
    const float* m = Drawing().planeNormal;
    GLdouble mv[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    double n[3];
    for (int r = 0; r < 3; ++r)
        n[r] = mv[r] * m[0] + mv[4 + r] * m[1] + mv[8 + r] * m[2];
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(length > 0))
        return;
    for (double& x : n)
        x /= length;
    // Both sides are lit (ZelLitSurfaceScope), the back under the reversed normal.
    const double reversed[3] = {-n[0], -n[1], -n[2]};
    float litFront[3], litBack[3];
    LitShare(n, litFront);
    LitShare(reversed, litBack);
    ReadableFillColor(externalColor, litFront, backgroundColor, front);
    ReadableFillColor(internalColor, litBack, backgroundColor, back);
}
