// The dimension kinds drawn into a real OpenGL context (EGL pbuffer, Mesa) and checked on the
// pixels, the GL state they leave behind, the arc centre pick, and a label drawn with the real
// label font on a QImage.
#include "viewer/tests/ViewerTestSupport.h"

#include "viewer/document/FKalvexAngleDim.h"
#include "viewer/document/FKalvexArcDim.h"
#include "viewer/document/FKalvexDistanceDim.h"
#include "viewer/document/FKalvexGraphObjList.h"
#include "viewer/document/FKalvexVertexDim.h"
#include "interfaces/ReadableColor.h"
#include "testsupport/GlTestContext.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

namespace {

using Rgb = std::array<int, 3>;
constexpr Rgb kExtension = {204, 204, 128};
constexpr Rgb kDimensionLine = {204, 204, 204};
constexpr Rgb kArrow = {255, 102, 102};

// A 100 x 100 pixel context showing model x and y from -10 to 10 (5 pixels per unit).
class DimensionGlTest : public ViewerFixture {
protected:
    void SetUp() override {
        ViewerFixture::SetUp();
        std::string error;
        gl_ = kxtest::GlTestContext::Create(100, 100, &error);
        ASSERT_TRUE(gl_) << error;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-10, 10, -10, 10, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
    }
    // Whether a pixel within one pixel of the model point (x, y) has the colour.
    bool ColourNear(double x, double y, const Rgb& rgb) const {
        const int px = static_cast<int>((x + 10) * 5), py = static_cast<int>((y + 10) * 5);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const auto p = gl_->Pixel(px + dx, py + dy);
                if (std::abs(p[0] - rgb[0]) <= 2 && std::abs(p[1] - rgb[1]) <= 2 &&
                    std::abs(p[2] - rgb[2]) <= 2)
                    return true;
            }
        return false;
    }
    bool AllBlack() const {
        const auto pixels = gl_->ReadPixels();
        for (size_t i = 0; i < pixels.size(); i += 4)
            if (pixels[i] || pixels[i + 1] || pixels[i + 2])
                return false;
        return true;
    }
    void ExpectStateRestored() {
        GLfloat width = 0, size = 0;
        glGetFloatv(GL_LINE_WIDTH, &width);
        glGetFloatv(GL_POINT_SIZE, &size);
        EXPECT_EQ(width, 1);
        EXPECT_EQ(size, 1);
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST)); // dimensions show through the model
        EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0));
        GLint depth = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, 1);
    }
    std::unique_ptr<kxtest::GlTestContext> gl_;
};

TEST_F(DimensionGlTest, DistanceDimensionLinesAndArrows) {
    FKalvexDistanceDim d;
    d.SetGeometry(-5, 0, 0, 5, 0, 0, 0, 5, 0);
    d.Draw(70); // arrow heads 0.9 units long
    glFinish();
    EXPECT_TRUE(ColourNear(-5, 2.5, kExtension));  // extension line at P1
    EXPECT_TRUE(ColourNear(5, 2.5, kExtension));   // and at P2
    EXPECT_TRUE(ColourNear(0, 5, kDimensionLine)); // dimension line through the label
    EXPECT_TRUE(ColourNear(-4.6, 5, kArrow));      // heads at both ends
    EXPECT_TRUE(ColourNear(4.6, 5, kArrow));
    EXPECT_FALSE(ColourNear(0, 0, kExtension));
    ExpectStateRestored();
}

TEST_F(DimensionGlTest, AxisDimensionRunsAlongItsAxis) {
    FKalvexDistanceDimY d;
    d.SetGeometry(-2, -5, 0, 3, 5, 0, 7, 0, 0);
    d.Draw(90);
    glFinish();
    EXPECT_TRUE(ColourNear(7, 0, kDimensionLine)); // the line x = 7 from y = -5 to 5
    EXPECT_TRUE(ColourNear(7, 4.5, kArrow));
    EXPECT_TRUE(ColourNear(7, -4.5, kArrow));
    EXPECT_TRUE(ColourNear(2, -5, kExtension)); // from P1 towards x = 7.45
    ExpectStateRestored();
}

TEST_F(DimensionGlTest, AngleArcInsideAndOutside) {
    const float p1[3] = {8, 0, 0}, v[3] = {0, 0, 0}, p3[3] = {0, 8, 0};
    const float inside[3] = {4.95f, 4.95f, 0}, outside[3] = {-4.95f, -4.95f, 0};
    FKalvexAngleDim d;
    d.SetGeometry(p1, v, p3, inside);
    d.Draw(50);
    glFinish();
    EXPECT_TRUE(ColourNear(6.467, 2.679, kDimensionLine)); // the arc at 22.5 degrees, r = 7
    EXPECT_TRUE(ColourNear(-0.2, 7.6, kExtension) || ColourNear(0, 7.6, kExtension)); // leg 2
    EXPECT_FALSE(ColourNear(-4.95, -4.95, kDimensionLine));
    ExpectStateRestored();

    glClear(GL_COLOR_BUFFER_BIT);
    d.SetGeometry(p1, v, p3, outside);
    d.Draw(50);
    glFinish();
    EXPECT_TRUE(ColourNear(-4.95, -4.95, kDimensionLine)); // the long way round
    EXPECT_FALSE(ColourNear(6.467, 2.679, kDimensionLine));
}

