// A colour as the colour dialog and the registry hold it: three bytes 0..255.
#pragma once

struct ColorBytes {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const ColorBytes&) const = default;
};

// Each component (0..1) times 255, cut toward zero.
ColorBytes ToColorBytes(const float color[3]);
// Each byte divided by 255.
void FromColorBytes(const ColorBytes& bytes, float color[3]);
