// The drawing passes the frame runs over the annotation object list: each object under its
// translation, with the cross-section clip plane for objects that are not dimensions and the
// vertex markers while a picking mode runs.
#include "viewer/document/FKalvexDimension.h"
#include "viewer/document/FKalvexGraphObjList.h"

#include "viewer/core/PickingJobs.h"
#include "viewer/core/ViewerState.h"

#include <GL/gl.h>

// The clip plane of one object, in its translated frame.
static void SetObjectClipPlane(const FKalvexGraphicObject* object) {
    if (g_bCrossSection == 1) {
        double a[3];
        ShiftedCrossSectionPoint(a);
        const double* n = g_dXSectNormal;
        const double plane[4] = {n[0], n[1], n[2],
                                 -(n[0] * (a[0] - object->m_fTranslation[0]) +
                                   n[1] * (a[1] - object->m_fTranslation[1]) +
                                   n[2] * (a[2] - object->m_fTranslation[2]))};
        glClipPlane(GL_CLIP_PLANE0, plane);
    }
    if (object->m_bClipByCrossSection == 1 && g_bCrossSection == 1)
        glEnable(GL_CLIP_PLANE0);
    else
        glDisable(GL_CLIP_PLANE0);
}

void DrawObjectVertexMarkers(FKalvexGraphicObject* object) {
    if (g_bPickingActive != 1 || g_bVerticesVisibleOnPicking != 1)
        return;
    if (IsPickingMode(g_nInteractionMode) || g_nInteractionMode == MODE_NOTE_TO_VERTEX ||
        g_bXSectFrom2Points != 0) {
        object->DrawVertexMarkers();
        if (object->m_bClipByCrossSection == 1 && g_bCrossSection == 1)
            object->DrawXSectionVertexMarkers();
    } else {
        EnterStep(g_nInteractionMode, Picking::kOff);
    }
}

// Runs `work` for every object under its translation, clip plane 0 off afterwards.
template <class Work> static void ForEachTranslated(FKalvexGraphObjList& list, Work work) {
    for (list.m_pCursor = list.m_pHead; list.m_pCursor; list.m_pCursor = list.m_pCursor->m_pNext) {
        FKalvexGraphicObject* object = list.m_pCursor->m_pObject;
        glPushMatrix();
        glTranslatef(object->m_fTranslation[0], object->m_fTranslation[1],
                     object->m_fTranslation[2]);
        work(object);
        glPopMatrix();
        glDisable(GL_CLIP_PLANE0);
    }
}

void FKalvexGraphObjList::DrawObjects(double cameraDistance) {
    ForEachTranslated(*this, [cameraDistance](FKalvexGraphicObject* object) {
        SetObjectClipPlane(object);
        if (!IsDimension(object))
            object->Draw(cameraDistance);
    });
    ForEachTranslated(*this, [](FKalvexGraphicObject* object) {
        SetObjectClipPlane(object);
        if (!IsDimension(object))
            DrawObjectVertexMarkers(object);
    });
}

void FKalvexGraphObjList::DrawDimensions(double cameraDistance) {
    ForEachTranslated(*this, [cameraDistance](FKalvexGraphicObject* object) {
        if (!IsDimension(object))
            return;
        object->Draw(cameraDistance);
        DrawObjectVertexMarkers(object);
    });
}

void FKalvexGraphObjList::DrawFast() {
    ForEachTranslated(*this, [](FKalvexGraphicObject* object) {
        if (!IsDimension(object))
            SetObjectClipPlane(object);
        object->DrawFast();
    });
}

void FKalvexGraphObjList::DrawLabels(LabelDC* dc, double, int viewType) {
    for (m_pCursor = m_pHead; m_pCursor; m_pCursor = m_pCursor->m_pNext) {
        FKalvexGraphicObject* object = m_pCursor->m_pObject;
        if (!IsDimension(object))
            continue;
        // The label point projects under the object's translation, as the scene drew it.
        LabelDC translated = *dc;
        double* m = translated.projection.modelView;
        for (int i = 0; i < 4; ++i)
            m[12 + i] += m[i] * object->m_fTranslation[0] + m[4 + i] * object->m_fTranslation[1] +
                         m[8 + i] * object->m_fTranslation[2];
        static_cast<FKalvexDimension*>(object)->DrawLabel(&translated, viewType);
    }
}
