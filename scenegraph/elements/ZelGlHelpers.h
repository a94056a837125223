// OpenGL steps that several elements' drawing takes alike: the cross-section plane as clip plane
// 0, and an interleaved array of normals and vertices sent by one draw call.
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

// Sends `lines` (x, y, z of each end) as GL_LINES; with `colored`, each end in its colour from
// `colors` (r, g, b of each end), and `after` current afterwards, as after one glColor3f a line.
void ZelSendLineArray(const std::vector<float>& lines, bool colored,
                      const std::vector<float>& colors, const float after[3]);
