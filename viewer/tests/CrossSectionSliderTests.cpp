// The Translate Cross-Section slider's rules: steps kept within the track, the value of a
// position, and the position that shows a value, whatever that value is.
#include "viewer/core/CrossSectionSlider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(CrossSectionSliderTest, StepsStayOnTheTrack) {
    struct Case {
        int position, direction, stepped;
        double value;
    } cases[] = {
        {10, -1, 0, -0.5},      {1990, 1, 2000, 0.5}, {1000, 1, 1020, 0.01},
        {1000, -1, 980, -0.01}, {0, -1, 0, -0.5},     {2000, 1, 2000, 0.5},
    };
    for (const Case& c : cases) {
        const int stepped = SteppedSliderPosition(c.position, c.direction);
        EXPECT_EQ(stepped, c.stepped) << c.position;
        EXPECT_DOUBLE_EQ(SliderValueAt(stepped), c.value) << c.position;
    }
}

TEST(CrossSectionSliderTest, APositionShowsAnyValue) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double value;
        int position;
    } cases[] = {
        {"middle", 0, 1000},
        {"a quarter", 0.25, 1500},
        {"the ends", -0.5, 0},
        {"the far end", 0.5, 2000},
        {"cut toward zero above", 0.0099999998, 1019},
        {"cut toward zero below", -0.0099999998, 980},
        {"beyond the track", 7.5, 2000},
        {"far beyond the track", 1e300, 2000},
        {"far below the track", -inf, 0},
        {"no number", std::nan(""), 1000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SliderPositionOf(c.value), c.position) << c.name;
    // Every position the slider can show reads back as itself.
    for (int position = kSliderFirst; position <= kSliderLast; ++position)
        ASSERT_EQ(SliderPositionOf(SliderValueAt(position)), position);
}
