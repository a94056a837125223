// The vertex dimension: drawing, label and record.
#include "viewer/document/FKalvexVertexDim.h"
#include "viewer/document/MarkColors.h"

#include "viewer/core/Geometry.h"
#include "viewer/core/NumberText.h"

#include <GL/gl.h>

IMPLEMENT_SERIAL(FKalvexVertexDim, FKalvexDimension, 0)

void FKalvexVertexDim::Serialize(CArchive& ar) {
    FKalvexDimension::Serialize(ar);
    if (ar.IsStoring())
        ar << m_fVertex[0] << m_fVertex[1] << m_fVertex[2] << m_fLabel[0] << m_fLabel[1]
           << m_fLabel[2];
    else
        ar >> m_fVertex[0] >> m_fVertex[1] >> m_fVertex[2] >> m_fLabel[0] >> m_fLabel[1] >>
            m_fLabel[2];
}

void FKalvexVertexDim::SetGeometry(float vx, float vy, float vz, float lx, float ly, float lz) {
    m_fVertex[0] = vx;
    m_fVertex[1] = vy;
    m_fVertex[2] = vz;
    m_fLabel[0] = lx;
    m_fLabel[1] = ly;
    m_fLabel[2] = lz;
    ComputeGeometry();
}

int FKalvexVertexDim::IsClippedByCrossSection() {
    const float points[1][3] = {{m_fVertex[0], m_fVertex[1], m_fVertex[2]}};
    return ClippedAtAny(points, 1);
}

void FKalvexVertexDim::Draw(double cameraDistance) {
    if (!ShouldDraw())
        return;
    glDisable(GL_CLIP_PLANE0);
    glDisable(GL_DEPTH_TEST);
    SetDimensionColor();
    DrawLine(m_fVertex, m_fLabel);
    DrawArrow(cameraDistance);
}

void FKalvexVertexDim::DrawArrow(double cameraDistance) {
    double u[3];
    for (int k = 0; k < 3; ++k)
        u[k] = static_cast<double>(m_fLabel[k]) - m_fVertex[k];
    NormalizeVector(&u[0], &u[1], &u[2]);
    const double s = cameraDistance / 5;
    SetArrowColor();
    DrawArrowPieces(m_fVertex, u, 0.02 * s, 0.04 * s, 0.06 * s);
}

void FKalvexVertexDim::DrawFast() {
    if (!ShouldDraw())
        return;
    const float points[2][3] = {{m_fVertex[0], m_fVertex[1], m_fVertex[2]},
                                {m_fLabel[0], m_fLabel[1], m_fLabel[2]}};
    SetReadableGlColor(0.8f, 0.8f, 0.5f);
    DrawPoints(points, 2);
}

void FKalvexVertexDim::ComputeGeometry() {
    const float points[2][3] = {{m_fVertex[0], m_fVertex[1], m_fVertex[2]},
                                {m_fLabel[0], m_fLabel[1], m_fLabel[2]}};
    SetBoxAround(points, 2, 0.05);
}

std::string FKalvexVertexDim::GetLabelText() {
    // With inches and one decimal the text has no "P = " prefix.
    static const char* const formats[2][4] = {{"P = (%.1f, %.1f, %.1f)", "P = (%.2f, %.2f, %.2f)",
                                               "P = (%.3f, %.3f, %.3f)", "P = (%.4f, %.4f, %.4f)"},
                                              {"(%.1f, %.1f, %.1f)", "P = (%.2f, %.2f, %.2f)",
                                               "P = (%.3f, %.3f, %.3f)", "P = (%.4f, %.4f, %.4f)"}};
    return FormatC(LabelFormat(formats), static_cast<double>(InDisplayUnit(m_fVertex[0])),
                   static_cast<double>(InDisplayUnit(m_fVertex[1])),
                   static_cast<double>(InDisplayUnit(m_fVertex[2])));
}
