// The frame's text from the glyph atlas and its grid from the dash texture give the pixels the
// glyph lists (glBitmap) and line stipple give: label by label in a pane's context, and whole
// frames of every view type drawn both ways.
#include "viewer/tests/ViewerTestSupport.h"

#include "viewer/core/GlMatrix.h"
#include "viewer/core/ViewerState.h"
#include "viewer/view/pane/CMyKalvexView.h"
#include "viewer/view/feedback/LabelText.h"

#include <QTest>

#include <GL/gl.h>

#include <memory>
#include <vector>

namespace {

// Pane size in pixels, and also the region DrawLabel reads back: 200 x 150 x 4 bytes of RGBA.
constexpr int kWidth = 200, kHeight = 150;
// Clear colour for every DrawLabel frame, so any pixel ColouredPixels counts comes from the label
// and not the clear.
const float kBackground[3] = {0.1f, 0.1f, 0.1f};

// Owns the pane a test draws in, so TearDown can drop it even when an assertion ends the test
// early.
class LabelTextWindowTest : public ViewerFixture {
protected:
    // Frame textures are switched back on here, so a test that turns them off and then fails
    // cannot leave the next test drawing without them; the pane is released before the base
    // fixture's teardown runs.
    void TearDown() override {
        SetFrameTexturesEnabled(true);
        view_.reset();
        ViewerFixture::TearDown();
    }
    // Replaces any earlier pane with a fresh 200 x 150 one and waits for its window to be exposed;
    // a failed wait is only recorded by EXPECT, and the pane is returned anyway.
    CMyKalvexView* Pane() {
        view_ = std::make_unique<CMyKalvexView>(nullptr);
        view_->resize(kWidth, kHeight);
        view_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
        return view_.get();
    }
    std::unique_ptr<CMyKalvexView> view_;
};

// A label as a pane draws it: where, through which matrices, over what.
struct LabelCase {
    const char* name;
    const char* text;
    float color[3];
    double point[3];
    bool perspective;  // else the window's own ortho
    int viewport[4];   // the label's viewport (the corner's is 60 x 60)
    bool occluder;     // a quad at depth 0.5 over the left half, depth test on
    bool expectPixels; // false: the raster position is invalid, nothing shows
};

// Each case goes through both drawing paths. Worked example for the last case: with the -3
// translate, the point sits 3 units in front of the eye. There, the 60 degree frustum at the 4:3
// aspect reaches about 1.73 x 1.33 = 2.31 to each side, so x = 3 lies outside it and no glyph may
// show.
const LabelCase kLabelCases[] = {
    {"corner label", "Persp", {1, 1, 0}, {3.5, 136.5, 0}, false, {0, 0, 200, 150}, false, true},
    {"grid number",
     "-120.5",
     {0.95f, 0.95f, 0.95f},
     {40.25, 70.75, 0},
     false,
     {0, 0, 200, 150},
     false,
     true},
    {"olive on a fraction",
     "Bottom",
     {0.6f, 0.6f, 0.2f},
     {12.999, 33.0001, 0.3},
     false,
     {0, 0, 200, 150},
     false,
     true},
    {"Windows-1252 accents",
     "\xE9t\xE9 \x80",
     {0, 1, 0},
     {100, 20, 0},
     false,
     {0, 0, 200, 150},
     false,
     true},
    {"letter through a perspective",
     "Z",
     {1, 0, 0},
     {0.2, 0.3, 0.5},
     true,
     {0, 0, 200, 150},
     false,
     true},
    {"letters hanging out of the corner",
     "XYZ",
     {1, 1, 0},
     {0.7, 0.8, 0},
     true,
     {0, 0, 60, 60},
     false,
     true},
    {"behind a nearer quad",
     "Hidden",
     {1, 0, 0},
     {0.0, 0.1, -0.9},
     true,
     {0, 0, 200, 150},
     true,
     true},
    {"in front of a farther quad",
     "Shown",
     {0, 1, 0},
     {0.0, 0.1, 0.9},
     true,
     {0, 0, 200, 150},
     true,
     true},
    {"outside the view volume", "Gone", {1, 1, 1}, {3, 0, 0}, true, {0, 0, 200, 150}, false, false},
};

// Ortho cases map one unit to one pixel of the case's viewport, so their points are pixel
// positions, such as (3.5, 136.5) near the top-left of the 150-high window. Perspective cases take
// the viewport's own aspect: 200/150, or 1 for the 60 x 60 corner. Near is 1, far is 10, and the
// scene is pushed 3 units away.
ProjectionState CaseProjection(const LabelCase& c) {
    ProjectionState p{};
    GlIdentity(p.modelView);
    GlIdentity(p.projection);
    if (c.perspective) {
        GlPerspective(p.projection, 60, 1.0 * c.viewport[2] / c.viewport[3], 1, 10);
        GlTranslate(p.projection, 0, 0, -3);
    } else {
        GlOrtho(p.projection, 0, c.viewport[2], 0, c.viewport[3], -1, 1);
    }
    // The batch gets the same viewport GL is set to, so both paths project the point to the same
    // window position.
    for (int i = 0; i < 4; ++i)
        p.viewport[i] = c.viewport[i];
    return p;
}

// The case's label drawn into the pane's framebuffer by `atlas` (null: the glyph lists), read
// back whole.
std::vector<unsigned char> DrawLabel(const LabelCase& c, const GlyphAtlas* atlas) {
    // The clear and the occluder use the whole window; the case's own viewport is set only
    // afterwards.
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(kBackground[0], kBackground[1], kBackground[2], 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Depth testing starts off and is switched on only for occluder cases, so the label is
    // depth-tested only where a quad was drawn first.
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    if (c.occluder) {
        // With an identity projection the rectangle is given in normalised coordinates: x from -1
        // to 0 covers the left half of the window.
        glLoadIdentity();
        glEnable(GL_DEPTH_TEST);
        glColor3f(0, 0, 1);
        glRectf(-1, -1, 0, 1); // depth 0.5
    }
    glViewport(c.viewport[0], c.viewport[1], c.viewport[2], c.viewport[3]);
    const ProjectionState projection = CaseProjection(c);
    // GL's projection matrix is loaded with the same matrix handed to the batch, so both drawing
    // paths see one projection.
    glLoadMatrixd(projection.projection);
    // Add must come after SetProjection, and Draw after Add; a null atlas selects the glyph-list
    // path.
    LabelBatch batch(atlas);
    batch.SetProjection(projection);
    batch.Add(c.point, c.color, c.text);
    batch.Draw(c.viewport);
    glDisable(GL_DEPTH_TEST);
    // Four bytes per pixel, matching the GL_RGBA / GL_UNSIGNED_BYTE read.
    std::vector<unsigned char> pixels(static_cast<size_t>(4 * kWidth * kHeight));
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Counts the pixels whose red, green and blue each lie within 2 of the colour scaled to 0..255;
// alpha is ignored. Example: 0.95 scales to 242.25, so only channel values 241 to 244 match.
int ColouredPixels(const std::vector<unsigned char>& pixels, const float color[3]) {
    int n = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        n += std::abs(pixels[i] - color[0] * 255) < 2 &&
             std::abs(pixels[i + 1] - color[1] * 255) < 2 &&
             std::abs(pixels[i + 2] - color[2] * 255) < 2;
    return n;
}

TEST_F(LabelTextWindowTest, AtlasLabelsFillThePixelsOfTheGlyphLists) {
    CMyKalvexView* pane = Pane();
    pane->makeCurrent();
    // The atlas belongs to the context made current just above, so makeCurrent must come before
    // this lookup.
    const GlyphAtlas* atlas = CurrentGlyphAtlas();
    ASSERT_NE(atlas, nullptr);
    for (const LabelCase& c : kLabelCases) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> lists = DrawLabel(c, nullptr);
        const std::vector<unsigned char> quads = DrawLabel(c, atlas);
        // Every byte of the two read-backs must agree, background included, not just the label's
        // pixels.
        EXPECT_TRUE(lists == quads);
        if (c.expectPixels)
            EXPECT_GT(ColouredPixels(lists, c.color), 5);
        else
            EXPECT_EQ(ColouredPixels(lists, c.color), 0);
    }
    pane->doneCurrent();
}

// Whole frames with the grid, triads, letters and the corner label, drawn with the frame
// textures and without: the same picture.
TEST_F(LabelTextWindowTest, FramesWithTheFrameTexturesEqualFramesWithout) {
    // The checks below need the pane's context current; it is released again before the frames are
    // drawn.
    CMyKalvexView* pane = Pane();
    pane->makeCurrent();
    ASSERT_NE(CurrentGlyphAtlas(), nullptr);
    ASSERT_NE(CurrentGridDashes(), 0u);
    pane->doneCurrent();
    // Grid and axes are turned on through globals, so every frame draws the grid lines and the
    // axis triads that the frame textures replace.
    g_bGridVisible = 1;
    g_bAxisVisible = 1;
    g_fGridStep = 10;
    struct Camera {
        double distance, target[3];
    };
    // Three cameras with different distances and targets, so the grid and labels land at different
    // scales and offsets.
    const Camera cameras[] = {{100, {0, 0, 0}}, {57.3, {3.3, -7.1, 1.7}}, {333, {-41, 12.5, 8}}};
    // Two backgrounds x eight view types x three cameras x two motion states give 96 pairs of
    // frames.
    for (float background : {0.1f, 0.9f})
        for (int type : {kViewPerspective, kViewTop, kViewFront, kViewRight, kViewIso, kViewBottom,
                         kViewBack, kViewLeft})
            for (const Camera& camera : cameras)
                for (int dragging : {0, 1}) {
                    SCOPED_TRACE(testing::Message()
                                 << "background " << background << " type " << type << " distance "
                                 << camera.distance << " dragging " << dragging);
                    for (float& c : g_BackgroundColor)
                        c = background;
                    pane->Camera().m_nViewType = type;
                    pane->Camera().m_dDistance = camera.distance;
                    for (int i = 0; i < 3; ++i)
                        pane->Camera().m_dTarget[i] = camera.target[i];
                    // Dragging is tried as rotating motion, so each frame pair is also compared
                    // while the pane is in its rotating state.
                    pane->SetMotion(dragging ? PaneMotion::kRotating : PaneMotion::kNone);
                    // The same camera is drawn twice, first without the frame textures and then
                    // with them; the grabbed images must be equal pixel for pixel.
                    SetFrameTexturesEnabled(false);
                    pane->OnDraw();
                    const QImage stippled = pane->GrabPicture();
                    SetFrameTexturesEnabled(true);
                    pane->OnDraw();
                    const QImage textured = pane->GrabPicture();
                    EXPECT_TRUE(stippled == textured);
                }
}

} // namespace
