// The annotation objects without a window: the list, the boxes, the dimension numbers, label
// texts, the label box and its hit test with an injected font metric, the clip test and the
// degenerate geometry that must not give NaN.
#include "viewer/tests/ViewerTestSupport.h"

#include "viewer/document/FKalvexAngleDim.h"
#include "viewer/document/FKalvexArcDim.h"
#include "viewer/document/FKalvexDistanceDim.h"
#include "viewer/document/FKalvexGraphObjList.h"
#include "viewer/document/FKalvexVertexDim.h"
#include "platform/ui/MessageBox.h"

#include <cmath>
#include <vector>

namespace {

class AnnotationTest : public ViewerFixture {};

FKalvexVertexDim* Vertex(float x, float y, float z) {
    auto* d = new FKalvexVertexDim;
    d->SetGeometry(x, y, z, x + 1, y + 1, z + 1);
    return d;
}

std::vector<FKalvexGraphicObject*> Objects(const FKalvexGraphObjList& list) {
    std::vector<FKalvexGraphicObject*> objects;
    for (auto* cell = list.m_pHead; cell; cell = cell->m_pNext)
        objects.push_back(cell->m_pObject);
    return objects;
}

TEST_F(AnnotationTest, EmptyListAndNewBox) {
    FKalvexGraphObjList list;
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.HasDimensions(), 0);
    const FKalvexBoundBox box = list.GetBoundBox();
    EXPECT_DOUBLE_EQ(box.GetDiagonal(), 2e-28);
    EXPECT_EQ(list.FindDimension(1), nullptr);
    list.DeleteDimension(1); // nothing to do
    list.Remove(nullptr);
}

TEST_F(AnnotationTest, AddHeadKeepsTailAndCursorAddTailOnEmptySetsAll) {
    FKalvexGraphObjList list;
    auto* a = Vertex(0, 0, 0);
    list.AddTail(a);
    EXPECT_EQ(list.m_pHead, list.m_pTail);
    EXPECT_EQ(list.m_pCursor, list.m_pHead);
    auto* b = Vertex(1, 0, 0);
    auto* c = Vertex(2, 0, 0);
    list.AddTail(b);
    list.AddTail(c);
    auto* tail = list.m_pTail;
    auto* cursor = list.m_pCursor;
    auto* d = Vertex(3, 0, 0);
    list.AddHead(d);
    EXPECT_EQ(list.m_pTail, tail);
    EXPECT_EQ(list.m_pCursor, cursor);
    EXPECT_EQ(Objects(list), (std::vector<FKalvexGraphicObject*>{d, a, b, c}));
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.m_pCursor, nullptr);
    list.DeleteAll();
    EXPECT_EQ(list.m_pHead, nullptr);
}

TEST_F(AnnotationTest, RemovingTheTailOrTheOnlyObject) {
    FKalvexGraphObjList list;
    auto* a = Vertex(0, 0, 0);
    auto* b = Vertex(1, 0, 0);
    list.AddTail(a);
    list.AddTail(b);
    list.Remove(b);
    EXPECT_EQ(list.m_pHead, list.m_pTail);
    EXPECT_EQ(list.m_pTail->m_pObject, a);
    list.Remove(a);
    EXPECT_EQ(list.m_pHead, nullptr);
    EXPECT_EQ(list.m_pTail, nullptr);
    EXPECT_EQ(list.m_pCursor, nullptr);
}

TEST_F(AnnotationTest, SharedNumberRemovesOnlyTheDimensionNearerTheHead) {
    FKalvexGraphObjList list;
    auto* first = Vertex(0, 0, 0);
    auto* second = Vertex(1, 0, 0);
    second->m_nNumber = first->m_nNumber;
    list.AddTail(first);
    list.AddTail(second);
    EXPECT_EQ(list.FindDimension(first->m_nNumber), first);
    list.DeleteDimension(first->m_nNumber);
    EXPECT_EQ(Objects(list), (std::vector<FKalvexGraphicObject*>{second}));
    list.DeleteAllDimensions();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.m_pTail, nullptr);
}

