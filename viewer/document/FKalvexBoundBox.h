// The box of an annotation object and of the scene: six doubles, minima and maxima per axis.
// A new box is the point at the origin (three +1e-28, three -1e-28; diagonal 2e-28).
#pragma once

#include "platform/archive/Archive.h"

class FKalvexBoundBox : public CObject {
    DECLARE_SERIAL(FKalvexBoundBox)
public:
    FKalvexBoundBox() = default;
    FKalvexBoundBox(const FKalvexBoundBox& other) : CObject() { *this = other; }
    FKalvexBoundBox& operator=(const FKalvexBoundBox& other);

    double GetDiagonal() const;
    // The six doubles in member order, inline (no class tag).
    void Serialize(CArchive& ar) override;

    double m_dXMin = 1e-28;
    double m_dXMax = 1e-28;
    double m_dYMin = 1e-28;
    double m_dYMax = -1e-28;
    double m_dZMin = -1e-28;
    double m_dZMax = -1e-28;
};
