// Labels through the glyph atlas or the display lists.
#include "viewer/view/feedback/LabelText.h"

#include "viewer/core/GlMatrix.h"

#include <algorithm>
#include <cmath>

void LabelBatch::Add(const double p[3], const float color[3], const char* text) {
    if (!text || !*text || !PointInViewVolume(m_projection, p[0], p[1], p[2]))
        return;
    Label label;
    if (!ProjectPoint(m_projection, p[0], p[1], p[2], &label.window[0], &label.window[1],
                      &label.window[2]))
        return;
    for (int i = 0; i < 3; ++i) {
        label.point[i] = p[i];
        label.color[i] = color[i];
    }
    label.text = text;
    m_labels.push_back(std::move(label));
}

// glBitmap's rule for where a label's first glyph goes: the raster position less the origin,
// nudged up by 1e-4, floored; each glyph then moves on by its whole-pixel advance.
static void FirstGlyphCorner(const double window[3], int descent, int* x, int* y) {
    *x = static_cast<int>(std::floor(window[0] + 1e-4));
    *y = static_cast<int>(std::floor(window[1] + 1e-4 - descent));
}

bool LabelBatch::PixelBox(const double p[3], const char* text, int box[4]) const {
    double window[3];
    if (!m_atlas || !text || !*text || !PointInViewVolume(m_projection, p[0], p[1], p[2]) ||
        !ProjectPoint(m_projection, p[0], p[1], p[2], &window[0], &window[1], &window[2]))
        return false;
    const GlyphBitmaps& glyphs = *m_atlas->glyphs;
    int x = 0, y = 0;
    FirstGlyphCorner(window, glyphs.descent, &x, &y);
    box[0] = box[2] = x;
    for (const char* t = text; *t; ++t) {
        const unsigned char c = static_cast<unsigned char>(*t);
        if (c >= kGlyphCount)
            continue;
        const GlyphBitmaps::Glyph& g = glyphs.glyphs[c];
        box[2] = std::max(box[2], x + g.width);
        x += g.advance;
    }
    box[1] = y;
    box[3] = y + glyphs.height;
    return true;
}

void LabelBatch::Draw(const int viewport[4]) {
    if (m_labels.empty())
        return;
    if (m_atlas)
        DrawQuads(viewport);
    else
        DrawLists();
    m_labels.clear();
}

void LabelBatch::DrawLists() const {
    glListBase(kGlyphListBase);
    for (const Label& label : m_labels) {
        glColor3fv(label.color);
        glRasterPos3dv(label.point);
        glCallLists(static_cast<GLsizei>(label.text.size()), GL_UNSIGNED_BYTE, label.text.data());
    }
}

void LabelBatch::DrawQuads(const int viewport[4]) const {
    const GlyphBitmaps& glyphs = *m_atlas->glyphs;
    struct Quad {
        int x, y, width;
        double z;
        const float* color;
        const GlyphAtlas::Cell* cell;
    };
    std::vector<Quad> quads;
    // Bitmaps are not clipped to the viewport: the quads are drawn in one that holds them all.
    int left = viewport[0], bottom = viewport[1];
    int right = viewport[0] + viewport[2], top = viewport[1] + viewport[3];
    for (const Label& label : m_labels) {
        int x = 0, y = 0;
        FirstGlyphCorner(label.window, glyphs.descent, &x, &y);
        // The raster position's depth, in the window ortho's range that maps back onto it.
        const double z = 1 - 2 * label.window[2];
        for (unsigned char c : label.text) {
            if (c >= kGlyphCount)
                continue;
            const GlyphBitmaps::Glyph& g = glyphs.glyphs[c];
            if (g.width > 0) {
                quads.push_back({x, y, g.width, z, label.color, &m_atlas->cells[c]});
                left = std::min(left, x);
                bottom = std::min(bottom, y);
                right = std::max(right, x + g.width);
                top = std::max(top, y + glyphs.height);
            }
            x += g.advance;
        }
    }
    // Window coordinates one to one: a quad edge on a pixel edge, a texel centre on each pixel
    // centre, so GL_NEAREST picks each glyph pixel once.
    double window[16];
    GlIdentity(window);
    GlOrtho(window, left, right, bottom, top, -1, 1);
    glViewport(left, bottom, right - left, top - bottom);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadMatrixd(window);
    glBindTexture(GL_TEXTURE_2D, m_atlas->texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_2D);
    glAlphaFunc(GL_GREATER, 0.5f);
    glEnable(GL_ALPHA_TEST);
    const float texel = 1.0f / static_cast<float>(m_atlas->size);
    glBegin(GL_QUADS);
    for (const Quad& q : quads) {
        glColor3fv(q.color);
        const float s0 = static_cast<float>(q.cell->x) * texel;
        const float s1 = static_cast<float>(q.cell->x + q.width) * texel;
        const float t0 = static_cast<float>(q.cell->y) * texel;
        const float t1 = static_cast<float>(q.cell->y + glyphs.height) * texel;
        glTexCoord2f(s0, t0);
        glVertex3d(q.x, q.y, q.z);
        glTexCoord2f(s1, t0);
        glVertex3d(q.x + q.width, q.y, q.z);
        glTexCoord2f(s1, t1);
        glVertex3d(q.x + q.width, q.y + glyphs.height, q.z);
        glTexCoord2f(s0, t1);
        glVertex3d(q.x, q.y + glyphs.height, q.z);
    }
    glEnd();
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}
