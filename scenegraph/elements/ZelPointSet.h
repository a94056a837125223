// The loose-point element: points handed in between BeginPointSet and EndPointSet, drawn as
// markers and picked one by one. The polyline's twin without segments, stipple codes or a
// wire-frame switch.
#pragma once

#include "scenegraph/elements/ZelPointElement.h"

#include <cstdint>

class ZelPointSet : public ZelPointElement<ZelPoint> {
    DECLARE_SERIAL(ZelPointSet)
public:
    ZelPointSet() : ZelPointElement("point set") {}

    // The archive record: point count, building flag. The points travel in the geometry block.
    void Serialize(CArchive& ar) override;

    // The markers, in every pass.
    void Draw(const ZelTransform& t, int drawType, int pass) override;

    // Building. The two arguments of BeginPointSet are not used.
    void BeginPointSet(int32_t unused1 = 0, int32_t unused2 = 0);
    void AddPointSetPoint(float x, float y, float z);
    void EndPointSet();

    // The point markers and the section marks, as a polyline draws its own.
    void DrawPoints(const ZelTransform& t, int drawType);
};
