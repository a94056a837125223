// Polylines and point sets drawn into a real OpenGL context: the stipple pattern of each segment
// and the section marks.
#include "scenegraph/elements/ZelPointSet.h"
#include "scenegraph/elements/ZelPolyLine.h"
#include "scenegraph/tests/unit/DrawTestSupport.h"

namespace {

constexpr int kSize = 64;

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
