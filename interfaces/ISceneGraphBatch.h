// ISceneGraphBatch: a mesh's triangles handed over many at a time, asked of the scene graph
// object with QueryInterface. A caller that gets E_NOINTERFACE adds them one by one; the mesh
// comes out the same either way.
#pragma once

#include "platform/com/Unknown.h"

#include <cmath>

constexpr IID IID_ISceneGraphBatch = {
    0xBBF96B3F, 0xCDB3, 0x42B6, {0xA2, 0x0A, 0x69, 0x35, 0x48, 0x8B, 0x1F, 0xAA}};

struct ISceneGraphBatch : IUnknown {
    // Adds `count` triangles to the mesh the part is building, as that many AddTriangle3P3N
    // calls in their order would. `points`: nine floats a triangle, its corners; `normals`:
    // nine floats a triangle, its corner normals, or null for each triangle's face normal at its
    // corners as FaceNormalAtCorners gives it. Neither needs a float's alignment. A large batch
    // is made on several threads.
    virtual HRESULT AddTriangles(LONG partID, LONG count, const void* points, const void* normals,
                                 LONG* errCode) = 0;

protected:
    ~ISceneGraphBatch() = default;
};

// A triangle's unit face normal at each of its corners, worked out in double precision from
// its corners as given (a zero one for a triangle without area, which the scene graph drops).
inline void FaceNormalAtCorners(const float p[9], float n[9]) {
    const double a[3] = {double{p[3]} - p[0], double{p[4]} - p[1], double{p[5]} - p[2]};
    const double b[3] = {double{p[6]} - p[0], double{p[7]} - p[1], double{p[8]} - p[2]};
    double f[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const double length = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    if (length > 0)
        for (double& v : f)
            v /= length;
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i)
            n[3 * k + i] = static_cast<float>(f[i]);
}