TEST_F(AnnotationTest, UnionBoxTakesSmallerMinimaAndLargerMaxima) {
    FKalvexGraphObjList list;
    auto* a = Vertex(0, 0, 0);
    auto* b = Vertex(0, 0, 0);
    a->m_BoundBox.m_dXMin = -1;
    a->m_BoundBox.m_dXMax = 1;
    a->m_BoundBox.m_dYMin = 5;
    a->m_BoundBox.m_dYMax = 6;
    a->m_BoundBox.m_dZMin = 0;
    a->m_BoundBox.m_dZMax = 0;
    b->m_BoundBox = a->m_BoundBox;
    b->m_BoundBox.m_dXMin = -3;
    b->m_BoundBox.m_dYMax = 9;
    list.AddTail(a);
    list.AddTail(b);
    const FKalvexBoundBox box = list.GetBoundBox();
    EXPECT_EQ(box.m_dXMin, -3);
    EXPECT_EQ(box.m_dXMax, 1);
    EXPECT_EQ(box.m_dYMin, 5);
    EXPECT_EQ(box.m_dYMax, 9);
    list.DeleteAll();
}

TEST_F(AnnotationTest, DimensionNumbersCountUpAndStampUser) {
    g_strUserName = "alice";
    FKalvexVertexDim first, second;
    EXPECT_EQ(first.m_nNumber, 1);
    EXPECT_EQ(second.m_nNumber, 2);
    EXPECT_EQ(g_nNextDimensionNumber, 3);
    EXPECT_EQ(first.GetUserName(), "alice");
    EXPECT_EQ(first.m_bVisible, 1);
    EXPECT_EQ(first.m_nLabelWidth, 0);
    EXPECT_EQ(first.m_nLabelHeight, 0);
    for (float c : first.m_fColor) {
        EXPECT_GE(c, 0.5f);
        EXPECT_LE(c, 1.0f);
    }
}

TEST_F(AnnotationTest, TimeTextIsEnglishLocalTime) {
    ScopedEnv tz("TZ", "UTC0");
    tzset();
    FKalvexVertexDim d;
    d.m_timeCreated = 1700000000; // 2023-11-14 22:13:20 UTC
    EXPECT_EQ(d.GetTimeText(), "November 14, 2023 - 22:13:20");
}

struct LabelCase {
    const char* name;
    int digits;
    int unit;
    FKalvexDimension* (*make)();
    const char* text;
};

FKalvexDimension* Distance25() {
    auto* d = new FKalvexDistanceDim;
    d->SetGeometry(0, 0, 0, 25.4f, 0, 0, 10, 10, 0);
    return d;
}
FKalvexDimension* Distance345() {
    auto* d = new FKalvexDistanceDim;
    d->SetGeometry(0, 0, 0, 3, 4, 0, 0, 0, 0);
    return d;
}
FKalvexDimension* DimX() {
    auto* d = new FKalvexDistanceDimX;
    d->SetGeometry(1, 0, 0, 4, 9, 9, 0, 5, 0);
    return d;
}
FKalvexDimension* DimY() {
    auto* d = new FKalvexDistanceDimY;
    d->SetGeometry(0, 0, 0, 5, 20, 0, 9, 9, 9);
    return d;
}
FKalvexDimension* DimZ() {
    auto* d = new FKalvexDistanceDimZ;
    d->SetGeometry(0, 0, 0, 0, 0, -12.7f, 1, 1, 1);
    return d;
}
FKalvexDimension* Angle(float lx, float ly) {
    auto* d = new FKalvexAngleDim;
    const float p1[3] = {1, 0, 0}, v[3] = {0, 0, 0}, p3[3] = {0, 1, 0}, l[3] = {lx, ly, 0};
    d->SetGeometry(p1, v, p3, l);
    return d;
}
FKalvexDimension* AngleInside() {
    return Angle(0.7f, 0.7f);
}
FKalvexDimension* AngleOutside() {
    return Angle(-0.7f, -0.7f);
}
FKalvexDimension* ArcInch() {
    auto* d = new FKalvexArcDim;
    const float s[3] = {25.4f, 0, 0}, c[3] = {0, 0, 0}, e[3] = {0, 25.4f, 0}, l[3] = {30, 30, 0};
    d->SetGeometry(s, c, e, l, 1);
    return d;
}
FKalvexDimension* ArcMm() {
    auto* d = new FKalvexArcDim;
    const float s[3] = {4, 2, 3}, c[3] = {1, 2, 3}, e[3] = {1, 5, 3}, l[3] = {0, 0, 0};
    d->SetGeometry(s, c, e, l, 1);
    return d;
}
FKalvexDimension* VertexAt() {
    auto* d = new FKalvexVertexDim;
    d->SetGeometry(25.4f, 50.8f, 0, 0, 0, 0);
    return d;
}

