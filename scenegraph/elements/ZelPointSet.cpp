#include "scenegraph/elements/ZelPointSet.h"

IMPLEMENT_SERIAL(ZelPointSet, ZelBasicElement, 0)

void ZelPointSet::BeginPointSet(int32_t, int32_t) {
    StartBuilding();
}

void ZelPointSet::AddPointSetPoint(float x, float y, float z) {
    if (building == 0) {
        return;
    }
    AppendPoint(ZelPoint(x, y, z));
}

void ZelPointSet::EndPointSet() {
    building = 0;
    // With no point the box stays at the origin and the part deletes the empty set.
    FinishBuilding();
}

void ZelPointSet::Serialize(CArchive& ar) {
    ZelBasicElement::Serialize(ar);
    if (ar.IsStoring()) {
        ar << RecordPointCount() << building;
        return;
    }
    int32_t count = 0, inBuild = 0;
    ar >> count >> inBuild;
    TakeRecordPointCount(count);
    building = inBuild;
}
