// Where the labels a Zoom Fit keeps inside the pane lie: the note labels and the dimension
// labels as the overlay draws them (feedback/). Both keep their size in pixels whatever the zoom.
#include "viewer/view/pane/CMyKalvexView.h"

#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"

std::vector<LabelSpot> CMyKalvexView::FitLabels() {
    std::vector<LabelSpot> spots = NoteLabelSpots(m_pDocument);
    // The cross-section view without a cut draws no dimensions.
    if (!(Camera().m_nViewType == kViewCrossSection && g_bCrossSection == 0)) {
        const std::vector<LabelSpot> dimensions = DimensionLabelSpots(m_pDocument);
        spots.insert(spots.end(), dimensions.begin(), dimensions.end());
    }
    return spots;
}
