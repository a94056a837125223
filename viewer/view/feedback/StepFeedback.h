// The feedback of a picking step as overlay items of one pane: a marker at a picked point (a
// yellow dot with a black centre), lines and polylines between picked points, and what the step
// in progress shows again after a repaint. A cross-section view while the cut is off gets none.
#pragma once

#include "viewer/view/feedback/OverlayList.h"

struct ViewCamera;

class StepFeedback {
public:
    // The items go to `overlays`; `camera` is the pane's, read for its view type at each call.
    StepFeedback(OverlayList& overlays, const ViewCamera& camera)
        : m_overlays(overlays), m_camera(camera) {}

    void AddMarker(const float p[3]);
    void AddLine(const float p[3], const float q[3]);
    void AddPolyline(int count, const double* xs, const double* ys, const double* zs);
    // The lines and markers of the points picked so far in the step in progress added again:
    // the step's prompt, or null when the step shows nothing.
    const char* Restore();

private:
    bool Hidden() const;

    OverlayList& m_overlays;
    const ViewCamera& m_camera;
};
