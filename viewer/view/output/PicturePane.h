// A pane without a window that draws one picture of a document off screen: its own camera over
// its own frame, fitted to the scene where the caller asks, with the labels over it. The embedded
// object's picture and the file manager's previews are drawn with it. The shared camera of the
// panes is read by whoever takes it, never changed by a picture.
#pragma once

#include "viewer/view/panebase/InteractionView.h"
#include "viewer/view/panebase/PaneDrawing.h"

#include <QImage>
#include <QString>

#include <vector>

class QOpenGLContext;
class QPainter;

class PicturePane : public PaneDrawing {
public:
    explicit PicturePane(CMyKalvexDoc* document) : m_pDocument(document) {}
    CMyKalvexDoc* GetDocument() const override { return m_pDocument; }
    bool IsActivePane() const override { return false; }

    // The camera's frame becomes width x height; the target goes to the centre of the scene's
    // box and the distance to the one that shows the whole box in that frame, from the
    // direction the view type and angles give; then, where a label the picture shows would
    // stick out, the camera moves over and back until the box and every label lie whole inside
    // the frame. False (camera unchanged) for an empty scene.
    bool FitToScene(int width, int height);

    // The frame (scene and labels) into a width x height picture on `background` (RGB, 0 to 1),
    // drawn in a context sharing lists with `share` (null: with nothing). The caller raises the
    // off-screen flag its picture stands for. Null with the reason in *error when no context
    // could be had.
    QImage Render(QOpenGLContext* share, int width, int height, const float background[3],
                  QString* error);

    // The labels over the picture, as the views place them.
    void DrawLabels(QPainter* painter, const ProjectionState& projection, int height);

private:
    // Labels keep their size in pixels while the model shrinks with the distance: the target
    // moves to centre what the scene and the labels take, and the camera back while that is
    // larger than the frame, until everything lies inside (or the steps run out).
    void KeepLabelsInside(const SceneBox& scene, const std::vector<LabelSpot>& labels);

    CMyKalvexDoc* m_pDocument;
};
