// The pick geometry without GL: axis-view coordinates of a window point, the pick ray, the
// projection to window pixels, the hidden-vertex rule at its tolerance and the feedback each
// picking step shows again.
#include "viewer/tests/ViewerTestSupport.h"

#include "viewer/core/InteractionMode.h"
#include "viewer/core/PickGeometry.h"
#include "viewer/core/ViewerState.h"

#include <cmath>
#include <string>

namespace {

// Checks the pick geometry from PickGeometry.h without a GL context; every test builds its cameras
// with PaneCamera, so all cases share one 800 x 600 pane. The tables fix four things. They fix how
// a window point becomes axis-view coordinates and where pick rays start and point for each view
// type. They fix how ComputePickTransform scales the cursor and how ProjectToWindowPixel places
// model points on pixels. They fix when VertexStands refuses a vertex hidden behind a surface, and
// which lines, markers and prompt PickFeedbackOfMode gives each interaction mode. Each test stands
// alone, and the fixture supplies only the reset viewer state.
class PickGeometryTest : public ViewerFixture {};

// A pane of 800 x 600 looking at the origin from distance 30.
ViewCamera PaneCamera(int viewType, double width = 800, double height = 600) {
    // Only the view type and viewport are set, so distance, target and angles keep ViewCamera's
    // defaults; the tables below show 800 pixels spanning 40 units here, 0.05 units per pixel.
    ViewCamera c;
    c.m_nViewType = viewType;
    c.m_dViewportWidth = width;
    c.m_dViewportHeight = height;
    return c;
}

TEST_F(PickGeometryTest, AxisViewCoordinatesOfAWindowPoint) {
    struct Case {
        int viewType;
        int x, y;
        int result;
        // Window y grows downward, so the top row maps to +15 in the top view. Each axis view uses
        // its own axes and signs: the back view mirrors x to +20, the bottom view mirrors y to
        // -15, and the side views put the horizontal on y.
        double out[3];
    } cases[] = {
        {kViewTop, 0, 0, kViewTop, {-20, 15, 0}},
        {kViewTop, 400, 300, kViewTop, {0, 0, 0}},
        {kViewTop, 800, 600, kViewTop, {20, -15, 0}},
        {kViewBottom, 0, 0, kViewBottom, {-20, -15, 0}},
        {kViewFront, 0, 0, kViewFront, {-20, 0, 15}},
        {kViewBack, 0, 0, kViewBack, {20, 0, 15}},
        {kViewRight, 0, 0, kViewRight, {0, -20, 15}},
        {kViewLeft, 0, 0, kViewLeft, {0, 20, 15}},
        {kViewPerspective, 0, 0, 0, {0, 0, 0}},
        {kViewIso, 10, 10, 0, {0, 0, 0}},
        {kViewCrossSection, 10, 10, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("view type " + std::to_string(c.viewType));
        const ViewCamera pane = PaneCamera(c.viewType);
        // Seeded with 7 so the perspective, iso and cross-section cases prove that the call writes
        // zeros rather than leaving the outputs alone.
        double out[3] = {7, 7, 7};
        EXPECT_EQ(ScreenToWorldInAxisView(&pane, c.x, c.y, &out[0], &out[1], &out[2]), c.result);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], c.out[i], 1e-12) << i;
    }
}

TEST_F(PickGeometryTest, TheTargetMovesTheAxisViewCoordinates) {
    ViewCamera pane = PaneCamera(kViewTop);
    pane.m_dTarget[0] = 100;
    pane.m_dTarget[1] = -50;
    pane.m_dTarget[2] = 9; // the depth is not the window's
    double out[3];
    EXPECT_EQ(ScreenToWorldInAxisView(&pane, 400, 300, &out[0], &out[1], &out[2]), kViewTop);
    // The centre pixel lands on the target's x and y, but the depth coordinate stays 0 instead of
    // taking the target's 9.
    EXPECT_DOUBLE_EQ(out[0], 100);
    EXPECT_DOUBLE_EQ(out[1], -50);
    EXPECT_DOUBLE_EQ(out[2], 0);
}

