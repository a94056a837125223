// The dimension labels over the picture, in the look every picture of a pane gives them: the
// screen, an exported picture and a file manager's preview alike.
#include "viewer/view/pane/CMyKalvexView.h"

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
    document->m_graphObjList.DrawLabels(&dc, distance, viewType);
    painter->restore();
}
