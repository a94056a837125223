// The picking jobs through the mouse without a window: tables of the release steps of every
// job, the press jobs and the right button.
#include "viewer/view/tests/InteractionFixture.h"

namespace {

using namespace interaction_test;

// The measuring jobs: the vertices clicked from the job's first step, the settings, what the
// Measurement Output window shows, the box, and the step the job is back at.
struct MeasureCase {
    // Label of the case; the suite's name generator returns it as the test's name suffix, so it
    // must be unique and valid as an identifier.
    const char* name;
    int mode;
    int digits;
    int unit;
    // Clicked in order, one release per vertex, starting from the step that mode sets.
    std::vector<Point> vertices;
    // Compared as a string with the host's measurement line, so the empty string means the host
    // was never given a result.
    const char* text; // "" when no result
    const char* box;  // "" when none
    int modeAfter;
    const char* promptAfter;
};

// Value-parameterised over MeasureCase; each case runs on a fresh InteractionTest fixture.
class MeasureJobs : public InteractionTest, public ::testing::WithParamInterface<MeasureCase> {};

// Each case sets the job, the digit count and the unit directly in the viewer globals, then clicks
// its vertices and checks the output, the boxes, the mode and the prompt the job returns to.
TEST_P(MeasureJobs, ReleasesGiveTheResultAndRestartTheJob) {
    const MeasureCase& c = GetParam();
    g_nInteractionMode = c.mode;
    g_nNumberOfDigits = c.digits;
    g_nUnitOfMeasure = c.unit;
    ClickVertices(c.vertices);
    EXPECT_EQ(host_.measurement, c.text);
    // An empty box string becomes an empty vector, so a case without a box also checks that no
    // message box of any kind was raised.
    EXPECT_EQ(boxes_, std::string(c.box).empty() ? std::vector<std::string>{}
                                                 : std::vector<std::string>{c.box});
    EXPECT_EQ(g_nInteractionMode, c.modeAfter);
    EXPECT_EQ(host_.prompt, c.promptAfter);
}

// Shared by most cases and tests as a vertex or a circle centre at the model origin.
const Point kOrigin{0, 0, 0};
// Worked numbers: 25.4 mm is shown as 1.00 in with unit 1, and (25.4, 50.8, 76.2) becomes (1.0,
// 2.0, 3.0) with no unit text. Angles print four decimals whether digits is 1 or 4. For (0,0,1),
// (0.002,0,1), (0.001,1,1) the centre is (0.001, y, 1) with y = (1 - 1e-6)/2, shown as 0.500. A
// spread of about 0.00087 is refused while 0.002 is accepted.
INSTANTIATE_TEST_SUITE_P(
    Release, MeasureJobs,
    ::testing::Values(
        MeasureCase{"DistanceInMillimetres",
                    1,
                    2,
                    0,
                    {kOrigin, {25.4f, 0, 0}},
                    " Distance = 25.40 mm",
                    "",
                    1,
                    "Pick first vertex"},
        MeasureCase{"DistanceInInches",
                    1,
                    2,
                    1,
                    {kOrigin, {25.4f, 0, 0}},
                    " Distance = 1.00 in",
                    "",
                    1,
                    "Pick first vertex"},
        MeasureCase{"CoordinateInInchesHasNoUnit",
                    3,
                    1,
                    1,
                    {{25.4f, 50.8f, 76.2f}},
                    " Vertex coordinate = ( 1.0, 2.0, 3.0 )",
                    "",
                    3,
                    "Pick vertex"},
        MeasureCase{"RightAngleWithOneDigit",
                    10,
                    1,
                    0,
                    {{1, 0, 0}, kOrigin, {0, 1, 0}},
                    " Angle between points = 90.0000 degrees",
                    "",
                    10,
                    "Pick first vertex"},
        MeasureCase{"RightAngleWithFourDigitsInInches",
                    10,
                    4,
                    1,
                    {{1, 0, 0}, kOrigin, {0, 1, 0}},
                    " Angle between points = 90.0000 degrees",
                    "",
                    10,
                    "Pick first vertex"},
        // The rounded dot product of two equal unit legs exceeds 1: no "nan".
        MeasureCase{"AngleOfOneDirectionIsZero",
                    10,
                    1,
                    0,
                    {{1, 1, 1}, kOrigin, {3, 3, 3}},
                    " Angle between points = 0.0000 degrees",
                    "",
                    10,
                    "Pick first vertex"},
        MeasureCase{"AngleWithFirstTwoTogether",
                    10,
                    1,
                    0,
                    {kOrigin, kOrigin, {0, 1, 0}},
                    "",
                    "Impossible to compute the angle\nThe first two points are too close\nor the "
                    "same",
                    10,
                    ""},
        MeasureCase{"RadiusOfPointsTooClose",
                    12,
                    1,
                    0,
                    {{0, 0, 0}, {0.0005f, 0.0005f, 0.0005f}, {5, 5, 0}},
                    "",
                    "Impossible to compute the radius\nAt least two points are too close\n or the "
                    "same",
                    12,
                    ""},
        MeasureCase{"RadiusOfPointsFarEnough",
                    12,
                    3,
                    0,
                    {{0, 0, 1}, {0.002f, 0, 1}, {0.001f, 1, 1}},
                    " Radius = 0.500 mm, Center = (0.001, 0.500, 1.000)",
                    "",
                    12,
                    "Pick first vertex on the arc"},
        // Distinct points on one line have no circle: refused like coincident ones.
        MeasureCase{"RadiusOfPointsOnOneLine",
                    12,
                    1,
                    0,
                    {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}},
                    "",
                    "Impossible to compute the radius\nAt least two points are too close\n or the "
                    "same",
                    12,
                    ""}),
    [](const auto& info) { return info.param.name; });

