// The spherical helpers of the camera (angles of a direction, adding degrees, turning a
// direction about the X and Y axes) and the turns of a pane's eye about its up vector and its
// picture's horizontal. Angles are degrees.
#pragma once

#include "viewer/core/ViewCamera.h"

// 370 when x and y are both exactly 0 (no azimuth), else atan2(y, x).
double AzimuthOfVector(double x, double y, double z);
double ElevationOfVector(double x, double y, double z);
// Adds delta to *angle, each reduced by whole turns when beyond 360 (360 itself stays);
// *elevation is not changed.
void AddDegrees(double* angle, double* elevation, double delta);
// Turns the direction (az, el) about the X or the Y axis by delta.
void RotateDirectionAboutX(double* az, double* el, double delta);
void RotateDirectionAboutY(double* az, double* el, double delta);

// The eye direction turned about the up vector (the up is kept).
void RotateAboutUp(ViewCamera& camera, double degrees);
// The eye direction turned about the picture's horizontal; the up follows.
void RotateAboutViewHorizontal(ViewCamera& camera, double degrees);
// The up made square to the eye direction and of unit length.
void OrthonormalizeUp(ViewCamera& camera);
