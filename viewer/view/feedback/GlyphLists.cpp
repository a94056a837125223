// Glyph bitmaps drawn with Qt and stored as display lists.
#include "viewer/view/feedback/GlyphLists.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

#include <GL/gl.h>

#include <vector>

// The characters 0x80 to 0x9F of Windows-1252 (0 where the code page has none).
static constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Maps a code from 0 to 254 to its character: codes 0x80 to 0x9F go through the table, where an
// entry of 0 gives a null QChar that RenderGlyphs skips; every other code is read as the same
// Unicode code point.
static QChar Cp1252Char(int c) {
    if (c >= 0x80 && c < 0xA0)
        return QChar(kCp1252High[c - 0x80]);
    return QChar(static_cast<char16_t>(c));
}

QFont GlyphFont() {
    QFont font("Arial");
    font.setPixelSize(13);
    font.setBold(true);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

GlyphBitmaps RenderGlyphs(const QFont& font) {
    GlyphBitmaps out;
    const QFontMetrics metrics(font);
    out.height = metrics.height();
    out.descent = metrics.descent();
    for (int c = 0; c < kGlyphCount; ++c) {
        const QChar ch = Cp1252Char(c);
        if (c < 32 || ch.isNull())
            continue;
        GlyphBitmaps::Glyph& g = out.glyphs[static_cast<size_t>(c)];
        g.advance = metrics.horizontalAdvance(ch);
        // The width covers both the advance and the ink's right edge, so a glyph that overhangs
        // its advance is not cut off.
        g.width = std::max(g.advance, metrics.boundingRect(ch).right() + 1);
        if (g.width <= 0 || out.height <= 0) {
            g.width = 0;
            continue;
        }
        QImage image(g.width, out.height, QImage::Format_Grayscale8);
        image.fill(0);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::white);
        // The baseline sits `ascent` pixels below the image's top row.
        painter.drawText(0, metrics.ascent(), QString(ch));
        painter.end();
        g.pixels.assign(static_cast<size_t>(g.width * out.height), 0);
        for (int y = 0; y < out.height; ++y) {
            // Qt's scanlines run from the top down, but the bitmaps are stored bottom row first,
            // so row y reads scanline height - 1 - y.
            const uchar* line = image.constScanLine(out.height - 1 - y);
            for (int x = 0; x < g.width; ++x)
                g.pixels[static_cast<size_t>(y * g.width + x)] = line[x] >= 128 ? 1 : 0;
        }
    }
    return out;
}

const GlyphBitmaps& PaneGlyphs() {
    // A function-local static, so it is rendered once, on the first call.
    static const GlyphBitmaps glyphs = RenderGlyphs(GlyphFont());
    return glyphs;
}

bool MakeGlyphLists(const QFont& font) {
    // Only checks that the context gives display lists at all; the glyphs go to the fixed numbers
    // kGlyphListBase + c.
    const GLuint first = glGenLists(1);
    if (first == 0)
        return false;
    glDeleteLists(first, 1);
    const GlyphBitmaps bitmaps = RenderGlyphs(font);
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // The rows are packed to rowBytes with no padding, so unpacking must use alignment 1; the
    // caller's alignment is restored afterwards.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::vector<GLubyte> bits;
    for (int c = 0; c < kGlyphCount; ++c) {
        const GlyphBitmaps::Glyph& g = bitmaps.glyphs[static_cast<size_t>(c)];
        // glBitmap's rows run from the bottom up, the leftmost pixel in the high bit.
        const int rowBytes = (g.width + 7) / 8;
        // For example, width 9 gives rowBytes 2, and pixel x = 8 sets bit 0x80 of the row's second
        // byte.
        bits.assign(static_cast<size_t>(rowBytes * bitmaps.height), 0);
        for (int y = 0; y < bitmaps.height && g.width > 0; ++y)
            for (int x = 0; x < g.width; ++x)
                if (g.pixels[static_cast<size_t>(y * g.width + x)])
                    bits[static_cast<size_t>(y * rowBytes + x / 8)] |= 0x80 >> (x % 8);
        glNewList(kGlyphListBase + c, GL_COMPILE);
        // The origin is `descent` rows up, so the raster position marks the baseline. A glyph of
        // width 0 has no pixels and only moves the raster position on by its advance.
        glBitmap(g.width, g.width > 0 ? bitmaps.height : 0, 0,
                 static_cast<GLfloat>(bitmaps.descent), static_cast<GLfloat>(g.advance), 0,
                 g.width > 0 ? bits.data() : nullptr);
        glEndList();
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    return true;
}
