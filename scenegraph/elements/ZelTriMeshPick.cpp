// A mesh's picks of a vertex, an edge, the surface under the view ray and a section crossing.
// What counts as a candidate follows the shade mode, so the user picks what the drawing shows:
// the vertices or the edges of the wire frame (border, feature and silhouette edges).
#include "scenegraph/elements/ZelTriMesh.h"
#include "scenegraph/elements/ZelTriMeshDetail.h"
#include "scenegraph/elements/ZelTriMeshWalk.h"
#include "scenegraph/elements/ZelPickTree.h"

#include <algorithm>
#include <cmath>

using namespace ZelTriMeshDetail;

namespace {

// Carries the world point to the screen through the request's world-to-screen transform, then
// compares it with the cursor position, using the request's diagonal for the tolerance.
bool OnScreenNearCursor(const ZelPickRequest& req, const ZelPoint& world) {
    double xs, ys;
    ZelBasicElement::ProjectToScreen(req.worldToScreen, world, xs, ys);
    return ZelBasicElement::IsNearCursor(xs, ys, req.cursorX, req.cursorY, req.diagonal);
}

// Shade modes whose drawing shows every vertex; the others show the wire frame's.
bool ShowsEveryVertex(ZelShadeMode mode) {
    // Any other mode, such as the wire frame or hidden lines, takes the edge walk below, so only
    // the ends of shown edges can be picked.
    return mode == ZelFlatShading || mode == ZelSmoothShading || mode == ZelTriangleMesh ||
           mode == ZelSmoothShadingWithEdges;
}

} // namespace

// Returns 1 with the result written to out, or 0 when the surface is hidden or nothing lies near
// the cursor. Vertex candidates and the section crossing are offered to one Nearest, so whichever
// lies nearest the eye wins.
int ZelTriMesh::PickPoint(const ZelPickRequest& req, ZelPickResult& out, const ZelTransform& t) {
    if (surfaceVisible == 0) {
        return 0;
    }
    Nearest nearest(req.eye);
    // Passed to the walks below so that parts of the mesh far from the cursor on screen are passed
    // over.
    const ZelScreenTest near(req, t);
    // The vertex carried to world coordinates, and whether it is a candidate there.
    auto candidate = [&](const ZelPoint& vertex, ZelPoint& x) {
        x = vertex;
        x.Transform(t);
        return IsOnKeptSide(x) && OnScreenNearCursor(req, x);
    };
    // Shared by every call to the candidate lambda and then by the crossing test, which fills it
    // again. Its value after the walks is not a chosen vertex.
    ZelPoint x;
    if (ShowsEveryVertex(shadeMode)) {
        // Nearest first: the vertices behind the best one so far, and those the section takes
        // away, are never looked at.
        ForEachVertexNearestFirst(
            ZelBothTests(near, ZelKeptSideTest(*this, t)), ZelEyeDistance(req.eye, t),
            [&nearest] { return nearest.Best(); },
            [&](const ZelPoint& vertex, uint32_t i) {
                // The vertex index goes with the hit, so the result can name the vertex.
                if (candidate(vertex, x)) {
                    nearest.Offer(x, i);
                }
            });
    } else {
        // A vertex at the end of several shown edges is offered once per edge, and without an
        // index.
        ForEachWireEdgeNear(
            ZelSilhouetteJudge(*this, vertexArray, t), near, [&](const WalkedEdge& w) {
                for (int end = 0; end < 2; ++end) {
                    // Edge j runs from corner j to corner (j+1)%3. For example, edge 2 with end 1
                    // takes corner (2+1)%3 = 0.
                    if (candidate(
                            vertexArray[static_cast<size_t>(w.triangle->v[(w.edge + end) % 3])],
                            x)) {
                        nearest.Offer(x);
                    }
                }
            });
    }
    // The section's crossing point competes with the vertices on distance from the eye.
    if (CrossingForPointPick(req, t, x)) {
        nearest.Offer(x);
    }
    if (!nearest.Hit()) {
        return 0;
    }
    nearest.Write(out);
    return 1;
}

// The edge's ends are carried to world coordinates, then clipped to the kept side. That clipping
// can shorten a and b, and the clipped ends are what PickEdge later uses for the line.
bool ZelTriMesh::EdgeUnderCursor(const ZelTriangle& tri, int j, const ZelPickRequest& req,
                                 const ZelTransform& t, ZelPoint& hit, ZelPoint& a,
                                 ZelPoint& b) const {
    a = vertexArray[static_cast<size_t>(tri.v[j])];
    b = vertexArray[static_cast<size_t>(tri.v[(j + 1) % 3])];
    a.Transform(t);
    b.Transform(t);
    // Only the part of the edge on the kept side counts.
    if (!CutToKeptSide(a, b)) {
        return false;
    }
    float hx, hy, hz;
    // The test runs on the screen projection of the clipped segment. hit receives the world point
    // on it under the cursor.
    if (!ScreenSegmentHit(a, b, req.worldToScreen, req.cursorX, req.cursorY, req.diagonal, hx, hy,
                          hz)) {
        return false;
    }
    hit = ZelPoint(hx, hy, hz);
    return true;
}

