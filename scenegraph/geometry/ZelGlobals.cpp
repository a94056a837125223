#include "scenegraph/geometry/ZelGlobals.h"

float zelPointTolerance = kZelLoadPointTolerance;
float zelThresholdAngle = kZelLoadThresholdAngle;

void ZelResetGlobals() {
    zelPointTolerance = kZelLoadPointTolerance;
    zelThresholdAngle = kZelLoadThresholdAngle;
}