TEST_F(PickGeometryTest, APaneWithoutAClientAreaPicksNothing) {
    // A zero width or a zero height stops every picking step. The axis mapping returns 0 and no
    // ray is made, with eye keeping its seed. The transform's cursor is 0, and projection fails
    // with kOffWindowPixel written.
    for (const auto& [width, height] : {std::pair{0.0, 600.0}, std::pair{800.0, 0.0}}) {
        for (int type : {kViewPerspective, kViewTop, kViewIso, kViewCrossSection}) {
            SCOPED_TRACE(std::to_string(type) + " " + std::to_string(width));
            const ViewCamera pane = PaneCamera(type, width, height);
            double out[3] = {7, 7, 7}, eye[3] = {7, 7, 7}, dir[3] = {7, 7, 7};
            EXPECT_EQ(ScreenToWorldInAxisView(&pane, 0, 0, &out[0], &out[1], &out[2]), 0);
            EXPECT_FALSE(ComputePickRay(pane, SceneBox(), 0, 0, eye, dir));
            EXPECT_EQ(eye[0], 7);
            const PickTransform t = ComputePickTransform(pane, SceneBox(), 5, 5);
            EXPECT_EQ(t.xScreen, 0);
            EXPECT_EQ(t.yScreen, 0);
            int pixel[2];
            EXPECT_FALSE(ProjectToWindowPixel(t.matrix, width, height, 0, 0, 0, pixel));
            EXPECT_EQ(pixel[0], kOffWindowPixel);
        }
    }
}

TEST_F(PickGeometryTest, AxisRaysStartOutsideTheModelOnTheViewingSide) {
    struct Case {
        int viewType;
        double eye[3], dir[3];
    } cases[] = {
        // (500, 160) maps to h = 5, v = 7.
        {kViewFront, {5, -100000, 7}, {0, 1, 0}}, {kViewBack, {-5, 100000, 7}, {0, -1, 0}},
        {kViewTop, {5, 7, 100000}, {0, 0, -1}},   {kViewBottom, {5, -7, -100000}, {0, 0, 1}},
        {kViewRight, {100000, 5, 7}, {-1, 0, 0}}, {kViewLeft, {-100000, -5, 7}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("view type " + std::to_string(c.viewType));
        double eye[3], dir[3];
        // The 5 and 7 come from 100 pixels right of and 140 pixels above the centre (400, 300) at
        // 0.05 units per pixel. The eye sits 100000 units out on the viewing side, and the
        // direction is an exact unit axis, hence EXPECT_EQ on it.
        ASSERT_TRUE(ComputePickRay(PaneCamera(c.viewType), SceneBox(), 500, 160, eye, dir));
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(eye[i], c.eye[i], 1e-9) << i;
            EXPECT_EQ(dir[i], c.dir[i]) << i;
        }
    }
}

TEST_F(PickGeometryTest, ThePerspectiveRayRunsFromTheEyeThroughTheCursor) {
    ViewCamera pane = PaneCamera(kViewPerspective);
    pane.m_dAzimuth = 0;
    pane.m_dElevation = 0; // the eye at (30, 0, 0)
    double eye[3], dir[3];
    // The centre pixel's ray is the view axis itself, running from the eye back through the
    // origin.
    ASSERT_TRUE(ComputePickRay(pane, SceneBox(), 400, 300, eye, dir));
    EXPECT_NEAR(eye[0], 30, 1e-6);
    EXPECT_NEAR(dir[0], -1, 1e-9);
    EXPECT_NEAR(dir[1], 0, 1e-9);
    EXPECT_NEAR(dir[2], 0, 1e-9);
    // Right of the centre the ray leans towards +y (the picture's right seen from +x).
    ASSERT_TRUE(ComputePickRay(pane, SceneBox(), 700, 300, eye, dir));
    EXPECT_GT(dir[1], 0.1);
    EXPECT_NEAR(dir[2], 0, 1e-9);
}

TEST_F(PickGeometryTest, TheIsoRayIsParallelToTheViewFromInFrontOfTheTarget) {
    ViewCamera pane = PaneCamera(kViewIso);
    pane.m_dAzimuth = 0;
    pane.m_dElevation = 0;
    double eye[3], dir[3];
    // Row 0 is the pane's top edge; unlike the perspective ray, the iso ray moves its eye with the
    // cursor while its direction stays the view's.
    ASSERT_TRUE(ComputePickRay(pane, SceneBox(), 400, 0, eye, dir));
    EXPECT_NEAR(eye[0], 30, 1e-6);
    EXPECT_NEAR(eye[2], 0.45 * 30, 1e-6); // the top edge of the iso box
    EXPECT_NEAR(dir[0], -1, 1e-12);
}

