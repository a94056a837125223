// TEXT and MTEXT as their glyphs (cadkit/text/GlyphOutlines.h): placed by their height, width
// factor, oblique angle, rotation and alignment; each glyph's area as filled triangles, as
// drawing programs fill their text, then one closed polyline per contour, which keeps the
// letters' edges sharp.
#include "cadkit/draw/Vectorizer.h"
#include "cadkit/db/Geometry.h"
#include "cadkit/draw/FaceTriangulator.h"
#include "cadkit/text/GlyphOutlines.h"
#include "cadkit/text/TextCodes.h"

#include <cmath>
#include <numbers>

namespace cadkit {

namespace {

// The height a text without one gets, as drawings default it.
constexpr double kDefaultHeight = 2.5;
// MTEXT lines are this many text heights apart.
constexpr double kLineSpacing = 5.0 / 3.0;

double lineAdvance(GlyphOutlines& font, const std::u32string& line) {
    double width = 0.0;
    for (char32_t c : line) {
        width += font.glyph(c).advance;
    }
    return width;
}

// The line broken at spaces into lines no wider than width (in cap heights); a word wider than
// that stands on a line of its own. The spaces a line is broken at go.
std::vector<std::u32string> wrapped(GlyphOutlines& font, const std::u32string& line, double width) {
    std::vector<std::u32string> out;
    std::size_t start = 0;
    while (start < line.size()) {
        std::size_t breakAt = std::u32string::npos;
        double advance = 0.0;
        std::size_t i = start;
        for (; i < line.size(); ++i) {
            if (line[i] == U' ' && i > start) {
                breakAt = i;
            }
            advance += font.glyph(line[i]).advance;
            if (advance > width && breakAt != std::u32string::npos) {
                break;
            }
        }
        if (i == line.size()) {
            out.push_back(line.substr(start));
            break;
        }
        out.push_back(line.substr(start, breakAt - start));
        start = breakAt;
        while (start < line.size() && line[start] == U' ') {
            ++start;
        }
    }
    if (out.empty()) {
        out.emplace_back();
    }
    return out;
}

} // namespace

GlyphOutlines& Vectorizer::fontOf(const EntityExtra& x) const {
    if (x.style < 0 || x.style >= static_cast<int>(db_.textStyles().size())) {
        return GlyphOutlines::shared();
    }
    const TextStyle& style = db_.textStyles()[x.style];
    return GlyphOutlines::shared(fontFamilyFor(style.fontFile, style.family));
}

const std::vector<Point3>& Vectorizer::glyphFill(const Glyph& g) {
    auto found = glyphFills_.find(&g);
    if (found != glyphFills_.end()) {
        return found->second;
    }
    std::vector<Point3> triangles;
    std::vector<Point3> corners;
    std::vector<int> loops;
    for (const std::vector<Point3>& contour : g.contours) {
        if (contour.size() < 3) {
            continue;
        }
        loops.push_back(static_cast<int>(contour.size()));
        for (const Point3& p : contour) {
            loops.push_back(static_cast<int>(corners.size()));
            corners.push_back(p);
        }
    }
    if (!loops.empty()) {
        triangulateFace(
            corners.data(), corners.size(), loops.data(), loops.size(), {0.0, 0.0, 1.0},
            [](const Point3 t[3], int, void* user) {
                auto* out = static_cast<std::vector<Point3>*>(user);
                const double turn =
                    (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[1].y - t[0].y) * (t[2].x - t[0].x);
                out->push_back(t[0]);
                out->push_back(turn >= 0.0 ? t[1] : t[2]);
                out->push_back(turn >= 0.0 ? t[2] : t[1]);
            },
            &triangles);
    }
    return glyphFills_.emplace(&g, std::move(triangles)).first->second;
}

void Vectorizer::drawTextLine(GlyphOutlines& font, const std::u32string& line,
                              const Transform& toOutput, double height, double widthFactor,
                              double oblique, Point3 offset) {
    const double slant = std::tan(oblique * kDegree);
    auto place = [&](double pen, const Point3& p) {
        const double y = p.y * height;
        return Point3{offset.x + (pen + p.x) * height * widthFactor + y * slant, offset.y + y, 0.0};
    };
    // The fills of the whole line first, then its outlines: a receiver that keeps faces and
    // lines in separate runs gets two runs per line, not two per glyph.
    double pen = 0.0;
    for (char32_t c : line) {
        const Glyph& g = font.glyph(c);
        const std::vector<Point3>& fill = glyphFill(g);
        for (std::size_t i = 0; i + 2 < fill.size(); i += 3) {
            Point3 corners[3] = {place(pen, fill[i]), place(pen, fill[i + 1]),
                                 place(pen, fill[i + 2])};
            emitFace(corners, 3, true, toOutput);
        }
        pen += g.advance;
    }
    pen = 0.0;
    for (char32_t c : line) {
        const Glyph& g = font.glyph(c);
        for (const std::vector<Point3>& contour : g.contours) {
            points_.clear();
            for (const Point3& p : contour) {
                points_.push_back(place(pen, p));
            }
            emitPolyline(points_, true, toOutput);
        }
        pen += g.advance;
    }
}

void Vectorizer::drawText(const Entity& e, const Transform& xf) {
    if (!e.extra || e.extra->text.empty()) {
        return;
    }
    const EntityExtra& x = *e.extra;
    GlyphOutlines& font = fontOf(x);
    double height = x.textHeight > 0.0 ? x.textHeight : kDefaultHeight;
    double widthFactor = x.widthFactor > 0.0 ? x.widthFactor : 1.0;
    const std::u32string line = textCharacters(x.text);
    const double advance = lineAdvance(font, line);
    double rotation = x.rotation * kDegree;
    Point3 base = e.p[0];
    double dx = 0.0;
    double dy = 0.0;
    const bool aligned = x.hAlign != 0 || x.vAlign != 0;
    if (aligned && x.secondPointGiven) {
        base = e.p[1];
    }
    switch (x.hAlign) {
    case 1: // centre
        dx = -0.5 * advance * height * widthFactor;
        break;
    case 2: // right
        dx = -advance * height * widthFactor;
        break;
    case 3:   // aligned: between the two points, the height following the width
    case 5: { // fit: between the two points at the given height
        const Point3 span = e.p[1] - e.p[0];
        const double length = std::hypot(span.x, span.y);
        if (length > 0.0 && advance > 0.0) {
            base = e.p[0];
            rotation = std::atan2(span.y, span.x);
            if (x.hAlign == 3) {
                height = length / (advance * widthFactor);
            } else {
                widthFactor = length / (advance * height);
            }
        }
        break;
    }
    case 4: // middle: centred both ways
        dx = -0.5 * advance * height * widthFactor;
        dy = -0.5 * height;
        break;
    default:
        break;
    }
    if (x.hAlign != 4) {
        switch (x.vAlign) {
        case 1: // bottom: the lowest descender on the point
            dy = font.descent() * height;
            break;
        case 2:
            dy = -0.5 * height;
            break;
        case 3:
            dy = -height;
            break;
        default:
            break;
        }
    }
    const Transform toOutput = xf * ocsToWorld(e.extrusion) * Transform::translation(base) *
                               Transform::rotationZ(rotation);
    drawTextLine(font, line, toOutput, height, widthFactor, x.oblique, {dx, dy, 0.0});
}

void Vectorizer::drawMText(const Entity& e, const Transform& xf) {
    if (!e.extra || e.extra->text.empty()) {
        return;
    }
    const EntityExtra& x = *e.extra;
    GlyphOutlines& font = fontOf(x);
    const double height = x.textHeight > 0.0 ? x.textHeight : kDefaultHeight;
    const Transform plane = ocsToWorld(e.extrusion);
    // The x direction (world) within the text's plane, else the rotation (radians).
    double rotation = x.rotation;
    if (x.secondPointGiven) {
        const Point3 axisX = plane.applyLinear({1.0, 0.0, 0.0});
        const Point3 axisY = plane.applyLinear({0.0, 1.0, 0.0});
        const double along = dot(e.p[1], axisX);
        const double across = dot(e.p[1], axisY);
        if (along != 0.0 || across != 0.0) {
            rotation = std::atan2(across, along);
        }
    }
    const Transform toOutput =
        xf * Transform::translation(e.p[0]) * plane * Transform::rotationZ(rotation);
    std::vector<std::u32string> lines;
    for (const std::u32string& paragraphLine : mtextLines(x.text)) {
        if (x.boxWidth > 0.0) {
            for (std::u32string& line : wrapped(font, paragraphLine, x.boxWidth / height)) {
                lines.push_back(std::move(line));
            }
        } else {
            lines.push_back(paragraphLine);
        }
    }
    const int attachment = x.hAlign >= 1 && x.hAlign <= 9 ? x.hAlign : 1;
    const int column = (attachment - 1) % 3; // left, centre, right
    const int row = (attachment - 1) / 3;    // top, middle, bottom
    const double spacing = kLineSpacing * height;
    const double block = height + spacing * static_cast<double>(lines.size() - 1);
    const double top = row == 0 ? 0.0 : row == 1 ? 0.5 * block : block;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double width = lineAdvance(font, lines[i]) * height;
        const double dx = column == 0 ? 0.0 : column == 1 ? -0.5 * width : -width;
        const double dy = top - height - spacing * static_cast<double>(i);
        drawTextLine(font, lines[i], toOutput, height, 1.0, 0.0, {dx, dy, 0.0});
    }
}

} // namespace cadkit
