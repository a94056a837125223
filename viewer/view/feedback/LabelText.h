// The GL text of a frame (grid numbers, triad letters, the corner label) gathered by group and
// drawn in one batch: textured quads from the glyph atlas at the pixels glBitmap would fill from
// the same raster position, with an alpha test, so the picture is the one the display lists
// give at a fraction of their cost. Without an atlas each label goes through the lists.
#pragma once

#include "viewer/core/CameraMath.h"
#include "viewer/view/feedback/FrameTextures.h"

#include <string>
#include <vector>

class LabelBatch {
public:
    // atlas: CurrentGlyphAtlas(), or null for the display lists.
    explicit LabelBatch(const GlyphAtlas* atlas) : m_atlas(atlas) {}

    // The matrices and viewport the next labels are seen through; without an atlas they must also
    // be GL's current ones when the batch draws.
    void SetProjection(const ProjectionState& projection) { m_projection = projection; }
    const ProjectionState& Projection() const { return m_projection; }
    // A label at model point p in `color`; nothing when p lies outside the view volume, as a
    // raster position there is invalid.
    void Add(const double p[3], const float color[3], const char* text);
    // Draws the labels and forgets them. viewport: the pane's (x, y, width, height), which GL's
    // current viewport must be. Leaves the current colour undefined, the projection matrix current.
    void Draw(const int viewport[4]);
    bool Empty() const { return m_labels.empty(); }

    bool HasAtlas() const { return m_atlas != nullptr; }
    // With an atlas: the window pixels a label at p would cover, [box[0], box[2]) x
    // [box[1], box[3]); false where it would show nothing.
    bool PixelBox(const double p[3], const char* text, int box[4]) const;

private:
    struct Label {
        double point[3];  // model point (display lists)
        double window[3]; // window position of the raster position and its depth 0..1
        float color[3];
        std::string text;
    };
    void DrawQuads(const int viewport[4]) const;
    void DrawLists() const;

    const GlyphAtlas* m_atlas;
    ProjectionState m_projection{};
    std::vector<Label> m_labels;
};
