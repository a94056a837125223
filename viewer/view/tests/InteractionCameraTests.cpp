// The camera moved by the mouse without a window: the drags a press starts unless a job takes it,
// their formulas, Zoom Window and Re-Center.
#include "viewer/view/tests/InteractionFixture.h"

#include <cmath>
#include <numbers>

namespace {

using namespace interaction_test;

// Drags.
TEST_F(InteractionTest, ADragStartsWithThePressUnlessAJobTakesIt) {
    struct Case {
        int mode;
        int view;
        bool ctrl, shift;
        const char* name; // "unset": none shown
        PaneMotion motion;
    };
    const Case cases[] = {
        {MODE_NONE, kViewPerspective, false, false, "Rotate", PaneMotion::kRotating},
        {MODE_NONE, kViewTop, false, false, "unset", PaneMotion::kRotating},
        {MODE_NONE, kViewTop, true, true, "Zoom", PaneMotion::kZooming},
        {MODE_DIST2V_FIRST, kViewIso, false, true, "Pan", PaneMotion::kPanning},
        {MODE_DIST2P, kViewTop, false, false, "unset", PaneMotion::kNone},
        {MODE_NOTE_FREEHAND, kViewTop, true, false, "unset", PaneMotion::kNone},
        {MODE_ZOOM_WINDOW, kViewPerspective, false, false, "unset", PaneMotion::kNone},
        // Pick Arc's press is its own: it turns nothing.
        {MODE_PICK_ARC, kViewPerspective, false, false, "unset", PaneMotion::kNone},
    };
    for (const Case& c : cases) {
        g_nInteractionMode = c.mode;
        pane_.Camera().m_nViewType = c.view;
        host_.dragName = "unset";
        control_.OnLButtonDown(400, 300, c.ctrl, c.shift);
        EXPECT_EQ(host_.dragName, c.name) << c.mode << " " << c.view;
        EXPECT_EQ(pane_.Motion(), c.motion) << c.mode << " " << c.view;
        control_.CancelWaitingClick();
        control_.OnLButtonUp(400, 300);
        EXPECT_FALSE(pane_.IsMoving());
    }
}

TEST_F(InteractionTest, ARotateStepOf25PixelsTurnsTenDegreesAboutTheUp) {
    pane_.Camera().m_nViewType = kViewPerspective;
    pane_.Camera().m_dAzimuth = 30;
    pane_.Camera().m_dElevation = 0;
    control_.OnLButtonDown(100, 100, false, false);
    control_.OnMouseMove(125, 100);
    control_.OnMouseMove(150, 100); // every second move turns: this one does not
    double before[3], after[3];
    EyeDirection(30, 0, before);
    EyeDirection(pane_.Camera().m_dAzimuth, pane_.Camera().m_dElevation, after);
    const double dot = before[0] * after[0] + before[1] * after[1] + before[2] * after[2];
    EXPECT_NEAR(std::acos(dot) * 180 / std::numbers::pi, 10, 1e-9);
    EXPECT_DOUBLE_EQ(pane_.Drag().spinStepAboutUp, 25);
    EXPECT_DOUBLE_EQ(pane_.Drag().spinStepAboutPlane, 0);
    EXPECT_EQ(pane_.redraws, 1);
}

TEST_F(InteractionTest, AZoomDragScalesTheStartDistance) {
    const std::pair<int, double> cases[] = {{100, 25.5}, {-100, 34.5}, {1000, 0.00001}};
    for (const auto& [down, distance] : cases) {
        pane_.Camera().m_dDistance = 30;
        control_.OnLButtonDown(400, 300, true, false);
        control_.OnMouseMove(400, 300 + down);
        control_.OnMouseMove(400, 300);
        EXPECT_NEAR(pane_.Camera().m_dDistance, distance, 1e-12) << down;
        control_.OnLButtonUp(400, 300 + down);
    }
}

TEST_F(InteractionTest, APanDragMovesTheTargetByTheViewsSigns) {
    struct Case {
        int view;
        int dx, dy;
        double target[3];
    };
    // The model follows the cursor. Distance 30 over 600 pixels of height: 0.05 per pixel in the
    // axis views.
    const Case cases[] = {
        {kViewTop, 100, 0, {-5, 0, 0}},
        {kViewTop, 0, 100, {0, 5, 0}},
        {kViewBottom, 100, 100, {-5, -5, 0}},
        {kViewFront, 100, 100, {-5, 0, 5}},
        {kViewBack, 100, 100, {5, 0, 5}},
        {kViewRight, 100, 100, {0, -5, 5}},
        {kViewLeft, 100, 100, {0, 5, 5}},
        // Perspective from azimuth 0, elevation 0, up z: at the target's depth the picture is
        // 2 tan 20 x 30 = 21.838 high, so 100 pixels right move the target by 3.6397 along
        // (eye direction x up) = (0, -1, 0).
        {kViewPerspective, 100, 0, {0, -3.639702343, 0}},
    };
    for (const Case& c : cases) {
        pane_.Camera().m_nViewType = c.view;
        pane_.Camera().m_dDistance = 30;
        pane_.Camera().m_dAzimuth = pane_.Camera().m_dElevation = 0;
        pane_.Camera().m_dTarget[0] = pane_.Camera().m_dTarget[1] = pane_.Camera().m_dTarget[2] = 0;
        pane_.Camera().m_dUp[0] = pane_.Camera().m_dUp[1] = 0;
        pane_.Camera().m_dUp[2] = 1;
        control_.OnLButtonDown(400, 300, false, true);
        control_.OnMouseMove(400 + c.dx, 300 + c.dy);
        control_.OnMouseMove(400, 300);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(pane_.Camera().m_dTarget[i], c.target[i], 1e-9) << c.view << " axis " << i;
        control_.OnLButtonUp(400 + c.dx, 300 + c.dy);
    }
}

TEST_F(InteractionTest, MovesInAnAxisViewShowTheCursorCoordinatesOnlyWhileNoJobRuns) {
    pane_.Camera().m_dDistance = 30;
    g_nNumberOfDigits = 2;
    control_.OnMouseMove(0, 0);
    EXPECT_EQ(host_.prompt, "X = -20.00, Y = 15.00");
    g_nInteractionMode = MODE_DIST2V_FIRST;
    host_.prompt = "Pick first vertex";
    control_.OnMouseMove(400, 300);
    control_.OnMouseMove(400, 300);
    EXPECT_EQ(host_.prompt, "Pick first vertex");
}

TEST_F(InteractionTest, ZoomWindowInPerspectiveComposesTheScreenZoom) {
    pane_.Camera().m_nViewType = kViewPerspective;
    for (float zoom : {5.0f, 25.0f}) {
        g_nSavedInteractionMode = MODE_NONE;
        g_nInteractionMode = MODE_ZOOM_WINDOW;
        control_.OnLButtonDown(350, 275, false, false);
        control_.OnMouseMove(400, 300);
        EXPECT_TRUE(pane_.band.has_value());
        control_.OnLButtonUp(450, 325);
        EXPECT_FLOAT_EQ(pane_.Camera().m_fScreenZoom, zoom);
        EXPECT_FLOAT_EQ(pane_.Camera().m_fScreenPanX, 0);
        EXPECT_FLOAT_EQ(pane_.Camera().m_fScreenPanY, 0);
        EXPECT_EQ(g_nInteractionMode, MODE_NONE);
        EXPECT_FALSE(pane_.band.has_value());
    }
}

TEST_F(InteractionTest, ZoomWindowInTopCentresAndFitsTheRectangle) {
    pane_.Camera().m_dDistance = 30; // (200, 187.5) to (600, 412.5) map to (-10, 5) and (10, -5)
    g_nInteractionMode = MODE_ZOOM_WINDOW;
    g_nSavedInteractionMode = MODE_DIST2V_FIRST;
    control_.OnLButtonDown(200, 188, false, false);
    control_.OnLButtonUp(600, 413);
    EXPECT_NEAR(pane_.Camera().m_dTarget[0], 0, 1e-9);
    EXPECT_NEAR(pane_.Camera().m_dTarget[1], 0, 0.05);
    EXPECT_NEAR(pane_.Camera().m_dDistance, 15.75, 1e-9);
    EXPECT_EQ(g_nInteractionMode, MODE_DIST2V_FIRST);
    EXPECT_EQ(g_bPickingActive, 1);
    EXPECT_EQ(host_.outputShown, 1);
}

TEST_F(InteractionTest, AZoomWindowOfUnderThreePixelsIsIgnored) {
    pane_.Camera().m_nViewType = kViewPerspective;
    g_nInteractionMode = MODE_ZOOM_WINDOW;
    g_nSavedInteractionMode = MODE_NOTE_FREEHAND;
    control_.OnLButtonDown(400, 300, false, false);
    control_.OnLButtonUp(402, 301);
    EXPECT_EQ(pane_.Camera().m_bScreenZoom, 0);
    EXPECT_FLOAT_EQ(pane_.Camera().m_fScreenZoom, 1);
    EXPECT_EQ(g_nInteractionMode, MODE_NOTE_FREEHAND);
}

TEST_F(InteractionTest, ReCenterMovesTheTargetToTheVertexAndReturnsToTheJob) {
    pane_.Camera().m_nViewType = kViewPerspective;
    pane_.Camera().m_dDistance = 30;
    pane_.Camera().m_fScreenZoom = 2;
    pane_.Camera().m_bScreenZoom = 1;
    g_nInteractionMode = MODE_RECENTER;
    g_nSavedInteractionMode = MODE_ANGLE_FIRST;
    pane_.vertices[{10, 10}] = {3, 4, 5};
    control_.OnLButtonDown(10, 10, false, false);
    EXPECT_DOUBLE_EQ(pane_.Camera().m_dTarget[0], 3);
    EXPECT_DOUBLE_EQ(pane_.Camera().m_dTarget[2], 5);
    EXPECT_DOUBLE_EQ(pane_.Camera().m_dDistance, 15);
    EXPECT_EQ(pane_.Camera().m_bScreenZoom, 0);
    EXPECT_FLOAT_EQ(pane_.Camera().m_fScreenZoom, 1);
    EXPECT_EQ(g_nInteractionMode, MODE_ANGLE_FIRST);
    EXPECT_EQ(g_bPickingActive, 1);
    EXPECT_FALSE(pane_.IsMoving());
}

} // namespace
