// A pick straight down from 100 above the cursor: world x and y map to the screen scaled by
// 0.1, so a world point lies within the tolerance of 9 / 900 when it is within 0.1 of the
// cursor on each axis.
#pragma once

#include "scenegraph/elements/ZelPick.h"

inline ZelPickRequest TopViewPickRequest(float worldX, float worldY) {
    ZelPickRequest req;
    req.eye.Set(worldX, worldY, 100);
    req.direction.Set(0, 0, -1);
    double m[16] = {};
    m[0] = 0.1;
    m[5] = 0.1;
    m[10] = 1;
    m[15] = 1;
    req.worldToScreen.SetMatrix(m);
    req.cursorX = worldX / 10;
    req.cursorY = worldY / 10;
    req.diagonal = 900;
    return req;
}