// Holds the shown edge under the cursor nearest the eye. Fields change only when Nearest accepts
// the offer, so best.triangle stays null if no shown edge is under the cursor.
ZelTriMesh::ShownEdgeHit ZelTriMesh::NearestShownEdge(const ZelPickRequest& req,
                                                      const ZelTransform& t) {
    ShownEdgeHit best;
    Nearest nearest(req.eye);
    ForEachShownEdge(t, ZelScreenTest(req, t), [&](const ZelTriangle& tri, int j) {
        ZelPoint h, a, b;
        if (EdgeUnderCursor(tri, j, req, t, h, a, b) && nearest.Offer(h)) {
            best.triangle = &tri;
            best.edge = j;
            best.point = h;
            best.distance = nearest.Best();
            best.a = a;
            best.b = b;
        }
    });
    return best;
}

// True when the section is drawn (transparent, or with the plane on) and a chain is collected. The
// chain's hit must also lie nearer the eye than the edge hit, unless there was none.
bool ZelTriMesh::OutlineWins(const ZelPickRequest& req, const ZelTransform& t,
                             const ShownEdgeHit& edge, ZelPolyLine& chain, ZelPoint& hit,
                             int32_t& front) const {
    return sectionOn != 0 && (transparentSection != 0 || sectionPlaneSwitch != 0) &&
           CollectSectionChain(chain, req, t, hit, front) == 1 &&
           (edge.triangle == nullptr || hit.Distance(req.eye) < edge.distance);
}

// Cuts the triangle's untransformed vertices, so the plane must be in the element's own
// coordinates.
bool ZelTriMesh::CutOf(const ZelTriangle& tri, const ZelSectionPlane& plane, ZelPoint& x1,
                       ZelPoint& x2) const {
    return ZelSectionCut(plane, vertexArray[static_cast<size_t>(tri.v[0])],
                         vertexArray[static_cast<size_t>(tri.v[1])],
                         vertexArray[static_cast<size_t>(tri.v[2])], x1, x2);
}

// The nearest shown edge and the section's edge compete for the pick. onEdge records whether the
// edge's point is the one kept.
int ZelTriMesh::PickEdge(const ZelPickRequest& req, ZelPickResult& out, const ZelTransform& t) {
    if (surfaceVisible == 0) {
        return 0;
    }
    const ShownEdgeHit edge = NearestShownEdge(req, t);
    Nearest nearest(req.eye);
    bool onEdge = edge.triangle != nullptr && nearest.Offer(edge.point);
    if (sectionOn != 0) {
        ZelPickResult section;
        // A section hit nearer the eye replaces the edge hit, so the line projection below is
        // skipped.
        if (PickCrossSectionEdge(req, section, t) != 0 &&
            nearest.Offer(ZelPoint(section.x, section.y, section.z))) {
            onEdge = false;
        }
    }
    if (!nearest.Hit()) {
        return 0;
    }
    nearest.Write(out);
    if (onEdge) {
        // The point of the edge's line nearest to the view ray, not the one under the cursor.
        int inFront = 0;
        // The written point is replaced by the point on the line through the clipped ends a and b
        // that is closest to the view ray.
        ClosestPointToLine(req.eye, req.direction, edge.a, Minus(edge.b, edge.a), inFront, out.x,
                           out.y, out.z);
    }
    return 1;
}

