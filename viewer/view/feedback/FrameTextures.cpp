// The frame's textures of each share group.
#include "viewer/view/feedback/FrameTextures.h"

#include <QOpenGLContext>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

// An alpha texture sampled GL_NEAREST, the bound texture and unpack alignment left as they were;
// 0 when GL refuses it.
static GLuint UploadAlpha(int width, int height, const GLubyte* texels, GLint wrap) {
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint bound = 0, alignment = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, width, height, 0, GL_ALPHA, GL_UNSIGNED_BYTE, texels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    if (texture != 0 && glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &texture);
        texture = 0;
    }
    return texture;
}

// The glyphs in a square texture, row by row, each in a cell as wide as the widest glyph.
static std::unique_ptr<GlyphAtlas> MakeAtlas() {
    const GlyphBitmaps& glyphs = PaneGlyphs();
    int cellWidth = 1;
    for (const auto& g : glyphs.glyphs)
        cellWidth = std::max(cellWidth, g.width);
    const int cellHeight = std::max(glyphs.height, 1);
    int size = 64;
    while ((size / cellWidth) * (size / cellHeight) < kGlyphCount)
        size *= 2;
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (size > largest)
        return nullptr;
    auto atlas = std::make_unique<GlyphAtlas>();
    atlas->size = size;
    atlas->glyphs = &glyphs;
    std::vector<GLubyte> texels(static_cast<size_t>(size * size), 0);
    const int perRow = size / cellWidth;
    for (int c = 0; c < kGlyphCount; ++c) {
        GlyphAtlas::Cell& cell = atlas->cells[static_cast<size_t>(c)];
        cell.x = (c % perRow) * cellWidth;
        cell.y = (c / perRow) * cellHeight;
        const GlyphBitmaps::Glyph& g = glyphs.glyphs[static_cast<size_t>(c)];
        for (int y = 0; y < glyphs.height && g.width > 0; ++y)
            for (int x = 0; x < g.width; ++x)
                if (g.pixels[static_cast<size_t>(y * g.width + x)])
                    texels[static_cast<size_t>((cell.y + y) * size + cell.x + x)] = 255;
    }
    atlas->texture = UploadAlpha(size, size, texels.data(), GL_CLAMP_TO_EDGE);
    if (atlas->texture == 0)
        return nullptr;
    return atlas;
}

// The pattern's 16 bits as alpha, bit 0 first.
static GLuint MakeDashes(unsigned short pattern) {
    GLubyte texels[16];
    for (int b = 0; b < 16; ++b)
        texels[b] = (pattern >> b) & 1 ? 255 : 0;
    return UploadAlpha(16, 1, texels, GL_REPEAT);
}

namespace {

bool& Enabled() {
    static bool enabled = true;
    return enabled;
}

struct GroupTextures {
    std::unique_ptr<GlyphAtlas> atlas;
    GLuint dashes = 0;
};

// Made on the first call in a share group; the textures go with the group, and so does its
// entry.
const GroupTextures* CurrentGroupTextures() {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context || !Enabled())
        return nullptr;
    static std::map<QOpenGLContextGroup*, GroupTextures> groups;
    QOpenGLContextGroup* group = context->shareGroup();
    auto found = groups.find(group);
    if (found == groups.end()) {
        GroupTextures made;
        made.atlas = MakeAtlas();
        if (made.atlas)
            made.dashes = MakeDashes(kGridStipple);
        found = groups.emplace(group, std::move(made)).first;
        QObject::connect(group, &QObject::destroyed, [group] { groups.erase(group); });
    }
    return &found->second;
}

} // namespace

void SetFrameTexturesEnabled(bool enabled) {
    Enabled() = enabled;
}

const GlyphAtlas* CurrentGlyphAtlas() {
    const GroupTextures* textures = CurrentGroupTextures();
    return textures ? textures->atlas.get() : nullptr;
}

GLuint CurrentGridDashes() {
    const GroupTextures* textures = CurrentGroupTextures();
    return textures && textures->atlas ? textures->dashes : 0;
}
