// The Cross-Section commands without a window: what each changes in the cut's state, the
// scene-graph calls it makes, the picking jobs it starts or ends, and the update handlers with
// their side effects, on a scripted pane, a recording scene graph and a scripted host.
#include "viewer/tests/ViewerTestSupport.h"
#include "viewer/view/tests/QuietPane.h"
#include "viewer/view/tests/RecordingSceneGraph.h"

#include "viewer/core/CommandIds.h"
#include "viewer/core/CommandTarget.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/view/jobs/CrossSectionCommands.h"
#include "viewer/view/panebase/InteractionView.h"
#include "viewer/view/panebase/ViewHost.h"

#include <array>
#include <optional>

namespace {

using Triple = std::array<double, 3>;

// Also records the note and transparent-section switches.
class SectionSceneGraph : public RecordingSceneGraph {
public:
    HRESULT EnableNoteCrossSection(LONG noteID, LONG status, LONG* errCode) override {
        return Record("EnableNoteCrossSection(" + std::to_string(noteID) + "," +
                          std::to_string(status) + ")",
                      errCode);
    }
    HRESULT EnableTransparentXSection(LONG, LONG status, LONG* errCode) override {
        return Record("EnableTransparentXSection(" + std::to_string(status) + ")", errCode);
    }

private:
    HRESULT Record(std::string call, LONG* errCode) {
        calls.push_back(std::move(call));
        *errCode = 1;
        return S_OK;
    }
};

// Empty as its scene graph says.
class SectionPane : public QuietPane {
public:
    using QuietPane::QuietPane;
    bool IsSceneEmpty() override {
        LONG empty = 1;
        SceneGraph()->IsEmpty(&empty);
        return empty == 1;
    }
};

class SectionHost : public StandInViewHost {
public:
    void ShowPrompt(const std::string& text) override { prompt = text; }
    std::optional<CrossSectionPlaneEntry>
    AskCrossSectionPlane(const CrossSectionPlaneEntry& entry) override {
        shown = entry;
        return typed;
    }
    void ShowCrossSectionSlider(int show) override { slider = show; }

    std::string prompt = "unset";
    std::optional<CrossSectionPlaneEntry> shown, typed;
    int slider = -1;
};

class CrossSectionCommandTest : public ViewerFixture {
protected:
    void SetUp() override {
        ViewerFixture::SetUp();
        doc_.m_pSceneGraph = &sg_;
        InstallViewHost(&host_);
        AddCrossSectionCommands(commands_, pane_);
    }
    void TearDown() override {
        InstallViewHost(nullptr);
        doc_.m_pSceneGraph = nullptr;
        ViewerFixture::TearDown();
    }
    void Run(int id) { ASSERT_TRUE(commands_.ExecuteCommand(id)) << id; }
    CmdUI Update(int id) {
        CmdUI ui(id);
        EXPECT_TRUE(commands_.UpdateCommand(ui)) << id;
        return ui;
    }
    static void SetPlane(Triple normal, Triple point) {
        for (int i = 0; i < 3; ++i) {
            g_dXSectNormal[i] = normal[i];
            g_dXSectPoint[i] = point[i];
        }
    }
    static void ExpectNear(const double* actual, Triple expected, const char* what) {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-12) << what << " " << i;
    }

    SectionSceneGraph sg_;
    CMyKalvexDoc doc_;
    SectionPane pane_{&doc_};
    SectionHost host_;
    CommandTarget commands_;
};

