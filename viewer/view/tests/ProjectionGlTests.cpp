// The pure projection matrices against Mesa's: each view type's projection made again with the
// GL and GLU calls themselves, in full and corner form, in and out of a pick pass, with the
// screen zoom-window transform on, and read back with glGetDoublev.
#include "viewer/tests/ViewerTestSupport.h"

#include "viewer/core/CameraRotation.h"
#include "viewer/core/ViewCamera.h"
#include "testsupport/GlTestContext.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

namespace {

// The projection of the view type as GL and GLU calls.
void GlProjection(const ViewCamera& c, int type, const double t[3], double az, double el,
                  double dist, int full, const SceneBox& box, const int vp[4]) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    auto pick = [&] {
        if (c.m_bPickPass)
            gluPickMatrix(c.m_nPickX, c.m_dViewportHeight - c.m_nPickY, 7, 7, const_cast<int*>(vp));
    };
    auto zoom = [&] {
        if (!c.m_bScreenZoom)
            return;
        double z[16] = {0};
        z[0] = z[5] = c.m_fScreenZoom;
        z[10] = z[15] = 1;
        z[12] = -c.m_fScreenPanX;
        z[13] = -c.m_fScreenPanY;
        glMultMatrixd(z);
    };
    const double aspect = c.m_dViewportWidth / c.m_dViewportHeight;
    double v[3];
    EyeDirection(az, el, v);
    const double e[3] = {t[0] + dist * v[0], t[1] + dist * v[1], t[2] + dist * v[2]};
    double centre[3];
    box.Centre(centre);
    const double diagonal = box.Diagonal();
    const double* up = c.m_dUp;
    if (type == kViewPerspective) {
        pick();
        if (full)
            zoom();
        if (full)
            gluPerspective(40, aspect, std::max(dist / 30, 0.01),
                           std::max(80 * dist, diagonal / 2));
        else
            gluPerspective(40, 1, 0.01, 1000);
        gluLookAt(e[0], e[1], e[2], t[0], t[1], t[2], up[0], up[1], up[2]);
    } else if (type == kViewIso) {
        const double R = std::sqrt((centre[0] - t[0]) * (centre[0] - t[0]) +
                                   (centre[1] - t[1]) * (centre[1] - t[1]) +
                                   (centre[2] - t[2]) * (centre[2] - t[2])) +
                         diagonal + dist;
        if (full) {
            pick();
            zoom();
            glOrtho(-0.45 * aspect * dist, 0.45 * aspect * dist, -0.45 * dist, 0.45 * dist, 0, R);
            gluLookAt(e[0], e[1], e[2], t[0], t[1], t[2], up[0], up[1], up[2]);
        } else {
            glOrtho(-0.45, 0.45, -0.45, 0.45, -1000, 1000);
            gluLookAt(e[0], e[1], e[2], 0, 0, 0, up[0], up[1], up[2]);
        }
    } else if (type == kViewCrossSection) {
        const double* n = g_dXSectNormal;
        double u[3];
        CrossSectionUp(n, u);
        if (full) {
            pick();
            zoom();
            glOrtho(-0.45 * aspect * dist, 0.45 * aspect * dist, -0.45 * dist, 0.45 * dist, -50000,
                    50000);
            double P[3];
            ShiftedCrossSectionPoint(P);
            double X[3];
            ASSERT_EQ(IntersectLinePlane(t, n, n[0], n[1], n[2],
                                         -(n[0] * P[0] + n[1] * P[1] + n[2] * P[2]), &X[0], &X[1],
                                         &X[2]),
                      1);
            gluLookAt(X[0] - 5 * n[0], X[1] - 5 * n[1], X[2] - 5 * n[2], X[0] + 5 * n[0],
                      X[1] + 5 * n[1], X[2] + 5 * n[2], u[0], u[1], u[2]);
        } else {
            glOrtho(-0.45, 0.45, -0.45, 0.45, -1000, 1000);
            gluLookAt(-n[0], -n[1], -n[2], 0, 0, 0, u[0], u[1], u[2]);
        }
    } else {
        // h, v, depth axes; exchanged bounds; rotations.
        struct Axis {
            int type, h, v, d;
            bool hx, vx, dx;
            int rotations;
        } axes[] = {
            {kViewTop, 0, 1, 2, false, false, false, 0},
            {kViewBottom, 0, 1, 2, false, true, true, 0},
            {kViewFront, 0, 2, 1, false, false, false, 1},
            {kViewBack, 0, 2, 1, true, false, true, 1},
            {kViewRight, 1, 2, 0, false, false, false, 2},
            {kViewLeft, 1, 2, 0, true, false, true, 2},
        };
        for (const Axis& a : axes) {
            if (a.type != type)
                continue;
            const double h = t[a.h], vv = t[a.v];
            const double o[3] = {centre[a.h] - h, centre[a.v] - vv, centre[a.d]};
            const double R =
                std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2]) + diagonal + c.m_dDistance;
            pick();
            double l = -dist / 2, r = dist / 2, b = -dist / 2, tp = dist / 2, zn = -100, zf = 100;
            if (full) {
                const double w = aspect * dist;
                l = h - w / 2, r = h + w / 2, b = vv - dist / 2, tp = vv + dist / 2;
                zn = -R, zf = R;
            }
            glOrtho(a.hx ? r : l, a.hx ? l : r, a.vx ? tp : b, a.vx ? b : tp, a.dx ? zf : zn,
                    a.dx ? zn : zf);
            if (a.rotations >= 1)
                glRotated(-90, 1, 0, 0);
            if (a.rotations >= 2)
                glRotated(-90, 0, 0, 1);
        }
    }
}

