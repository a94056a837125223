// The records of the curves a DWG file keeps as splines, each read from the bits after the
// common entity data: a SPLINE's, and a HELIX's, which is a SPLINE's record followed by its own.
#pragma once

#include "cadkit/db/Entity.h"
#include "cadkit/dwg/DwgBitReader.h"

namespace cadkit {

// The kind (fit points kept or control points), degree, knots, control points with their
// weights and fit points; a spline kept by its fit points alone gets the control points of the
// cubic through them. Throws DwgError for an unknown kind or counts the record cannot hold.
void readSplineRecord(Entity& e, DwgBitReader& r);

// The spline record, then the helix's own fields, as a DXF HELIX's groups 90 to 280 in their
// order: major and maintenance release (BL each), axis base point, start point and axis
// vector (3BD each, as p[0], p[1], p[2]), top radius, turns and turn height (BD each),
// handedness (B, right-handed when set) and the constraint kept on edit (RC).
void readHelixRecord(Entity& e, DwgBitReader& r);

} // namespace cadkit
