// Textures a frame draws with, made once for each group of sharing contexts and kept as long as
// the group: the glyph atlas (the panes' glyphs, from which the labels are drawn in one batch,
// view/LabelText.h) and the grid's dash pattern (its stippled lines as one plain draw).
#pragma once

#include "viewer/view/feedback/GlyphLists.h"

#include <GL/gl.h>

#include <array>

// The pane glyphs in one texture: each glyph's cell in texels (the texture is `size` texels
// square, alpha 255 on the glyph's pixels, 0 elsewhere).
struct GlyphAtlas {
    struct Cell {
        int x = 0, y = 0;
    };
    GLuint texture = 0;
    int size = 0;
    std::array<Cell, kGlyphCount> cells;
    const GlyphBitmaps* glyphs = nullptr;
};

// The grid's line stipple pattern.
constexpr unsigned short kGridStipple = 0x0F0F;

// Off: CurrentGlyphAtlas and CurrentGridDashes give nothing, so frames draw their text through
// the display lists and the grid with line stipple (the picture both ways must be the same).
void SetFrameTexturesEnabled(bool enabled);

// The atlas of the current Qt context's share group, made on first use; null without a current
// Qt context or where the texture cannot be made (text then goes through the display lists).
const GlyphAtlas* CurrentGlyphAtlas();
// kGridStipple as a 16 x 1 texture repeating along s, texel i of alpha 255 where bit i is set;
// 0 where CurrentGlyphAtlas() would be null.
GLuint CurrentGridDashes();
