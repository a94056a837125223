// The annotation objects' box.
#include "viewer/document/FKalvexBoundBox.h"

#include <cmath>

// Registers the box for the archive's dynamic creation, with schema 0.
IMPLEMENT_SERIAL(FKalvexBoundBox, CObject, 0)

FKalvexBoundBox& FKalvexBoundBox::operator=(const FKalvexBoundBox& other) {
    // Copies only the six extents and leaves the CObject base as it is; the copy constructor
    // relies on this.
    m_dXMin = other.m_dXMin;
    m_dXMax = other.m_dXMax;
    m_dYMin = other.m_dYMin;
    m_dYMax = other.m_dYMax;
    m_dZMin = other.m_dZMin;
    m_dZMax = other.m_dZMax;
    return *this;
}

// Squaring makes an inverted extent count like a normal one, so a new box gets 2e-28 from its Y
// extent alone.
double FKalvexBoundBox::GetDiagonal() const {
    const double dx = m_dXMax - m_dXMin, dy = m_dYMax - m_dYMin, dz = m_dZMax - m_dZMin;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void FKalvexBoundBox::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar << m_dXMin << m_dXMax << m_dYMin << m_dYMax << m_dZMin << m_dZMax;
    else
        ar >> m_dXMin >> m_dXMax >> m_dYMin >> m_dYMax >> m_dZMin >> m_dZMax;
}
