// The measurements apart from the window: the result texts of the scene's extent and the edge
// reports (with the decimals and the display unit of the settings, core/NumberText.h), the points
// of the radius circle, and the scene graph's point list of a picked arc.
#pragma once

#include <string>
#include <vector>

std::string SceneExtentText(float dx, float dy, float dz);
std::string StraightEdgeText(float length);
std::string ArcEdgeText(float radius, const float centre[3]);

// The dashed circle of the 3 Vertices Radius measurement: 73 points at 0, 5, .., 360 degrees on
// the circle of radius |first - centre| about `centre`, in the plane through it square to
// `normal`, starting towards `first` and turning right-handed about `normal`. A zero normal is
// taken as +Z; a first point on the normal's line starts along any direction in the plane.
constexpr int kRadiusCirclePoints = 73;
void RadiusCirclePoints(const float first[3], const float centre[3], const float normal[3],
                        double out[kRadiusCirclePoints][3]);

// The points of an arc list as the scene graph hands it over: first the count as a float equal to
// count - 0.2, then x, y, z per point. An arc of fewer than 2 points, or a count that is no
// number, gives nothing.
std::vector<float> DecodeArcPoints(const float* list);
