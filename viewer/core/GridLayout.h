// The measuring grid of the six axis views as data: its lines with their colours and its labels
// with their texts and raster positions, from the grid settings, the view's target, distance and
// pane size. The GL painter draws what this gives. Also the rule that finds a grid too fine to
// draw.
#pragma once

#include <string>
#include <vector>

struct GridLine {
    double from[3];
    double to[3];
    float color[3];
};

struct GridLabel {
    double position[3]; // raster position in model coordinates
    std::string text;
};

struct GridLayout {
    std::vector<GridLine> lines;
    float labelColor[3] = {0, 0, 0};
    std::vector<GridLabel> labels;
};

// The grid of `viewType` (an axis view) for the target's coordinates h and v on the view's
// horizontal and vertical axes, the distance, the pane's height in pixels and its aspect; empty
// while the grid is hidden, for any other view type, or for a step that is not positive.
GridLayout LayOutGrid(int viewType, double h, double v, double dist, double viewportHeight,
                      double aspect);

// The label period: every k-th line is major and labelled (at least 1).
int GridLabelPeriod(double dist, double step);
// The divisor of the label row's offset from the vertical centre, by pane height in pixels.
double GridLabelDivisor(double viewportHeight);

// Whether the background is light (r + g + b above 1.5): darker lines and labels on it.
bool LightBackground();

// True when the axis view `viewType` would draw the grid of `gridStep` (in the display unit)
// finer than 1/200 of the distance: the view then switches the grid off.
bool GridTooFine(int viewType, int gridVisible, int unitOfMeasure, double distance, float gridStep);
// Set Grid Step's test of a typed step (in the display unit): its length in millimetres must
// exceed 1/200 of the distance.
bool GridStepFits(float gridStep, int unitOfMeasure, double distance);
