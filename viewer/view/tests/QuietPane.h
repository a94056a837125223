// A pane without a window for the headless command tests: it picks nothing, draws no feedback,
// is the only pane of its document, counts its redraws and reports the scene empty as told.
// Tests derive from it and override what they watch.
#pragma once

#include "viewer/view/panebase/InteractionView.h"

#include <vector>

class QuietPane : public InteractionView, public ViewPicks {
public:
    explicit QuietPane(CMyKalvexDoc* doc) : doc_(doc) {}
    CMyKalvexDoc* GetDocument() const override { return doc_; }
    bool IsActivePane() const override { return true; }
    ViewPicks& Picks() override { return *this; }

    int PickVertex(int, int, float*, float*, float*) override { return 0; }
    int PickEdgePoint(int, int, float*, float*, float*) override { return 0; }
    int ScreenToWorldInAxisView(int, int, double*, double*, double*) override { return 0; }
    bool IsSceneEmpty() override { return sceneEmpty; }
    FKalvexGraphicObject* PickObject(int, int) override { return nullptr; }
    int PickNote(int, int, int*) override { return 0; }
    int PickPartInstance(int, int, int*) override { return 0; }

    void DrawPickMarker(float, float, float) override {}
    void DrawPickLine(float, float, float, float, float, float) override {}
    void DrawPickPolyline(int, const double*, const double*, const double*) override {}
    void DrawRadiusCircle(const float*, const float*, const float*, const float*) override {}
    void SetRubberBand(const WindowPoint*, const WindowPoint*) override {}
    void HighlightNode(int) override {}
    void RedrawNow() override { ++redraws; }
    std::vector<InteractionView*> DocumentViews() override { return {this}; }
    WindowPoint ToGlobal(WindowPoint p) override { return p; }

    bool sceneEmpty = false;
    int redraws = 0;

private:
    CMyKalvexDoc* doc_;
};
