// Curves to points: arcs, bulge segments, ellipses and NURBS splines, with the density taken
// from the drawing's facet resolution f (0.01 to 10) by one rule:
//
//   a full circle or ellipse gets N = clamp(round(8 + 80 f), 8, 1024) segments;
//   an arc of sweep s gets max(1, ceil(N s / 2 pi)) segments (bulge arcs too);
//   a spline is followed within the chord tolerance of its size (half the diagonal of its
//   control points' box): the distance a chord of a circle of that radius, cut into N
//   segments, keeps from its arc, size (1 - cos(pi / N)).
//
// So f = 0.01 gives 9 segments per circle, 0.1 gives 16, 0.5 (the default) 48, 0.7 64.
// Every function appends to out and works in the plane z = const of the coordinates it is given
// (OCS for arcs and bulges), except ellipse and spline, which are 3D.
#pragma once

#include "cadkit/db/Geometry.h"

#include <vector>

namespace cadkit {

int segmentsForFullCircle(double facetRes);
int segmentsForSweep(double sweepRadians, double facetRes);
// The chord tolerance of a curve of the size (a radius) at the facet resolution.
double chordTolerance(double size, double facetRes);

inline constexpr int kMaxSplineDegree = 32;

// Points of an arc from startRadians over sweepRadians (counter-clockwise when positive), at
// height z = center.z: segments + 1 points, or segments points when the arc is a full circle and
// skipLast is set.
void appendArc(Point3 center, double radius, double startRadians, double sweepRadians, int segments,
               bool skipLast, std::vector<Point3>& out);

// The points after `from` up to and including `to` of a polyline segment with bulge b (the
// tangent of a quarter of the included angle, negative clockwise); a straight segment gives
// just `to`. z is taken from `to`.
void appendBulgeSegment(Point3 from, Point3 to, double bulge, double facetRes,
                        std::vector<Point3>& out);

// An ellipse with centre c, major axis end a (relative to c), minor axis b (relative to c),
// from parameter t0 to t1; closed full ellipses give N points without the repeated first.
void appendEllipse(Point3 c, Point3 a, Point3 b, double t0, double t1, double facetRes, bool full,
                   std::vector<Point3>& out);

// A NURBS curve of the degree (1 to kMaxSplineDegree) with its control points, knots
// (count + degree + 1 of them, not decreasing) and weights (empty, or one per control point),
// over the knots from the degree-th to the count-th: each span's chords keep within the chord
// tolerance of the curve (checked at each chord's quarters; a chord is halved at most 12
// times). Closed and periodic curves come as their control points and knots make them (a
// periodic one with its first degree control points repeated at the end). False when the data
// does not make a curve.
bool appendSpline(int degree, const std::vector<Point3>& control, const std::vector<double>& knots,
                  const std::vector<double>& weights, double facetRes, std::vector<Point3>& out);

} // namespace cadkit
