// The angle dimension: the angle at a vertex V between the legs to P1 and P3, drawn as an arc at
// the label's radius |L - V| between the legs when the label lies inside the angle, otherwise the
// long way round with the text 360 - angle.
//
// Record after the dimension record: P1, V, P3, L (3 floats each).
#pragma once

#include "viewer/document/FKalvexDimension.h"

class FKalvexAngleDim : public FKalvexDimension {
    DECLARE_SERIAL(FKalvexAngleDim)
public:
    FKalvexAngleDim() = default;

    void Draw(double cameraDistance) override;
    void DrawFast() override;
    void ComputeGeometry() override;
    std::string GetLabelText() override;
    int ContextMenuPosition() const override { return 4; }
    int IsClippedByCrossSection() override;
    // Stores P1, V, P3 and L, then ComputeGeometry.
    void SetGeometry(const float p1[3], const float v[3], const float p3[3], const float l[3]);
    // The point where the line M + t D meets the plane of A, B, C. A line parallel to the plane,
    // or points on one line, keep M itself.
    static void IntersectPlane(const float a[3], const float b[3], const float c[3],
                               const float m[3], const float d[3], float out[3]);
    bool IsLabelInsideAngle() const;

    void Serialize(CArchive& ar) override;

    float m_fFirstPoint[3] = {0, 0, 0};
    float m_fVertex[3] = {0, 0, 0};
    float m_fThirdPoint[3] = {0, 0, 0};

    // Quantities of the drawing: radius, leg directions, the legs' points at the radius, the
    // angle between the legs in radians.
    struct Legs {
        float r;
        float u1[3], u3[3];
        float a1[3], a3[3];
        double theta;
    };
    Legs ComputeLegs() const;
};

// Sets up the local frame of an arc drawing: origin O, local z along n, local x towards P.
void ApplyArcFrame(const float origin[3], const double normal[3], const float first[3]);
// acos of a dot product clamped to -1..1.
double ClampedAcos(double dot);
