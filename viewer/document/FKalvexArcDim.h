// The radius dimension: the arc from S to E about the centre C (the short way with m_bFlip 1,
// the long way with 0, or the whole circle), a cross at the centre, the outer half of the radius
// through the middle of the drawn arc with an arrow head at the arc, a leader from the label to
// the middle of that radius, and the label with radius and centre. The centre is pickable like
// a vertex while vertices are picked.
//
// Record after the dimension record: S, C, E, L (3 floats each), m_bFlip (int32), m_fNormal
// (3 floats), m_bFullCircle (int32).
#pragma once

#include "viewer/document/FKalvexDimension.h"

class FKalvexArcDim : public FKalvexDimension {
    DECLARE_SERIAL(FKalvexArcDim)
public:
    FKalvexArcDim() = default;

    void Draw(double cameraDistance) override;
    void DrawFast() override;
    void DrawVertexMarkers() override;
    void ComputeGeometry() override;
    std::string GetLabelText() override;
    int ContextMenuPosition() const override { return 5; }
    int IsClippedByCrossSection() override;
    // 1 and the centre when the centre lies in the current pick window (the caller set the
    // projection with its pick matrix).
    int PickVertex(float* x, float* y, float* z) override;
    // Stores S, C, E, L and the flip; S and E opposite each other (a half circle) toggle the
    // flip; then ComputeGeometry.
    void SetGeometry(const float s[3], const float c[3], const float e[3], const float l[3],
                     int flip);
    // As the angle dimension's, keeping the plane normal (A - B) x (D0 - B) in m_fNormal.
    void IntersectPlane(const float a[3], const float b[3], const float d0[3], const float m[3],
                        const float d[3], float out[3]);

    void Serialize(CArchive& ar) override;

    float m_fStart[3] = {0, 0, 0};
    float m_fCenter[3] = {0, 0, 0};
    float m_fEnd[3] = {0, 0, 0};
    int m_bFlip = 1;
    float m_fNormal[3] = {0, 0, 1};
    int m_bFullCircle = 0;

    // Radius, unit directions to S and E, their normalised sum, the half-circle case and the
    // angle between the end points.
    struct ArcQuantities {
        float radius;
        double a1[3], a3[3], m[3];
        bool half;
        double theta;
    };
    ArcQuantities ComputeArc() const;
};
