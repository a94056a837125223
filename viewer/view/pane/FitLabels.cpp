// Where the labels a Zoom Fit keeps inside the pane lie: the note labels and the dimension
// labels as the overlay draws them. Both keep their size in pixels whatever the zoom.
#include "viewer/view/pane/CMyKalvexView.h"

#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/FKalvexDimension.h"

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

std::vector<LabelSpot> CMyKalvexView::FitLabels() {
    std::vector<LabelSpot> spots = NoteLabelSpots(m_pDocument);
    // The cross-section view without a cut draws no dimensions.
    if (!(m_nViewType == kViewCrossSection && g_bCrossSection == 0)) {
        const std::vector<LabelSpot> dimensions = DimensionLabelSpots(m_pDocument);
        spots.insert(spots.end(), dimensions.begin(), dimensions.end());
    }
    return spots;
}
