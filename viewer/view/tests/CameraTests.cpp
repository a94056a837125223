// The pane's camera without GL: eye, near and far, the axis views' extents, zoom-to-fit, the
// spherical helpers and turns, the cross-section's up, the line-plane intersection and the
// window-to-model conversions.
#include "viewer/tests/ViewerTestSupport.h"

#include "viewer/core/CameraRotation.h"
#include "viewer/core/Geometry.h"
#include "viewer/core/GlMatrix.h"
#include "viewer/core/ViewCamera.h"

#include <array>
#include <cmath>
#include <utility>

namespace {

class CameraTest : public ViewerFixture {};

ViewCamera Camera(int viewType, double width, double height) {
    ViewCamera c;
    c.m_nViewType = viewType;
    c.m_dViewportWidth = width;
    c.m_dViewportHeight = height;
    return c;
}

SceneBox Box(float x0, float y0, float z0, float x1, float y1, float z1) {
    SceneBox b;
    b.empty = false;
    b.minPoint[0] = x0, b.minPoint[1] = y0, b.minPoint[2] = z0;
    b.maxPoint[0] = x1, b.maxPoint[1] = y1, b.maxPoint[2] = z1;
    return b;
}

// Window coordinates of a model point in the camera's picture.
bool Project(const ViewCamera& camera, const SceneBox& scene, const double p[3], double w[3]) {
    const ProjectionSetup s = PictureProjection(camera, scene);
    double identity[16];
    GlIdentity(identity);
    const int viewport[4] = {0, 0, static_cast<int>(camera.m_dViewportWidth),
                             static_cast<int>(camera.m_dViewportHeight)};
    return GlProject(p[0], p[1], p[2], identity, s.matrix, viewport, &w[0], &w[1], &w[2]);
}

TEST_F(CameraTest, EyeFromTargetAnglesAndDistance) {
    struct Case {
        double azimuth, elevation;
        double eye[3];
    } cases[] = {
        {0, 0, {11, 2, 3}},
        {90, 0, {1, 12, 3}},
        {0, 90, {1, 2, 13}},
        {180, 0, {-9, 2, 3}},
    };
    for (const Case& c : cases) {
        ViewCamera camera;
        camera.m_dTarget[0] = 1;
        camera.m_dTarget[1] = 2;
        camera.m_dTarget[2] = 3;
        camera.m_dDistance = 10;
        camera.m_dAzimuth = c.azimuth;
        camera.m_dElevation = c.elevation;
        double eye[3];
        EyePoint(camera, eye);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(eye[i], c.eye[i], 1e-12) << c.azimuth << " " << c.elevation;
    }
}

TEST_F(CameraTest, PerspectiveNearAndFarPlanes) {
    // Depth 0 at the near plane and 1 at the far one, along the line of sight.
    struct Case {
        double distance;
        SceneBox scene;
        double zNear, zFar;
    } cases[] = {
        {0.15, SceneBox{}, 0.01, 12},
        {3, SceneBox{}, 0.1, 240},
        {3, Box(0, 0, 0, 1000, 0, 0), 0.1, 500}, // far at least half the diagonal
    };
    for (const Case& c : cases) {
        ViewCamera camera = Camera(kViewPerspective, 100, 100);
        camera.m_dDistance = c.distance;
        double eye[3], v[3];
        EyePoint(camera, eye);
        EyeDirection(camera.m_dAzimuth, camera.m_dElevation, v);
        for (const auto& [along, depth] : {std::pair{c.zNear, 0.0}, std::pair{c.zFar, 1.0}}) {
            const double p[3] = {eye[0] - along * v[0], eye[1] - along * v[1],
                                 eye[2] - along * v[2]};
            double w[3];
            ASSERT_TRUE(Project(camera, c.scene, p, w));
            EXPECT_NEAR(w[2], depth, 1e-6) << c.distance << " at " << along;
        }
    }
}

TEST_F(CameraTest, AxisViewsShowTheirExtentsTurnedAsNamed) {
    // A 200 x 100 pane at distance 10: the model points at the lower-left and upper-right
    // corners of the window.
    struct Case {
        int viewType;
        double target[3];
        double lowerLeft[3], upperRight[3];
    } cases[] = {
        {kViewTop, {5, 5, 0}, {-5, 0, 0}, {15, 10, 0}},
        {kViewBottom, {5, 5, 0}, {-5, 10, 0}, {15, 0, 0}},
        {kViewFront, {5, 0, 5}, {-5, 0, 0}, {15, 0, 10}},
        {kViewBack, {5, 0, 5}, {15, 0, 0}, {-5, 0, 10}},
        {kViewRight, {0, 5, 5}, {0, -5, 0}, {0, 15, 10}},
        {kViewLeft, {0, 5, 5}, {0, 15, 0}, {0, -5, 10}},
    };
    for (const Case& c : cases) {
        ViewCamera camera = Camera(c.viewType, 200, 100);
        camera.m_dDistance = 10;
        for (int i = 0; i < 3; ++i)
            camera.m_dTarget[i] = c.target[i];
        double w[3];
        ASSERT_TRUE(Project(camera, SceneBox{}, c.lowerLeft, w));
        EXPECT_NEAR(w[0], 0, 1e-9) << c.viewType;
        EXPECT_NEAR(w[1], 0, 1e-9) << c.viewType;
        ASSERT_TRUE(Project(camera, SceneBox{}, c.upperRight, w));
        EXPECT_NEAR(w[0], 200, 1e-9) << c.viewType;
        EXPECT_NEAR(w[1], 100, 1e-9) << c.viewType;
    }
}

TEST_F(CameraTest, AxisViewsLookFromTheSideOfTheirName) {
    // The point nearer the eye has the smaller depth.
    struct Case {
        int viewType;
        double nearer[3], farther[3];
    } cases[] = {
        {kViewTop, {0, 0, 1}, {0, 0, -1}},   {kViewBottom, {0, 0, -1}, {0, 0, 1}},
        {kViewFront, {0, -1, 0}, {0, 1, 0}}, {kViewBack, {0, 1, 0}, {0, -1, 0}},
        {kViewRight, {1, 0, 0}, {-1, 0, 0}}, {kViewLeft, {-1, 0, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        const ViewCamera camera = Camera(c.viewType, 100, 100);
        double a[3], b[3];
        ASSERT_TRUE(Project(camera, SceneBox{}, c.nearer, a));
        ASSERT_TRUE(Project(camera, SceneBox{}, c.farther, b));
        EXPECT_LT(a[2], b[2]) << c.viewType;
    }
}

// The unit normal of a face the camera sees head-on at the origin: square to the directions in
// which the picture's x and y grow, pointing to where its depth falls.
std::array<double, 3> HeadOnDirection(const ViewCamera& camera) {
    const double origin[3] = {0, 0, 0};
    double o[3], grad[3][3]; // grad[k][i]: window coordinate k along model axis i
    EXPECT_TRUE(Project(camera, SceneBox{}, origin, o));
    for (int i = 0; i < 3; ++i) {
        double step[3] = {0, 0, 0}, w[3];
        step[i] = 1e-3;
        EXPECT_TRUE(Project(camera, SceneBox{}, step, w));
        for (int k = 0; k < 3; ++k)
            grad[k][i] = w[k] - o[k];
    }
    std::array<double, 3> d;
    CrossProduct(grad[0], grad[1], &d[0], &d[1], &d[2]);
    const double depth = d[0] * grad[2][0] + d[1] * grad[2][1] + d[2] * grad[2][2];
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (double& v : d)
        v *= (depth < 0 ? 1 : -1) / length;
    return d;
}

// The cosine between a directional light's position and a unit direction.
double Cosine(const float light[4], const std::array<double, 3>& unit) {
    const double length =
        std::sqrt(light[0] * light[0] + light[1] * light[1] + light[2] * light[2]);
    return (light[0] * unit[0] + light[1] * unit[1] + light[2] * unit[2]) / length;
}

// Shape lighting in every view: the key light comes from the upper left on the screen and from
// the eye's side, the fill from the lower right, both sides of a face are lit, a face seen
// head-on takes its part's colour whole, and no face is lit more than that one. A camera looking
// straight down its own up vector still gets finite lights.
TEST_F(CameraTest, KeyAndFillLightsSitOffTheViewInEveryView) {
    struct Case {
        const char* name;
        int viewType;
        double elevation;
        bool screenSides; // false where the picture itself has no defined up
    } cases[] = {
        {"top", kViewTop, 45, true},
        {"bottom", kViewBottom, 45, true},
        {"front", kViewFront, 45, true},
        {"back", kViewBack, 45, true},
        {"right", kViewRight, 45, true},
        {"left", kViewLeft, 45, true},
        {"iso", kViewIso, 45, true},
        {"perspective", kViewPerspective, 45, true},
        {"iso straight down its up", kViewIso, 90, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewCamera camera = Camera(c.viewType, 100, 100);
        camera.m_dElevation = c.elevation;
        camera.m_dDistance = 10;
        const ProjectionSetup s = PictureProjection(camera, SceneBox{});
        ASSERT_TRUE(s.light);
        EXPECT_TRUE(s.twoSided);
        // A face seen head-on: its normal is square to the screen's x and y, towards the eye.
        const std::array<double, 3> toEye = HeadOnDirection(camera);
        const double headOn = s.lights.ambient +
                              s.lights.keyDiffuse * Cosine(s.lights.keyPosition, toEye) +
                              s.lights.fillDiffuse * Cosine(s.lights.fillPosition, toEye);
        EXPECT_NEAR(headOn, 1.0, 0.01);
        // The brightest face (normal along the two lights' weighted sum) is that one.
        double sum[3] = {0, 0, 0};
        for (const auto& [position, share] :
             {std::pair{s.lights.keyPosition, s.lights.keyDiffuse},
              std::pair{s.lights.fillPosition, s.lights.fillDiffuse}}) {
            const double l = std::sqrt(position[0] * position[0] + position[1] * position[1] +
                                       position[2] * position[2]);
            for (int i = 0; i < 3; ++i)
                sum[i] += share * position[i] / l;
        }
        EXPECT_LT(s.lights.ambient + std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]),
                  headOn + 0.005);
        const double origin[3] = {0, 0, 0};
        double o[3];
        ASSERT_TRUE(Project(camera, SceneBox{}, origin, o));
        for (const float* light : {s.lights.keyPosition, s.lights.fillPosition}) {
            const double length =
                std::sqrt(light[0] * light[0] + light[1] * light[1] + light[2] * light[2]);
            ASSERT_TRUE(std::isfinite(length) && length > 0);
            const double step[3] = {light[0] / length, light[1] / length, light[2] / length};
            double w[3];
            ASSERT_TRUE(Project(camera, SceneBox{}, step, w));
            EXPECT_LT(w[2], o[2]) << "from the eye's side";
            const bool key = light == s.lights.keyPosition;
            if (!c.screenSides)
                continue;
            EXPECT_EQ(w[0] < o[0], key) << (key ? "key from the left" : "fill from the right");
            EXPECT_EQ(w[1] > o[1], key) << (key ? "key from above" : "fill from below");
        }
    }
}

TEST_F(CameraTest, ZoomFitOfAnAxisViewTakesTheLargestExtent) {
    ViewCamera camera = Camera(kViewTop, 200, 100);
    const SceneBox box = Box(0, 0, 0, 100, 20, 10);
    EXPECT_DOUBLE_EQ(ZoomFitDistance(camera, box, box), 52.5);
}

TEST_F(CameraTest, ZoomFitShowsTheWholeBoxAndNoMore) {
    // At the fitted distance every corner is inside; at three quarters of it one is outside.
    const SceneBox cube = Box(0, 0, 0, 1, 1, 1);
    for (int type : {kViewPerspective, kViewIso, kViewCrossSection}) {
        ViewCamera camera = Camera(type, 300, 200);
        camera.m_nViewType = kViewPerspective; // the fit measures in the perspective picture
        cube.Centre(camera.m_dTarget);
        camera.m_nViewType = type;
        const double fitted = ZoomFitDistance(camera, cube, cube);
        auto cornersInside = [&](double distance) {
            ViewCamera probe = camera;
            probe.m_nViewType = kViewPerspective;
            probe.m_dDistance = distance;
            for (int corner = 0; corner < 8; ++corner) {
                const double p[3] = {double(corner & 1), double((corner >> 1) & 1),
                                     double((corner >> 2) & 1)};
                double w[3];
                if (!Project(probe, cube, p, w) || w[0] < 0 || w[1] < 0 || w[0] > 300 || w[1] > 200)
                    return false;
            }
            return true;
        };
        EXPECT_TRUE(cornersInside(fitted)) << type;
        EXPECT_FALSE(cornersInside(0.75 * fitted)) << type;
    }
}

TEST_F(CameraTest, ZoomFitOfABoxOfNoSizeKeepsAUsableDistance) {
    // One vertex, or a scene of notes only: the fitted distance would be 0 and the picture NaN.
    const SceneBox point = Box(1, 2, 3, 1, 2, 3);
    for (int type : {kViewPerspective, kViewIso, kViewTop, kViewRight, kViewCrossSection}) {
        ViewCamera camera = Camera(type, 300, 200);
        point.Centre(camera.m_dTarget);
        const double distance = ZoomFitDistance(camera, point, point);
        EXPECT_EQ(distance, kMinimumFitDistance) << type;
        camera.m_dDistance = distance;
        const ProjectionSetup s = PictureProjection(camera, point);
        for (double value : s.matrix)
            EXPECT_TRUE(std::isfinite(value)) << type;
    }
}

TEST_F(CameraTest, AddDegreesReducesWholeTurns) {
    struct Case {
        double angle, delta, result;
    } cases[] = {
        {350, 20, 10},   {-350, -20, -10},  {300, 60, 360},   {10, 725, 15},
        {0, -360, -360}, {-300, -60, -360}, {100, 1080, 100},
    };
    for (const Case& c : cases) {
        double angle = c.angle, elevation = 7;
        AddDegrees(&angle, &elevation, c.delta);
        EXPECT_DOUBLE_EQ(angle, c.result) << c.angle << " + " << c.delta;
        EXPECT_EQ(elevation, 7);
    }
}

TEST_F(CameraTest, AnglesOfVectors) {
    struct Case {
        double v[3];
        double azimuth, elevation;
    } cases[] = {
        {{0, 0, 1}, 370, 90}, {{0, 0, -2}, 370, -90}, {{1, 0, 0}, 0, 0},  {{0, 1, 0}, 90, 0},
        {{-1, 0, 0}, 180, 0}, {{0, -1, 1}, -90, 45},  {{1, 1, 0}, 45, 0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(AzimuthOfVector(c.v[0], c.v[1], c.v[2]), c.azimuth);
        EXPECT_DOUBLE_EQ(ElevationOfVector(c.v[0], c.v[1], c.v[2]), c.elevation);
    }
}

TEST_F(CameraTest, TurnsOfFiveDegreesComeBackAfterAFullCircle) {
    struct Case {
        double azimuth, elevation;
        double up[3];
        bool aboutUp;
    } cases[] = {
        {45, 45, {0, 0, 1}, true},
        {30, 10, {0, 0, 1}, false},
        {-120, -30, {0, 0, 1}, true},
        {10, 20, {0.2, 0.1, 1}, false},
    };
    for (const Case& c : cases) {
        ViewCamera camera;
        camera.m_dAzimuth = c.azimuth;
        camera.m_dElevation = c.elevation;
        for (int i = 0; i < 3; ++i)
            camera.m_dUp[i] = c.up[i];
        OrthonormalizeUp(camera);
        const ViewCamera start = camera;
        double v0[3];
        EyeDirection(start.m_dAzimuth, start.m_dElevation, v0);
        bool moved = false;
        for (int step = 0; step < 72; ++step) {
            if (c.aboutUp)
                RotateAboutUp(camera, 5);
            else
                RotateAboutViewHorizontal(camera, 5);
            double v[3];
            EyeDirection(camera.m_dAzimuth, camera.m_dElevation, v);
            moved = moved || std::fabs(v[0] - v0[0]) + std::fabs(v[1] - v0[1]) > 0.5;
        }
        EXPECT_TRUE(moved);
        double v[3];
        EyeDirection(camera.m_dAzimuth, camera.m_dElevation, v);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(v[i], v0[i], 1e-9) << c.azimuth << " " << c.elevation;
        if (!c.aboutUp) {
            // The up follows the turn and comes back with it.
            const double length =
                std::sqrt(camera.m_dUp[0] * camera.m_dUp[0] + camera.m_dUp[1] * camera.m_dUp[1] +
                          camera.m_dUp[2] * camera.m_dUp[2]);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(camera.m_dUp[i] / length, start.m_dUp[i], 1e-9);
        }
    }
}

TEST_F(CameraTest, RotateAboutUpKeepsTheUpAndTurnsTheAzimuth) {
    // With Z up a positive turn moves the eye clockwise seen from above.
    ViewCamera camera;
    camera.m_dAzimuth = 45;
    camera.m_dElevation = 30;
    RotateAboutUp(camera, 10);
    EXPECT_NEAR(camera.m_dAzimuth, 35, 1e-9);
    EXPECT_NEAR(camera.m_dElevation, 30, 1e-9);
    EXPECT_EQ(camera.m_dUp[2], 1);
}

TEST_F(CameraTest, CrossSectionUpIsTheAxisFarthestFromTheNormal) {
    struct Case {
        double n[3], up[3];
    } cases[] = {
        {{0.1, 0.05, 0.99}, {0, 1, 0}}, {{0.6, 0.6, 0.55}, {0, 0, 1}}, {{1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {0, 1, 0}},         {{0, 0.7, 0.7}, {1, 0, 0}},    {{0, -1, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        double up[3];
        CrossSectionUp(c.n, up);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(up[i], c.up[i]) << c.n[0] << " " << c.n[1] << " " << c.n[2];
    }
}

TEST_F(CameraTest, IntersectLinePlane) {
    const double P[3] = {1, 2, 3};
    double x = 7, y = 8, z = 9;
    const double along[3] = {1, -1, 0}; // in the plane z = 0
    EXPECT_EQ(IntersectLinePlane(P, along, 0, 0, 1, 0, &x, &y, &z), 0);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    EXPECT_EQ(z, 9);
    const double down[3] = {0, 0, -2};
    EXPECT_EQ(IntersectLinePlane(P, down, 0, 0, 1, -1, &x, &y, &z), 1);
    EXPECT_DOUBLE_EQ(x, 1);
    EXPECT_DOUBLE_EQ(y, 2);
    EXPECT_DOUBLE_EQ(z, 1);
}

TEST_F(CameraTest, ScreenToWorldLandsOnTheSamePixel) {
    using Convert =
        int (*)(const ViewCamera&, const SceneBox&, int, int, double*, double*, double*);
    struct Case {
        int viewType;
        Convert convert;
    } cases[] = {
        {kViewPerspective, ScreenToWorldPerspective},
        {kViewIso, ScreenToWorldIso},
        {kViewCrossSection, ScreenToWorldCrossSection},
    };
    g_dXSectNormal[0] = 0.3, g_dXSectNormal[1] = -0.4, g_dXSectNormal[2] = 0.866;
    g_dXSectPoint[0] = 2, g_dXSectPoint[1] = 1, g_dXSectPoint[2] = -1;
    g_dXSectOffset = 3;
    const SceneBox scene = Box(-10, -10, -10, 10, 10, 10);
    for (const Case& c : cases) {
        ViewCamera camera = Camera(c.viewType, 320, 240);
        camera.m_dTarget[0] = 1, camera.m_dTarget[1] = -2, camera.m_dTarget[2] = 0.5;
        camera.m_dAzimuth = 30, camera.m_dElevation = 20, camera.m_dDistance = 40;
        for (const auto& [x, y] :
             {std::pair{0, 0}, std::pair{160, 120}, std::pair{319, 17}, std::pair{5, 230}}) {
            double p[3];
            ASSERT_EQ(c.convert(camera, scene, x, y, &p[0], &p[1], &p[2]), 1) << c.viewType;
            double w[3];
            ASSERT_TRUE(Project(camera, scene, p, w));
            EXPECT_NEAR(w[0], x, 1e-6) << c.viewType;
            EXPECT_NEAR(240 - w[1], y, 1e-6) << c.viewType;
        }
    }
}

} // namespace