TEST_F(CrossSectionCommandTest, SetPlaneShowsTheShiftedPointCutToThousandthsAndAppliesTheTyped) {
    struct Case {
        const char* name;
        Triple normal, point;
        double offset, direction, slider;
        Triple shownNormal, shownPoint;
        std::optional<CrossSectionPlaneEntry> typed;
        Triple normalAfter, pointAfter;
        int cutAfter;
        double sliderAfter;
    } cases[] = {
        {"a zero normal becomes the Z axis",
         {0, 0, 1},
         {0, 0, 0},
         0,
         1,
         0.25,
         {0, 0, 1},
         {0, 0, 0},
         CrossSectionPlaneEntry{{0, 0, 0}, {1, 2, 3}},
         {0, 0, 1},
         {1, 2, 3},
         1,
         0},
        {"numbers cut toward zero",
         {0.6, -0.8, 0},
         {-1.23456, 1.23456, 2.0009},
         0,
         1,
         0,
         {0.6, -0.8, 0},
         {-1.234, 1.234, 2.0},
         std::nullopt,
         {0.6, -0.8, 0},
         {-1.23456, 1.23456, 2.0009},
         0,
         0},
        // The slider at 1500 with a diagonal of 20: the point shows 0.075 x 20 along the normal;
        // OK without changes keeps the cut there and takes the slider back to the middle.
        {"OK unchanged after the slider",
         {0, 0, 1},
         {0, 0, 2},
         1.5,
         1,
         0.25,
         {0, 0, 1},
         {0, 0, 3.5},
         CrossSectionPlaneEntry{{0, 0, 1}, {0, 0, 3.5}},
         {0, 0, 1},
         {0, 0, 3.5},
         1,
         0},
        // Flipped: the normal is negated and so is the direction, so the point does not move.
        {"a flipped plane shows the same point",
         {0, 0, -1},
         {0, 0, 2},
         1.5,
         -1,
         0.25,
         {0, 0, -1},
         {0, 0, 3.5},
         std::nullopt,
         {0, 0, -1},
         {0, 0, 2},
         0,
         0.25},
        {"a huge normal keeps its direction",
         {0, 0, 1},
         {0, 0, 0},
         0,
         1,
         0,
         {0, 0, 1},
         {0, 0, 0},
         CrossSectionPlaneEntry{{3e300, 0, -4e300}, {0, 0, 0}},
         {0.6, 0, -0.8},
         {0, 0, 0},
         1,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetViewerState();
        SetPlane(c.normal, c.point);
        g_dXSectOffset = c.offset;
        g_dXSectDirection = c.direction;
        g_dXSectSlider = c.slider;
        host_.typed = c.typed;
        pane_.redraws = 0;
        Run(ID_TB_XSECT_SET_PLANE);
        ASSERT_TRUE(host_.shown);
        ExpectNear(host_.shown->normal, c.shownNormal, "shown normal");
        ExpectNear(host_.shown->point, c.shownPoint, "shown point");
        ExpectNear(g_dXSectNormal, c.normalAfter, "normal");
        ExpectNear(g_dXSectPoint, c.pointAfter, "point");
        EXPECT_EQ(g_bCrossSection, c.cutAfter);
        EXPECT_EQ(g_dXSectSlider, c.sliderAfter);
        EXPECT_EQ(pane_.redraws, 1);
    }
}

TEST_F(CrossSectionCommandTest, SetPlaneSwitchesTheCutOnInTheSceneUnlessItIsEmpty) {
    host_.typed = CrossSectionPlaneEntry{{0, 0, 1}, {0, 0, 0}};
    for (bool empty : {false, true}) {
        sg_.empty = empty;
        sg_.calls.clear();
        Run(ID_XSECT_SET_PLANE);
        EXPECT_EQ(sg_.calls, empty ? std::vector<std::string>{}
                                   : std::vector<std::string>{"SwitchCrossSectionPlane(1)"});
        EXPECT_EQ(g_bCrossSection, 1);
    }
}

TEST_F(CrossSectionCommandTest, ToggleLeavesAnEmptySceneAloneAndPutsTheTransparentPlaneAway) {
    sg_.empty = true;
    ToggleCrossSection(pane_);
    EXPECT_EQ(g_bCrossSection, 1);
    EXPECT_TRUE(sg_.calls.empty());

    sg_.empty = false;
    g_bTransparentXSection = 1;
    ToggleCrossSection(pane_);
    EXPECT_EQ(g_bCrossSection, 0);
    EXPECT_EQ(sg_.calls, (std::vector<std::string>{"SwitchCrossSectionPlane(0)",
                                                   "EnableNoteCrossSection(-1,0)",
                                                   "EnableTransparentXSection(0)"}));

    sg_.calls.clear();
    SwitchOnCrossSection(pane_);
    EXPECT_EQ(g_bCrossSection, 1);
    EXPECT_EQ(sg_.calls, std::vector<std::string>{"SwitchCrossSectionPlane(1)"});
}

TEST_F(CrossSectionCommandTest, FlipNegatesNormalAndDirectionTogether) {
    SetPlane({0.6, 0, 0.8}, {1, 2, 3});
    g_dXSectOffset = 2;
    double before[3];
    ShiftedCrossSectionPoint(before);
    Run(ID_XSECT_FLIP);
    ExpectNear(g_dXSectNormal, {-0.6, 0, -0.8}, "once");
    EXPECT_EQ(g_dXSectDirection, -1.0);
    double after[3];
    ShiftedCrossSectionPoint(after);
    ExpectNear(after, {before[0], before[1], before[2]}, "shifted point");
    Run(ID_TB_XSECT_FLIP);
    ExpectNear(g_dXSectNormal, {0.6, 0, 0.8}, "twice");
    EXPECT_EQ(g_dXSectDirection, 1.0);
    EXPECT_EQ(pane_.redraws, 2);
    EXPECT_TRUE(sg_.calls.empty()); // the frame hands the plane over
}

TEST_F(CrossSectionCommandTest, ActiveEndsTheThreeVertexJobButNotTheOthers) {
    struct Case {
        int mode;
        int twoPoints;
        int modeAfter;
        int pickingAfter;
    } cases[] = {
        {MODE_XSECT_3V_FIRST, 0, MODE_NONE, 0}, {MODE_XSECT_3V_SECOND, 0, MODE_NONE, 0},
        {MODE_XSECT_3V_THIRD, 0, MODE_NONE, 0}, {MODE_XSECT_YZ, 0, MODE_XSECT_YZ, 1},
        {MODE_XSECT_XY, 0, MODE_XSECT_XY, 1},   {MODE_NONE, 1, MODE_NONE, 1},
    };
    int cut = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        g_nInteractionMode = c.mode;
        g_bXSectFrom2Points = c.twoPoints;
        g_bPickingActive = 1;
        sg_.calls.clear();
        Run(ID_XSECT_ACTIVE);
        cut = 1 - cut;
        EXPECT_EQ(g_bCrossSection, cut);
        EXPECT_EQ(g_nInteractionMode, c.modeAfter);
        EXPECT_EQ(g_bPickingActive, c.pickingAfter);
        EXPECT_EQ(g_bXSectFrom2Points, c.twoPoints);
        EXPECT_EQ(sg_.calls, (std::vector<std::string>{
                                 "SwitchCrossSectionPlane(" + std::to_string(cut) + ")",
                                 "EnableNoteCrossSection(-1," + std::to_string(cut) + ")"}));
    }
}

