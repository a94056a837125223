// The slider's position rules.
#include "viewer/core/CrossSectionSlider.h"

#include <algorithm>
#include <cmath>

int SteppedSliderPosition(int position, int direction) {
    return std::clamp(position + direction * kSliderStep, kSliderFirst, kSliderLast);
}

double SliderValueAt(int position) {
    return (position - kSliderMiddle) / 2000.0;
}

int SliderPositionOf(double value) {
    if (std::isnan(value))
        return kSliderMiddle;
    // Clamped before the cut: a value far outside the track must not overflow the integer.
    const double position =
        std::clamp(kSliderMiddle + 2000.0 * value, static_cast<double>(kSliderFirst),
                   static_cast<double>(kSliderLast));
    return static_cast<int>(std::trunc(position));
}
