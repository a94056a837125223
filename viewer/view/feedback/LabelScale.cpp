// The labels' size relative to the screen's in the picture under way, and the scale that
// makes printed capitals as tall as the user's setting.
#include "viewer/view/feedback/ModelLabels.h"

#include "viewer/core/ViewLooks.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/FKalvexDimension.h"

#include <QFontMetricsF>

#include <cmath>

double LabelScale() {
    return g_dOffscreenLabelScale > 0 ? g_dOffscreenLabelScale : 1;
}

LabelScaleScope::LabelScaleScope(double scale) : m_before(g_dOffscreenLabelScale) {
    g_dOffscreenLabelScale = scale > 0 && std::isfinite(scale) ? scale : 0;
}

LabelScaleScope::~LabelScaleScope() {
    g_dOffscreenLabelScale = m_before;
}

double PrintedLabelScale(double pixelsPerMm) {
    // At a large size, where no hinting rounds the capitals to whole pixels.
    constexpr int kProbePixels = 1000;
    QFont probe = LabelFont();
    const int screenPixels = probe.pixelSize();
    probe.setPixelSize(kProbePixels);
    const double capHeight = QFontMetricsF(probe).capHeight() * screenPixels / kProbePixels;
    if (!(capHeight > 0) || !(pixelsPerMm > 0))
        return 1;
    return g_fPrintLabelHeightMm * pixelsPerMm / capHeight;
}
