// The viewer's mark colours against the background they are drawn on.
#include "viewer/document/MarkColors.h"

#include "interfaces/ReadableColor.h"

#include <GL/gl.h>

void PictureBackground(float out[3]) {
    GLfloat clear[4] = {0, 0, 0, 1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    for (int c = 0; c < 3; ++c)
        out[c] = clear[c];
}

void ReadableMarkColor(const float color[3], const float background[3], float out[3]) {
    readable::ReadableColor(color, background, out);
}

QColor ReadableMarkColor(const QColor& color, const QColor& background) {
    const float c[3] = {color.redF(), color.greenF(), color.blueF()};
    const float b[3] = {background.redF(), background.greenF(), background.blueF()};
    float out[3];
    ReadableMarkColor(c, b, out);
    if (out[0] == c[0] && out[1] == c[1] && out[2] == c[2])
        return color;
    return QColor::fromRgbF(out[0], out[1], out[2], color.alphaF());
}

void SetReadableGlColor(float r, float g, float b) {
    const float color[3] = {r, g, b};
    float background[3], out[3];
    PictureBackground(background);
    ReadableMarkColor(color, background, out);
    glColor3fv(out);
}