TEST_F(AnnotationTest, LabelTextsByDigitsAndUnit) {
    const LabelCase cases[] = {
        {"distance mm", 2, 0, Distance25, "D = 25.40 mm"},
        {"distance inch", 2, 1, Distance25, "D = 1.00 in"},
        {"distance 3 digits", 3, 0, Distance345, "D = 5.000 mm"},
        {"x, 1 digit", 1, 0, DimX, "Dx = 3.0 mm"},
        {"y whatever x", 2, 0, DimY, "Dy = 20.00 mm"},
        {"z inch 4 digits", 4, 1, DimZ, "Dz = 0.5000 in"},
        {"angle inside", 2, 0, AngleInside, "A = 90.000\xB0"},
        {"angle outside", 2, 0, AngleOutside, "A = 270.000\xB0"},
        {"angle ignores unit and digits", 1, 1, AngleInside, "A = 90.000\xB0"},
        {"arc inch", 3, 1, ArcInch, "R = 1.000 in, C = (0.000, 0.000, 0.000)"},
        {"arc mm", 1, 0, ArcMm, "R = 3.0 mm, C = (1.0, 2.0, 3.0)"},
        {"vertex inch 1 digit", 1, 1, VertexAt, "(1.0, 2.0, 0.0)"},
        {"vertex inch 2 digits", 2, 1, VertexAt, "P = (1.00, 2.00, 0.00)"},
        {"vertex mm 4 digits", 4, 0, VertexAt, "P = (25.4000, 50.8000, 0.0000)"},
    };
    for (const auto& c : cases) {
        g_nNumberOfDigits = c.digits;
        g_nUnitOfMeasure = c.unit;
        FKalvexDimension* d = c.make();
        EXPECT_EQ(d->GetLabelText(), c.text) << c.name;
        delete d;
    }
}

// A projection that puts the model origin at window (100, 50) of a 200 x 100 window.
LabelDC FixedDC() {
    LabelDC dc = IdentityLabelDC(200, 100);
    dc.measure = [](const std::string&, int* w, int* h) {
        *w = 100;
        *h = 16;
    };
    return dc;
}

TEST_F(AnnotationTest, LabelBoxAndHitTestWithAnInjectedMetric) {
    FKalvexVertexDim d;
    d.SetGeometry(1, 1, 0, 0, 0, 0); // label at the origin
    LabelDC dc = FixedDC();
    // Nothing drawn yet: the box is empty, so the middle of where it will be is no hit.
    EXPECT_EQ(d.HitTestLabel(&dc, 120, 50), 0);
    d.DrawLabel(&dc, kViewTop);
    // Box from (73, 40) to (181, 59): 27 left of and 10 above the projected point (100, 50).
    EXPECT_EQ(d.m_nLabelWidth, 108);
    EXPECT_EQ(d.m_nLabelHeight, 19);
    const struct {
        int x, y, hit;
    } points[] = {{73, 40, 1},  {181, 59, 1}, {120, 50, 1}, {72, 40, 0},
                  {182, 50, 0}, {120, 39, 0}, {120, 60, 0}};
    for (const auto& p : points)
        EXPECT_EQ(d.HitTestLabel(&dc, p.x, p.y), p.hit) << p.x << "," << p.y;
    d.m_bVisible = 0;
    EXPECT_EQ(d.HitTestLabel(&dc, 120, 50), 0);
    d.m_bVisible = 1;
    g_bRenderingOffscreen = 1;
    EXPECT_EQ(d.HitTestLabel(&dc, 120, 50), 0);
}

TEST_F(AnnotationTest, PerspectiveSkipsLabelsBehindTheEye) {
    FKalvexVertexDim d;
    d.SetGeometry(0, 0, 0, 0, 0, -0.5f);
    LabelDC dc = FixedDC();
    d.DrawLabel(&dc, kViewPerspective);
    EXPECT_EQ(d.m_nLabelWidth, 0);
    d.DrawLabel(&dc, kViewTop);
    EXPECT_EQ(d.m_nLabelWidth, 108);
}

