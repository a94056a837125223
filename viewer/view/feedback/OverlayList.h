// The pick feedback a pane shows until its next "redraw now": a retained list of transient items
// drawn over the pane's kept picture (the scene and the labels), so showing, moving or removing
// one never draws the model again. GL items are in model coordinates under the picture's
// projection (marker point, line, polyline, a node highlight); 2D items are in
// device pixels, y from the top, painted with QPainter (rectangle, line, polyline, circle).
// Drawing an item "XOR" adds it, or takes an identical one away, as an XOR pen drawn twice leaves
// nothing.
#pragma once

#include <QColor>
#include <QPoint>

#include <vector>

class QPainter;
struct ISceneGraph;

struct OverlayItem {
    enum Kind {
        kMarker,        // GL: a point of `size` pixels at points[0]
        kLine,          // GL: points[0] to points[1]
        kPolyline,      // GL: through every point
        kNodeHighlight, // GL: the scene graph's red dashed highlight: of `node` (selected for
                        // the drawing only, on the background colour), or with `node` -1 of
                        // the nodes that are selected
        kRect2D,        // 2D: the rectangle from pixels[0] to pixels[1]
        kLine2D,        // 2D: pixels[0] to pixels[1]
        kPolyline2D,    // 2D: through every pixel
        kCircle2D,      // 2D: centre pixels[0], radius in pixels
    };
    Kind kind = kMarker;
    std::vector<double> points; // x, y, z per point
    std::vector<QPoint> pixels;
    double radius = 0;
    int node = -1;
    float width = 1;
    float size = 1;
    unsigned short stipple = 0xFFFF; // GL lines: the line stipple pattern (factor 1)
    QColor color = QColor(255, 255, 0);
    // Drawn over the picture, so kept readable on its background as the model's lines are;
    // false for an item drawn over another (a marker's centre), whose colour it answers to.
    bool overPicture = true;

    bool IsGl() const { return kind < kRect2D; }
    bool operator==(const OverlayItem& other) const;
};

class OverlayList {
public:
    void Add(const OverlayItem& item) { m_items.push_back(item); }
    // Removes an identical item when there is one, else adds it.
    void Toggle(const OverlayItem& item);
    bool Contains(const OverlayItem& item) const;
    // Removes an identical item when there is one.
    void Remove(const OverlayItem& item);
    void Clear() { m_items.clear(); }
    bool Empty() const { return m_items.empty(); }
    const std::vector<OverlayItem>& Items() const { return m_items; }

    // The GL items into the current context under its current projection (depth test off).
    void DrawGl(ISceneGraph* sceneGraph) const;
    // The 2D items.
    void Draw2D(QPainter& painter) const;

private:
    std::vector<OverlayItem> m_items;
};
