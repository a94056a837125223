// Colours between floats and bytes.
#include "viewer/core/ColorBytes.h"

ColorBytes ToColorBytes(const float color[3]) {
    return {static_cast<int>(color[0] * 255.0f), static_cast<int>(color[1] * 255.0f),
            static_cast<int>(color[2] * 255.0f)};
}

void FromColorBytes(const ColorBytes& bytes, float color[3]) {
    color[0] = bytes.red / 255.0f;
    color[1] = bytes.green / 255.0f;
    color[2] = bytes.blue / 255.0f;
}
