// Fonts by family, their glyphs' outlines through FreeType, and the family of a style's font.
#include "cadkit/text/GlyphOutlines.h"

#include "platform/text/AsciiCase.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

namespace cadkit {

namespace {

// The font file of each family (fonts-liberation2, else the older fonts-liberation).
const char* const kFontFiles[][2] = {
    {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
     "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"},
    {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
     "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf"},
    {"/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf",
     "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf"},
};

// Words in a font's file or family name that make it a serif or a monospaced face.
constexpr std::string_view kSerifWords[] = {"TIMES",   "SERIF",   "GEORGIA", "GARAMOND",
                                            "CAMBRIA", "BOOKMAN", "PALATIN", "CENTURY"};
// Checked before the serif words, so a name matching both comes out monospaced.
constexpr std::string_view kMonoWords[] = {"COUR", "MONO", "CONSOL", "LUCON", "LUCIDA CONSOLE"};
// Curves become this many straight pieces.
constexpr int kCurvePieces = 6;

// State shared by the outline callbacks: where points go, the factor from font units to cap
// heights, and the current point that a curve starts from.
struct Decomposer {
    std::vector<std::vector<Point3>>* contours;
    double scale;
    Point3 at;

    // Font units times scale, on the z = 0 plane.
    Point3 point(const FT_Vector* v) const {
        return {static_cast<double>(v->x) * scale, static_cast<double>(v->y) * scale, 0.0};
    }
    // Appends to the newest contour and makes p the current point; a contour must already exist,
    // which moveTo provides.
    void add(Point3 p) {
        contours->back().push_back(p);
        at = p;
    }
};

// Starts a new contour at the target point; returning 0 tells FreeType to go on.
int moveTo(const FT_Vector* to, void* user) {
    auto* d = static_cast<Decomposer*>(user);
    d->contours->emplace_back();
    d->add(d->point(to));
    return 0;
}

int lineTo(const FT_Vector* to, void* user) {
    auto* d = static_cast<Decomposer*>(user);
    d->add(d->point(to));
    return 0;
}

// Samples the quadratic Bezier at t = 1/6 through 6/6, skipping t = 0 since the current point is
// already stored; the last sample lands on the target.
int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* d = static_cast<Decomposer*>(user);
    const Point3 p0 = d->at, p1 = d->point(control), p2 = d->point(to);
    for (int k = 1; k <= kCurvePieces; ++k) {
        const double t = static_cast<double>(k) / kCurvePieces, u = 1.0 - t;
        d->add(p0 * (u * u) + p1 * (2.0 * u * t) + p2 * (t * t));
    }
    return 0;
}

// The cubic Bezier sampled the same way, six pieces per curve.
int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* d = static_cast<Decomposer*>(user);
    const Point3 p0 = d->at, p1 = d->point(c1), p2 = d->point(c2), p3 = d->point(to);
    for (int k = 1; k <= kCurvePieces; ++k) {
        const double t = static_cast<double>(k) / kCurvePieces, u = 1.0 - t;
        d->add(p0 * (u * u * u) + p1 * (3.0 * u * u * t) + p2 * (3.0 * u * t * t) +
               p3 * (t * t * t));
    }
    return 0;
}

} // namespace

// Uppercases "family file" and searches it for words: a family containing MONO gives Mono; a name
// with SANS skips the serif words, so one with both SANS and SERIF is Sans; anything unmatched is
// Sans.
FontFamily fontFamilyFor(std::string_view fontFile, std::string_view familyName) {
    const std::string name = kx::AsciiUpper(std::string(familyName) + " " + std::string(fontFile));
    auto has = [&](std::string_view word) { return name.find(word) != std::string::npos; };
    for (std::string_view w : kMonoWords) {
        if (has(w)) {
            return FontFamily::Mono;
        }
    }
    if (!has("SANS")) {
        for (std::string_view w : kSerifWords) {
            if (has(w)) {
                return FontFamily::Serif;
            }
        }
    }
    return FontFamily::Sans;
}

