// Line colours kept readable on the background they are drawn over, by the rule the viewer's
// own marks follow too (interfaces/ReadableColor.h): a colour whose contrast to the background
// is too low to see is moved in lightness, away from the background (lighter on a dark one,
// darker on a light one), by as little as gives the minimum contrast; every other colour is
// drawn as it is. Contrast is the ratio of relative luminances (L1 + 0.05) / (L2 + 0.05) of the
// sRGB colours, 1 for equal colours, 21 for black on white.
#pragma once

#include "interfaces/ReadableColor.h"

// Below this a thin line is hard to tell from the background.
inline constexpr float kZelMinLineContrast = readable::kMinLineContrast;

// Relative luminance (0..1) of an sRGB colour with components 0..1.
float ZelLuminance(const float rgb[3]);
// The contrast ratio of two colours (1..21).
float ZelContrast(const float a[3], const float b[3]);
// `color` as it is when its contrast to `background` is at least `minimum`; else mixed towards
// white (on a dark background) or black (on a light one) until it is, or as far as it goes.
void ZelReadableColor(const float color[3], const float background[3], float out[3],
                      float minimum = kZelMinLineContrast);
// ZelReadableColor with the minimum line contrast, remembered per colour and background (by
// their components rounded to bytes) for the frames that ask again.
void ZelReadableLineColor(const float color[3], const float background[3], float out[3]);
// The colour to give a lit surface so that what shows, `color` times `lit` (the share of the
// light that reaches it, per channel), is as readable as a line would be:
// `color` itself when what shows already is, else `color` mixed towards white or black by as
// little as makes what shows reach the line's minimum contrast, or as far as it goes.
// Remembered like the line colours.
void ZelReadableLitColor(const float color[3], const float lit[3], const float background[3],
                         float out[3]);