TEST_F(CrossSectionCommandTest, ActiveOffInTransparentModeSwitchesTheTransparentPlaneOff) {
    g_bCrossSection = 1;
    g_bTransparentXSection = 1;
    Run(ID_TB_XSECT_TOGGLE);
    EXPECT_EQ(sg_.calls, (std::vector<std::string>{"SwitchCrossSectionPlane(0)",
                                                   "EnableNoteCrossSection(-1,0)",
                                                   "EnableTransparentXSection(0)"}));
}

TEST_F(CrossSectionCommandTest, TransparentSwitchesClippingNotesAndThePlaneTogether) {
    g_bCrossSection = 1;
    Run(ID_XSECT_TRANSPARENT);
    EXPECT_EQ(g_bTransparentXSection, 1);
    EXPECT_EQ(sg_.calls, (std::vector<std::string>{"SwitchCrossSectionPlane(0)",
                                                   "EnableNoteCrossSection(-1,0)",
                                                   "EnableTransparentXSection(1)"}));
    sg_.calls.clear();
    Run(ID_XSECT_TRANSPARENT);
    EXPECT_EQ(g_bTransparentXSection, 0);
    EXPECT_EQ(sg_.calls, (std::vector<std::string>{"SwitchCrossSectionPlane(1)",
                                                   "EnableNoteCrossSection(-1,1)",
                                                   "EnableTransparentXSection(0)"}));
    // A value that is neither: left alone, nothing called.
    sg_.calls.clear();
    g_bTransparentXSection = 2;
    Run(ID_XSECT_TRANSPARENT);
    EXPECT_EQ(g_bTransparentXSection, 2);
    EXPECT_TRUE(sg_.calls.empty());
    EXPECT_EQ(pane_.redraws, 3);
}

