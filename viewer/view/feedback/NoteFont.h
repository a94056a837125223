// A note's font record (the fields of a LOGFONT) and the Qt font that draws it, both ways: the
// label drawing reads the record as a font, the font dialog writes the chosen font back.
//
// Heights: a negative lfHeight is the character height in pixels (the font's pixel size), a
// positive one the cell height (ascent + descent) in pixels, 0 the default of 13 pixels. A font
// given in points counts 96 pixels to the inch, as the record's screen does. Weights keep their
// 1..1000 scale (400 normal, 700 bold; 0 is normal). The face name is Windows-1252, at most 31
// characters.
#pragma once

#include "interfaces/ISceneGraph.h"

#include <QFont>

// The pixel size a note's label is drawn at while its font is the one a new note gets: the
// dimension labels' size, so every label on the screen reads alike.
inline constexpr int kReadableNotePixelHeight = 13;
// Whether `lf` is the record the scene graph gives a new note (a 10-pixel cell in
// "MS Sans Serif"), which FontFromLogFont draws at kReadableNotePixelHeight.
bool IsNewNoteFont(const tagZELLOGFONT& lf);

// The font of a note's record, sized in pixels.
QFont FontFromLogFont(const tagZELLOGFONT& lf);

// The record of `font`: height (as a character height, negative), weight, italic, underline,
// strike-out and face; the other fields 0.
tagZELLOGFONT LogFontFromFont(const QFont& font);
// The same over `base`: the fields `font` does not speak of (width, angles, character set,
// precisions, quality, pitch) are kept, and so is every field that `font` leaves as
// FontFromLogFont(base) had it, so a record read as a font and written back is the same bytes
// (a positive cell height and weight 0 included).
tagZELLOGFONT LogFontFromFont(const QFont& font, const tagZELLOGFONT& base);

// The pixel height of a font sized in pixels or in points.
int FontPixelHeight(const QFont& font);
