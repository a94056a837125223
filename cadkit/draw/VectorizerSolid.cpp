// Drawing REGION, 3DSOLID and BODY entities: their tessellation, made once and kept, put
// through the insert transform into triangles with normals or edge polylines.
#include "cadkit/draw/Tessellation.h"
#include "cadkit/draw/Vectorizer.h"

#include <cmath>

namespace cadkit {

namespace {

// 1 or -1: whether the transform mirrors (its linear part has a negative determinant).
double handedness(const Transform& xf) {
    const auto& m = xf.m;
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    return det < 0.0 ? -1.0 : 1.0;
}

// Normals go through the inverse transpose of the linear part: the cofactor matrix does, up to
// the determinant's size, which normalising removes (and its sign, which handedness restores).
Point3 turnNormal(const Transform& xf, Point3 n, double sign) {
    const auto& m = xf.m;
    const Point3 c0 = cross({m[0][1], m[1][1], m[2][1]}, {m[0][2], m[1][2], m[2][2]});
    const Point3 c1 = cross({m[0][2], m[1][2], m[2][2]}, {m[0][0], m[1][0], m[2][0]});
    const Point3 c2 = cross({m[0][0], m[1][0], m[2][0]}, {m[0][1], m[1][1], m[2][1]});
    return normalized((c0 * n.x + c1 * n.y + c2 * n.z) * sign);
}

} // namespace

void Vectorizer::drawSolid(const Entity& e, const Transform& xf) {
    const bool wireframe = drawingMode_ == 2;
    const int segments = segmentsForFullCircle(db_.facetRes());
    std::shared_ptr<const SolidMesh>& cached = solids_[SolidKey{&e, wireframe, segments}];
    if (!cached) {
        auto mesh = std::make_shared<SolidMesh>();
        if (!tessellateEntitySolid(e, segments, wireframe, *mesh) &&
            unreadableSolids_.insert(&e).second) {
            if (omissions_.unreadableSolids++ == 0) {
                omissions_.solidNote = mesh->note;
            }
        }
        cached = std::move(mesh);
    }
    const SolidMesh& mesh = *cached;
    const double sign = handedness(xf);
    Point3 corners[3], normals[3];
    for (std::size_t t = 0; t + 2 < mesh.corners.size() && spend(3); t += 3) {
        for (std::size_t k = 0; k < 3; ++k) {
            // A mirror turns the winding: the corners are taken the other way round.
            const std::size_t from = t + (sign < 0.0 && k > 0 ? 3 - k : k);
            corners[k] = xf.apply(mesh.corners[from]);
            normals[k] = turnNormal(xf, mesh.normals[from], sign);
        }
        reportColor();
        taker_->face({corners, 3, false, normals, 3, entityColor_});
    }
    for (const std::vector<Point3>& line : mesh.edges) {
        points_ = line;
        emitPolyline(points_, false, xf);
    }
}

} // namespace cadkit