TEST_F(PickGeometryTest, TheTransformsCursorRunsFromMinusOneToOne) {
    const struct {
        int x, y;
        float xs, ys;
    } cases[] = {{400, 300, 0, 0}, {0, 0, -1, 1}, {800, 600, 1, -1}, {600, 450, 0.5f, -0.5f}};
    for (const auto& c : cases) {
        // The cursor is scaled as (x - 400) / 400 and (300 - y) / 300, so (600, 450) gives 0.5 and
        // -0.5; these values are exact in float, so EXPECT_EQ holds.
        const PickTransform t = ComputePickTransform(PaneCamera(kViewTop), SceneBox(), c.x, c.y);
        EXPECT_EQ(t.width, 800);
        EXPECT_EQ(t.height, 600);
        EXPECT_EQ(t.xScreen, c.xs) << c.x;
        EXPECT_EQ(t.yScreen, c.ys) << c.y;
    }
    // 1000 is the pane's diagonal, sqrt(800 * 800 + 600 * 600).
    EXPECT_EQ(PickDiagonal(PaneCamera(kViewTop)), 1000.0f);
}

TEST_F(PickGeometryTest, ModelPointsToWindowPixels) {
    const PickTransform t = ComputePickTransform(PaneCamera(kViewPerspective), SceneBox(), 0, 0);
    int pixel[2];
    // The perspective view's target, the origin, projects to the pane's centre pixel.
    EXPECT_TRUE(ProjectToWindowPixel(t.matrix, 800, 600, 0, 0, 0, pixel));
    EXPECT_EQ(pixel[0], 400);
    EXPECT_EQ(pixel[1], 300);
    // In the top view a point 1.5 pixels below the top-left corner: truncated to (0, 1).
    const PickTransform top = ComputePickTransform(PaneCamera(kViewTop), SceneBox(), 0, 0);
    // -19.99 is 0.01 units (0.2 pixels) right of the left edge, and 14.925 is 0.075 units (1.5
    // pixels) below the top.
    EXPECT_TRUE(ProjectToWindowPixel(top.matrix, 800, 600, -19.99, 14.925, 0, pixel));
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 1);
    // A point where w is 0 does not project.
    double flat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    // The matrix's last row is all zero, so w is 0 for any point; both pixel outputs are still set
    // to kOffWindowPixel.
    EXPECT_FALSE(ProjectToWindowPixel(flat, 800, 600, 0, 0, 0, pixel));
    EXPECT_EQ(pixel[0], kOffWindowPixel);
    EXPECT_EQ(pixel[1], kOffWindowPixel);
}

TEST_F(PickGeometryTest, AVertexBehindASurfaceIsRefusedBeyondTheTolerance) {
    const float eye[3] = {0, 0, 0}, vertex[3] = {0, 0, 1};
    struct Case {
        const char* name;
        bool surfaceHit;
        float hitZ;
        bool transparentCut;
        bool stands;
    } cases[] = {
        {"no surface on the ray", false, 0.2f, false, true},
        {"the surface is the vertex's own", true, 1.0f, false, true},
        {"the surface lies behind", true, 3.0f, false, true},
        {"nearer by less than the tolerance", true, 0.99995f, false, true},
        {"nearer by exactly the tolerance", true, 0.9999f, false, true},
        {"nearer by twice the tolerance", true, 0.9998f, false, false},
        {"well in front", true, 0.5f, false, false},
        {"well in front, on a transparent cut", true, 0.5f, true, true},
    };
    // The vertex is 1 unit from the eye. A hit 0.0001 nearer still stands and one 0.0002 nearer is
    // refused. A hit at or behind the vertex never hides it, and a transparent cut lets the vertex
    // stand even with a surface well in front.
    for (const Case& c : cases) {
        const float hit[3] = {0, 0, c.hitZ};
        EXPECT_EQ(VertexStands(eye, vertex, c.surfaceHit, hit, c.transparentCut), c.stands)
            << c.name;
    }
}