class ProjectionGlTest : public ViewerFixture {};

TEST_F(ProjectionGlTest, PureMatricesEqualMesasForEveryViewType) {
    std::string error;
    auto gl = kxtest::GlTestContext::Create(300, 200, &error);
    if (!gl)
        GTEST_SKIP() << error;
    const int vp[4] = {0, 0, 300, 200};
    glViewport(0, 0, 300, 200);
    g_dXSectNormal[0] = 0.3, g_dXSectNormal[1] = -0.4, g_dXSectNormal[2] = 0.866;
    g_dXSectPoint[0] = 2, g_dXSectPoint[1] = 1, g_dXSectPoint[2] = -1;
    g_dXSectOffset = 3;
    g_dXSectDirection = -1;
    SceneBox box;
    box.empty = false;
    for (int i = 0; i < 3; ++i) {
        box.minPoint[i] = -5.0f + i;
        box.maxPoint[i] = 10.0f - i;
    }
    for (int type = 0; type <= 8; ++type) {
        for (int full : {0, 1}) {
            for (int pickPass : {0, 1}) {
                ViewCamera c;
                c.m_dViewportWidth = 300;
                c.m_dViewportHeight = 200;
                c.m_dTarget[0] = 1, c.m_dTarget[1] = -2, c.m_dTarget[2] = 3;
                c.m_dAzimuth = 30, c.m_dElevation = 25, c.m_dDistance = 40;
                c.m_dUp[0] = 0.1, c.m_dUp[1] = 0.2;
                OrthonormalizeUp(c);
                c.m_bPickPass = pickPass;
                c.m_nPickX = 120, c.m_nPickY = 50;
                c.m_bScreenZoom = 1;
                c.m_fScreenZoom = 2.5f, c.m_fScreenPanX = 0.3f, c.m_fScreenPanY = -0.2f;
                const ProjectionSetup s =
                    ComputeProjection(c, type, c.m_dTarget, c.m_dAzimuth, c.m_dElevation,
                                      c.m_dDistance, full, box, vp);
                ASSERT_TRUE(s.valid);
                GlProjection(c, type, c.m_dTarget, c.m_dAzimuth, c.m_dElevation, c.m_dDistance,
                             full, box, vp);
                double mesa[16];
                glGetDoublev(GL_PROJECTION_MATRIX, mesa);
                double scale = 0;
                for (double m : mesa)
                    scale = std::max(scale, std::fabs(m));
                for (int i = 0; i < 16; ++i)
                    EXPECT_NEAR(s.matrix[i], mesa[i], 2e-6 * scale)
                        << "type " << type << " full " << full << " pick " << pickPass
                        << " element " << i;
            }
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ProjectionGlTest, AViewTypeOutsideTheNineDoesNothing) {
    ViewCamera c;
    const int vp[4] = {0, 0, 10, 10};
    for (int type : {-1, 9, 100})
        EXPECT_FALSE(ComputeProjection(c, type, c.m_dTarget, 0, 0, 1, 1, SceneBox{}, vp).valid);
}

} // namespace
