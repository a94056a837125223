// Distance dimensions: the true distance between two points (FKalvexDistanceDim), with its
// dimension line parallel to the points' segment through the label, and the distance along one
// axis (the X, Y and Z kinds), with a dimension line parallel to that axis.
//
// Record after the dimension record: the first point, the second point, the label (3 floats
// each); the same for all four classes.
#pragma once

#include "viewer/document/FKalvexDimension.h"

class FKalvexDistanceDim : public FKalvexDimension {
    DECLARE_SERIAL(FKalvexDistanceDim)
public:
    FKalvexDistanceDim() = default;

    void Draw(double cameraDistance) override;
    void DrawFast() override;
    void ComputeGeometry() override;
    std::string GetLabelText() override;
    int ContextMenuPosition() const override { return 2; }
    virtual void DrawFirstArrow(double cameraDistance);
    virtual void DrawSecondArrow(double cameraDistance);
    int IsClippedByCrossSection() override;
    // Stores P1, P2 and the label, then ComputeGeometry.
    void SetGeometry(float x1, float y1, float z1, float x2, float y2, float z2, float lx, float ly,
                     float lz);
    float GetLabelX() const { return m_fLabel[0]; }
    float GetLabelY() const { return m_fLabel[1]; }
    float GetLabelZ() const { return m_fLabel[2]; }
    void SetLabelPosition(float x, float y, float z);

    void Serialize(CArchive& ar) override;

    float m_fFirstPoint[3] = {0, 0, 0};
    float m_fSecondPoint[3] = {0, 0, 0};

    // The offset of the true-distance kind: lambda = ((L - P1) . d) / (d . d) with d = P2 - P1
    // (0 when the points coincide) and the perpendicular e = L - (P1 + lambda d); the dimension
    // line runs from E1 = P1 + e to E2 = P2 + e.
    struct Offset {
        float lambda;
        float e[3];
        float e1[3];
        float e2[3];
    };
    Offset ComputeOffset() const;

protected:
    // The extension lines from P1 to x1 and from P2 to x2, and the points P1 and P2.
    void DrawExtensionLines(const float x1[3], const float x2[3]);
};

// The axis kinds: axis 0, 1 or 2 is the measured one, the other two the cross coordinates.
class FKalvexDistanceDimAxis : public FKalvexDistanceDim {
public:
    void Draw(double cameraDistance) override;
    void DrawFast() override;
    void ComputeGeometry() override;
    std::string GetLabelText() override;
    void DrawFirstArrow(double cameraDistance) override;
    void DrawSecondArrow(double cameraDistance) override;

protected:
    explicit FKalvexDistanceDimAxis(int axis) : m_nAxis(axis) {}
    // P with its cross coordinates moved to P + 1.05 (L - P).
    void Extended(const float p[3], float out[3]) const;
    // The dimension line's end for P: P's measured coordinate, L's cross coordinates.
    void LineEnd(const float p[3], float out[3]) const;
    virtual const LabelFormats& Formats() const = 0;

private:
    int m_nAxis;
};

class FKalvexDistanceDimX : public FKalvexDistanceDimAxis {
    DECLARE_SERIAL(FKalvexDistanceDimX)
public:
    FKalvexDistanceDimX() : FKalvexDistanceDimAxis(0) {}

protected:
    const LabelFormats& Formats() const override;
};

class FKalvexDistanceDimY : public FKalvexDistanceDimAxis {
    DECLARE_SERIAL(FKalvexDistanceDimY)
public:
    FKalvexDistanceDimY() : FKalvexDistanceDimAxis(1) {}

protected:
    const LabelFormats& Formats() const override;
};

class FKalvexDistanceDimZ : public FKalvexDistanceDimAxis {
    DECLARE_SERIAL(FKalvexDistanceDimZ)
public:
    FKalvexDistanceDimZ() : FKalvexDistanceDimAxis(2) {}

protected:
    const LabelFormats& Formats() const override;
};
