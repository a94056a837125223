// The pick feedback's colours on a real GL context: each item drawn over the picture keeps the
// lines' contrast to the picture's background (kept as it is where it already shows), and a
// marker's centre keeps its black on the marker's own yellow.
#include "viewer/tests/ViewerTestSupport.h"

#include "interfaces/ReadableColor.h"
#include "testsupport/GlTestContext.h"
#include "viewer/view/feedback/OverlayList.h"

#include <GL/gl.h>

#include <array>

namespace {

constexpr int kWidth = 80, kHeight = 60;

class OverlayColourTest : public ViewerFixture {
protected:
    void SetUp() override {
        ViewerFixture::SetUp();
        std::string error;
        gl_ = kxtest::GlTestContext::Create(kWidth, kHeight, &error);
        if (!gl_)
            GTEST_SKIP() << error;
        glViewport(0, 0, kWidth, kHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    std::array<int, 3> PixelAt(int x, int y) const {
        const auto p = gl_->Pixel(x, y);
        return {p[0], p[1], p[2]};
    }
    static float ContrastOf(const std::array<int, 3>& pixel, const float background[3]) {
        const float rgb[3] = {pixel[0] / 255.0f, pixel[1] / 255.0f, pixel[2] / 255.0f};
        return readable::Contrast(rgb, background);
    }

    std::unique_ptr<kxtest::GlTestContext> gl_;
};

OverlayItem Line(double y, const QColor& color) {
    OverlayItem line;
    line.kind = OverlayItem::kLine;
    line.points = {-0.8, y, 0, 0.8, y, 0};
    line.width = 3;
    line.color = color;
    return line;
}

TEST_F(OverlayColourTest, ItemsKeepTheLinesContrastAndAMarkersCentreItsBlack) {
    struct Case {
        const char* name;
        float background[3];
        bool blackKept, yellowKept;
    };
    const Case cases[] = {
        {"the default dark blue", {0.2f, 0.2f, 0.45f}, false, true},
        {"white", {1, 1, 1}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glClearColor(c.background[0], c.background[1], c.background[2], 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        OverlayList overlays;
        overlays.Add(Line(-0.5, QColor(0, 0, 0)));  // row 15
        overlays.Add(Line(0, QColor(255, 255, 0))); // row 30
        OverlayItem dot;                            // at pixel (40, 45)
        dot.kind = OverlayItem::kMarker;
        dot.points = {0, 0.5, 0};
        dot.size = 7;
        dot.color = QColor(255, 255, 0);
        overlays.Add(dot);
        dot.size = 3;
        dot.color = QColor(0, 0, 0);
        dot.overPicture = false;
        overlays.Add(dot);
        overlays.DrawGl(nullptr);
        glFinish();

        const std::array<int, 3> black = PixelAt(40, 15), yellow = PixelAt(40, 30);
        EXPECT_GE(ContrastOf(black, c.background), readable::kMinLineContrast - 0.05f);
        EXPECT_GE(ContrastOf(yellow, c.background), readable::kMinLineContrast - 0.05f);
        EXPECT_EQ(black == (std::array<int, 3>{0, 0, 0}), c.blackKept);
        EXPECT_EQ(yellow == (std::array<int, 3>{255, 255, 0}), c.yellowKept);
        // The centre answers to the marker's yellow, not to the background.
        EXPECT_EQ(PixelAt(40, 45), (std::array<int, 3>{0, 0, 0}));
    }
}

} // namespace
