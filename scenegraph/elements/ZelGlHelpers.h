// OpenGL steps that several elements' drawing takes alike: the cross-section plane as clip plane
// 0, an interleaved array of normals and vertices sent by one draw call, and the lit surface's
// lighting and material state.
#pragma once

#include "scenegraph/elements/ZelSectionAndSilhouette.h"

#include <cstdint>
#include <vector>

// What every element's drawing shares: the size of point markers, the width of outlines, the
// line stipples, and the pulls that move drawn edges towards the eye so that they win the depth
// test against the surface they lie on.
inline constexpr float kMarkerSize = 3.0f;
inline constexpr float kOutlineWidth = 2.0f;
inline constexpr uint16_t kSolid = 0xFFFF;
inline constexpr uint16_t kDashed = 0x3333;
inline constexpr float kBorderPull = 0.001f;
inline constexpr float kFeaturePull = 600.0f;   // (E - p) / (600 x zoom)
inline constexpr float kAlongViewPull = 200.0f; // (E - T) / (200 x zoom)

// Clip plane 0 keeps the side the normal points into (n . p + d >= 0), and what lies in the
// plane itself: a face lying exactly in it (a cut through a vertex of a face parallel to it)
// would otherwise keep some of its triangles and lose others to rounding.
void ZelEnableClipPlane(const ZelSectionPlane& plane);

void ZelEnableNormalVertexArray(const float* entries);
void ZelDisableNormalVertexArray();

// Points the normal and vertex arrays at `entries` (per vertex normal x, y, z, then vertex x, y,
// z), runs `draw`, which issues the draw call, and disables the two arrays again.
template <class F> void ZelWithNormalVertexArray(const float* entries, F&& draw) {
    ZelEnableNormalVertexArray(entries);
    draw();
    ZelDisableNormalVertexArray();
}

// The same with the entries in the array buffer bound, from its start.
void ZelEnableNormalVertexBuffer();
template <class F> void ZelWithNormalVertexBuffer(F&& draw) {
    ZelEnableNormalVertexBuffer();
    draw();
    ZelDisableNormalVertexArray();
}

// The state a lit surface is drawn in, for the scope's life: lighting on, both sides lit (the
// back with its own colour and the reversed normal, so a face turned away from the viewer, as
// one of an open surface or of a model whose faces are wound both ways, shows shaded instead of
// dark), the front and back colours as ambient and diffuse colour with the transparency as
// alpha, no specular or emitted part (the lights' specular part is white, and any of it would
// pull a saturated colour towards grey), and in the transparent pass blending without depth
// writes. Lighting, blending, depth writes and the light model's sides are as they were after.
class ZelLitSurfaceScope {
public:
    ZelLitSurfaceScope(const float front[3], const float back[3], float transparency, bool blended);
    ~ZelLitSurfaceScope();
    ZelLitSurfaceScope(const ZelLitSurfaceScope&) = delete;
    ZelLitSurfaceScope& operator=(const ZelLitSurfaceScope&) = delete;

private:
    bool m_blended;
    bool m_wasTwoSided;
};

// Sends `lines` (x, y, z of each end) as GL_LINES; with `colored`, each end in its colour from
// `colors` (r, g, b of each end), and `after` current afterwards, as after one glColor3f a line.
void ZelSendLineArray(const std::vector<float>& lines, bool colored,
                      const std::vector<float>& colors, const float after[3]);