// One instance per family, each built on first use and kept for the program's life; any family
// other than Serif or Mono maps to the sans instance.
GlyphOutlines& GlyphOutlines::shared(FontFamily family) {
    static GlyphOutlines sans(FontFamily::Sans);
    static GlyphOutlines serif(FontFamily::Serif);
    static GlyphOutlines mono(FontFamily::Mono);
    return family == FontFamily::Serif ? serif : family == FontFamily::Mono ? mono : sans;
}

// On any failure face_ stays null and the constructor returns early, which load treats as no font.
GlyphOutlines::GlyphOutlines(FontFamily family) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        return;
    }
    library_ = library;
    // The row is picked by the enum's integer value; the first file that opens is kept.
    for (const char* file : kFontFiles[static_cast<int>(family)]) {
        FT_Face face = nullptr;
        if (FT_New_Face(library, file, 0, &face) == 0) {
            face_ = face;
            break;
        }
    }
    if (face_ == nullptr) {
        return;
    }
    auto* face = static_cast<FT_Face>(face_);
    // Text heights are cap heights: the font's own, else that of its "H".
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // The OS/2 table carries a cap height only from version 2 on.
    double cap = os2 != nullptr && os2->version >= 2 ? os2->sCapHeight : 0.0;
    if (cap <= 0.0 && FT_Load_Char(face, 'H', FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) == 0) {
        FT_BBox box;
        FT_Outline_Get_CBox(&face->glyph->outline, &box);
        cap = static_cast<double>(box.yMax);
    }
    // Without either, 0.7 of the em is taken as the cap height; outlines are later divided by
    // this, so a cap height becomes 1.
    unitsPerCap_ = cap > 0.0 ? cap : 0.7 * face->units_per_EM;
    // FreeType's descender is negative below the baseline, so the negation gives a positive depth
    // in cap heights.
    descent_ = -static_cast<double>(face->descender) / unitsPerCap_;
}

GlyphOutlines::~GlyphOutlines() {
    if (face_ != nullptr) {
        FT_Done_Face(static_cast<FT_Face>(face_));
    }
    if (library_ != nullptr) {
        FT_Done_FreeType(static_cast<FT_Library>(library_));
    }
}

// Loads each character once under the lock and caches it; the Glyph lives on the heap, so the
// returned reference stays valid as the cache grows.
const Glyph& GlyphOutlines::glyph(char32_t c) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::unique_ptr<Glyph>& kept = glyphs_[c];
    if (!kept) {
        kept = std::make_unique<Glyph>(load(c));
    }
    return *kept;
}

Glyph GlyphOutlines::load(char32_t c) {
    Glyph g;
    // 0.6 cap heights is the advance whenever no outline can be read.
    g.advance = 0.6;
    if (face_ == nullptr) {
        return g;
    }
    auto* face = static_cast<FT_Face>(face_);
    FT_UInt index = FT_Get_Char_Index(face, c);
    if (index == 0 && c == 0x2300) {
        index = FT_Get_Char_Index(face, 0x00D8); // a diameter sign the font lacks: O with stroke
    }
    // Unmapped printable characters draw as '?'; those up to space keep index 0.
    if (index == 0 && c > ' ') {
        index = FT_Get_Char_Index(face, '?');
    }
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0) {
        return g;
    }
    const double scale = 1.0 / unitsPerCap_;
    g.advance = static_cast<double>(face->glyph->advance.x) * scale;
    // Non-outline glyphs keep their advance but get no contours.
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        return g;
    }
    FT_Outline_Funcs funcs{};
    funcs.move_to = moveTo;
    funcs.line_to = lineTo;
    funcs.conic_to = conicTo;
    funcs.cubic_to = cubicTo;
    Decomposer d{&g.contours, scale, {}};
    FT_Outline_Decompose(&face->glyph->outline, &funcs, &d);
    // The outline closes each contour on its start point: the drawn polyline closes it.
    for (auto& contour : g.contours) {
        if (contour.size() > 1 && contour.front() == contour.back()) {
            contour.pop_back();
        }
    }
    return g;
}

} // namespace cadkit
