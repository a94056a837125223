// Projection of model points to window coordinates, computed in double precision without GL:
// the matrices and viewport of a pane, as OpenGL keeps them (column-major), and the mapping
// gluProject makes of them.
#pragma once

struct ProjectionState {
    double modelView[16];
    double projection[16];
    int viewport[4]; // x, y, width, height
};

// Window coordinates of (x, y, z): wx to the right, wy up from the bottom, wz depth 0..1.
// False when the point projects to w = 0.
bool ProjectPoint(const ProjectionState& state, double x, double y, double z, double* wx,
                  double* wy, double* wz);

// Whether (x, y, z) lies inside the view volume (-w <= x, y, z <= w in clip coordinates): the
// test by which a selection render of a point reports a hit.
bool PointInViewVolume(const ProjectionState& state, double x, double y, double z);

// The pane's current matrices and viewport read from the current OpenGL context.
ProjectionState CurrentGlProjection();
