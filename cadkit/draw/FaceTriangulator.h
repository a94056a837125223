// Triangulation of a planar or nearly planar face given as one outline and optional holes, with
// the GLU tessellator (odd winding rule).
//
// indexList holds the loops one after another, each as its point count followed by that many
// indices into points: the first loop is the outline, each further loop a hole (or, where loops
// overlap, whatever the odd winding rule makes of them). The face is projected along its Newell
// normal, worked out from the outline, so the normal argument, whatever it says, does not make
// a face that lies edge-on to it disappear; it is used only when the outline has no Newell
// normal of its own (all points in a line), and then the face yields no triangles anyway.
//
// Each triangle is passed to callback with its three corners (original points, or points that
// the tessellator makes where edges cross), its number within this face from 0, and user. The
// triangles turn the same way round the Newell normal as the outline does. Triangles whose
// corners lie on one line (the tessellator makes some) are left out.
//
// Returns false, and passes no triangle, when the list is malformed (a count below 1 or past
// the end of the list, an index outside points) or the tessellator reports an error.
#pragma once

#include "cadkit/db/Geometry.h"

#include <cstddef>

namespace cadkit {

using TriangleCallback = void (*)(const Point3 corners[3], int triangleNumber, void* user);

bool triangulateFace(const Point3* points, std::size_t pointCount, const int* indexList,
                     std::size_t indexCount, Point3 normal, TriangleCallback callback, void* user);

// The Newell normal of the loop (not normalised): twice the loop's vector area.
Point3 newellNormal(const Point3* points, const int* indices, std::size_t count);

} // namespace cadkit
