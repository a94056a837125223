// The base of every dimension kind: identity number, user, creation time, visibility, the label
// point and box, the label text rule (decimals and unit), the label drawing and hit test, the
// cross-section clip test, the bounding-box rule and the dimension record.
#pragma once

#include "viewer/core/CameraMath.h"
#include "viewer/document/FKalvexGraphicObject.h"

#include <QFont>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QPainter;

// What the label drawing needs of the window it draws into.
class LabelDC {
public:
    QPainter* painter = nullptr;  // null: the box is measured but nothing is painted
    int clientBottom = 0;         // bottom of the window's client rectangle, in pixels
    ProjectionState projection{}; // the pane's matrices and viewport
    // The label drawn this many times its screen size about its point (a printed page's labels
    // are sized in millimetres); its box is measured, and hit, at the screen's size.
    double scale = 1;
    // Width and height in pixels of a one-line text in the label font, external leading
    // included; empty: the metrics of LabelFont().
    std::function<void(const std::string& text, int* width, int* height)> measure;
};

// A kind's label formats: [unit][decimals - 1], unit 0 millimetres, 1 inches.
using LabelFormats = const char* const[2][4];

// The label font: "Arial", 13 pixels high.
QFont LabelFont();

// One entry of a dimension's popup menu (command id 0 is a separator).
struct DimensionMenuItem {
    int id;
    const char* text;
    bool enabled;
};

// A dimension's popup menu: its sub-menu of menu resource 130 (position and name) and the
// entries as the window shows them; the first entry is the default (shown in bold).
struct DimensionMenu {
    int position;
    const char* name;
    std::vector<DimensionMenuItem> items;
};

constexpr int ID_DIMENSION_CROSS_SECTION = 32929;

class FKalvexDimension : public FKalvexGraphicObject {
    DECLARE_DYNAMIC(FKalvexDimension)
public:
    ~FKalvexDimension() override = default;

    // Dimensions take no part in the cross-section view's pick pass.
    void DrawXSection(double) override {}
    int PickVertex(float*, float*, float*) override { return 0; }
    int PickSegment(float*, float*, float*, float*, float*, float*) override { return 0; }
    int PickXSectionVertex(float*, float*, float*) override { return 0; }
    int PickXSectionSegment(float*, float*, float*, float*, float*, float*) override { return 0; }
    // Dimensions add nothing to a VRML export.
    void WriteVRML(std::FILE*) override {}

    // The box at the label point: 27 pixels left of and 10 above the projected label point,
    // sized by the text; remembered for HitTestLabel.
    virtual void DrawLabel(LabelDC* dc, int viewType);
    // 1 when the window point (x, y) lies on the box drawn last, at the label's current place.
    virtual int HitTestLabel(LabelDC* dc, int x, int y);
    // Where DrawLabel puts the box, in pixels from the projected label point (x right, y down;
    // the point's pixel is truncated first).
    struct LabelBox {
        int left, top, width, height;
    };
    LabelBox MeasureLabelBox(LabelDC* dc);
    virtual std::string GetLabelText() = 0; // Windows-1252
    virtual void Reserved() {}
    // 1 when the cross-section cuts the dimension away.
    virtual int IsClippedByCrossSection() = 0;

    // The popup menu of the kind, with the cross-section entry reading "Disable Cross-Section"
    // while the dimension is clipped and "Enable Cross-Section" otherwise, greyed while the
    // cross-section is off. The view shows it at the click and routes its commands.
    DimensionMenu GetContextMenu() const;
    // The sub-menu position of the kind: 2 distance kinds, 3 vertex, 4 angle, 5 arc.
    virtual int ContextMenuPosition() const = 0;

    std::string GetTimeText() const; // "%B %d, %Y - %H:%M:%S", local time, English months
    std::string GetUserName() const { return m_strUserName; }
    void SetTimeNow();
    void SetUserName(const std::string& name) { m_strUserName = name; }

    // The dimension record after the graphic-object record; reading raises the next number
    // above the one read.
    void Serialize(CArchive& ar) override;

    std::string m_strUserName;
    int64_t m_timeCreated = 0; // seconds since 1970-01-01 UTC
    int m_bVisible = 1;
    int m_nNumber = 0;
    // Every kind has a label point (stored at its own place in the kind's record) and the size
    // of the label box last drawn (not stored; 0 until the first drawing).
    float m_fLabel[3] = {0, 0, 0};
    int m_nLabelWidth = 0;
    int m_nLabelHeight = 0;

protected:
    FKalvexDimension();

    // The common gate of Draw and DrawFast: dimensions shown, this one visible and not cut away.
    bool ShouldDraw();
    // The clip test over the kind's test points, in order.
    int ClippedAtAny(const float (*points)[3], int count) const;
    // m_BoundBox of the points, widened by margin x its diagonal on every side.
    void SetBoxAround(const float (*points)[3], int count, double margin);
    // A length or coordinate of a label text in the display unit (inches through 25.4 as a float).
    static float InDisplayUnit(float millimetres);
    // The label format of the kind's table for the current decimals and unit: formats[unit][N-1].
    static const char* LabelFormat(const LabelFormats& formats);

    // Drawing conventions shared by the kinds.
    static void SetExtensionColor(); // extension lines, legs, points
    static void SetDimensionColor(); // dimension lines, leaders, radius lines
    static void SetArrowColor();
    static void DrawPoints(const float (*points)[3], int count); // size 3, then back to 1
    static void DrawLine(const float a[3], const float b[3]);
    // Three collinear pieces from `tip` along `direction` at the given lengths, widths 2, 3, 4.
    static void DrawArrowPieces(const float tip[3], const double direction[3], double l1, double l2,
                                double l3);
};
