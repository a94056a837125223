// What the viewer asks of a scene graph in many places, answered once.
#pragma once

#include "interfaces/ISceneGraph.h"

// Nothing to show: no scene graph, or one that holds no geometry.
inline bool SceneIsEmpty(ISceneGraph* sg) {
    LONG empty = 1;
    if (sg)
        sg->IsEmpty(&empty);
    return empty != 0;
}
