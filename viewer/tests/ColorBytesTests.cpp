// Colours between the dialog's bytes and the background's floats.
#include "viewer/core/ColorBytes.h"

#include <gtest/gtest.h>

TEST(ColorBytesTest, BytesOver255AndBackCutTowardZero) {
    float color[3];
    FromColorBytes({255, 128, 0}, color);
    EXPECT_FLOAT_EQ(color[0], 1.0f);
    EXPECT_NEAR(color[1], 0.50196, 1e-5);
    EXPECT_FLOAT_EQ(color[2], 0.0f);
    EXPECT_EQ(ToColorBytes(color), (ColorBytes{255, 128, 0}));
    const float between[3] = {0.999f, 0.5f, 0.0039f}; // 254.7, 127.5, 0.99
    EXPECT_EQ(ToColorBytes(between), (ColorBytes{254, 127, 0}));
}