// The vertex map is empty, so the release at (50, 50) finds no vertex; mode and prompt stay and
// nothing is drawn, so the job just waits for the next click.
TEST_F(InteractionTest, AStepWithoutAVertexUnderTheReleaseWaits) {
    g_nInteractionMode = MODE_DIST2V_FIRST;
    host_.prompt = "Pick first vertex";
    Click(50, 50);
    EXPECT_EQ(g_nInteractionMode, MODE_DIST2V_FIRST);
    EXPECT_EQ(host_.prompt, "Pick first vertex");
    EXPECT_TRUE(pane_.log.empty());
}

// A zero-width viewport makes picking find nothing even where a vertex is registered, so the first
// step stays.
TEST_F(InteractionTest, APaneOfNoSizePicksNothing) {
    pane_.Camera().m_dViewportWidth = 0;
    g_nInteractionMode = MODE_DIST2V_FIRST;
    pane_.vertices[{0, 0}] = kOrigin;
    Click(0, 0);
    EXPECT_EQ(g_nInteractionMode, MODE_DIST2V_FIRST);
}

// After a processed move the release counts as the end of a drag: the previous view is saved and
// nothing is picked. The second round shows that the move toggle alternates, since the skipped
// move leaves the release as a pick.
TEST_F(InteractionTest, AReleaseAfterAProcessedMoveEndsADragAndPicksNothing) {
    g_nInteractionMode = MODE_DIST2V_FIRST;
    pane_.vertices[{10, 10}] = kOrigin;
    pane_.ForgetPreviousView();
    control_.OnLButtonDown(10, 10, false, false);
    control_.OnMouseMove(11, 10); // processed: the first message flips the toggle to 1
    control_.OnLButtonUp(10, 10);
    EXPECT_EQ(g_nInteractionMode, MODE_DIST2V_FIRST);
    // The fixture forgot the previous view before the press, so this proves the drag end saved
    // one.
    EXPECT_TRUE(pane_.HasPreviousView());
    EXPECT_EQ(pane_.Drag().dragged, 0);

    control_.OnLButtonDown(10, 10, false, false);
    control_.OnMouseMove(11, 10); // skipped
    control_.OnLButtonUp(10, 10);
    // Same press, move and release as above; only the toggle's state differs, and this time the
    // vertex is picked.
    EXPECT_EQ(g_nInteractionMode, MODE_DIST2V_SECOND) << "a skipped move is no drag";
}

