// The readable-colour rule that the scene graph's lines and the viewer's own marks (dimensions,
// notes, pick feedback, labels) are both drawn by, so the two look alike on any background: a
// colour whose contrast to the background it is drawn over is too low to see is moved in
// lightness, away from that background (lighter on a dark one, darker on a light one), by as
// little as gives the minimum contrast; every other colour is drawn as it is. Contrast is the
// ratio of relative luminances (L1 + 0.05) / (L2 + 0.05) of the sRGB colours, 1 for equal
// colours, 21 for black on white. Colours are r, g, b in 0..1.
#pragma once

#include <algorithm>
#include <cmath>

namespace readable {

// Below this a thin line is hard to tell from the background.
inline constexpr float kMinLineContrast = 3.0f;

inline float LinearChannel(float c) {
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// Relative luminance (0..1).
inline float Luminance(const float rgb[3]) {
    return 0.2126f * LinearChannel(rgb[0]) + 0.7152f * LinearChannel(rgb[1]) +
           0.0722f * LinearChannel(rgb[2]);
}

// The contrast ratio of two colours (1..21).
inline float Contrast(const float a[3], const float b[3]) {
    const float la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// The least mix of `color` towards black or white whose appearance (`see` of the mix, into its
// second argument) reaches `minimum` against the background: away from the background on the
// colour's own side (darker colours darker), unless that end cannot give the contrast; along
// such a mix the contrast, once rising, keeps rising, so halving finds the least mix. `color`
// itself when what it shows already reaches the minimum.
template <typename See>
void LeastMixAway(const float color[3], const float background[3], float minimum, See see,
                  float out[3]) {
    float seen[3];
    see(color, seen);
    for (int c = 0; c < 3; ++c)
        out[c] = color[c];
    if (Contrast(seen, background) >= minimum)
        return;
    const float lb = Luminance(background);
    const float black[3] = {0, 0, 0}, white[3] = {1, 1, 1};
    float target = Luminance(seen) < lb ? 0.0f : 1.0f;
    see(target == 0.0f ? black : white, seen);
    if (Contrast(seen, background) < minimum)
        target = 1.0f - target;
    auto mixed = [&](float t, float m[3]) {
        for (int c = 0; c < 3; ++c)
            m[c] = color[c] + (target - color[c]) * t;
    };
    float lo = 0.0f, hi = 1.0f, m[3];
    for (int i = 0; i < 12; ++i) {
        const float mid = 0.5f * (lo + hi);
        mixed(mid, m);
        see(m, seen);
        const float lm = Luminance(seen);
        const bool beyond = target == 1.0f ? lm >= lb : lm <= lb;
        if (beyond && Contrast(seen, background) >= minimum)
            hi = mid;
        else
            lo = mid;
    }
    mixed(hi, out);
}

// `color` as it is when its contrast to `background` is at least `minimum`; else mixed towards
// white (on a dark background) or black (on a light one) until it is, or as far as it goes.
inline void ReadableColor(const float color[3], const float background[3], float out[3],
                          float minimum = kMinLineContrast) {
    LeastMixAway(
        color, background, minimum,
        [](const float m[3], float seen[3]) { std::copy(m, m + 3, seen); }, out);
}

} // namespace readable