TEST_F(AnnotationTest, OffscreenLabelsUseTheBitmapHeight) {
    FKalvexVertexDim d;
    d.SetGeometry(1, 1, 0, 0, 0, 0);
    LabelDC dc = FixedDC();
    g_bRenderingForExport = 1;
    g_nOffscreenHeight = 300;
    d.DrawLabel(&dc, kViewTop);
    // The box follows the bitmap's height: the hit test (which uses the window) misses it.
    EXPECT_EQ(d.m_nLabelHeight, 19);
}

TEST_F(AnnotationTest, CrossSectionClipTest) {
    struct Case {
        const char* name;
        float z;
        int crossSection, transparent, clipSwitch;
        double normal[3];
        double offset, direction;
        int clipped;
    } cases[] = {
        {"behind the plane", -1, 1, 0, 1, {0, 0, 1}, 0, 1, 1},
        {"in front", 1, 1, 0, 1, {0, 0, 1}, 0, 1, 0},
        {"within the 0.001 margin", -0.0005f, 1, 0, 1, {0, 0, 1}, 0, 1, 0},
        {"cut off", -1, 0, 0, 1, {0, 0, 1}, 0, 1, 0},
        {"transparent section", -1, 1, 1, 1, {0, 0, 1}, 0, 1, 0},
        {"clipping disabled", -1, 1, 0, 0, {0, 0, 1}, 0, 1, 0},
        {"zero normal falls back to +z", -1, 1, 0, 1, {0, 0, 0}, 0, 1, 1},
        {"shifted plane", -1, 1, 0, 1, {0, 0, 1}, 2, -1, 0},
        {"unnormalised normal", -1, 1, 0, 1, {0, 0, 7}, 0, 1, 1},
    };
    for (const auto& c : cases) {
        ResetViewerState();
        g_bCrossSection = c.crossSection;
        g_bTransparentXSection = c.transparent;
        for (int k = 0; k < 3; ++k)
            g_dXSectNormal[k] = c.normal[k];
        g_dXSectOffset = c.offset;
        g_dXSectDirection = c.direction;
        FKalvexVertexDim d;
        d.SetGeometry(0, 0, c.z, 5, 5, 5);
        d.m_bClipByCrossSection = c.clipSwitch;
        EXPECT_EQ(d.IsClippedByCrossSection(), c.clipped) << c.name;
    }
}

bool Finite(const FKalvexBoundBox& b) {
    return std::isfinite(b.m_dXMin) && std::isfinite(b.m_dXMax) && std::isfinite(b.m_dYMin) &&
           std::isfinite(b.m_dYMax) && std::isfinite(b.m_dZMin) && std::isfinite(b.m_dZMax);
}

TEST_F(AnnotationTest, DegenerateGeometryGivesNoNaN) {
    FKalvexDistanceDim coincident;
    coincident.SetGeometry(1, 1, 1, 1, 1, 1, 3, 3, 3);
    EXPECT_EQ(coincident.ComputeOffset().lambda, 0);
    EXPECT_TRUE(Finite(coincident.GetBoundBox()));
    EXPECT_EQ(coincident.GetLabelText(), "D = 0.00 mm");

    FKalvexAngleDim zeroLeg;
    const float v[3] = {0, 0, 0}, p3[3] = {0, 1, 0}, l[3] = {1, 1, 0};
    zeroLeg.SetGeometry(v, v, p3, l);
    EXPECT_EQ(zeroLeg.GetLabelText().find("nan"), std::string::npos) << zeroLeg.GetLabelText();
    EXPECT_TRUE(Finite(zeroLeg.GetBoundBox()));

    // Legs pointing the same way: the dot product rounds past 1 and must still give 0.
    FKalvexAngleDim sameLeg;
    const float a[3] = {0.1f, 0.7f, 0.3f}, b[3] = {0.2f, 1.4f, 0.6f};
    sameLeg.SetGeometry(a, v, b, l);
    EXPECT_EQ(sameLeg.GetLabelText().find("nan"), std::string::npos) << sameLeg.GetLabelText();
}

