// The cross-section plane as OpenGL's clip plane 0, which keeps the side the normal points into
// (n . p + d >= 0). Every element that clips enables it this one way.
#pragma once

#include "elements/ZelSectionAndSilhouette.h"

void ZelEnableClipPlane(const ZelSectionPlane& plane);