TEST_F(DimensionGlTest, ArcDimensionShortLongAndCentre) {
    const float s[3] = {6, 0, 0}, c[3] = {0, 0, 0}, e[3] = {0, 6, 0}, l[3] = {8, 8, 0};
    FKalvexArcDim d;
    d.SetGeometry(s, c, e, l, 1);
    d.Draw(100);
    glFinish();
    EXPECT_TRUE(ColourNear(5.543, 2.296, kExtension)); // the short arc at 22.5 degrees
    EXPECT_TRUE(ColourNear(0.2, 0, kArrow));           // the cross at the centre
    EXPECT_TRUE(ColourNear(3.2, 3.2, kDimensionLine)); // radius half and leader
    EXPECT_FALSE(ColourNear(-4.24, -4.24, kExtension));
    ExpectStateRestored();

    glClear(GL_COLOR_BUFFER_BIT);
    d.m_bFlip = 0;
    d.Draw(100);
    glFinish();
    EXPECT_TRUE(ColourNear(-4.24, -4.24, kExtension)); // the long arc
}

TEST_F(DimensionGlTest, VertexDimensionLeaderAndHiddenDimensions) {
    FKalvexVertexDim d;
    d.SetGeometry(0, 0, 0, 6, 6, 0);
    d.Draw(100); // head 1.2 units long, at the vertex
    glFinish();
    EXPECT_TRUE(ColourNear(4, 4, kDimensionLine));
    EXPECT_TRUE(ColourNear(0.5, 0.5, kArrow));
    ExpectStateRestored();

    glClear(GL_COLOR_BUFFER_BIT);
    d.m_bVisible = 0;
    d.Draw(100);
    d.DrawFast();
    g_bDimensionsVisible = 0;
    d.m_bVisible = 1;
    d.Draw(100);
    glFinish();
    EXPECT_TRUE(AllBlack());
}

TEST_F(DimensionGlTest, ListPassAppliesTheTranslation) {
    FKalvexGraphObjList list;
    auto* d = new FKalvexVertexDim;
    d->SetGeometry(0, 0, 0, 0, 6, 0);
    d->m_fTranslation[0] = -5;
    list.AddTail(d);
    list.DrawDimensions(100);
    glFinish();
    EXPECT_TRUE(ColourNear(-5, 4, kDimensionLine));
    EXPECT_FALSE(ColourNear(0, 4, kDimensionLine));
    ExpectStateRestored();
    list.DeleteAll();
}

TEST_F(DimensionGlTest, CentreMarkersOnlyWhileAPickingModeRuns) {
    constexpr Rgb kMarker = {255, 0, 0};
    FKalvexGraphObjList list;
    auto* arc = new FKalvexArcDim;
    const float s[3] = {6, 0, 0}, c[3] = {2, 3, 0}, e[3] = {2, 7, 0}, l[3] = {8, 8, 0};
    arc->SetGeometry(s, c, e, l, 1);
    list.AddTail(arc);
    g_bPickingActive = 1;
    g_nInteractionMode = 20;
    list.DrawDimensions(100);
    glFinish();
    EXPECT_TRUE(ColourNear(2, 3, kMarker));
    EXPECT_EQ(g_bPickingActive, 1);

    // Navigation (mode 0) without a two-point cut: the first dimension drawn ends picking.
    glClear(GL_COLOR_BUFFER_BIT);
    g_nInteractionMode = MODE_NONE;
    list.DrawDimensions(100);
    glFinish();
    EXPECT_FALSE(ColourNear(2, 3, kMarker));
    EXPECT_EQ(g_bPickingActive, 0);
    list.DeleteAll();
}

// The highest contrast to `background` among the pixels within one pixel of the model point.
float BestContrastNear(const kxtest::GlTestContext& gl, double x, double y,
                       const float background[3]) {
    const int px = static_cast<int>((x + 10) * 5), py = static_cast<int>((y + 10) * 5);
    float best = 1;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const auto p = gl.Pixel(px + dx, py + dy);
            const float rgb[3] = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
            best = std::max(best, readable::Contrast(rgb, background));
        }
    return best;
}