TEST_F(AnnotationTest, IntersectPlaneKeepsThePointWhenThereIsNoMeeting) {
    const float a[3] = {1, 0, 0}, b[3] = {0, 0, 0}, c[3] = {0, 1, 0};
    const float m[3] = {1, 2, 3};
    float out[3];
    const float down[3] = {0, 0, -1};
    FKalvexAngleDim::IntersectPlane(a, b, c, m, down, out);
    EXPECT_FLOAT_EQ(out[0], 1);
    EXPECT_FLOAT_EQ(out[1], 2);
    EXPECT_FLOAT_EQ(out[2], 0);
    const float along[3] = {1, 0, 0}; // parallel to the plane
    FKalvexAngleDim::IntersectPlane(a, b, c, m, along, out);
    EXPECT_FLOAT_EQ(out[2], 3);
    const float c2[3] = {2, 0, 0}; // a, b, c on one line
    FKalvexAngleDim::IntersectPlane(a, b, c2, m, down, out);
    EXPECT_FLOAT_EQ(out[0], 1);
    EXPECT_FLOAT_EQ(out[2], 3);
}

TEST_F(AnnotationTest, HalfCircleTogglesTheArcFlip) {
    const float c[3] = {0, 0, 0}, l[3] = {2, 2, 0};
    const float s[3] = {1, 0, 0}, quarter[3] = {0, 1, 0}, opposite[3] = {-1, 0, 0};
    FKalvexArcDim arc;
    arc.SetGeometry(s, c, quarter, l, 1);
    EXPECT_EQ(arc.m_bFlip, 1);
    arc.SetGeometry(s, c, opposite, l, 1);
    EXPECT_EQ(arc.m_bFlip, 0);
    // The box of S, C, E, L widened by 0.1 x its diagonal.
    const FKalvexBoundBox box = arc.GetBoundBox();
    const double grow = 0.1 * std::sqrt(3.0 * 3.0 + 2.0 * 2.0);
    EXPECT_NEAR(box.m_dXMin, -1 - grow, 1e-12);
    EXPECT_NEAR(box.m_dYMax, 2 + grow, 1e-12);
    EXPECT_NEAR(box.m_dZMax, grow, 1e-12);
}

TEST_F(AnnotationTest, PickXSectionVertexOfTheBaseShowsItsMessage) {
    std::vector<std::string> messages;
    auto old = kx::SetMessageBoxHook([&](const std::string& text, const std::string&, UINT) {
        messages.push_back(text);
        return kx::IDOK;
    });
    // The dimensions answer 0 quietly.
    FKalvexVertexDim d;
    float x, y, z;
    EXPECT_EQ(d.PickXSectionVertex(&x, &y, &z), 0);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(d.FKalvexGraphicObject::PickXSectionVertex(&x, &y, &z), 0);
    EXPECT_EQ(messages,
              (std::vector<std::string>{"PickXSectionVertex not implemented for this class"}));
    kx::SetMessageBoxHook(old);
}

TEST_F(AnnotationTest, PopupMenusByKindWithTheCrossSectionEntry) {
    struct Case {
        FKalvexDimension* dimension;
        int position;
        const char* name;
        const char* first;
        size_t count;
    } cases[] = {
        {new FKalvexDistanceDimZ, 2, "RButtonDistanceDimMenu", "Distance Dimension", 7},
        {new FKalvexVertexDim, 3, "RButtonVertexDimMenu", "Vertex Dimension", 7},
        {new FKalvexAngleDim, 4, "RButtonAngleDimMenu", "Angle Dimension", 7},
        {new FKalvexArcDim, 5, "RButtonArcDimMenu", "3 Vertices Radius Dimension", 8},
    };
    for (const auto& c : cases) {
        const DimensionMenu menu = c.dimension->GetContextMenu();
        EXPECT_EQ(menu.position, c.position);
        EXPECT_STREQ(menu.name, c.name);
        ASSERT_EQ(menu.items.size(), c.count);
        EXPECT_STREQ(menu.items[0].text, c.first);
        delete c.dimension;
    }
    // Clipping on: "Disable", greyed while the cut is off; clipping off: "Enable".
    FKalvexVertexDim d;
    auto entry = [&d] {
        for (const auto& item : d.GetContextMenu().items)
            if (item.id == ID_DIMENSION_CROSS_SECTION)
                return item;
        return DimensionMenuItem{0, "", false};
    };
    EXPECT_STREQ(entry().text, "Disable Cross-Section");
    EXPECT_FALSE(entry().enabled);
    g_bCrossSection = 1;
    EXPECT_TRUE(entry().enabled);
    d.m_bClipByCrossSection = 0;
    EXPECT_STREQ(entry().text, "Enable Cross-Section");
}

} // namespace
