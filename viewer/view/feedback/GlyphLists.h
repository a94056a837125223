// The glyphs every pane context holds: the characters 0 to 254 (Windows-1252) of a Qt font as
// bitmaps in the display lists 1000 to 1254, so GL text is glListBase(1000) and glCallLists. The
// same bitmaps make the glyph atlas (view/FrameTextures.h).
#pragma once

#include <array>
#include <vector>

class QFont;

constexpr unsigned kGlyphListBase = 1000;
constexpr int kGlyphCount = 255;

// The bitmaps of a font: each character's pixels (one byte each, 1 set, rows from the bottom up),
// its width and advance in pixels; every bitmap is `height` rows high, its origin `descent` rows
// above the bottom row. A character without a glyph has width 0.
struct GlyphBitmaps {
    struct Glyph {
        int width = 0;
        int advance = 0;
        std::vector<unsigned char> pixels; // width x height, bottom row first
    };
    int height = 0;
    int descent = 0;
    std::array<Glyph, kGlyphCount> glyphs;
};

// The bitmaps of `font`, drawn with Qt.
GlyphBitmaps RenderGlyphs(const QFont& font);
// The panes' glyphs, drawn once per process.
const GlyphBitmaps& PaneGlyphs();

// Makes the 255 lists in the current context; false when GL gives no lists there.
bool MakeGlyphLists(const QFont& font);
// The font the panes' glyphs are made from.
QFont GlyphFont();