// Each vertex logs a marker, and from the second on a line from the previous vertex to it, drawn
// after its marker.
TEST_F(InteractionTest, TheFeedbackOfEachStepIsDrawn) {
    g_nInteractionMode = MODE_ANGLE_FIRST;
    ClickVertices({{1, 0, 0}, {0, 0, 0}, {0, 1, 0}});
    EXPECT_EQ(pane_.log,
              (std::vector<std::string>{"marker 1 0 0", "marker 0 0 0", "line 1 0 0 0 0 0",
                                        "marker 0 1 0", "line 0 0 0 0 1 0"}));
}

// The dimension jobs in the Top view: the label click creates the dimension at the head of the
// list with its explorer row, the document has a change to save, and the job starts again.
TEST_F(InteractionTest, ADistanceDimensionTakesItsLabelAtTheCursorAndTheMeanDepth) {
    // The pane is 800 x 600 pixels here, so one unit is 20 pixels: pixel (px, py) maps to x =
    // px/20 - 20, y = 15 - py/20.
    pane_.Camera().m_dDistance = 30; // the window is 40 x 30 model units around the origin
    g_nInteractionMode = MODE_DIMDIST_FIRST;
    // The label depth is the mean of the two vertex depths: (2 + 4) / 2 = 3.
    ClickVertices({{0, 0, 2}, {10, 0, 4}});
    ASSERT_EQ(g_nInteractionMode, MODE_DIMDIST_LABEL);
    // While the job waits for the label click, vertex picking is off and the document is not yet
    // marked changed.
    EXPECT_EQ(g_bPickingActive, 0);
    EXPECT_FALSE(doc_.IsModified());
    Click(600, 150); // x = 10, y = 7.5
    auto* dim = dynamic_cast<FKalvexDistanceDim*>(doc_.m_graphObjList.m_pHead->m_pObject);
    ASSERT_NE(dim, nullptr);
    EXPECT_TRUE(doc_.IsModified());
    EXPECT_FLOAT_EQ(dim->m_fLabel[0], 10);
    EXPECT_FLOAT_EQ(dim->m_fLabel[1], 7.5f);
    EXPECT_FLOAT_EQ(dim->m_fLabel[2], 3);
    // The explorer gets one row naming the new dimension by its number.
    EXPECT_EQ(host_.rows, std::vector<std::string>{"dimension " + std::to_string(dim->m_nNumber)});
    EXPECT_EQ(g_nInteractionMode, MODE_DIMDIST_FIRST);
    EXPECT_EQ(host_.prompt, "Pick first vertex");
    EXPECT_EQ(g_bPickingActive, 1);
    // Exactly one redraw follows the creation of the dimension.
    EXPECT_EQ(pane_.redraws, 1);
}

// A second vertex 0.000001 from the first counts as the same point: the step stays at the second
// vertex, picking stays on, and only the first marker is drawn.
TEST_F(InteractionTest, ASecondDistanceVertexOnTheFirstIsIgnoredWithPickingKeptOn) {
    g_nInteractionMode = MODE_DIMDIST_FIRST;
    g_bPickingActive = 1;
    ClickVertices({{1, 2, 3}, {1, 2, 3.000001f}});
    EXPECT_EQ(g_nInteractionMode, MODE_DIMDIST_SECOND);
    EXPECT_EQ(g_bPickingActive, 1) << "the step waits for a vertex: its hover marker shows";
    EXPECT_EQ(pane_.log, std::vector<std::string>{"marker 1 2 3"});
}

