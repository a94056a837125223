// The picture pane: fitting and drawing one off-screen picture.
#include "viewer/view/output/PicturePane.h"

#include "viewer/core/CameraMath.h"
#include "viewer/core/GlMatrix.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/FKalvexDimension.h"
#include "viewer/view/output/OffscreenRenderer.h"
#include "viewer/view/feedback/ModelLabels.h"

#include <QPainter>
#include <QRectF>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

// Drawing a frame publishes its camera; a picture's camera is its own, so the panes' shared
// camera comes back as it was however the drawing ends.
struct SharedCameraKeep {
    SharedCameraKeep() : kept(g_SharedCamera) {}
    ~SharedCameraKeep() { g_SharedCamera = kept; }
    SharedCamera kept;
};

// The window rectangle (y down from the top) that the scene's box and the labels take in the
// camera's picture; empty when a point does not project.
QRectF TakenRect(const ViewCamera& camera, const ProjectionState& state, const SceneBox& scene,
                 const std::vector<LabelSpot>& labels) {
    const double height = camera.m_dViewportHeight;
    QRectF taken;
    auto take = [&](double x, double y, double z, const LabelSpot* label) {
        double wx = 0, wy = 0, wz = 0;
        if (!ProjectPoint(state, x, y, z, &wx, &wy, &wz) || !std::isfinite(wx) ||
            !std::isfinite(wy))
            return false;
        const QRectF r =
            label ? QRectF(wx + label->left, height - wy + label->top, label->width, label->height)
                  : QRectF(wx, height - wy, 0, 0);
        taken = taken.isNull() ? r : taken.united(r);
        return true;
    };
    for (int corner = 0; corner < 8; ++corner)
        if (!take(scene.minPoint[0] + (corner & 1 ? scene.maxPoint[0] - scene.minPoint[0] : 0),
                  scene.minPoint[1] + (corner & 2 ? scene.maxPoint[1] - scene.minPoint[1] : 0),
                  scene.minPoint[2] + (corner & 4 ? scene.maxPoint[2] - scene.minPoint[2] : 0),
                  nullptr))
            return {};
    for (const LabelSpot& label : labels)
        if (!take(label.point[0], label.point[1], label.point[2], &label))
            return {};
    return taken;
}

} // namespace

void PicturePane::KeepLabelsInside(const SceneBox& scene, const std::vector<LabelSpot>& labels) {
    constexpr int kSteps = 80;
    constexpr double kStep = 1.1;
    const double width = Camera().m_dViewportWidth, height = Camera().m_dViewportHeight;
    for (int step = 0; step < kSteps && !labels.empty(); ++step) {
        ProjectionState state;
        if (!PictureProjectionState(Camera(), scene, &state))
            return;
        const QRectF taken = TakenRect(Camera(), state, scene, labels);
        if (taken.isNull())
            return;
        if (taken.left() >= 0 && taken.top() >= 0 && taken.right() <= width &&
            taken.bottom() <= height)
            return;
        if (taken.width() > width || taken.height() > height) {
            Camera().m_dDistance *= kStep;
            continue;
        }
        // It would fit: the target moves to the point at the middle of what is taken, at the
        // target's own depth, which brings that middle to the middle of the picture.
        double tx = 0, ty = 0, tz = 0, x = 0, y = 0, z = 0;
        if (!ProjectPoint(state, Camera().m_dTarget[0], Camera().m_dTarget[1],
                          Camera().m_dTarget[2], &tx, &ty, &tz) ||
            !GlUnProject(taken.center().x(), height - taken.center().y(), tz, state.modelView,
                         state.projection, state.viewport, &x, &y, &z))
            return;
        const double moved[3] = {x, y, z};
        std::copy(moved, moved + 3, Camera().m_dTarget);
    }
}

bool PicturePane::FitToScene(int width, int height) {
    Camera().m_dViewportWidth = width;
    Camera().m_dViewportHeight = height;
    const SceneBox scene = ReadSceneBox();
    if (scene.empty)
        return false;
    // The screen zoom of a pane would shrink or crop what the fit shows.
    Camera().m_bScreenZoom = 0;
    Camera().m_fScreenZoom = 1.0f;
    scene.Centre(Camera().m_dTarget);
    Camera().m_dDistance = ZoomFitDistance(Camera(), scene, scene);
    std::vector<LabelSpot> labels;
    if (g_bMarkupsVisible == 1)
        labels = NoteLabelSpots(m_pDocument);
    if (!(Camera().m_nViewType == kViewCrossSection && g_bCrossSection == 0)) {
        const std::vector<LabelSpot> dimensions = DimensionLabelSpots(m_pDocument);
        labels.insert(labels.end(), dimensions.begin(), dimensions.end());
    }
    KeepLabelsInside(scene, labels);
    return true;
}

QImage PicturePane::Render(QOpenGLContext* share, int width, int height, const float background[3],
                           QString* error) {
    Camera().m_dViewportWidth = width;
    Camera().m_dViewportHeight = height;
    const SharedCameraKeep keep;
    ProjectionState projection{};
    return OffscreenRenderer::Instance().Render(
        share, width, height,
        [&] {
            glViewport(0, 0, width, height);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            glClearColor(background[0], background[1], background[2], 1);
            DrawScene(1, 0);
            projection = CurrentGlProjection();
        },
        [&](QImage& picture) {
            QPainter painter(&picture);
            DrawLabels(&painter, projection, height);
        },
        error);
}

void PicturePane::DrawLabels(QPainter* painter, const ProjectionState& projection, int height) {
    if (Camera().m_nViewType == kViewCrossSection && g_bCrossSection == 0)
        return;
    if (g_bMarkupsVisible == 1)
        DrawNoteLabels(painter, m_pDocument, projection, height, Camera().m_nViewType);
    DrawDimensionLabels(painter, m_pDocument, projection, height, Camera().m_nViewType,
                        Camera().m_dDistance);
}
