// The two geometric tests that mesh drawing and picking share, both in an element's own
// coordinates: the cut of a triangle by the cross-section plane, and whether an edge between two
// faces lies on the silhouette seen from the camera. The element keeps its section plane and its
// camera in world coordinates; the helpers here bring them into element coordinates once, with
// the node transform (element to world), so a walk over many triangles does not repeat it.
#pragma once

#include "scenegraph/elements/ZelBasicElement.h"
#include "scenegraph/elements/ZelTriangle.h"

// A section plane as n . p + d, with n of unit length.
struct ZelSectionPlane {
    ZelUnitVector normal;
    float d = 0.0f;
    // Positive on the kept side (the side the normal points into); 0 on the plane.
    float Side(const ZelCartesianTriplette& p) const {
        return normal.x * p.x + normal.y * p.y + normal.z * p.z + d;
    }
};

// The element's section plane brought into its own coordinates with the node transform.
ZelSectionPlane ZelSectionPlaneInElement(const ZelBasicElement& element, const ZelTransform& t);

// The cut of the triangle a0, a1, a2 by the plane, where a vertex with Side >= 0 counts as
// positive: false when all three lie on one side (a triangle in the plane included). Otherwise
// the vertex alone on its side is L = (i + 2) mod 3 for the first i with a(i), a(i + 1) on one
// side; x1 is the crossing on the edge from a(i + 1) to L, x2 the one on the edge from L to a(i).
bool ZelSectionCut(const ZelSectionPlane& plane, const ZelCartesianTriplette& a0,
                   const ZelCartesianTriplette& a1, const ZelCartesianTriplette& a2, ZelPoint& x1,
                   ZelPoint& x2);

// The silhouette test of one draw or pick: the element's eye and target mapped into element
// coordinates once, then asked per edge of the triangles whose vertex array is `vertices`,
// which the judge reads and must outlive it.
class ZelSilhouetteJudge {
public:
    ZelSilhouetteJudge(const ZelBasicElement& element, const std::vector<ZelVertex>& vertices,
                       const ZelTransform& t);

    // Edge j of t (corners j and j + 1) is a silhouette: a border edge always; otherwise when
    // the two faces point to strictly opposite sides of the viewing direction, which runs from
    // the eye to the edge's midpoint (viewing type 0) or from the eye to the target (type 1).
    // Other viewing types, a face seen edge-on and a zero direction give false.
    bool IsSilhouette(const ZelTriangle& t, int j) const;
    // False only when no edge whose midpoint lies in the box lo, hi and whose two face normals
    // lie in the box nlo, nhi can answer IsSilhouette true, rounding included: the faces all
    // turn the same way to the view.
    bool MayBeSilhouette(const float lo[3], const float hi[3], const float nlo[3],
                         const float nhi[3]) const;

    // The camera in element coordinates.
    const ZelPoint& Eye() const { return m_eye; }
    const ZelPoint& Target() const { return m_target; }

private:
    const std::vector<ZelVertex>& m_vertices;
    ZelPoint m_eye;
    ZelPoint m_target;
    ZelViewingType m_viewingType;
    ZelVector m_towardsTarget; // target - eye normalised, for viewing type 1
};
