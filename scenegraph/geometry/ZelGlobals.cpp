#include "scenegraph/geometry/ZelGlobals.h"

float zelPointTolerance = 0.0001f;
float zelThresholdAngle = 40.0f;