// Points on one line are refused with the same box as coincident ones; after each refusal the job
// goes back to its first step with an empty prompt and picking on.
TEST_F(InteractionTest, ThreeVertexDimensionsRefuseCoincidentPointsAndPickAgain) {
    struct Case {
        int first;
        std::vector<Point> points;
        const char* box;
    };
    const Case cases[] = {
        {MODE_DIMRADIUS_FIRST, {kOrigin, kOrigin, {1, 1, 0}}, kRadiusTooClose},
        {MODE_DIMRADIUS_FIRST, {kOrigin, {1, 0, 0}, {2, 0, 0}}, kRadiusTooClose},
        {MODE_DIMANGLE_FIRST, {kOrigin, {1, 0, 0}, {1, 0, 0}}, kAngleTooClose},
    };
    for (const Case& c : cases) {
        // The fixture is shared by all cases of the loop, so boxes and vertices are cleared to
        // keep one case from seeing another's.
        boxes_.clear();
        pane_.vertices.clear();
        g_nInteractionMode = c.first;
        ClickVertices(c.points);
        EXPECT_EQ(boxes_, std::vector<std::string>{c.box});
        EXPECT_EQ(g_nInteractionMode, c.first);
        EXPECT_EQ(host_.prompt, "");
        EXPECT_EQ(g_bPickingActive, 1);
    }
}

// Click(500, 200) is the model point (5, 5) in the Top view, but the label ends at (5, 0, 0), in
// the plane y = 0 of the legs.
TEST_F(InteractionTest, AnAngleLabelInAPlaneSeenEdgeOnIsMovedSquareOntoThePlane) {
    // The legs lie in the vertical plane y = 0, which the Top view sees edge-on.
    pane_.Camera().m_dDistance = 30;
    g_nInteractionMode = MODE_DIMANGLE_FIRST;
    ClickVertices({{10, 0, 0}, kOrigin, {0, 0, 10}});
    ASSERT_EQ(g_nInteractionMode, MODE_DIMANGLE_LABEL);
    Click(500, 200); // x = 5, y = 5
    auto* dim = dynamic_cast<FKalvexAngleDim*>(doc_.m_graphObjList.m_pHead->m_pObject);
    ASSERT_NE(dim, nullptr);
    EXPECT_FLOAT_EQ(dim->m_fLabel[0], 5);
    EXPECT_FLOAT_EQ(dim->m_fLabel[1], 0);
    EXPECT_FLOAT_EQ(dim->m_fLabel[2], 0);
    EXPECT_EQ(g_nInteractionMode, MODE_DIMANGLE_FIRST);
}

// The circle through (5,0,0), (0,5,0) and (-5,0,0) has its centre at the origin, radius 5;
// Click(400, 300) is the pane's centre.
TEST_F(InteractionTest, ARadiusDimensionGoesToTheListHeadWithItsCentre) {
    pane_.Camera().m_dDistance = 30;
    g_nInteractionMode = MODE_DIMRADIUS_FIRST;
    ClickVertices({{5, 0, 0}, {0, 5, 0}, {-5, 0, 0}});
    Click(400, 300);
    auto* dim = dynamic_cast<FKalvexArcDim*>(doc_.m_graphObjList.m_pHead->m_pObject);
    ASSERT_NE(dim, nullptr);
    EXPECT_TRUE(doc_.IsModified());
    EXPECT_NEAR(dim->m_fCenter[0], 0, 1e-5);
    EXPECT_NEAR(dim->m_fCenter[1], 0, 1e-5);
    EXPECT_EQ(g_nInteractionMode, MODE_DIMRADIUS_FIRST);
    EXPECT_EQ(host_.prompt, "Pick first vertex on the arc");
}

