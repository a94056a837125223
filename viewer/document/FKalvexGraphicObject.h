// The abstract base of the annotation objects the document keeps in its list: name, colour,
// box, scale, translation and the cross-section switch, the drawing, picking and VRML
// operations every kind offers, and the graphic-object record that begins every kind's record.
#pragma once

#include "viewer/document/FKalvexBoundBox.h"

#include <cstdio>
#include <string>

class FKalvexGraphicObject : public CObject {
    DECLARE_DYNAMIC(FKalvexGraphicObject)
public:
    ~FKalvexGraphicObject() override = default;

    // The camera distance of the view being drawn sizes arrow heads.
    virtual void Draw(double cameraDistance) = 0;
    // Simplified drawing while the camera is dragged.
    virtual void DrawFast() = 0;
    // Drawing in a cross-section view.
    virtual void DrawXSection(double cameraDistance) = 0;
    // Marks the object's pickable vertices while a picking mode runs.
    virtual void DrawVertexMarkers() {}
    virtual void DrawXSectionVertexMarkers() {}
    virtual FKalvexBoundBox GetBoundBox() const { return m_BoundBox; }
    // Recomputes derived values and m_BoundBox after the defining points changed.
    virtual void ComputeGeometry() = 0;
    // 1 and the point when a vertex of the object lies in the current pick window.
    virtual int PickVertex(float* x, float* y, float* z) = 0;
    virtual int PickSegment(float* x1, float* y1, float* z1, float* x2, float* y2, float* z2) = 0;
    // Shows "PickXSectionVertex not implemented for this class" and answers 0.
    virtual int PickXSectionVertex(float* x, float* y, float* z);
    virtual int PickXSectionSegment(float* x1, float* y1, float* z1, float* x2, float* y2,
                                    float* z2) = 0;
    // Appends the object's VRML to the open export file.
    virtual void WriteVRML(std::FILE* file) = 0;

    // The graphic-object record: name, colour, scale, translation, reserved, clip switch, box.
    void Serialize(CArchive& ar) override;

    std::string m_strName; // Windows-1252
    float m_fColor[3];     // 0.5..1.0 each, drawn from the C runtime's generator
    FKalvexBoundBox m_BoundBox;
    float m_fScale = 1.0f;
    float m_fTranslation[3] = {0, 0, 0};
    float m_fReserved[3] = {0, 0, 0};
    int m_bClipByCrossSection = 1;

protected:
    FKalvexGraphicObject();
};
