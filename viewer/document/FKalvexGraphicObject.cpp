// The annotation object base and its record.
#include "viewer/document/FKalvexGraphicObject.h"

#include "platform/ui/MessageBox.h"

#include <cstdlib>
#include <ctime>

IMPLEMENT_DYNAMIC(FKalvexGraphicObject, CObject)

FKalvexGraphicObject::FKalvexGraphicObject() {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // The colours keep the 0.5..1.0 range of a generator whose largest value is 32767.
    for (float& c : m_fColor)
        c = 0.5f + 0.5f * static_cast<float>(std::rand() % 32768) / 32767.0f;
}

int FKalvexGraphicObject::PickXSectionVertex(float*, float*, float*) {
    kx::MessageBox("PickXSectionVertex not implemented for this class", "Kalvex", kx::MB_OK);
    return 0;
}

void FKalvexGraphicObject::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_strName;
        ar << m_fColor[0] << m_fColor[1] << m_fColor[2] << m_fScale;
        ar << m_fTranslation[0] << m_fTranslation[1] << m_fTranslation[2];
        ar << m_fReserved[0] << m_fReserved[1] << m_fReserved[2];
        ar << static_cast<int32_t>(m_bClipByCrossSection);
    } else {
        ar >> m_strName;
        ar >> m_fColor[0] >> m_fColor[1] >> m_fColor[2] >> m_fScale;
        ar >> m_fTranslation[0] >> m_fTranslation[1] >> m_fTranslation[2];
        ar >> m_fReserved[0] >> m_fReserved[1] >> m_fReserved[2];
        int32_t clip;
        ar >> clip;
        m_bClipByCrossSection = clip;
    }
    m_BoundBox.Serialize(ar);
}