// The collinear third vertex raises the error but keeps the job at its third step with picking on,
// so another vertex can replace it. With (0,3,0) the plane is z = 0, whose normal is checked by
// absolute value since its sign is not fixed here; 1/3 is the mean x of (0,0,0), (1,0,0) and
// (0,3,0).
TEST_F(InteractionTest, ACrossSectionThroughThreeVerticesWaitsForAThirdOffTheLine) {
    g_nInteractionMode = MODE_XSECT_3V_FIRST;
    g_bPickingActive = 1;
    ClickVertices({kOrigin, {1, 0, 0}, {2, 0, 0}});
    EXPECT_EQ(boxes_, std::vector<std::string>{"Error! The 3 points do not define a plane."});
    EXPECT_EQ(g_nInteractionMode, MODE_XSECT_3V_THIRD);
    EXPECT_EQ(g_bPickingActive, 1);
    pane_.vertices[{90, 10}] = {0, 3, 0};
    Click(90, 10);
    EXPECT_EQ(g_nInteractionMode, MODE_NONE);
    EXPECT_EQ(g_bCrossSection, 1);
    EXPECT_EQ(g_bPickingActive, 0);
    EXPECT_DOUBLE_EQ(std::fabs(g_dXSectNormal[2]), 1);
    EXPECT_DOUBLE_EQ(g_dXSectPoint[0], 1.0 / 3);
}

