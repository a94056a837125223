// The shared geometry definition that part instances place in the scene: a list of finished
// elements and the settings it hands down to them. A part lives while a part instance holds
// it; the holder that brings the use count to 0 deletes it.
#pragma once

#include "interfaces/SceneGraphCodes.h"
#include "scenegraph/geometry/ZelBoundBox.h"
#include "scenegraph/geometry/ZelCartesianTriplette.h"
#include "scenegraph/elements/ZelGeometryBuffer.h"
#include "scenegraph/elements/ZelPick.h"
#include "scenegraph/geometry/ZelTransform.h"
#include "platform/archive/ObList.h"

#include <cstdio>
#include <vector>

class ZelBasicElement;
struct ZelTriangleTally;

// The volume enclosed by the meshes among `elements`, integrated by columns along z on a grid
// of n x n cells over their box, n = ceil(precision x 1000); 0 for a precision at or below 0
// and for a box without width or depth. Each triangle is tried against the slices its y range
// reaches, or with `everySlice` against every slice; both give the same bits.
double ZelColumnVolume(const std::vector<ZelBasicElement*>& elements, float precision,
                       float tolerance, bool everySlice = false);

class ZelPart : public CObject {
    DECLARE_SERIAL(ZelPart)
public:
    enum ColorKind { External = 0, Internal = 1, Edge = 2, Border = 3, Background = 4 };

    ZelPart();
    ~ZelPart() override;
    ZelPart(const ZelPart&) = delete;
    ZelPart& operator=(const ZelPart&) = delete;

    void Serialize(CArchive& ar) override;
    void DeleteElements();

    // Building: one fresh element per Begin, kept at End when it holds geometry.
    void BeginTriMesh();
    void AddTriangle3P(const float p[9]);
    void AddTriangle3P3N(const float p[9], const float n[9]);
    // Many at once (ISceneGraphBatch::AddTriangles).
    void AddTriangles(size_t count, const void* points, const void* normals);
    void AddTriangle3P4N(const float p[9], const float n[9], const float triNorm[3]);
    void SetTriMeshExternalColor(float r, float g, float b);
    void SetTriMeshInternalColor(float r, float g, float b);
    void SetTriMeshEdgeColor(float r, float g, float b);
    void SetTriMeshBorderColor(float r, float g, float b);
    void EndTriMesh();
    void BeginPolyLine();
    void AddPolyLinePoint(const float p[3]);
    void SetLineStipple(int32_t code);
    void SetPolyLineColor(float r, float g, float b);
    void EndPolyLine();
    void BeginPointSet();
    void AddPointSetPoint(const float p[3]);
    void EndPointSet();
    bool IsBuilding() const { return buildingMesh || buildingPolyLine || buildingPointSet; }

    // Settings handed to every element (the instance writes the part's own field first). The
    // tolerance and the angle reach only the elements that do not hold them yet when the value
    // is the one handed down last, so building a part element by element stays linear.
    void ApplyColor(int kind);
    void ApplyPointTolerance();
    void ApplyThresholdAngle();
    void ApplyShadeSettings();
    void SetCamera(const ZelPoint& eyePoint, const ZelPoint& targetPoint);
    void ApplyCamera();
    void SetCrossSectionPlane(const ZelPoint& point, const ZelUnitVector& normal);
    void EnableCrossSection(int flag);
    void SwitchCrossSectionPlane(int flag);
    void EnableTransparentXSection(int flag);
    void SetVertexVisible(int flag);
    void SetZoomFactor(float factor);
    void SetPickTolerance(float tolerance);
    void SwitchWireFrameVisibility(int flag);
    void SwitchTriMeshVisibility(int flag);
    void SetFileVersion(int32_t version);
    void Scale(float sx, float sy, float sz);

    // Drawing and output.
    void Draw(const ZelTransform& t, int drawType, int pass, int mirrored);
    void DrawSimple(const ZelTransform& t);
    void DrawBoundBox();
    void WritePoVRay(const ZelTransform& t, std::FILE* out);
    void WriteVRML(std::FILE* out, const ZelTransform& t, int mirrored);

    // Measurement and the geometry block.
    ZelBoundBox GetBoundBox(const ZelTransform& t);
    double GetSurfaceArea();
    // The enclosed volume of the meshes, cached until it goes stale (0).
    double GetVolume();
    int64_t GeometrySize();
    void TallyTriangles(ZelTriangleTally& tally) const;
    void WriteGeometry(ZelGeometryBuffer& buffer, size_t& offset);
    void ReadGeometry(ZelGeometryBuffer& buffer, size_t& offset);

    // Picks: the nearest hit of the elements, the first winning ties.
    int Pick(ZelPickKind kind, const ZelPickRequest& req, ZelPickResult& out,
             const ZelTransform& t);

    const CObList& Elements() const { return m_elements; }
    ZelBasicElement* UnderConstruction() const { return m_building; }

    ZelPoint sectionPoint;
    ZelUnitVector sectionNormal;
    ZelBoundBox box;
    float thresholdAngle;
    float pointTolerance;
    int32_t sectionOn = 0;
    int32_t sectionPlaneSwitch = 1;
    int32_t buildingMesh = 0;
    int32_t buildingPolyLine = 0;
    int32_t buildingPointSet = 0;
    float externalColor[3] = {0.0f, 0.85f, 0.85f};
    float internalColor[3] = {0.0f, 0.85f, 0.0f};
    float backgroundColor[3] = {50.0f / 255.0f, 50.0f / 255.0f, 150.0f / 255.0f};
    float borderColor[3] = {1.0f, 1.0f, 0.0f};
    float edgeColor[3] = {1.0f, 1.0f, 0.0f};
    ZelPoint eye;
    ZelPoint target;
    ZelShadeMode shadeMode = ZelSmoothShading;
    ZelShadeMode simpleShadeMode = ZelPointsOnly;
    int16_t optionsShadeMode = 0;
    ZelViewingType viewingType = ZelViewFromEye;
    int32_t partId = 0;
    int32_t useCount = 0;
    float transparency = 0.99f;
    double cachedVolume = 0.0; // 0 when stale
    float volumePrecision = 1.0f;
    int32_t visitedMark = 0; // set by the geometry walks so a shared part is handled once

private:
    // What the list's leading elements already hold: the value handed down last and the
    // position of the last element that received it (none: every element needs it).
    struct HandedDown {
        bool known = false;
        float value = 0.0f;
        POSITION last = nullptr;
    };

    template <class F> void ForEachElement(F f) const;
    template <class F> void HandDown(HandedDown& state, float value, F give);
    // After a change that may leave elements with other values or other geometry.
    void ForgetHandedDown();
    void CopyColorsInto(ZelBasicElement* e) const;

    CObList m_elements{10};
    ZelBasicElement* m_building = nullptr;
    HandedDown m_toleranceHeld;
    HandedDown m_angleHeld;
};
