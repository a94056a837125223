// The note and dimension labels drawn at a fixed size in pixels beside points of the model,
// usable with any painter and projection: the screen's pane, a picture off screen and a preview.
#pragma once

#include <QString>

#include <functional>
#include <vector>

class CMyKalvexDoc;
class QFont;
class QPainter;
struct ProjectionState;

// A label drawn at a fixed size in pixels beside a point of the model: the point, and the
// label's rectangle relative to the point's window position (x right, y down).
struct LabelSpot {
    float point[3];
    int left, top, width, height;
};

// How many times their screen size the labels are drawn now: g_dOffscreenLabelScale, or 1.
// Each label is scaled about its point, so the labels stay beside their points and only grow.
double LabelScale();
// While it lives the labels are drawn `scale` times their screen size; as before afterwards.
class LabelScaleScope {
public:
    explicit LabelScaleScope(double scale);
    ~LabelScaleScope();
    LabelScaleScope(const LabelScaleScope&) = delete;
    LabelScaleScope& operator=(const LabelScaleScope&) = delete;

private:
    double m_before;
};
// The scale that makes a dimension label's capitals g_fPrintLabelHeightMm high in a picture of
// `pixelsPerMm` pixels to the millimetre (the label font's own cap height, measured unhinted).
double PrintedLabelScale(double pixelsPerMm);

// The note labels, usable with any painter and projection.
// `measure` gives the text size of a label in pixels (external leading included); empty: the
// font's own metrics.
using NoteTextMeasure =
    std::function<void(const QFont& font, const QString& text, int* width, int* height)>;
void SetNoteTextMeasure(NoteTextMeasure measure);
void DrawNoteLabels(QPainter* painter, CMyKalvexDoc* document, const ProjectionState& projection,
                    int windowHeight, int viewType);
// The dimension labels, usable with any painter and projection, in the screen's colours whatever
// the painter held before; none in the cross-section view without a cut or while dimensions are
// hidden.
void DrawDimensionLabels(QPainter* painter, CMyKalvexDoc* document,
                         const ProjectionState& projection, int windowHeight, int viewType,
                         double distance);
// Where DrawNoteLabels draws each shown note's label (icons included), beside its text point.
std::vector<LabelSpot> NoteLabelSpots(CMyKalvexDoc* document);
// Where the overlay draws each shown dimension's label box, beside its label point.
std::vector<LabelSpot> DimensionLabelSpots(CMyKalvexDoc* document);