// Each one-vertex cut takes the axis its plane is perpendicular to and passes through the clicked
// vertex, so its point has y = 5 from (4, 5, 6).
TEST_F(InteractionTest, ACrossSectionThroughOneVertexTakesItsAxisNormal) {
    const std::pair<int, Point> cases[] = {
        {MODE_XSECT_YZ, {1, 0, 0}}, {MODE_XSECT_XZ, {0, 1, 0}}, {MODE_XSECT_XY, {0, 0, 1}}};
    for (const auto& [mode, normal] : cases) {
        g_nInteractionMode = mode;
        pane_.vertices[{10, 10}] = {4, 5, 6};
        Click(10, 10);
        EXPECT_EQ(g_nInteractionMode, MODE_NONE);
        for (int i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(g_dXSectNormal[i], normal[i]) << mode;
        EXPECT_DOUBLE_EQ(g_dXSectPoint[1], 5);
    }
}

// In these two modes a release on a vertex changes neither the mode nor the drawing.
TEST_F(InteractionTest, ReleasesInSceneExtentAndPickArcDoNothing) {
    for (int mode : {MODE_PICK_ARC, MODE_SCENE_EXTENT}) {
        g_nInteractionMode = mode;
        pane_.vertices[{10, 10}] = kOrigin;
        Click(10, 10);
        EXPECT_EQ(g_nInteractionMode, mode);
        EXPECT_TRUE(pane_.log.empty());
    }
}

// The press jobs.
TEST_F(InteractionTest, TwoPointsDistanceMeasuresInTheViewPlaneAndWaitsForTheNext) {
    // These jobs act on the press, not on a vertex: Click(0, 0) is (-20, 15) and Click(800, 0) is
    // (20, 15), 40 units apart, printed with one digit; the line is logged from the second point
    // back to the first.
    pane_.Camera().m_dDistance = 30;
    g_nInteractionMode = MODE_DIST2P;
    g_nNumberOfDigits = 1;
    Click(0, 0);
    EXPECT_EQ(host_.prompt, "Second point");
    Click(800, 0);
    EXPECT_EQ(host_.measurement, " Distance = 40.0 mm");
    EXPECT_EQ(g_nInteractionMode, MODE_DIST2P);
    EXPECT_EQ(host_.prompt, "First point");
    EXPECT_EQ(pane_.log, (std::vector<std::string>{"marker -20 15 0", "marker 20 15 0",
                                                   "line 20 15 0 -20 15 0"}));
}

// Outside the axis views the job is refused at once: a box, the mode back to none, and the prompt
// emptied.
TEST_F(InteractionTest, TwoPointsDistanceIsRefusedOutsideTheAxisViews) {
    pane_.Camera().m_nViewType = kViewIso;
    g_nInteractionMode = MODE_DIST2P;
    Click(10, 10);
    EXPECT_EQ(boxes_, std::vector<std::string>{
                          "Impossible to measure distance in perspective and iso view!"});
    EXPECT_EQ(g_nInteractionMode, MODE_NONE);
    EXPECT_EQ(host_.prompt, "");
}

// The first press picks the vertex and turns picking off; the second places the label, taking the
// texts from the host's note entry. The arrow ends on the vertex and the label keeps its depth 7.
TEST_F(InteractionTest, ANoteToAVertexIsMadeWithTheDialogsTextsAtTheSecondPress) {
    pane_.Camera().m_dDistance = 30;
    g_nInteractionMode = MODE_NOTE_TO_VERTEX;
    g_bPickingActive = 1;
    host_.note = NoteEntry{"Title", "Body", "http://example.org"};
    pane_.vertices[{10, 10}] = {1, 2, 7};
    Click(10, 10);
    EXPECT_EQ(host_.prompt, "Position note");
    EXPECT_EQ(g_bPickingActive, 0);
    ASSERT_TRUE(control_.IsWaitingForClick());
    Click(400, 300);
    ASSERT_EQ(sg_.notes.size(), 1u);
    EXPECT_EQ(sg_.arrows[0], (Point{1, 2, 7}));
    EXPECT_EQ(sg_.notes[0].text[2], 7) << "the label keeps the vertex's depth in the Top view";
    EXPECT_EQ(sg_.notes[0].message, u"Title");
    EXPECT_EQ(host_.rows, std::vector<std::string>{"note 1"});
    EXPECT_EQ(g_nInteractionMode, MODE_NONE);
    EXPECT_EQ(host_.prompt, "");
}

// While the job waits for its second point, moves and the first button up neither redraw nor
// change the prompt, so the first point's marker stays.
TEST_F(InteractionTest, MovesAndTheFirstButtonUpLeaveAWaitingJobAndItsFeedbackAlone) {
    g_nInteractionMode = MODE_DIST2P;
    control_.OnLButtonDown(0, 0, false, false);
    control_.OnMouseMove(50, 0);
    control_.OnMouseMove(60, 0);
    control_.OnLButtonUp(60, 0);
    EXPECT_EQ(pane_.redraws, 0) << "no drag end wipes the first point's marker";
    EXPECT_EQ(host_.prompt, "Second point");
    EXPECT_TRUE(control_.IsWaitingForClick());
}

// No note entry is given to the host; the dialog opened at the second press leaves no note and
// ends the job.
TEST_F(InteractionTest, ACancelledNoteDialogMakesNoNote) {
    g_nInteractionMode = MODE_NOTE_FREEHAND;
    Click(10, 10);
    Click(20, 20);
    EXPECT_EQ(host_.noteDialogs, 1);
    EXPECT_TRUE(sg_.notes.empty());
    EXPECT_EQ(g_nInteractionMode, MODE_NONE);
}

// Run once with the right button and once with the cancel call. Either ends the job but leaves the
// prompt text, opens no menu, and a later click opens no note dialog.
TEST_F(InteractionTest, TheRightButtonOrEscGivesUpAWaitingNote) {
    for (bool esc : {false, true}) {
        g_nInteractionMode = MODE_NOTE_TO_EDGE;
        pane_.edges[{10, 10}] = {1, 1, 1};
        Click(10, 10);
        ASSERT_EQ(host_.prompt, "Position note");
        if (esc)
            EXPECT_TRUE(control_.CancelWaitingClick());
        else
            control_.OnRButtonDown(30, 30);
        EXPECT_EQ(g_nInteractionMode, MODE_NONE);
        EXPECT_EQ(host_.prompt, "Position note");
        EXPECT_TRUE(host_.menus.empty());
        Click(40, 40);
        EXPECT_EQ(host_.noteDialogs, 0);
    }
}

// The waiting note click is dropped once the mode is no longer the note job's; the same click goes
// to the new job and picks its first vertex.
TEST_F(InteractionTest, ANoteThatACommandReplacedWhileItWaitedIsNotMade) {
    g_nInteractionMode = MODE_NOTE_FREEHAND;
    Click(10, 10);
    ASSERT_TRUE(control_.IsWaitingForClick());
    g_nInteractionMode = MODE_DIST2V_FIRST; // another command took over
    pane_.vertices[{20, 20}] = kOrigin;
    Click(20, 20);
    EXPECT_EQ(host_.noteDialogs, 0);
    EXPECT_EQ(g_nInteractionMode, MODE_DIST2V_SECOND);
}

// Beside no job, and beside Pick Arc, whose press is its own but does nothing.
TEST_F(InteractionTest, TheTwoPointCutInTopContainsTheSegmentAndTheViewingDirection) {
    // ResetViewerState clears what the previous loop pass left. The point is the midpoint of
    // (0,0,0) and (10,0,0); the normal (0,1,0) is perpendicular to the segment along x and to the
    // Top view's viewing direction along z. The first click must not start a camera move.
    for (int mode : {MODE_NONE, MODE_PICK_ARC}) {
        SCOPED_TRACE(mode);
        ResetViewerState();
        pane_.Camera().m_nViewType = kViewTop;
        g_nInteractionMode = mode;
        g_bXSectFrom2Points = 1;
        pane_.vertices[{10, 10}] = {0, 0, 0};
        pane_.vertices[{20, 10}] = {10, 0, 0};
        Click(10, 10);
        EXPECT_FALSE(pane_.IsMoving());
        Click(20, 10);
        EXPECT_EQ(g_bXSectFrom2Points, 0);
        EXPECT_EQ(g_bCrossSection, 1);
        EXPECT_EQ(g_nInteractionMode, mode);
        const double point[3] = {5, 0, 0}, normal[3] = {0, 1, 0};
        for (int i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(g_dXSectPoint[i], point[i]);
            EXPECT_DOUBLE_EQ(g_dXSectNormal[i], normal[i]);
        }
    }
}

// The right button.
TEST_F(InteractionTest, TheRightButtonEndsOnlyTheThreeVertexCutAndEmptiesThePrompt) {
    // Only the three-vertex cut is ended by the right button; the vertex distance job keeps its
    // step. In both cases the prompt is emptied and the background menu opens.
    const std::pair<int, int> cases[] = {{MODE_XSECT_3V_SECOND, MODE_NONE},
                                         {MODE_DIST2V_FIRST, MODE_DIST2V_FIRST}};
    for (const auto& [mode, after] : cases) {
        g_nInteractionMode = mode;
        host_.prompt = "Pick second vertex";
        control_.OnRButtonDown(10, 10);
        EXPECT_EQ(g_nInteractionMode, after);
        EXPECT_EQ(host_.prompt, "");
        ASSERT_FALSE(host_.menus.empty());
        EXPECT_EQ(host_.menus.back().name, "RButtonBkgrMenu");
    }
}

// Commands without a handler in pane_.handled are greyed, which is why ID_VIEW_TOP is never
// enabled. Fit and recenter follow whether the scene is empty, and Previous is off for the empty
// scene even with a saved view. The cross-section entry follows the cross-section flag, and the
// current view type is the checked entry.
TEST_F(InteractionTest, TheBackgroundPopupGreysWhatCannotRunAndChecksTheViewType) {
    struct Case {
        bool sceneEmpty;
        int crossSection;
        int view;
        bool fit, previous, section; // enabled
        int checked;
    };
    const Case cases[] = {
        {true, 0, kViewFront, false, false, false, ID_VIEW_FRONT},
        {false, 0, kViewLeft, true, true, false, ID_VIEW_LEFT},
        {false, 1, kViewCrossSection, true, true, true, ID_VIEW_CROSS_SECTION},
    };
    pane_.handled = {
        ID_POPUP_ZOOM_FIT_THIS_VIEW, ID_VIEW_ZOOM_WINDOW, ID_VIEW_RECENTER, ID_VIEW_PREVIOUS,
        ID_VIEW_CROSS_SECTION,       ID_VIEW_LEFT};
    pane_.SavePreviousView();
    for (const Case& c : cases) {
        pane_.sceneEmpty = sg_.empty = c.sceneEmpty;
        g_bCrossSection = c.crossSection;
        pane_.Camera().m_nViewType = c.view;
        control_.OnRButtonDown(10, 20);
        const PopupMenu& menu = host_.menus.back();
        EXPECT_EQ(menu.Find(ID_POPUP_ZOOM_FIT_THIS_VIEW)->enabled, c.fit);
        EXPECT_EQ(menu.Find(ID_VIEW_RECENTER)->enabled, c.fit);
        EXPECT_EQ(menu.Find(ID_VIEW_PREVIOUS)->enabled, c.previous);
        EXPECT_EQ(menu.Find(ID_VIEW_CROSS_SECTION)->enabled, c.section);
        EXPECT_TRUE(menu.Find(c.checked)->checked);
        EXPECT_FALSE(menu.Find(ID_VIEW_TOP)->checked);
        EXPECT_FALSE(menu.Find(ID_VIEW_TOP)->enabled) << "no handler: greyed";
        EXPECT_TRUE(menu.entries[0].bold && menu.entries[0].enabled && menu.entries[0].title);
        EXPECT_EQ(menu.entries[0].text, "View Mode");
    }
    // A press at (10, 20) places the popup at (1010, 1020), offset by 1000 on each axis.
    EXPECT_EQ(host_.at, (std::pair<int, int>{1010, 1020}));
}

// The part is highlighted and selected, and its popup opens with the part's name as first entry.
// The chosen command is handed to the pane even though it is greyed. The prompt is left as it was.
TEST_F(InteractionTest, ARightClickOnAPartHighlightsAndSelectsItAndOpensItsPopup) {
    pane_.partsAt[{10, 20}] = 7;
    host_.choose = 33062;
    host_.prompt = "kept";
    control_.OnRButtonDown(10, 20);
    EXPECT_EQ(pane_.log, std::vector<std::string>{"highlight 7"});
    EXPECT_EQ(host_.rows, std::vector<std::string>{"select 7"});
    ASSERT_EQ(host_.menus.size(), 1u);
    EXPECT_EQ(host_.menus[0].name, "Part Instance");
    EXPECT_EQ(host_.menus[0].entries[0].text, "Bracket");
    EXPECT_FALSE(host_.menus[0].Find(33062)->enabled) << "greyed until its command exists";
    EXPECT_EQ(pane_.ChosenForPopup().nodeID, 7);
    EXPECT_EQ(pane_.ChosenForPopup().kind, PopupKind::kPartInstance);
    EXPECT_EQ(pane_.ran, std::vector<int>{33062});
    EXPECT_EQ(host_.prompt, "kept");
}

// At (10, 20) a dimension, a note and a part overlap and the dimension's menu opens; at (30, 20) a
// note and a part overlap and the note's menu opens. In neither case is the part highlighted.
TEST_F(InteractionTest, ARightClickTakesADimensionBeforeANoteBeforeAPart) {
    auto* dim = new FKalvexDistanceDim;
    doc_.m_graphObjList.AddHead(dim);
    pane_.object = dim;
    pane_.objectAt = {10, 20};
    pane_.notesAt[{10, 20}] = 3;
    pane_.notesAt[{30, 20}] = 3;
    pane_.partsAt[{10, 20}] = 7;
    pane_.partsAt[{30, 20}] = 7;
    control_.OnRButtonDown(10, 20);
    EXPECT_EQ(host_.menus.back().name, "RButtonDistanceDimMenu");
    EXPECT_EQ(pane_.ChosenForPopup().object, dim);
    EXPECT_EQ(pane_.ChosenForPopup().kind, PopupKind::kObject);
    host_.prompt = "kept";
    control_.OnRButtonDown(30, 20);
    EXPECT_EQ(host_.menus.back().name, "RButtonCallOutMenu");
    EXPECT_EQ(pane_.ChosenForPopup().noteID, 3);
    EXPECT_EQ(pane_.ChosenForPopup().kind, PopupKind::kNote);
    EXPECT_EQ(host_.prompt, "kept");
    EXPECT_TRUE(pane_.log.empty()) << "no part highlighted";
}

} // namespace
