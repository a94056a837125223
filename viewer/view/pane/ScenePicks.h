// The picks of a window's pane: the vertex pick (the annotation objects first, then the scene
// with its hidden-vertex test), the edge pick, model points to window pixels, the annotation
// objects and the scene graph, for the pane and its InteractionController.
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

    // The vertex under the cursor as PickVertex finds it (the annotation objects clipped by the
    // section or not): 0 none, 1 a visible vertex, 2 one that a surface hides.
    int FindVertex(int x, int y, bool clipObjects, float* out);
    // The annotation objects' vertex alone.
    int PickObjectVertex(int x, int y, float* ox, float* oy, float* oz);
    // A model point to window pixels (x, y from the top).
    void ProjectPointToWindow(double x, double y, double z, int* out);

private:
    // The annotation pass of a vertex pick: the first object whose vertex lies in the 7 x 7 pick
    // window, with or without the section's clip plane (the objects answer under the projection
    // loaded in the pane's context).
    int AnnotationVertex(int x, int y, bool clipBySection, float* ox, float* oy, float* oz);

    CMyKalvexView& m_view;
};