// The box test on the transformed bounds rejects a missed mesh before any triangle is looked at.
int ZelTriMesh::PickPartInstance(const ZelPickRequest& req, ZelPickResult& out,
                                 const ZelTransform& t) {
    if (surfaceVisible == 0 || !RayHitsBox(req.eye, req.direction, GetBoundBox(t))) {
        return 0;
    }
    if (shadeMode == ZelWireFrame || shadeMode == ZelTriangleMesh) {
        return PickEdge(req, out, t);
    }
    // Points only, the cross-section outline and any other mode give no surface pick.
    if (!(shadeMode == ZelFlatShading || shadeMode == ZelSmoothShading ||
          shadeMode == ZelHiddenLines || shadeMode == ZelSmoothShadingWithEdges)) {
        return 0;
    }
    // The ray is carried into the element's coordinates, so triangles are tested on their stored
    // vertices without transforming each one.
    ZelPoint eye(req.eye);
    eye.InverseTransform(t);
    ZelUnitVector view(req.direction);
    view.InverseTransform(t);
    const bool clipped = sectionOn != 0 && sectionPlaneSwitch != 0;
    const ZelSectionPlane plane = ZelSectionPlaneInElement(*this, t);
    // Half the screen tolerance, used as a world-space slack both for the line test and for the
    // box check below.
    const float margin = static_cast<float>(ScreenTolerance(req.diagonal)) / 2.0f;
    Nearest nearest(req.eye);
    // Nearest first: the surface behind the best hit so far is never looked at.
    ForEachTriangleNearestFirst(
        ZelLineTest(eye, view, margin), ZelEyeDistance(req.eye, t), margin,
        [&nearest] { return nearest.Best(); },
        [&](ZelTriangle* tri, uint32_t position) {
            const ZelVertex* p[3];
            for (int k = 0; k < 3; ++k) {
                p[k] = &vertexArray[static_cast<size_t>(tri->v[k])];
            }
            const ZelUnitNormal& fn = tri->faceNormal;
            // The plane's constant is taken through corner 0, giving the triangle's plane in the
            // form n·p + d = 0.
            const float d = -(fn.x * p[0]->x + fn.y * p[0]->y + fn.z * p[0]->z);
            int inFront = 0;
            const ZelPoint o = IntersectRayPlane(eye, view, fn, d, inFront);
            // A point exactly on the plane, or one whose side is not a number, fails the > 0 test
            // and is dropped.
            if (clipped && !(plane.Side(o) > 0.0f)) {
                return;
            }
            // This is a per-axis box check with slack. For example, corners with x = 0, 1 and 2
            // and a margin of 0.1 accept x = 2.05 but reject x = 2.2.
            auto within = [&](float v, float a, float b, float c) {
                return std::min({a, b, c}) - margin <= v && v <= std::max({a, b, c}) + margin;
            };
            // inFront must be 1, so a plane behind the eye is not picked.
            if (!(inFront == 1 && within(o.x, p[0]->x, p[1]->x, p[2]->x) &&
                  within(o.y, p[0]->y, p[1]->y, p[2]->y) &&
                  within(o.z, p[0]->z, p[1]->z, p[2]->z))) {
                return;
            }
            // Inside the projected triangle: the cursor-side products of the three edges agree in
            // sign, zeros counting with either (a point on an edge's extension is outside).
            double sx[4], sy[4];
            // The corners and the ray's point are projected by the same transform, so the side
            // tests below compare like with like.
            for (int k = 0; k < 3; ++k) {
                ZelPoint w(*p[k]);
                w.Transform(t);
                ProjectToScreen(req.worldToScreen, w, sx[k], sy[k]);
            }
            ZelPoint world(o);
            world.Transform(t);
            ProjectToScreen(req.worldToScreen, world, sx[3], sy[3]);
            bool anyPositive = false, anyNegative = false;
            for (int k = 0; k < 3; ++k) {
                const int m = (k + 1) % 3;
                const double cross =
                    (sx[m] - sx[k]) * (sy[3] - sy[k]) - (sy[m] - sy[k]) * (sx[3] - sx[k]);
                anyPositive = anyPositive || cross > 0.0;
                anyNegative = anyNegative || cross < 0.0;
            }
            // A point whose projection is not finite is refused even when no sign disagrees.
            if (!(anyPositive && anyNegative) && std::isfinite(sx[3]) && std::isfinite(sy[3])) {
                nearest.Offer(world, position);
            }
        });
    if (!nearest.Hit()) {
        return 0;
    }
    nearest.Write(out);
    return 1;
}

// Returns 1 with the nearest cut endpoint near the cursor, or 0 when there is none.
int ZelTriMesh::PickCrossSectionPoint(const ZelPickRequest& req, ZelPickResult& out,
                                      const ZelTransform& t) {
    if (surfaceVisible == 0) {
        return 0;
    }
    Nearest nearest(req.eye);
    ForEachSectionCut(ZelSectionPlaneInElement(*this, t), ZelScreenTest(req, t),
                      [&](ZelPoint x1, ZelPoint x2) {
                          // Each cut is computed in element coordinates; both ends are carried to
                          // world space before the screen test.
                          for (ZelPoint* p : {&x1, &x2}) {
                              p->Transform(t);
                              if (OnScreenNearCursor(req, *p)) {
                                  nearest.Offer(*p);
                              }
                          }
                      });
    if (!nearest.Hit()) {
        return 0;
    }
    nearest.Write(out);
    return 1;
}
