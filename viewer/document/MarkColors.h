// The colours of the viewer's own marks (dimensions, pick feedback, the labels' text) kept
// readable by the rule the scene graph's lines follow (interfaces/ReadableColor.h), against the
// background they are actually drawn on: the picture's clear colour (the user's background on
// the screen and in an exported picture, white paper in a print), or a label's own box.
#pragma once

#include <QColor>

// The background of the picture under way: the clear colour of the current OpenGL context.
void PictureBackground(float out[3]);
// `color` as it is where it shows on `background`, else moved by as little as makes it show.
void ReadableMarkColor(const float color[3], const float background[3], float out[3]);
QColor ReadableMarkColor(const QColor& color, const QColor& background);
// glColor of (r, g, b) kept readable on PictureBackground().
void SetReadableGlColor(float r, float g, float b);
