// The dimension labels over the picture, in the look every picture of a pane gives them: the
// screen, an exported picture and a file manager's preview alike, and where their boxes lie.
#include "viewer/view/feedback/ModelLabels.h"

#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/FKalvexDimension.h"

#include <QPainter>

void DrawDimensionLabels(QPainter* painter, CMyKalvexDoc* document,
                         const ProjectionState& projection, int windowHeight, int viewType,
                         double distance) {
    if (viewType == kViewCrossSection && g_bCrossSection == 0)
        return;
    if (g_bDimensionsVisible != 1 || !document)
        return;
    // The boxes take the painter's pen and brush: a light neutral box with a grey rim keeps the
    // black label text readable on any background, whatever the note labels left selected.
    painter->save();
    painter->setPen(QPen(QColor(96, 96, 96), 1));
    painter->setBrush(QColor(250, 250, 240));
    LabelDC dc;
    dc.painter = painter;
    dc.clientBottom = windowHeight;
    dc.projection = projection;
    dc.scale = LabelScale();
    document->m_graphObjList.DrawLabels(&dc, distance, viewType);
    painter->restore();
}

std::vector<LabelSpot> DimensionLabelSpots(CMyKalvexDoc* document) {
    std::vector<LabelSpot> spots;
    if (!document || g_bDimensionsVisible != 1)
        return spots;
    LabelDC dc; // measures with the label font, paints nothing
    for (const FKalvexGraphObjListItem* cell = document->m_graphObjList.m_pHead; cell;
         cell = cell->m_pNext) {
        FKalvexGraphicObject* object = cell->m_pObject;
        if (!object || !object->IsKindOf(RUNTIME_CLASS(FKalvexDimension)))
            continue;
        auto* dimension = static_cast<FKalvexDimension*>(object);
        if (dimension->m_bVisible == 0 || dimension->IsClippedByCrossSection())
            continue;
        const FKalvexDimension::LabelBox box = dimension->MeasureLabelBox(&dc);
        // The label point is drawn under the object's translation. The drawn box starts at the
        // truncated pixel, so one pixel more on the left covers it.
        LabelSpot spot{{dimension->m_fLabel[0] + object->m_fTranslation[0],
                        dimension->m_fLabel[1] + object->m_fTranslation[1],
                        dimension->m_fLabel[2] + object->m_fTranslation[2]},
                       box.left - 1,
                       box.top,
                       box.width + 1,
                       box.height};
        spots.push_back(spot);
    }
    return spots;
}
