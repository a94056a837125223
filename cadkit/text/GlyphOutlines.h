// Glyph outlines of a real font (Liberation Sans from fonts-liberation2, read with FreeType) as
// closed polylines, for drawing text. Coordinates are in cap heights: a capital letter stands
// from y = 0 (the baseline) to y = 1, as drawing text heights measure it. Outlines are read
// once per character and kept; a character the font lacks is drawn as "?".
#pragma once

#include "cadkit/db/Geometry.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace cadkit {

struct Glyph {
    std::vector<std::vector<Point3>> contours; // closed; the first point is not repeated
    double advance = 0.0;                        // to the next character's origin
};

class GlyphOutlines {
public:
    // The process's font; empty glyphs (nothing drawn, advance 0.6) when it cannot be loaded.
    static GlyphOutlines& shared();

    // The glyph of the code point (kept for the life of the process).
    const Glyph& glyph(char32_t c);
    bool loaded() const { return face_ != nullptr; }
    // Below the baseline, in cap heights, as the font's descender gives it.
    double descent() const { return descent_; }

private:
    GlyphOutlines();
    ~GlyphOutlines();
    Glyph load(char32_t c);

    void* library_ = nullptr; // FT_Library
    void* face_ = nullptr;    // FT_Face
    double unitsPerCap_ = 1.0;
    double descent_ = 0.2;
    std::mutex mutex_;
    std::unordered_map<char32_t, std::unique_ptr<Glyph>> glyphs_;
};

} // namespace cadkit
