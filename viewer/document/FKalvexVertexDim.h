// The vertex dimension: a leader from the vertex V to the label L with an arrow head at the
// vertex, and the label with V's coordinates.
//
// Record after the dimension record: V, L (3 floats each).
#pragma once

#include "viewer/document/FKalvexDimension.h"

class FKalvexVertexDim : public FKalvexDimension {
    DECLARE_SERIAL(FKalvexVertexDim)
public:
    FKalvexVertexDim() = default;

    void Draw(double cameraDistance) override;
    void DrawFast() override;
    void ComputeGeometry() override;
    std::string GetLabelText() override;
    int ContextMenuPosition() const override { return 3; }
    int IsClippedByCrossSection() override;
    void DrawArrow(double cameraDistance);
    // Stores V and L, then ComputeGeometry.
    void SetGeometry(float vx, float vy, float vz, float lx, float ly, float lz);

    void Serialize(CArchive& ar) override;

    float m_fVertex[3] = {0, 0, 0};
};