// Far from the eye a face through the vertex is met at the vertex only to the rounding of float
// distances of that size.
TEST_F(PickGeometryTest, TheHiddenVertexToleranceGrowsWithTheDistance) {
    // At distance 2500 a hit 0.001 short still stands, though that is ten times the 0.0001
    // accepted at distance 1; a hit 0.5 short is refused.
    const float eye[3] = {0, 0, 0}, vertex[3] = {0, 0, 2500};
    const float rounded[3] = {0, 0, 2499.999f}, inFront[3] = {0, 0, 2499.5f};
    EXPECT_TRUE(VertexStands(eye, vertex, true, rounded, false));
    EXPECT_FALSE(VertexStands(eye, vertex, true, inFront, false));
}

TEST_F(PickGeometryTest, TheHiddenVertexRayPassesThroughTheVertex) {
    // The pick ray runs from (10, 0, 0) along -x, and the vertex lies off that line at (0, 3, 4).
    const float eye[3] = {10, 0, 0}, dir[3] = {-1, 0, 0}, vertex[3] = {0, 3, 4};
    struct Case {
        int viewType;
        float eye[3], dir[3];
    } cases[] = {
        {kViewPerspective, {10, 0, 0}, {-0.8944272f, 0.2683282f, 0.3577709f}}, // from the same eye
        {kViewIso, {10, 3, 4}, {-1, 0, 0}},                                    // moved sideways
        {kViewTop, {10, 3, 4}, {-1, 0, 0}},
    };
    // Perspective keeps the eye and aims at the vertex: (-10, 3, 4) divided by sqrt(125) is about
    // (-0.894, 0.268, 0.358). The iso and top views keep the direction and slide the eye to (10,
    // 3, 4), so the parallel ray meets the vertex.
    for (const Case& c : cases) {
        SCOPED_TRACE("view type " + std::to_string(c.viewType));
        float e[3], d[3];
        ASSERT_TRUE(RayThroughVertex(PaneCamera(c.viewType), eye, dir, vertex, e, d));
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(e[i], c.eye[i], 1e-5f) << i;
            EXPECT_NEAR(d[i], c.dir[i], 1e-5f) << i;
        }
    }
    float e[3], d[3];
    // With the vertex at the eye, eye to vertex is a zero vector, and the call returns false.
    EXPECT_FALSE(RayThroughVertex(PaneCamera(kViewPerspective), eye, dir, eye, e, d))
        << "the vertex at the eye";
}

TEST_F(PickGeometryTest, FeedbackShownAgainForEachStep) {
    using Lines = std::vector<std::pair<int, int>>;
    // Lines are pairs of picked-point numbers, and markers list point numbers in the order the
    // mode gives them, for example {2, 1} for modes 40, 44, 48 and 82.
    const Lines none, p1p2{{1, 2}}, both{{1, 2}, {2, 3}};
    struct Case {
        std::vector<int> modes;
        Lines lines;
        std::vector<int> markers;
        const char* prompt;
    } cases[] = {
        {{2, 9, 21, 28, 39, 43, 47, 81}, none, {1}, "Pick second vertex"},
        {{13, 33}, none, {1}, "Pick second vertex on the arc"},
        {{8, 29}, p1p2, {1, 2}, "Pick third vertex"},
        {{82}, none, {2, 1}, "Pick third vertex"},
        {{14}, none, {1, 2}, "Pick third vertex on the arc"},
        {{34}, p1p2, {1, 2}, "Pick third vertex on the arc"},
        {{22}, p1p2, {1, 2}, "Position label"},
        {{40, 44, 48}, p1p2, {2, 1}, "Position label"},
        {{25}, none, {1}, "Position label"},
        {{30}, both, {1, 2, 3}, "Position label"},
        {{35}, both, {3, 1, 2}, "Position label"},
        // The first step of every job, navigation and the interrupting modes show nothing.
        {{0, 1, 3, 4, 10, 12, 20, 24, 27, 32, 38, 50, 60, 80, 84}, none, {}, nullptr},
    };
    for (const Case& c : cases) {
        for (int mode : c.modes) {
            SCOPED_TRACE("mode " + std::to_string(mode));
            const PickFeedback f = PickFeedbackOfMode(mode);
            EXPECT_EQ(f.lines, c.lines);
            EXPECT_EQ(f.markers, c.markers);
            // A null prompt on either side is compared as an empty string.
            EXPECT_EQ(f.prompt ? std::string(f.prompt) : "", c.prompt ? c.prompt : "");
        }
    }
}

} // namespace
