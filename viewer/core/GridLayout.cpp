// The grid of the axis views as lines and labels.
#include "viewer/core/GridLayout.h"

#include "viewer/core/ViewerState.h"

#include <cmath>
#include <cstdio>

// The plane of each view's grid: the model axes of the horizontal and vertical coordinates and
// whether the labels sit below the centre (bottom) or right of it (back, left).
struct GridPlane {
    int type;
    int hAxis, vAxis;
    bool rowBelow;
    bool columnRight;
};

static constexpr GridPlane kGridPlanes[] = {
    {kViewTop, 0, 1, false, false},   {kViewBottom, 0, 1, true, false},
    {kViewFront, 0, 2, false, false}, {kViewBack, 0, 2, false, true},
    {kViewRight, 1, 2, false, false}, {kViewLeft, 1, 2, false, true},
};

// More lines than any pane can show: a grid this dense is refused rather than built.
static constexpr double kMaxLines = 100000;

int GridLabelPeriod(double dist, double step) {
    const double lines = std::trunc(2 * dist / step);
    if (!(lines >= 14))
        return 1;
    if (lines > 2e9)
        return static_cast<int>(2e9 / 14);
    return static_cast<int>(lines) / 14;
}

double GridLabelDivisor(double H) {
    if (H >= 600)
        return 2.08;
    if (H >= 400)
        return 2.12;
    if (H >= 300)
        return 2.2;
    if (H >= 200)
        return 2.3;
    if (H >= 150)
        return 2.4;
    if (H >= 100)
        return 2.55;
    if (H >= 50)
        return 2.9;
    return 3.3;
}

bool LightBackground() {
    return g_BackgroundColor[0] + g_BackgroundColor[1] + g_BackgroundColor[2] > 1.5f;
}

static void SetColor(float out[3], float value) {
    out[0] = out[1] = out[2] = value;
}

static void PlanePoint(const GridPlane& p, double x, double y, double out[3]) {
    out[0] = out[1] = out[2] = 0;
    out[p.hAxis] = x;
    out[p.vAxis] = y;
}

static std::string LabelText(double millimetres) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f",
                  g_nUnitOfMeasure == 1 ? millimetres / 25.4 : millimetres);
    return text;
}

GridLayout LayOutGrid(int viewType, double h, double v, double dist, double viewportHeight,
                      double aspect) {
    GridLayout grid;
    const GridPlane* plane = nullptr;
    for (const GridPlane& p : kGridPlanes)
        if (p.type == viewType)
            plane = &p;
    if (!plane || !g_bGridVisible)
        return grid;
    const double s = g_nUnitOfMeasure == 1 ? g_fGridStep * 25.4 : g_fGridStep;
    const double W = aspect * dist;
    if (!(s > 0) || !(dist > 0) || !(W > 0) || (3 * W + 2 * dist) / s > kMaxLines)
        return grid;
    const int k = GridLabelPeriod(dist, s);
    const double hb = std::floor(h / (k * s)) * s * k;
    const double vb = std::floor(v / (k * s)) * s * k;
    const bool light = LightBackground();
    const float major = light ? 0.3f : 0.95f, minor = light ? 0.7f : 0.5f;

    // The two runs of each family: upwards from the first line, then downwards from it again.
    auto walk = [&](double base, double upTo, double downTo, auto each) {
        for (long i = 0;; ++i) {
            const double x = base + i * s;
            if (!(x <= upTo))
                break;
            each(x, i);
        }
        for (long i = 0;; --i) {
            const double x = base + i * s;
            if (!(x >= downTo))
                break;
            each(x, i);
        }
    };
    auto addLine = [&](double x1, double y1, double x2, double y2, long i) {
        GridLine line;
        PlanePoint(*plane, x1, y1, line.from);
        PlanePoint(*plane, x2, y2, line.to);
        SetColor(line.color, i % k == 0 ? major : minor);
        grid.lines.push_back(line);
    };
    walk(hb, h + W, h - 2 * W, [&](double x, long i) { addLine(x, v - dist, x, v + dist, i); });
    walk(vb, v + dist, v - dist, [&](double y, long i) { addLine(h - W, y, h + W, y, i); });

    SetColor(grid.labelColor, light ? 0.3f : 0.95f);
    const double G = GridLabelDivisor(viewportHeight);
    const double row = plane->rowBelow ? v - dist / G : v + dist / G;
    const double column = plane->columnRight ? h + W / 2.04 : h - W / 2.04;
    auto addLabel = [&](double x, double y, double value) {
        GridLabel label;
        PlanePoint(*plane, x, y, label.position);
        label.text = LabelText(value);
        grid.labels.push_back(label);
    };
    walk(hb, h + W, h - 2 * W, [&](double x, long i) {
        if (i % k == 0)
            addLabel(x, row, x);
    });
    walk(vb, v + dist, v - dist, [&](double y, long i) {
        if (i % k == 0)
            addLabel(column, y, y);
    });
    return grid;
}

bool GridStepFits(float gridStep, int unitOfMeasure, double distance) {
    const double millimetres = unitOfMeasure == 1 ? gridStep * 25.4 : gridStep;
    return millimetres > distance / 200;
}

bool GridTooFine(int viewType, int gridVisible, int unitOfMeasure, double distance,
                 float gridStep) {
    if (viewType == kViewPerspective || viewType == kViewIso || viewType == kViewCrossSection)
        return false;
    if (gridVisible != 1)
        return false;
    if (unitOfMeasure == 0)
        return distance / 200 > gridStep;
    if (unitOfMeasure == 1)
        return distance / 200 > gridStep * 25.4;
    return false;
}
