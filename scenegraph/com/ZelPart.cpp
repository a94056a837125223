/*
 * Archives a part's id, then its use count, in that order.
 */
#include "ZelPart.h"

IMPLEMENT_SERIAL(ZelPart, CObject, 0)

void ZelPart::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << partId << useCount;
    } else {
        ar >> partId >> useCount;
    }
}
