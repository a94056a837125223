// The navigation steps without GL: pan steps in every view type, the zoom steps and their bound,
// the wheel's zoom about the cursor, the pan drag that keeps the cursor's point, and the commands
// the keys give.
#include "viewer/tests/ViewerTestSupport.h"

#include "viewer/core/CommandIds.h"
#include "viewer/core/GlMatrix.h"
#include "viewer/core/NavigationSteps.h"
#include "viewer/core/ViewerState.h"

#include <cmath>
#include <string>

namespace {

class NavigationStepTest : public ViewerFixture {};

// Distance 100 and an 800 x 600 viewport; the target is left at its default, which the wheel
// test's zero-target checks rely on.
ViewCamera At(int viewType) {
    ViewCamera c;
    c.m_nViewType = viewType;
    c.m_dDistance = 100;
    c.m_dViewportWidth = 800;
    c.m_dViewportHeight = 600;
    return c;
}

// Each step moves exactly one target coordinate by 3, against the picture's motion. Mirrored views
// flip the sign: Top Y+ gives y -3, Bottom Y+ gives y +3, and Back X+ gives x +3.
TEST_F(NavigationStepTest, PanStepsInTheAxisViewsMoveOneTargetCoordinate) {
    struct Case {
        int viewType;
        PanDirection direction;
        double target[3];
    } cases[] = {
        {kViewTop, PanDirection::kXPlus, {-3, 0, 0}},
        {kViewTop, PanDirection::kXMinus, {3, 0, 0}},
        {kViewTop, PanDirection::kYPlus, {0, -3, 0}},
        {kViewTop, PanDirection::kYMinus, {0, 3, 0}},
        {kViewBottom, PanDirection::kXPlus, {-3, 0, 0}},
        {kViewBottom, PanDirection::kYPlus, {0, 3, 0}},
        {kViewFront, PanDirection::kXPlus, {-3, 0, 0}},
        {kViewFront, PanDirection::kYPlus, {0, 0, -3}},
        {kViewBack, PanDirection::kXPlus, {3, 0, 0}},
        {kViewBack, PanDirection::kYMinus, {0, 0, 3}},
        {kViewRight, PanDirection::kXPlus, {0, -3, 0}},
        {kViewRight, PanDirection::kYPlus, {0, 0, -3}},
        {kViewLeft, PanDirection::kXPlus, {0, 3, 0}},
        {kViewLeft, PanDirection::kXMinus, {0, -3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("view " + std::to_string(c.viewType) + " step " +
                     std::to_string(static_cast<int>(c.direction)));
        ViewCamera camera = At(c.viewType);
        PanStep(camera, c.direction);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(camera.m_dTarget[i], c.target[i], 1e-12) << i;
    }
}

TEST_F(NavigationStepTest, PanStepsInPerspectiveFollowThePicturesAxes) {
    ViewCamera camera = At(kViewPerspective);
    camera.m_dAzimuth = 0;
    camera.m_dElevation = 0; // eye on +x: the picture's right is +y, its up +z
    // The picture moves right: the target moves left, along eye direction x up = -y.
    PanStep(camera, PanDirection::kXPlus);
    // Here a step is 1.7 along the picture's axes, not the 3 of the axis views.
    EXPECT_NEAR(camera.m_dTarget[1], -1.7, 1e-12);
    PanStep(camera, PanDirection::kYPlus);
    EXPECT_NEAR(camera.m_dTarget[2], -1.7, 1e-12);
    EXPECT_NEAR(camera.m_dTarget[0], 0, 1e-12);
}

// With the section normal along z, X+ moves the target +x and Y+ moves it -y. The step is divided
// by the screen zoom: 1.7 at zoom 1, and 0.85 at zoom 2.
TEST_F(NavigationStepTest, PanStepsInTheSectionViewTakeTheNormalsAuxiliaryAxis) {
    g_dXSectNormal[0] = 0, g_dXSectNormal[1] = 0, g_dXSectNormal[2] = 1;
    const struct {
        float screenZoom;
        PanDirection direction;
        double target[3];
    } cases[] = {
        {1, PanDirection::kXPlus, {1.7, 0, 0}},
        {1, PanDirection::kYPlus, {0, -1.7, 0}},
        {2, PanDirection::kXPlus, {0.85, 0, 0}}, // half as far at twice the zoom
        {2, PanDirection::kYMinus, {0, 0.85, 0}},
    };
    for (const auto& c : cases) {
        ViewCamera camera = At(kViewCrossSection);
        camera.m_fScreenZoom = c.screenZoom;
        PanStep(camera, c.direction);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(camera.m_dTarget[i], c.target[i], 1e-12) << i;
    }
}

// Zooming in multiplies the distance by 0.9 and zooming out by 1.1, so 30 becomes 27 or 33. In,
// from 0.000011, would give 0.0000099; this is clamped to 0.00001, which also holds still when
// already there. No upper bound shows at 1e30.
TEST_F(NavigationStepTest, ZoomStepsAndTheirBound) {
    const struct {
        double distance;
        bool in;
        double after;
    } cases[] = {
        {30, true, 27},           {30, false, 33},       {0.000011, true, 0.00001},
        {0.00001, true, 0.00001}, {1e30, false, 1.1e30},
    };
    for (const auto& c : cases) {
        ViewCamera camera;
        camera.m_dDistance = c.distance;
        c.in ? ZoomInStep(camera) : ZoomOutStep(camera);
        EXPECT_DOUBLE_EQ(camera.m_dDistance, c.after) << c.distance << (c.in ? " in" : " out");
    }
}

// Window pixel (x right, y from the top) of a model point in the camera's picture.
struct Pixel {
    double x, y;
};
// Projects with the picture's matrix and an identity modelview, then flips y so it counts from the
// top, like the cursor positions the steps take.
Pixel Project(const ViewCamera& c, const double p[3]) {
    // An empty scene box is passed, so the matrix depends on the camera alone.
    const ProjectionSetup s = PictureProjection(c, SceneBox{});
    double identity[16];
    GlIdentity(identity);
    const int viewport[4] = {0, 0, static_cast<int>(c.m_dViewportWidth),
                             static_cast<int>(c.m_dViewportHeight)};
    double x = 0, y = 0, z = 0;
    EXPECT_TRUE(GlProject(p[0], p[1], p[2], identity, s.matrix, viewport, &x, &y, &z));
    return {x, c.m_dViewportHeight - y};
}

// The view types the mouse zooms and pans in, each with a model point off the picture's centre.
struct ViewCase {
    const char* name;
    int viewType;
    double point[3];
};
// Each point sits on or near the plane its view looks along, such as z = 0 for top and y = 0 for
// front.
const ViewCase kViewCases[] = {
    {"perspective", kViewPerspective, {12, -7, 5}},
    {"iso", kViewIso, {12, -7, 5}},
    {"top", kViewTop, {20, 10, 0}},
    {"front", kViewFront, {-15, 0, 12}},
    {"left", kViewLeft, {0, 9, -11}},
    {"cross-section", kViewCrossSection, {14, -6, 0}},
};

TEST_F(NavigationStepTest, TheWheelKeepsThePointUnderTheCursorInEveryView) {
    g_dXSectNormal[0] = 0, g_dXSectNormal[1] = 0, g_dXSectNormal[2] = 1;
    for (const ViewCase& v : kViewCases) {
        for (const int delta : {120, -120}) {
            SCOPED_TRACE(std::string(v.name) + " delta " + std::to_string(delta));
            ViewCamera camera = At(v.viewType);
            camera.m_dTarget[0] = 2, camera.m_dTarget[1] = 3, camera.m_dTarget[2] = 1;
            // The cursor is put where the point projects before zooming; after one step the point
            // must project to that same pixel within 1e-6.
            const Pixel cursor = Project(camera, v.point);
            ASSERT_TRUE(cursor.x > 0 && cursor.x < 800 && cursor.y > 0 && cursor.y < 600);
            // More than 50 pixels (x plus y) from the centre, so the target must move for the
            // point to stay put.
            EXPECT_GT(std::abs(cursor.x - 400) + std::abs(cursor.y - 300), 50); // off the centre
            ASSERT_TRUE(WheelZoomStep(camera, delta, false, cursor.x, cursor.y));
            EXPECT_NEAR(camera.m_dDistance, delta > 0 ? 90 : 110, 1e-9);
            const Pixel after = Project(camera, v.point);
            EXPECT_NEAR(after.x, cursor.x, 1e-6);
            EXPECT_NEAR(after.y, cursor.y, 1e-6);
        }
    }
}

// Any nonzero delta is one whole step: 15 and 120 both zoom 100 to 90, and -360 inverted does the
// same. A zero delta returns false and changes nothing.
TEST_F(NavigationStepTest, TheWheelsDirectionAndItsSetting) {
    struct Case {
        const char* name;
        int delta;
        bool inverted;
        bool changed;
        double distance;
    } cases[] = {
        {"away from the user zooms in", 120, false, true, 90},
        {"a small turn is a whole step", 15, false, true, 90},
        {"towards the user zooms out", -120, false, true, 110},
        {"inverted, away zooms out", 120, true, true, 110},
        {"inverted, towards zooms in", -360, true, true, 90},
        {"no vertical turn", 0, false, false, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewCamera camera = At(kViewPerspective);
        // At the centre of the picture the target is the point under the cursor: it stays.
        EXPECT_EQ(WheelZoomStep(camera, c.delta, c.inverted, 400, 300), c.changed);
        EXPECT_NEAR(camera.m_dDistance, c.distance, 1e-9);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(camera.m_dTarget[i], 0, 1e-9) << i;
    }
}

TEST_F(NavigationStepTest, ZoomAboutAPointMovesTheTargetInTheSameRatio) {
    ViewCamera camera = At(kViewTop);
    const double point[3] = {10, 20, 0};
    // The distance scales by the factor, and the target moves toward the point in the same ratio:
    // (0, 0) + (10, 20) x (1 - 0.5) = (5, 10).
    ZoomAbout(camera, point, 0.5);
    EXPECT_NEAR(camera.m_dDistance, 50, 1e-12);
    EXPECT_NEAR(camera.m_dTarget[0], 5, 1e-12);
    EXPECT_NEAR(camera.m_dTarget[1], 10, 1e-12);
    // At the bound the target moves only as far as the distance could shrink.
    camera.m_dDistance = 0.00002;
    camera.m_dTarget[0] = camera.m_dTarget[1] = 0;
    // 0.00002 x 0.1 is clamped to the bound, an effective ratio of 0.00001 / 0.00002 = 0.5, so the
    // target again ends at (5, 10).
    ZoomAbout(camera, point, 0.1);
    EXPECT_EQ(camera.m_dDistance, kMinimumDistance);
    EXPECT_NEAR(camera.m_dTarget[0], 5, 1e-9);
    EXPECT_NEAR(camera.m_dTarget[1], 10, 1e-9);
}

TEST_F(NavigationStepTest, APanDragMovesThePointUnderThePressWithTheCursor) {
    g_dXSectNormal[0] = 0, g_dXSectNormal[1] = 0, g_dXSectNormal[2] = 1;
    for (const ViewCase& v : kViewCases) {
        SCOPED_TRACE(v.name);
        const ViewCamera start = At(v.viewType);
        // The point on the target's plane under the press.
        double point[3];
        // This is the point on the target's plane under the press; projecting it back must land on
        // (300, 200).
        ASSERT_TRUE(PointUnderCursor(start, 300, 200, point));
        const Pixel pressed = Project(start, point);
        EXPECT_NEAR(pressed.x, 300, 1e-6);
        EXPECT_NEAR(pressed.y, 200, 1e-6);
        ViewCamera camera = start;
        // The step is worked out from the start camera and both cursor positions, so camera need
        // only begin as a copy of start.
        PanDragStep(camera, start, 300, 200, 370, 160);
        const Pixel after = Project(camera, point);
        EXPECT_NEAR(after.x, 370, 1e-6);
        EXPECT_NEAR(after.y, 160, 1e-6);
        EXPECT_EQ(camera.m_dDistance, start.m_dDistance);
    }
}

TEST_F(NavigationStepTest, APanDragInTheTopViewMovesTheTargetByThePicturesScale) {
    // 100 model units over 600 pixels of height: 70 px right and 40 px up move the model with
    // the cursor, so the target goes 70/6 left and 40/6 down.
    const ViewCamera start = At(kViewTop);
    ViewCamera camera = start;
    PanDragStep(camera, start, 300, 200, 370, 160);
    // The cursor moved 70 pixels right and, since pixel y counts from the top, 40 pixels up (200
    // to 160), so the target moves the opposite way by that many sixths of a unit.
    EXPECT_NEAR(camera.m_dTarget[0], -70.0 / 6, 1e-9);
    EXPECT_NEAR(camera.m_dTarget[1], -40.0 / 6, 1e-9);
    EXPECT_NEAR(camera.m_dTarget[2], 0, 1e-12);
}

// Plain arrows rotate, Shift arrows pan, and Ctrl Up/Down zoom, with Up zooming out; Ctrl
// Left/Right, Escape and any other key give 0. Home gives its command only with no modifier.
TEST_F(NavigationStepTest, TheCommandOfEachKey) {
    using K = NavigationKey;
    const struct {
        K key;
        bool shift, ctrl;
        int command;
    } cases[] = {
        {K::kLeft, false, false, ID_CAMERA_ROTATE_UP_LEFT},
        {K::kUp, false, false, ID_CAMERA_ROTATE_PLANE_UP},
        {K::kRight, false, false, ID_CAMERA_ROTATE_UP_RIGHT},
        {K::kDown, false, false, ID_CAMERA_ROTATE_PLANE_DOWN},
        {K::kLeft, true, false, ID_CAMERA_PAN_X_MINUS},
        {K::kUp, true, false, ID_CAMERA_PAN_Y_PLUS},
        {K::kRight, true, true, ID_CAMERA_PAN_X_PLUS}, // Shift wins over Ctrl
        {K::kDown, true, false, ID_CAMERA_PAN_Y_MINUS},
        {K::kUp, false, true, ID_CAMERA_ZOOM_OUT},
        {K::kDown, false, true, ID_CAMERA_ZOOM_IN},
        {K::kLeft, false, true, 0},
        {K::kRight, false, true, 0},
        {K::kEscape, false, false, 0},
        {K::kHome, false, false, ID_VIEW_HOME},
        {K::kHome, true, false, 0},
        {K::kHome, false, true, 0},
        {K::kOther, false, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NavigationCommandOfKey(c.key, c.shift, c.ctrl), c.command)
            << static_cast<int>(c.key) << c.shift << c.ctrl;
}

} // namespace
