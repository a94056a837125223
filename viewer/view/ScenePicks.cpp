// The window pane's picks.
#include "view/ScenePicks.h"

#include "core/ViewerState.h"
#include "document/CMyKalvexDoc.h"
#include "document/FKalvexDimension.h"
#include "view/CMyKalvexView.h"

int ScenePicks::PickVertex(int, int, float*, float*, float*) {
    return 0;
}

int ScenePicks::PickEdgePoint(int, int, float*, float*, float*) {
    return 0;
}

int ScenePicks::ScreenToWorldInAxisView(int, int, double* ox, double* oy, double* oz) {
    *ox = *oy = *oz = 0;
    return 0;
}

bool ScenePicks::IsSceneEmpty() {
    ISceneGraph* sg = m_view.SceneGraph();
    LONG empty = 1;
    if (sg)
        sg->IsEmpty(&empty);
    return empty == 1;
}

FKalvexGraphicObject* ScenePicks::PickObject(int x, int y) {
    CMyKalvexDoc* doc = m_view.GetDocument();
    if (!doc)
        return nullptr;
    if (g_bDimensionsVisible == 1) {
        LabelDC dc;
        dc.clientBottom = static_cast<int>(m_view.m_dViewportHeight);
        m_view.makeCurrent();
        dc.projection = m_view.LabelProjection();
        m_view.doneCurrent();
        for (FKalvexGraphObjListItem* cell = doc->m_graphObjList.m_pHead; cell;
             cell = cell->m_pNext) {
            auto* dimension = dynamic_cast<FKalvexDimension*>(cell->m_pObject);
            if (dimension && dimension->HitTestLabel(&dc, x, y))
                return dimension;
        }
    }
    return nullptr;
}

int ScenePicks::PickNote(int, int, int*) {
    return 0;
}

int ScenePicks::PickPartInstance(int, int, int*) {
    return 0;
}