// Every mark of a dimension shows on the background it is drawn on as the model's lines do:
// on the default dark blue the screen's colours already do and are kept, but the arc centre's
// red (contrast 2.8) is lightened; on white or light grey the pale screen colours (contrast
// 1.7 and less) are darkened. Off screen (a print) the lines are black.
TEST_F(DimensionGlTest, EveryMarkKeepsTheLinesContrastOnTheBackground) {
    struct Case {
        const char* name;
        float background[3];
        bool screenColoursKept;
    };
    const Case cases[] = {
        {"the default dark blue", {0.2f, 0.2f, 0.45f}, true},
        {"white", {1, 1, 1}, false},
        {"light grey", {0.9f, 0.9f, 0.9f}, false},
        {"black", {0, 0, 0}, true},
    };
    const float s[3] = {6, 0, 0}, c[3] = {2, 3, 0}, e[3] = {2, 7, 0}, l[3] = {8, 8, 0};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        glClearColor(k.background[0], k.background[1], k.background[2], 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        FKalvexDistanceDim distance;
        distance.SetGeometry(-5, -8, 0, 5, -8, 0, 0, -3, 0);
        distance.Draw(70);
        // The arc's centre marker alone (it shows while a picking job runs).
        FKalvexArcDim arc;
        arc.SetGeometry(s, c, e, l, 1);
        arc.DrawVertexMarkers();
        glFinish();
        const struct {
            const char* mark;
            double x, y;
        } marks[] = {
            {"extension line", -5, -5.5},
            {"dimension line", 0, -3},
            {"arrow head", -4.6, -3},
            {"arc centre", 2, 3},
        };
        for (const auto& m : marks)
            EXPECT_GE(BestContrastNear(*gl_, m.x, m.y, k.background),
                      readable::kMinLineContrast - 0.05f)
                << m.mark;
        EXPECT_EQ(ColourNear(-5, -5.5, kExtension), k.screenColoursKept);
        EXPECT_EQ(ColourNear(0, -3, kDimensionLine), k.screenColoursKept);
        EXPECT_EQ(ColourNear(-4.6, -3, kArrow), k.screenColoursKept);
    }
    // A print's black lines on its white paper stay black.
    g_bRenderingOffscreen = 1;
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    FKalvexDistanceDim d;
    d.SetGeometry(-5, -8, 0, 5, -8, 0, 0, -3, 0);
    d.Draw(70);
    glFinish();
    g_bRenderingOffscreen = 0;
    EXPECT_TRUE(ColourNear(0, -3, {0, 0, 0}));
}

TEST_F(DimensionGlTest, ArcCentrePicksLikeAVertex) {
    const float s[3] = {6, 0, 0}, c[3] = {2, 3, 0}, e[3] = {2, 7, 0}, l[3] = {8, 8, 0};
    FKalvexArcDim d;
    d.SetGeometry(s, c, e, l, 1);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    auto pickAt = [&](double wx, double wy, float* out) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPickMatrix(wx, wy, 7, 7, viewport);
        glOrtho(-10, 10, -10, 10, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        return d.PickVertex(&out[0], &out[1], &out[2]);
    };
    float out[3] = {0, 0, 0};
    EXPECT_EQ(pickAt(60, 65, out), 1); // the centre's window position
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 3);
    EXPECT_EQ(pickAt(20, 20, out), 0);
}

// The label box and text drawn with the real font ("Arial" is Liberation Sans's metrics).
TEST(DimensionLabelWindowTest, LabelBoxAndTextOnAnImage) {
    static int argc = 1;
    static char name[] = "viewer_gl_tests";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QT_SCALE_FACTOR", "1", 1);
    static QGuiApplication app(argc, argv);
    ResetViewerState();

    FKalvexVertexDim d;
    d.SetGeometry(1, 2, 3, 0, 0, 0);
    QImage image(300, 100, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    LabelDC dc = IdentityLabelDC(300, 100);
    dc.painter = &painter;
    d.DrawLabel(&dc, kViewTop); // label point at window (150, 50)
    painter.end();

    const QFontMetrics metrics(LabelFont());
    EXPECT_EQ(d.m_nLabelWidth, metrics.horizontalAdvance("P = (1.00, 2.00, 3.00)") + 8);
    EXPECT_EQ(d.m_nLabelHeight, metrics.height() + metrics.leading() + 3);
    // Box corners: left 123, top 40.
    EXPECT_EQ(image.pixelColor(123, 40), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(123 + d.m_nLabelWidth - 1, 40 + d.m_nLabelHeight - 1),
              QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(122, 40), QColor(Qt::gray));
    // Black text inside the white box.
    int dark = 0;
    for (int y = 42; y < 40 + d.m_nLabelHeight - 2; ++y)
        for (int x = 127; x < 123 + d.m_nLabelWidth - 4; ++x)
            dark += image.pixelColor(x, y).lightness() < 100;
    EXPECT_GT(dark, 50);
    EXPECT_EQ(d.HitTestLabel(&dc, 130, 45), 1);
}

} // namespace
