// Projection of model points to window coordinates.
#include "viewer/core/CameraMath.h"

#include <GL/gl.h>

static void TransformColumnMajor(const double m[16], const double in[4], double out[4]) {
    for (int i = 0; i < 4; ++i)
        out[i] = m[i] * in[0] + m[4 + i] * in[1] + m[8 + i] * in[2] + m[12 + i] * in[3];
}

bool ProjectPoint(const ProjectionState& state, double x, double y, double z, double* wx,
                  double* wy, double* wz) {
    const double object[4] = {x, y, z, 1.0};
    double eye[4], clip[4];
    TransformColumnMajor(state.modelView, object, eye);
    TransformColumnMajor(state.projection, eye, clip);
    if (clip[3] == 0.0)
        return false;
    const double nx = clip[0] / clip[3], ny = clip[1] / clip[3], nz = clip[2] / clip[3];
    *wx = state.viewport[0] + (nx * 0.5 + 0.5) * state.viewport[2];
    *wy = state.viewport[1] + (ny * 0.5 + 0.5) * state.viewport[3];
    *wz = nz * 0.5 + 0.5;
    return true;
}

bool PointInViewVolume(const ProjectionState& state, double x, double y, double z) {
    const double object[4] = {x, y, z, 1.0};
    double eye[4], clip[4];
    TransformColumnMajor(state.modelView, object, eye);
    TransformColumnMajor(state.projection, eye, clip);
    const double w = clip[3];
    return -w <= clip[0] && clip[0] <= w && -w <= clip[1] && clip[1] <= w && -w <= clip[2] &&
           clip[2] <= w;
}

ProjectionState CurrentGlProjection() {
    ProjectionState state;
    glGetDoublev(GL_MODELVIEW_MATRIX, state.modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, state.projection);
    glGetIntegerv(GL_VIEWPORT, state.viewport);
    return state;
}
