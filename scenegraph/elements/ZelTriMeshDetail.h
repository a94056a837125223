// Small helpers that the mesh's files share.
#pragma once

#include "elements/ZelTriangle.h"
#include "geometry/ZelCartesianTriplette.h"

#include <cstdint>
#include <vector>

namespace ZelTriMeshDetail {

inline ZelVector Minus(const ZelCartesianTriplette& a, const ZelCartesianTriplette& b) {
    return ZelVector(a.x - b.x, a.y - b.y, a.z - b.z);
}

inline void ClearFlags(const std::vector<ZelTriangle*>& triangles, uint8_t bits) {
    for (ZelTriangle* t : triangles) {
        t->ClearFlag(bits);
    }
}

} // namespace ZelTriMeshDetail