TEST_F(CrossSectionCommandTest, ThePickingJobsEnterTheirFirstStepWithPickingOn) {
    struct Case {
        int id;
        int mode;
        int twoPoints;
        const char* prompt;
    } cases[] = {
        {ID_XSECT_FROM_3_VERTICES, MODE_XSECT_3V_FIRST, 0, "Pick first vertex"},
        {ID_XSECT_YZ, MODE_XSECT_YZ, 0, "Pick vertex"},
        {ID_XSECT_XZ, MODE_XSECT_XZ, 0, "Pick vertex"},
        {ID_XSECT_XY, MODE_XSECT_XY, 0, "Pick vertex"},
        // The two-point job has no mode and no prompt.
        {ID_XSECT_FROM_2_POINTS, MODE_NONE, 1, "unset"},
        {ID_TB_XSECT_FROM_2_POINTS, MODE_NONE, 1, "unset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ResetViewerState();
        g_EdgeJob = EdgeJob::kMeasureArcEdge;
        host_.prompt = "unset";
        pane_.redraws = 0;
        Run(c.id);
        EXPECT_EQ(g_nInteractionMode, c.mode);
        EXPECT_EQ(g_bXSectFrom2Points, c.twoPoints);
        EXPECT_EQ(host_.prompt, c.prompt);
        EXPECT_EQ(g_bPickingActive, 1);
        EXPECT_EQ(pane_.redraws, 1);                    // drawn again with the vertices
        EXPECT_EQ(g_EdgeJob, EdgeJob::kMeasureArcEdge); // the edge jobs are not theirs
        Run(c.id);
        EXPECT_EQ(pane_.redraws, 1); // picking was on already
    }
}

TEST_F(CrossSectionCommandTest, ReferenceFrameTogglesAndRepaints) {
    Run(ID_XSECT_REFERENCE_FRAME);
    EXPECT_EQ(g_bXSectReferenceFrame, 1);
    Run(ID_TB_XSECT_REFERENCE_FRAME);
    EXPECT_EQ(g_bXSectReferenceFrame, 0);
    EXPECT_EQ(pane_.redraws, 2);
}

// The update handlers on a filled scene: enabled (E) or disabled (-), checked (C) or not.
TEST_F(CrossSectionCommandTest, UpdateHandlersFollowTheCutTheJobsAndTheFlags) {
    struct Case {
        const char* name;
        int cut, mode, twoPoints, edgeFlag, transparent, frame;
        std::vector<std::pair<int, const char*>> expected;
    } cases[] = {
        {"idle, cut off",
         0,
         MODE_NONE,
         0,
         0,
         0,
         0,
         {{ID_XSECT_ACTIVE, "E"},
          {ID_TB_XSECT_TOGGLE, "E"},
          {ID_XSECT_SET_PLANE, "E"},
          {ID_XSECT_FROM_2_POINTS, "E"},
          {ID_XSECT_FROM_3_VERTICES, "E"},
          {ID_XSECT_YZ, "E"},
          {ID_XSECT_FLIP, "-"},
          {ID_XSECT_REFERENCE_FRAME, "-"},
          {ID_XSECT_TRANSPARENT, "-"}}},
        {"cut on with its frame, transparent",
         1,
         MODE_NONE,
         0,
         0,
         1,
         1,
         {{ID_XSECT_ACTIVE, "EC"},
          {ID_TB_XSECT_TOGGLE, "EC"},
          {ID_XSECT_FLIP, "E"},
          {ID_TB_XSECT_REFERENCE_FRAME, "EC"},
          {ID_XSECT_TRANSPARENT, "EC"}}},
        {"the frame flag shows checked while greyed",
         0,
         MODE_NONE,
         0,
         0,
         0,
         1,
         {{ID_XSECT_REFERENCE_FRAME, "-C"}}},
        {"three-vertex job",
         1,
         MODE_XSECT_3V_SECOND,
         0,
         0,
         0,
         0,
         {{ID_XSECT_FROM_3_VERTICES, "EC"},
          {ID_XSECT_XY, "-"},
          {ID_XSECT_SET_PLANE, "-"},
          {ID_TB_XSECT_FROM_2_POINTS, "-"},
          {ID_XSECT_FLIP, "-"},
          {ID_XSECT_TRANSPARENT, "-"},
          {ID_XSECT_ACTIVE, "EC"}}},
        {"XZ job",
         0,
         MODE_XSECT_XZ,
         0,
         0,
         0,
         0,
         {{ID_XSECT_XZ, "EC"}, {ID_XSECT_YZ, "-"}, {ID_XSECT_FROM_3_VERTICES, "-"}}},
        {"a measure edge waits",
         1,
         MODE_NONE,
         0,
         1,
         0,
         0,
         {{ID_XSECT_SET_PLANE, "-"},
          {ID_XSECT_XY, "-"},
          {ID_XSECT_FROM_2_POINTS, "-"},
          {ID_XSECT_FLIP, "E"}}},
        {"two-point job pending",
         0,
         MODE_NONE,
         1,
         0,
         0,
         0,
         {{ID_XSECT_FROM_2_POINTS, "EC"},
          {ID_XSECT_SET_PLANE, "-"},
          {ID_XSECT_FROM_3_VERTICES, "-"},
          {ID_XSECT_YZ, "-"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetViewerState();
        g_bCrossSection = c.cut;
        g_nInteractionMode = c.mode;
        g_bXSectFrom2Points = c.twoPoints;
        g_EdgeJob = c.edgeFlag ? EdgeJob::kDimensionStraightEdge : EdgeJob::kNone;
        g_bTransparentXSection = c.transparent;
        g_bXSectReferenceFrame = c.frame;
        for (const auto& [id, state] : c.expected) {
            const CmdUI ui = Update(id);
            std::string shown = ui.m_bEnabled ? "E" : "-";
            if (ui.m_nCheck != 0)
                shown += "C";
            EXPECT_EQ(shown, state) << id;
        }
        EXPECT_EQ(g_bCrossSection, c.cut); // nothing switches the cut on a filled scene
    }
}

TEST_F(CrossSectionCommandTest, TheButtonShowsTheTranslateWindowWhileTheCutIsOn) {
    for (int cut : {1, 0}) {
        g_bCrossSection = cut;
        Update(ID_TB_XSECT_TOGGLE);
        EXPECT_EQ(host_.slider, cut);
    }
    // The menu entry leaves the window alone.
    host_.slider = -1;
    Update(ID_XSECT_ACTIVE);
    EXPECT_EQ(host_.slider, -1);
}

TEST_F(CrossSectionCommandTest, TransparentHandsItsStateToTheSceneAtEveryUpdate) {
    g_bCrossSection = 1;
    g_bTransparentXSection = 1;
    Update(ID_XSECT_TRANSPARENT);
    g_bTransparentXSection = 0;
    Update(ID_XSECT_TRANSPARENT);
    EXPECT_EQ(sg_.calls, (std::vector<std::string>{"EnableTransparentXSection(1)",
                                                   "EnableTransparentXSection(0)"}));
}

// Clearing the scene while the cut is on: the next update of these commands switches it off.
TEST_F(CrossSectionCommandTest, AnEmptySceneSwitchesTheCutOffAtTheNextUpdate) {
    sg_.empty = true;
    struct Case {
        int id;
        bool switchesOff;
    } cases[] = {
        {ID_XSECT_SET_PLANE, true},
        {ID_TB_XSECT_SET_PLANE, true},
        {ID_XSECT_FROM_2_POINTS, true},
        {ID_XSECT_FROM_3_VERTICES, true},
        {ID_XSECT_YZ, true},
        {ID_XSECT_XZ, true},
        {ID_XSECT_XY, true},
        {ID_XSECT_FLIP, true},
        {ID_XSECT_TRANSPARENT, true},
        {ID_XSECT_ACTIVE, false},
        {ID_TB_XSECT_TOGGLE, false},
        {ID_XSECT_REFERENCE_FRAME, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        g_bCrossSection = 1;
        g_bXSectReferenceFrame = 1;
        pane_.redraws = 0;
        const CmdUI ui = Update(c.id);
        EXPECT_FALSE(ui.m_bEnabled);
        EXPECT_EQ(g_bCrossSection, c.switchesOff ? 0 : 1);
        // Repainted without what the cut drew (its reference frame).
        EXPECT_EQ(pane_.redraws, c.switchesOff ? 1 : 0);
        // The reference frame keeps showing its flag; the others show none.
        EXPECT_EQ(ui.m_nCheck, c.id == ID_XSECT_REFERENCE_FRAME ? 1 : 0);
    }
    // No scene-graph call for the switch on an empty scene, but the transparent plane goes off.
    EXPECT_EQ(sg_.calls, std::vector<std::string>{"EnableTransparentXSection(0)"});
}

} // namespace
