// The picks of a window's pane: the pane's pick helpers, its annotation objects and the scene
// graph, for the pane's InteractionController.
#pragma once

#include "viewer/view/panebase/InteractionView.h"

class CMyKalvexView;

class ScenePicks : public ViewPicks {
public:
    explicit ScenePicks(CMyKalvexView& view) : m_view(view) {}

    int PickVertex(int x, int y, float* ox, float* oy, float* oz) override;
    int PickEdgePoint(int x, int y, float* ox, float* oy, float* oz) override;
    int ScreenToWorldInAxisView(int x, int y, double* ox, double* oy, double* oz) override;
    bool IsSceneEmpty() override;
    FKalvexGraphicObject* PickObject(int x, int y) override;
    int PickNote(int x, int y, int* noteID) override;
    int PickNoteZone(int x, int y, int* noteID, int* zone) override;
    int PickPartInstance(int x, int y, int* nodeID) override;
    int PickSegment(int x, int y, float* start, float* end) override;
    int PickArc(int x, int y, float* centre, std::vector<float>* points) override;
    int HoverVertex(int x, int y, float* out) override;
    void ProjectToWindow(const float* p, int* out) override;

private:
    CMyKalvexView& m_view;
};
