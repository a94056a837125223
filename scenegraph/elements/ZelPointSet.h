// The loose-point element: points handed in between BeginPointSet and EndPointSet, drawn as
// markers and picked one by one. The polyline's twin without segments, stipple codes or a
// wire-frame switch.
#pragma once

#include "elements/ZelBasicElement.h"

#include <cstdint>
#include <deque>
#include <vector>

class ZelPointSet : public ZelBasicElement {
    DECLARE_SERIAL(ZelPointSet)
public:
    // Bytes of one point in the geometry block: x, y, z as floats.
    static constexpr int64_t kPointEntrySize = 12;

    ZelPointSet() = default;

    // The archive record: point count, building flag. The points travel in the geometry block.
    void Serialize(CArchive& ar) override;

    // Element interface.
    int IsWire() override;
    // The markers, in every pass.
    void Draw(const ZelTransform& t, int drawType, int pass) override;
    void DrawSimple(const ZelTransform& t) override;
    void Transform(const ZelTransform& t) override;
    ZelBoundBox GetBoundBox(const ZelTransform& t) override;
    void Clear() override;
    int64_t GeometrySize() override;
    void WriteGeometry(ZelGeometryBuffer& buffer, size_t& offset) override;
    void ReadGeometry(ZelGeometryBuffer& buffer, size_t& offset) override;
    int PickPoint(const ZelPickRequest& req, ZelPickResult& out, const ZelTransform& t) override;

    // Building. The two arguments of BeginPointSet are not used.
    void BeginPointSet(int32_t unused1 = 0, int32_t unused2 = 0);
    void AddPointSetPoint(float x, float y, float z);
    void EndPointSet();

    void ComputeBoundBox();
    // The point markers and the section marks, as a polyline draws its own.
    void DrawPoints(const ZelTransform& t, int drawType);

    std::vector<ZelPoint> pointArray; // the points once building has ended
    int32_t arrayCount = 0;           // where EndPointSet puts the next building-list point
    uint32_t pointCount = 0;          // the point array plus the building list
    int32_t building = 0;
    std::deque<ZelPoint> buildingList;
    ZelPoint lastPoint;
};
