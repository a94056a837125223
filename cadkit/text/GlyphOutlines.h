// Glyph outlines of real fonts (Liberation Sans, Serif and Mono from fonts-liberation2, read
// with FreeType) as closed polylines, for drawing text. Coordinates are in cap heights: a
// capital letter stands from y = 0 (the baseline) to y = 1, as drawing text heights measure
// it. Outlines are read once per character and kept; a character the font lacks is drawn as
// "?".
//
// A text style's font (its font file, or the family name a newer file adds) picks the family:
// Times, Georgia, Garamond, Cambria, Bookman and other serif faces Serif; Courier, Consolas,
// Lucida Console, monotxt and other monospaced faces Mono; everything else, Arial and the
// stroke fonts (.shx: txt, simplex, romans, isocp ...) included, Sans.
#pragma once

#include "cadkit/db/Geometry.h"

#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cadkit {

struct Glyph {
    std::vector<std::vector<Point3>> contours; // closed; the first point is not repeated
    double advance = 0.0;                      // to the next character's origin
};

enum class FontFamily { Sans, Serif, Mono };

// The family for a style's font file and family name (either may be empty).
FontFamily fontFamilyFor(std::string_view fontFile, std::string_view familyName);

class GlyphOutlines {
public:
    // The process's font of the family; empty glyphs (nothing drawn, advance 0.6) when it
    // cannot be loaded.
    static GlyphOutlines& shared(FontFamily family = FontFamily::Sans);

    // The glyph of the code point (kept for the life of the process).
    const Glyph& glyph(char32_t c);
    bool loaded() const { return face_ != nullptr; }
    // Below the baseline, in cap heights, as the font's descender gives it.
    double descent() const { return descent_; }

private:
    explicit GlyphOutlines(FontFamily family);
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
