// Polylines and point sets drawn into a real OpenGL context: the stipple pattern and width of
// each segment, the line colour against the background, and the section marks.
#include "scenegraph/elements/ZelPointSet.h"
#include "scenegraph/elements/ZelPolyLine.h"
#include "scenegraph/geometry/ZelReadableColor.h"
#include "interfaces/SceneGraphCodes.h"
#include "scenegraph/tests/unit/DrawTestSupport.h"

namespace {

class WireDrawing : public GlDrawTest {
protected:
    void SetUp() override {
        GlDrawTest::SetUp();
        SetUpContext(kSize, kSize);
    }
    // Lit pixels of row 10 strictly inside segment i (x from 4.5 + 12 i to 16.5 + 12 i).
    int LitInSegment(int i) const {
        int lit = 0;
        for (int x = 6 + 12 * i; x < 15 + 12 * i; ++x) {
            lit += At(x, 10) != kBackground;
        }
        return lit;
    }
};

struct StippleCase {
    const char* name;
    int drawType;
    std::vector<int8_t> codes;
    std::vector<bool> dashed; // per segment
};

TEST_F(WireDrawing, EachSegmentTakesThePatternOfItsEndWhereTheCodeChanges) {
    const StippleCase cases[] = {
        {"0 0 1 1 0", zelDrawNormal, {0, 0, 1, 1, 0}, {false, true, true, false}},
        {"all 1: no change, solid", zelDrawNormal, {1, 1, 1}, {false, false}},
        {"0 2 2: restarts, stays solid", zelDrawNormal, {0, 2, 2}, {false, false}},
        {"highlight 0 1 0", zelDrawSelectionHighlight, {0, 1, 0}, {true, false}},
        // Caps are for closed meshes; a line in a capped drawing draws as in the normal one.
        {"capped drawing 0 0 1 1 0",
         zelDrawCappedSection,
         {0, 0, 1, 1, 0},
         {false, true, true, false}},
    };
    for (const StippleCase& c : cases) {
        SCOPED_TRACE(c.name);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ZelPolyLine line;
        line.BeginPolyLine();
        for (size_t i = 0; i < c.codes.size(); ++i) {
            line.SetLineStipple(c.codes[i]);
            line.AddPolyLinePoint(4.5f + 12.0f * static_cast<float>(i), 10.5f, 0);
        }
        line.EndPolyLine();
        line.Draw(ZelTransform(), c.drawType, zelPassOpaque);
        for (size_t s = 0; s < c.dashed.size(); ++s) {
            SCOPED_TRACE(s);
            if (c.dashed[s]) {
                EXPECT_GE(LitInSegment(static_cast<int>(s)), 3);
                EXPECT_LE(LitInSegment(static_cast<int>(s)), 6);
            } else {
                EXPECT_EQ(LitInSegment(static_cast<int>(s)), 9);
            }
        }
        ExpectRestoredState();
    }
}

struct WeightCase {
    const char* name;
    int hundredths;             // the segment's lineweight; -1: a plain solid segment
    int shown;                  // ZelPolyLine::lineWeightsShown
    int rows;                   // lit rows across the line
    double perMm = 96.0 / 25.4; // the picture's pixels per millimetre (the screen's)
};

TEST_F(WireDrawing, LineweightCodesDrawTheirWidthWhileShown) {
    const WeightCase cases[] = {
        {"plain solid", -1, 1, 1},
        {"0.13 mm", 13, 1, 1},
        {"0.50 mm", 50, 1, 2},
        {"0.70 mm", 70, 1, 3},
        {"2.11 mm, capped", 211, 1, 8},
        {"0.70 mm, weights hidden", 70, 0, 1},
        // A printed page whose picture has 10 pixels to the millimetre.
        {"0.70 mm on a page", 70, 1, 7, 10.0},
        {"2.11 mm on a page", 211, 1, 21, 10.0},
        {"0.13 mm on a coarse page", 13, 1, 1, 2.0},
    };
    for (const WeightCase& c : cases) {
        SCOPED_TRACE(c.name);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ZelPolyLine::lineWeightsShown = c.shown;
        ZelPolyLine::pixelsPerMillimetre = c.perMm;
        ZelPolyLine line;
        line.BeginPolyLine();
        line.SetLineStipple(static_cast<int8_t>(ZelLineWeightCode(c.hundredths)));
        line.AddPolyLinePoint(4, 32, 0);
        line.AddPolyLinePoint(60, 32, 0);
        line.EndPolyLine();
        line.Draw(ZelTransform(), zelDrawNormal, zelPassOpaque);
        int rows = 0;
        for (int y = 0; y < kSize; ++y)
            rows += At(30, y) != kBackground;
        EXPECT_EQ(rows, c.rows);
        ExpectRestoredState();
    }
    ZelPolyLine::lineWeightsShown = 1;
    ZelPolyLine::pixelsPerMillimetre = 96.0 / 25.4;
}

// A floor plan's dark blue (colour 152, RGB 0 102 204) on the default background stands out;
// on white paper the same line is drawn as it is.
TEST_F(WireDrawing, ADarkLineOnTheBackgroundIsDrawnReadable) {
    struct Case {
        const char* name;
        float background[3];
        bool adjusted;
    } cases[] = {
        {"default blue background", {50 / 255.0f, 50 / 255.0f, 150 / 255.0f}, true},
        {"white paper", {1, 1, 1}, false},
    };
    const float blue[3] = {0, 102 / 255.0f, 204 / 255.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ZelPolyLine line;
        std::copy(blue, blue + 3, line.externalColor);
        std::copy(c.background, c.background + 3, line.backgroundColor);
        line.BeginPolyLine();
        line.AddPolyLinePoint(4, 32.5f, 0);
        line.AddPolyLinePoint(60, 32.5f, 0);
        line.EndPolyLine();
        line.Draw(ZelTransform(), zelDrawNormal, zelPassOpaque);
        const Rgb drawn = At(30, 32);
        const float rgb[3] = {drawn[0] / 255.0f, drawn[1] / 255.0f, drawn[2] / 255.0f};
        if (c.adjusted) {
            EXPECT_GE(ZelContrast(rgb, c.background), 2.95f);
            EXPECT_GT(drawn[2], drawn[0]) << "still blue";
        } else {
            EXPECT_EQ(drawn, (Rgb{0, 102, 204}));
        }
    }
}

TEST_F(WireDrawing, SectionMarksShowThroughWhenThePlaneDoesNotClip) {
    // A plate in front of the points hides the red markers, not the green mark.
    auto plate = BuildMesh(Square(4.5f, 20.5f, 60.5f, 44.5f, 10));
    plate->shadeMode = ZelFlatShading;
    plate->Draw(ZelTransform(), zelDrawNormal, zelPassOpaque);
    ZelPointSet points;
    points.BeginPointSet();
    points.AddPointSetPoint(10, 32, 0);
    points.AddPointSetPoint(50, 32, 0);
    points.EndPointSet();
    points.SetCrossSectionPlane(ZelPoint(30, 0, 0), ZelUnitVector(1, 0, 0));
    points.sectionOn = 1;
    points.sectionPlaneSwitch = 0;
    points.transparentSection = 1;
    points.Draw(ZelTransform(), zelDrawNormal, zelPassOpaque);
    EXPECT_EQ(At(30, 32), (Rgb{0, 255, 0}));
    EXPECT_NE(At(10, 32), (Rgb{255, 0, 0}));
    ExpectRestoredState();

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    points.Draw(ZelTransform(), zelDrawNormal, zelPassOpaque);
    EXPECT_EQ(At(10, 32), (Rgb{255, 0, 0}));
    points.Draw(ZelTransform(), zelDrawSectionOutline, zelPassOpaque);
    EXPECT_EQ(points.shadeMode, ZelSmoothShading) << "put back after the section view";
}

} // namespace
