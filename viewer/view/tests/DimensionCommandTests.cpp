// The dimension commands without a window: a quiet pane in the Top view whose window points map
// through the axis-view rule, a scripted host that records the End Dimensioning window and the
// prompts, and a document holding one dimension of each kind. The insert commands and their
// update handlers, End Dimensioning, Delete All, Flip, and Move Dimension with its cancelling and
// the dimension deleted meanwhile.
#include "viewer/tests/ViewerTestSupport.h"
#include "viewer/view/tests/PaneCommandTest.h"
#include "viewer/view/tests/QuietPane.h"
#include "viewer/view/tests/RecordingSceneGraph.h"

#include "viewer/core/CommandIds.h"
#include "viewer/core/CommandTarget.h"
#include "viewer/core/InteractionMode.h"
#include "viewer/core/PickGeometry.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/FKalvexAngleDim.h"
#include "viewer/document/FKalvexArcDim.h"
#include "viewer/document/FKalvexDistanceDim.h"
#include "viewer/document/FKalvexVertexDim.h"
#include "platform/ui/MessageBox.h"
#include "viewer/view/jobs/DimensionCommands.h"
#include "viewer/view/interaction/InteractionController.h"
#include "viewer/view/popups/PopupMenus.h"
#include "viewer/view/panebase/ViewHost.h"

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>

namespace {

using Point = std::array<float, 3>;

// A Top view of 800 x 600 pixels showing 40 x 30 mm about (2, 3): the window point (400, 300) is
// (2, 3) and (600, 150) is (12, 10.5).
class DimensionPane : public QuietPane {
public:
    // The window point (600, 150) traces as follows: it is 200 pixels right of the centre (400,
    // 300), at 40 mm over 800 pixels that is 10 mm, so x = 2 + 10 = 12; it is 150 pixels above the
    // centre, at 30 mm over 600 pixels that is 7.5 mm, so y = 3 + 7.5 = 10.5. Window rows
    // therefore grow downward while world y grows upward.
    explicit DimensionPane(CMyKalvexDoc* doc) : QuietPane(doc) {
        Camera().m_dViewportWidth = 800;
        Camera().m_dViewportHeight = 600;
        Camera().m_nViewType = kViewTop;
        Camera().m_dDistance = 30;
        Camera().m_dTarget[0] = 2;
        Camera().m_dTarget[1] = 3;
    }
    // Hands the pane's own camera to the shared free function, so every click in these tests lands
    // where the real axis-view rule puts it and the Move expectations follow from the camera set
    // above.
    int ScreenToWorldInAxisView(int x, int y, double* ox, double* oy, double* oz) override {
        return ::ScreenToWorldInAxisView(&Camera(), x, y, ox, oy, oz);
    }
    int PickVertex(int x, int y, float* ox, float* oy, float* oz) override {
        // Only an exact window point in `vertices` is a hit; a point one pixel off returns 0 and
        // leaves the outputs untouched.
        const auto found = vertices.find({x, y});
        if (found == vertices.end())
            return 0;
        *ox = found->second[0];
        *oy = found->second[1];
        *oz = found->second[2];
        return 1;
    }
    // The straight edge from (1, 1, 0) to (4, 1, 0) lies under x = 10 .. 40 of row 10.
    int PickSegment(int x, int y, float* start, float* end) override {
        // Columns 10 and 40 are inclusive, and any other row misses, so hovers at (20, 10) to (23,
        // 10) all stay over the edge.
        if (y != 10 || x < 10 || x > 40)
            return 0;
        const float a[3] = {1, 1, 0}, b[3] = {4, 1, 0};
        std::copy(a, a + 3, start);
        std::copy(b, b + 3, end);
        return 1;
    }
    // The run of `arc` about `arcCentre` lies under row 500.
    int PickArc(int, int y, float* centre, std::vector<float>* points) override {
        // Any column of row 500 hits, but only once a test has filled `arc`; with an empty run the
        // arc pick misses everywhere.
        if (y != 500 || arc.empty())
            return 0;
        std::copy(arcCentre, arcCentre + 3, centre);
        *points = arc;
        return 1;
    }
    // A fixed ten pixels per unit, rounded, independent of the camera and with no flip of y: the
    // edge (1, 1, 0) to (4, 1, 0) projects to (10, 10) and (40, 10), the ends of the span that
    // PickSegment answers.
    void ProjectToWindow(const float* p, int* out) override {
        out[0] = static_cast<int>(std::lround(10 * p[0]));
        out[1] = static_cast<int>(std::lround(10 * p[1]));
    }
    // The same object answers every window point, so a right-button press anywhere opens the popup
    // for `picked`.
    FKalvexGraphicObject* PickObject(int, int) override { return picked; }
    // Counted so each finished move can be checked for exactly one marker and an abandoned one for
    // none.
    void DrawPickMarker(float, float, float) override { ++markers; }

    // Keyed by the exact window point a press must hit.
    std::map<std::pair<int, int>, Point> vertices;
    // Flat x, y, z triples in the order CirclePoints yields them.
    std::vector<float> arc;
    // The centre of the circle CirclePoints draws, so a made arc dimension is expected to have
    // radius 5.
    float arcCentre[3] = {2, 3, 0};
    FKalvexGraphicObject* picked = nullptr; // under every point
    int markers = 0;
};

// Keeps the last prompt, the visibility of the End Dimensioning window and every call that set it,
// the popup shown, and returns a scripted popup entry; routed commands go wherever `route` sends
// them.
class DimensionHost : public StandInViewHost {
public:
    void RemoveAllDimensionsFromExplorer() override { ++removedAll; }
    int removedAll = 0; // the explorer's dimension rows removed
    // Only the latest prompt is kept; its "unset" start tells a command that never prompted from
    // one that cleared the prompt to "".
    void ShowPrompt(const std::string& text) override { prompt = text; }
    void ShowEndDimensioning(int show) override {
        // Only the value 1 counts as shown; every value, 0 included, is appended to `calls` so a
        // test can compare the exact sequence of calls.
        endShown = show == 1;
        calls.push_back(show);
    }
    // Reports what the last ShowEndDimensioning set, false before any call.
    bool IsEndDimensioningVisible() override { return endShown; }
    void UpdateCommand(CmdUI&) override {}
    // The menu's name is stored so a test can tell which popup opened; the returned `choice` is
    // then routed as the chosen command.
    int TrackPopupMenu(const PopupMenu& menu, int, int) override {
        shownMenu = menu.name;
        return choice;
    }
    // Does nothing until DimensionWorld points `route` at its CommandTarget.
    void RouteCommand(int id) override { route(id); }

    std::string prompt = "unset";
    bool endShown = false;
    std::vector<int> calls; // every ShowEndDimensioning
    std::string shownMenu;
    int choice = 0; // the popup's entry chosen
    std::function<void(int)> route = [](int) {};
};

// Copies the label so ExpectPoint can compare it.
Point Label(const FKalvexDimension* d) {
    return {d->m_fLabel[0], d->m_fLabel[1], d->m_fLabel[2]};
}

// A document with one dimension of each kind, the pane, its mouse handling and its commands.
struct DimensionWorld {
    DimensionWorld() {
        // The document's scene graph and the global host are in place before the commands are
        // registered, and `route` is set after, so a popup choice runs through the same
        // CommandTarget as ExecuteCommand.
        doc.m_pSceneGraph = &sg;
        InstallViewHost(&host);
        AddDimensionCommands(commands, pane, control);
        host.route = [this](int id) { commands.ExecuteCommand(id); };
        distance = new FKalvexDistanceDim;
        // The last three values are the label: an untouched distance dimension is expected at (5,
        // 5, 7), and its moves keep the depth 7.
        distance->SetGeometry(0, 0, 0, 10, 0, 0, 5, 5, 7);
        vertex = new FKalvexVertexDim;
        // Its label depth is 4, the z every vertex move is expected to keep.
        vertex->SetGeometry(1, 1, 1, 4, 4, 4);
        // The angle's plane is z = x + y.
        angle = new FKalvexAngleDim;
        // Both arms satisfy z = x + y (1 + 0 = 1, 0 + 1 = 1) about the origin; the label (9, 9,
        // -4) starts off that plane, and a move puts it back on it: (12, 10.5) gets z = 22.5.
        const float p1[3] = {1, 0, 1}, v[3] = {0, 0, 0}, p3[3] = {0, 1, 1}, l[3] = {9, 9, -4};
        angle->SetGeometry(p1, v, p3, l);
        arc = new FKalvexArcDim;
        // A quarter arc of radius 1 about the origin from (1, 0, 0) to (0, 1, 0), with its label
        // at (2, 2, 0) in the same plane.
        const float s[3] = {1, 0, 0}, c[3] = {0, 0, 0}, e[3] = {0, 1, 0}, al[3] = {2, 2, 0};
        arc->SetGeometry(s, c, e, al, 1);
        // Appended in the order distance, vertex, angle, arc, so the list holds four objects, the
        // count the Delete All and End Dimensioning tests check.
        for (FKalvexDimension* d :
             {static_cast<FKalvexDimension*>(distance), static_cast<FKalvexDimension*>(vertex),
              static_cast<FKalvexDimension*>(angle), static_cast<FKalvexDimension*>(arc)})
            doc.m_graphObjList.AddTail(d);
    }
    ~DimensionWorld() {
        // The global host is cleared first so nothing after this reaches a host that is being
        // destroyed; DeleteAll then frees whatever dimensions remain, including none after Delete
        // All.
        InstallViewHost(nullptr);
        doc.m_graphObjList.DeleteAll();
        doc.m_pSceneGraph = nullptr;
    }
    // Stands in for a right-button press on the object: the Flip and Move commands act on the
    // pane's chosen object.
    void Choose(FKalvexGraphicObject* object) { pane.ChooseObjectForPopup(object); }

    // Declaration order is construction order: the scene graph and document exist before the pane
    // takes `&doc`, and the pane before the controller takes it by reference.
    RecordingSceneGraph sg;
    CMyKalvexDoc doc;
    DimensionPane pane{&doc};
    InteractionController control{pane};
    CommandTarget commands;
    DimensionHost host;
    // Raw pointers into the document's list; once a test deletes a dimension its pointer must not
    // be dereferenced again.
    FKalvexDistanceDim* distance;
    FKalvexVertexDim* vertex;
    FKalvexAngleDim* angle;
    FKalvexArcDim* arc;
};

// Empty body: w_, Fresh, State, Click, answer_ and boxes_ all come from PaneCommandTest over a
// DimensionWorld.
class DimensionCommandTest : public PaneCommandTest<DimensionWorld> {
protected:
};

// Each coordinate is checked to 1e-4, and a failure names the coordinate.
void ExpectPoint(const Point& got, const Point& want) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-4) << "coordinate " << i;
}

// Each vertex-picking command enters its first mode and prompt, turns picking on with one redraw,
// and clears whichever edge job was running.
TEST_F(DimensionCommandTest, VertexJobsEnterTheirFirstStepWithPickingOnAndEveryEdgeFlagOff) {
    struct Case {
        int id, mode;
        const char* prompt;
    };
    const Case cases[] = {
        {ID_DIM_VERTEX, 24, "Pick vertex"},
        {ID_DIM_DISTANCE, 20, "Pick first vertex"},
        {ID_DIM_DISTANCE_X, 38, "Pick first vertex"},
        {ID_DIM_DISTANCE_Y, 42, "Pick first vertex"},
        {ID_DIM_DISTANCE_Z, 46, "Pick first vertex"},
        {ID_DIM_ANGLE, 27, "Pick first vertex"},
        {ID_DIM_3_VERTICES_RADIUS, 32, "Pick first vertex on the arc"},
    };
    // Each command runs twice, once after a measure job and once after an edge dimension job,
    // fourteen runs in all.
    for (const Case& c : cases)
        // An edge measure or an edge dimension runs.
        for (EdgeJob edgeJob : {EdgeJob::kMeasureArcEdge, EdgeJob::kDimensionStraightEdge}) {
            SCOPED_TRACE(c.id);
            Fresh();
            // An edge job already running, to show that the vertex command ends it.
            g_EdgeJob = edgeJob;
            w_->commands.ExecuteCommand(c.id);
            EXPECT_EQ(g_nInteractionMode, c.mode);
            EXPECT_EQ(w_->host.prompt, c.prompt);
            EXPECT_EQ(g_bPickingActive, 1);
            EXPECT_EQ(w_->pane.redraws, 1); // drawn again with the vertices
            EXPECT_EQ(g_EdgeJob, EdgeJob::kNone);
            // Picking already on: no redraw.
            w_->commands.ExecuteCommand(c.id);
            EXPECT_EQ(w_->pane.redraws, 1);
        }
}

// A dimension left at its label step starts again at its edge, as its prompt says: the points
// of the edge it kept may have been picked over by the jobs since. The other one keeps its step.
TEST_F(DimensionCommandTest, EdgeJobsReplaceTheJobInProgressAndStartAtTheEdge) {
    struct Case {
        int id;
        EdgeJob job;
        EdgeJob other;
        const char* prompt;
        EdgeDimensionStep straightAfter, arcAfter;
    };
    const Case cases[] = {
        {ID_DIM_STRAIGHT_EDGE, EdgeJob::kDimensionStraightEdge, EdgeJob::kDimensionArcEdge,
         "Pick straight edge", EdgeDimensionStep::kEdge, EdgeDimensionStep::kLabel},
        {ID_DIM_ARC_EDGE, EdgeJob::kDimensionArcEdge, EdgeJob::kDimensionStraightEdge,
         "Pick arc/circle edge", EdgeDimensionStep::kLabel, EdgeDimensionStep::kEdge},
    };
    for (const Case& c : cases)
        for (EdgeJob before : {EdgeJob::kMeasureStraightEdge, c.other}) {
            SCOPED_TRACE(c.id);
            Fresh();
            g_nInteractionMode = MODE_DIMANGLE_SECOND;
            g_bPickingActive = 1;
            g_EdgeJob = before;
            g_StraightEdgeDimensionStep = EdgeDimensionStep::kLabel;
            g_ArcEdgeDimensionStep = EdgeDimensionStep::kLabel;
            // The command ends the vertex job (mode none, picking off), resets only its own step
            // to kEdge and leaves the other at kLabel, all without a redraw.
            w_->commands.ExecuteCommand(c.id);
            EXPECT_EQ(g_EdgeJob, c.job);
            EXPECT_EQ(g_nInteractionMode, MODE_NONE);
            EXPECT_EQ(g_bPickingActive, 0);
            EXPECT_EQ(g_StraightEdgeDimensionStep, c.straightAfter);
            EXPECT_EQ(g_ArcEdgeDimensionStep, c.arcAfter);
            EXPECT_EQ(w_->host.prompt, c.prompt);
            EXPECT_EQ(w_->pane.redraws, 0);
        }
}

TEST_F(DimensionCommandTest, VertexJobStatesAndTheEndDimensioningWindow) {
    struct Case {
        const char* name;
        bool empty;
        int twoPointCut, mode;
        bool enabled;
        int checked;
        std::vector<int> windowCalls;
    };
    // The distance command's own modes are 20 to 22.
    const Case cases[] = {
        {"empty scene", true, 0, 21, false, 0, {0}}, {"two-point cut", false, 1, 21, false, 0, {}},
        {"first step", false, 0, 20, true, 1, {1}},  {"label step", false, 0, 22, true, 1, {1}},
        {"along X", false, 0, 38, true, 0, {}},      {"vertex job", false, 0, 24, true, 0, {}},
        {"no job", false, 0, 0, true, 0, {}},
    };
    // Traced cases: an empty scene disables Distance and hides the window once ({0}); a two-point
    // cut disables it without touching the window; modes 20 and 22 check it and show the window
    // ({1}); mode 38 belongs to the X distance, so Distance is enabled, unchecked and the window
    // untouched.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        w_->pane.sceneEmpty = c.empty;
        g_bXSectFrom2Points = c.twoPointCut;
        g_nInteractionMode = c.mode;
        const CmdUI ui = State(ID_DIM_DISTANCE);
        EXPECT_EQ(ui.m_bEnabled, c.enabled);
        EXPECT_EQ(ui.m_nCheck, c.checked);
        EXPECT_EQ(w_->host.calls, c.windowCalls);
    }
    // Each command checks in its own range only.
    const std::pair<int, std::pair<int, int>> ranges[] = {
        {ID_DIM_VERTEX, {24, 25}},     {ID_DIM_DISTANCE_X, {38, 40}},
        {ID_DIM_DISTANCE_Y, {42, 44}}, {ID_DIM_DISTANCE_Z, {46, 48}},
        {ID_DIM_ANGLE, {27, 30}},      {ID_DIM_3_VERTICES_RADIUS, {32, 35}},
    };
    // No Fresh inside the sweep, so window calls accumulate here but are not checked; for example
    // ID_DIM_ANGLE is unchecked at 26 and 31 and checked from 27 to 30, and every command is
    // unchecked at 20 to 22.
    for (const auto& [id, range] : ranges)
        for (int mode = 19; mode <= 49; ++mode) {
            SCOPED_TRACE(std::to_string(id) + " in mode " + std::to_string(mode));
            g_nInteractionMode = mode;
            const bool own = mode >= range.first && mode <= range.second;
            EXPECT_EQ(State(id).m_nCheck, own ? 1 : 0);
        }
}

TEST_F(DimensionCommandTest, EdgeJobStatesAndTheEndDimensioningWindow) {
    struct Case {
        const char* name;
        bool empty;
        int flag;
        bool enabled;
        int checked;
        std::vector<int> windowCalls;
    };
    const Case cases[] = {
        {"empty scene", true, 1, false, 0, {}},
        {"job runs", false, 1, true, 1, {1}},
        {"no job", false, 0, true, 0, {}},
    };
    // Both edge commands run through the same three cases: an empty scene disables the command
    // even while its job runs and leaves the window alone, and a running job is checked and shows
    // the window once.
    for (const auto& [id, job] : {std::pair{ID_DIM_STRAIGHT_EDGE, EdgeJob::kDimensionStraightEdge},
                                  std::pair{ID_DIM_ARC_EDGE, EdgeJob::kDimensionArcEdge}})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(id) + " " + c.name);
            Fresh();
            w_->pane.sceneEmpty = c.empty;
            g_EdgeJob = c.flag ? job : EdgeJob::kNone;
            const CmdUI ui = State(id);
            EXPECT_EQ(ui.m_bEnabled, c.enabled);
            EXPECT_EQ(ui.m_nCheck, c.checked);
            EXPECT_EQ(w_->host.calls, c.windowCalls);
        }
}

TEST_F(DimensionCommandTest, VisibleAndDeleteAllStates) {
    // Dimensions start visible; toggling clears the flag, redraws once and unchecks the entry.
    EXPECT_EQ(State(ID_DIM_VISIBLE).m_nCheck, 1);
    w_->commands.ExecuteCommand(ID_DIM_VISIBLE);
    EXPECT_EQ(g_bDimensionsVisible, 0);
    EXPECT_EQ(w_->pane.redraws, 1);
    EXPECT_EQ(State(ID_DIM_VISIBLE).m_nCheck, 0);
    EXPECT_TRUE(State(ID_DIM_DELETE_ALL).m_bEnabled);

    w_->pane.sceneEmpty = true;
    EXPECT_FALSE(State(ID_DIM_VISIBLE).m_bEnabled);
    EXPECT_FALSE(State(ID_DIM_DELETE_ALL).m_bEnabled);

    // A scene with notes (not empty) but a document without dimensions.
    w_->pane.sceneEmpty = false;
    // Removes the dimensions only, so Visible keeps its enabled state from the non-empty scene
    // while Delete All has nothing to delete; the world's dimension pointers are stale from here.
    w_->doc.m_graphObjList.DeleteAllDimensions();
    EXPECT_FALSE(State(ID_DIM_DELETE_ALL).m_bEnabled);
    EXPECT_TRUE(State(ID_DIM_VISIBLE).m_bEnabled);
}

TEST_F(DimensionCommandTest, DeleteAllAsksFirstAndLeavesNoChoiceBehind) {
    // Answering No keeps all four dimensions, leaves the explorer rows and the modified flag
    // alone, and the box shows its question exactly once.
    answer_ = kx::IDNO;
    w_->Choose(w_->arc);
    w_->commands.ExecuteCommand(ID_DIM_DELETE_ALL);
    EXPECT_EQ(boxes_, std::vector<std::string>{"Delete all dimensions?"});
    EXPECT_EQ(w_->doc.m_graphObjList.GetCount(), 4);
    EXPECT_EQ(w_->host.removedAll, 0);
    EXPECT_FALSE(w_->doc.IsModified());

    answer_ = kx::IDYES;
    // Answering Yes empties the list, marks the document modified, clears the explorer rows once,
    // redraws once, and drops the popup choice so the deleted arc is no longer held.
    w_->commands.ExecuteCommand(ID_DIM_DELETE_ALL);
    EXPECT_EQ(w_->doc.m_graphObjList.GetCount(), 0);
    EXPECT_TRUE(w_->doc.IsModified());
    EXPECT_EQ(w_->host.removedAll, 1);
    EXPECT_EQ(w_->pane.redraws, 1);
    EXPECT_EQ(w_->pane.ChosenForPopup().object, nullptr);
}

TEST_F(DimensionCommandTest, EndDimensioningEndsEveryJobAndAStraightEdgeJobHoversAgain) {
    w_->commands.ExecuteCommand(ID_DIM_STRAIGHT_EDGE);
    // Called for its side effect: the update handler of a running edge job shows the End
    // Dimensioning window.
    State(ID_DIM_STRAIGHT_EDGE);
    EXPECT_TRUE(w_->host.endShown);
    w_->control.OnMouseMove(20, 10);
    EXPECT_EQ(w_->pane.Hover().edgeHighlightShown, 1);
    // (20, 10) is inside PickSegment's span, so the press takes the straight edge.
    Click(w_->control, 20, 10); // the edge: the job waits for the label
    EXPECT_EQ(g_StraightEdgeDimensionStep, EdgeDimensionStep::kLabel);
    EXPECT_EQ(w_->pane.Hover().edgeHighlightShown, 0);

    // One call resets every job flag and both edge steps, turns picking off, hides the window and
    // clears the prompt, with one redraw.
    EndDimensioning(&w_->pane);
    EXPECT_EQ(g_EdgeJob, EdgeJob::kNone);
    EXPECT_EQ(g_StraightEdgeDimensionStep, EdgeDimensionStep::kEdge);
    EXPECT_EQ(g_ArcEdgeDimensionStep, EdgeDimensionStep::kEdge);
    EXPECT_EQ(g_nInteractionMode, MODE_NONE);
    EXPECT_EQ(g_bPickingActive, 0);
    EXPECT_FALSE(w_->host.endShown);
    EXPECT_EQ(w_->host.prompt, "") << "the job's prompt stays after it ended";
    EXPECT_EQ(w_->pane.redraws, 1);

    w_->commands.ExecuteCommand(ID_DIM_STRAIGHT_EDGE);
    // Back at its edge step, the restarted job highlights the edge again one pixel further along.
    w_->control.OnMouseMove(21, 10);
    EXPECT_EQ(w_->pane.Hover().edgeHighlightShown, 1);
    EXPECT_EQ(w_->doc.m_graphObjList.GetCount(), 4); // no dimension was made
}

// Points on the circle of radius 5 about (2, 3) in z = 0, from 0 degrees in steps.
std::vector<float> CirclePoints(double step, int count) {
    std::vector<float> points;
    // Point k sits at k * step degrees, turned to radians through acos(-1) = pi: step 10 with 36
    // points ends at 350 degrees, with 37 it returns to 360, the first point again, and 19 points
    // end at 180.
    for (int k = 0; k < count; ++k) {
        const double a = step * k * std::acos(-1.0) / 180;
        points.insert(points.end(), {static_cast<float>(2 + 5 * std::cos(a)),
                                     static_cast<float>(3 + 5 * std::sin(a)), 0.0f});
    }
    return points;
}

TEST_F(DimensionCommandTest, AnArcEdgeOfAWholeCircleGivesAWholeCirclesDimension) {
    struct Case {
        const char* name;
        std::vector<float> run;
        int fullCircle;
    };
    // Traced gaps: 35 points of 10 degrees end at 340, a 20 degree gap, two steps; 37 points of
    // 9.5 degrees end at 342, an 18 degree gap, wider than the 9.5 degree step. Only the two runs
    // that close up count as whole circles.
    const Case cases[] = {
        {"a circle listed once round", CirclePoints(10, 36), 1},
        {"a circle back at its first point", CirclePoints(10, 37), 1},
        {"a half circle", CirclePoints(10, 19), 0},
        {"an arc two steps short of a circle", CirclePoints(10, 35), 0},
        {"an arc whose gap is wider than its steps", CirclePoints(9.5, 37), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same world serves every case; the EndDimensioning at the end of each pass resets the
        // job for the next.
        w_->pane.arc = c.run;
        w_->commands.ExecuteCommand(ID_DIM_ARC_EDGE);
        w_->control.OnMouseMove(300, 500);
        Click(w_->control, 300, 500); // the edge: the job waits for the label
        Click(w_->control, 600, 150);
        // The head of the list is taken as the dimension just made; the world's own dimensions
        // were appended at the tail, and the assertions reject a head that is not a new arc
        // dimension.
        auto* made = dynamic_cast<FKalvexArcDim*>(w_->doc.m_graphObjList.m_pHead->m_pObject);
        ASSERT_NE(made, nullptr);
        ASSERT_NE(made, w_->arc);
        EXPECT_EQ(made->m_bFullCircle, c.fullCircle);
        EXPECT_NEAR(made->ComputeArc().radius, 5, 1e-4);
        EndDimensioning(&w_->pane);
    }
}

// An edge dimension highlights the edge under the cursor only while it waits for its edge: once
// the edge is kept, moves over edges show nothing until the label is placed.
TEST_F(DimensionCommandTest, AnEdgeDimensionWaitingForItsLabelHighlightsNoEdge) {
    struct Case {
        const char* name;
        int id;
        int x, y; // over the edge
        // A pointer to the HoverDrawings flag this case reads, so one loop checks the straight
        // highlight and the arc highlight.
        int HoverDrawings::*shown;
    };
    const Case cases[] = {
        {"straight edge", ID_DIM_STRAIGHT_EDGE, 20, 10, &HoverDrawings::edgeHighlightShown},
        {"arc edge", ID_DIM_ARC_EDGE, 300, 500, &HoverDrawings::arcHighlightShown},
    };
    // A half circle, so the arc case's pick at row 500 has points to return.
    w_->pane.arc = CirclePoints(10, 19);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w_->commands.ExecuteCommand(c.id);
        w_->control.OnMouseMove(c.x, c.y);
        EXPECT_EQ(w_->pane.Hover().*c.shown, 1);
        Click(w_->control, c.x, c.y); // the edge: the job waits for the label
        // Every one of these moves stays over the edge, columns 21 to 23 of row 10 or anywhere on
        // row 500, yet no highlight appears.
        for (int dx : {1, 2, 3})
            w_->control.OnMouseMove(c.x + dx, c.y);
        EXPECT_EQ(w_->pane.Hover().*c.shown, 0);
        Click(w_->control, 600, 150); // the label
        // Once the label is placed the job is waiting for an edge again, so the same point
        // highlights once more.
        w_->control.OnMouseMove(c.x, c.y);
        EXPECT_EQ(w_->pane.Hover().*c.shown, 1);
        EndDimensioning(&w_->pane);
    }
}

TEST_F(DimensionCommandTest, EndDimensioningEndsAVertexJob) {
    w_->commands.ExecuteCommand(ID_DIM_ANGLE);
    // Forced to the angle's third step, to show End Dimensioning ends a job beyond its first step
    // too.
    g_nInteractionMode = MODE_DIMANGLE_THIRD;
    EndDimensioning(&w_->pane);
    EXPECT_EQ(g_nInteractionMode, MODE_NONE);
    EXPECT_EQ(g_bPickingActive, 0);
    EXPECT_FALSE(State(ID_DIM_ANGLE).m_nCheck);
}

TEST_F(DimensionCommandTest, FlipTwiceRestoresTheArc) {
    w_->Choose(w_->arc);
    // Compared with the starting value rather than a constant; each flip redraws, two in all.
    const int flip = w_->arc->m_bFlip;
    w_->commands.ExecuteCommand(ID_DIM_FLIP_ARC);
    EXPECT_EQ(w_->arc->m_bFlip, flip ? 0 : 1);
    w_->commands.ExecuteCommand(ID_DIM_FLIP_ARC);
    EXPECT_EQ(w_->arc->m_bFlip, flip);
    EXPECT_EQ(w_->pane.redraws, 2);
}

TEST_F(DimensionCommandTest, MovesInTheTopView) {
    // (600, 150) is (12, 10.5) in the plane; the depth is the label's own, except the angle's,
    // which goes down the line of sight onto its plane z = x + y.
    const std::vector<std::pair<int, Point>> expected = {
        {ID_DIM_MOVE_DISTANCE, {12, 10.5f, 7}},
        {ID_DIM_MOVE_VERTEX, {12, 10.5f, 4}},
        {ID_DIM_MOVE_ANGLE, {12, 10.5f, 22.5f}},
        {ID_DIM_MOVE_ARC, {12, 10.5f, 0}},
    };
    for (const auto& [command, label] : expected) {
        SCOPED_TRACE(command);
        Fresh();
        // Built after Fresh, from whatever w_ then holds, so each command is paired with a
        // dimension of its own kind.
        const std::map<int, FKalvexDimension*> kinds = {{ID_DIM_MOVE_DISTANCE, w_->distance},
                                                        {ID_DIM_MOVE_VERTEX, w_->vertex},
                                                        {ID_DIM_MOVE_ANGLE, w_->angle},
                                                        {ID_DIM_MOVE_ARC, w_->arc}};
        FKalvexDimension* moved = kinds.at(command);
        w_->Choose(moved);
        w_->commands.ExecuteCommand(command);
        EXPECT_EQ(w_->host.prompt, "New dimension position");
        // The command only arms the move; the label changes on the next press, with one marker and
        // one redraw, and the prompt is then cleared.
        EXPECT_TRUE(w_->control.IsWaitingForClick());
        Click(w_->control, 600, 150);
        ExpectPoint(Label(moved), label);
        EXPECT_FALSE(w_->control.IsWaitingForClick());
        EXPECT_EQ(w_->host.prompt, "");
        EXPECT_EQ(w_->pane.markers, 1);
        EXPECT_EQ(w_->pane.redraws, 1);
    }
}

TEST_F(DimensionCommandTest, TheLabelsPopupStartsAMoveThatKeepsItsPrompt) {
    // `picked` answers the press at (100, 100), and the scripted choice routes
    // ID_DIM_MOVE_DISTANCE through the commands, so the popup alone arms the move.
    w_->pane.picked = w_->distance;
    w_->host.choice = ID_DIM_MOVE_DISTANCE;
    w_->control.OnRButtonDown(100, 100);
    EXPECT_EQ(w_->host.shownMenu, "RButtonDistanceDimMenu");
    EXPECT_EQ(w_->pane.ChosenForPopup().object, w_->distance);
    EXPECT_EQ(w_->host.prompt, "New dimension position");
    Click(w_->control, 600, 150);
    ExpectPoint(Label(w_->distance), {12, 10.5f, 7});
}

TEST_F(DimensionCommandTest, AMoveCommandOfAnotherKindMovesNothing) {
    w_->Choose(w_->vertex);
    // The chosen object is a vertex dimension, so neither the distance nor the arc move arms a
    // click.
    w_->commands.ExecuteCommand(ID_DIM_MOVE_DISTANCE);
    w_->commands.ExecuteCommand(ID_DIM_MOVE_ARC);
    EXPECT_FALSE(w_->control.IsWaitingForClick());
}

TEST_F(DimensionCommandTest, AnAngleSeenEdgeOnTakesItsLabelSquareOntoThePlane) {
    // The plane y = 0 holds the line of sight of the Top view.
    const float p1[3] = {1, 0, 0}, v[3] = {0, 0, 0}, p3[3] = {0, 0, 1}, l[3] = {1, 1, 2};
    w_->angle->SetGeometry(p1, v, p3, l);
    w_->Choose(w_->angle);
    w_->commands.ExecuteCommand(ID_DIM_MOVE_ANGLE);
    Click(w_->control, 600, 150);
    ExpectPoint(Label(w_->angle), {12, 0, 2});
}

TEST_F(DimensionCommandTest, TheReleaseOfTheMovesPressStartsNothing) {
    // A vertex dimension job waits for its vertex, and the press lands on one.
    w_->commands.ExecuteCommand(ID_DIM_VERTEX);
    // The press of the move lands on a vertex the vertex job would take; the mode stays
    // MODE_DIMVERTEX_PICK afterwards, so the job did not take it.
    w_->pane.vertices[{600, 150}] = {3, 3, 3};
    w_->Choose(w_->distance);
    w_->commands.ExecuteCommand(ID_DIM_MOVE_DISTANCE);
    Click(w_->control, 600, 150);
    ExpectPoint(Label(w_->distance), {12, 10.5f, 7});
    EXPECT_EQ(g_nInteractionMode, MODE_DIMVERTEX_PICK);
}

TEST_F(DimensionCommandTest, EscOrTheRightButtonGivesUpAMove) {
    for (const bool esc : {true, false}) {
        SCOPED_TRACE(esc ? "Esc" : "right button");
        Fresh();
        w_->Choose(w_->distance);
        w_->commands.ExecuteCommand(ID_DIM_MOVE_DISTANCE);
        // CancelWaitingClick reports true when a move was waiting; either way the prompt is
        // cleared and the later press leaves the label at (5, 5, 7).
        if (esc)
            EXPECT_TRUE(w_->control.CancelWaitingClick());
        else
            w_->control.OnRButtonDown(600, 150);
        EXPECT_FALSE(w_->control.IsWaitingForClick());
        EXPECT_EQ(w_->host.prompt, "");
        Click(w_->control, 600, 150);
        ExpectPoint(Label(w_->distance), {5, 5, 7});
    }
}

TEST_F(DimensionCommandTest, OnlyAPressInTheMovesOwnPaneEndsIt) {
    // A second pane and controller on the same document; its press leaves the first pane's move
    // waiting and the label where it was.
    DimensionPane other(&w_->doc);
    InteractionController otherControl(other);
    w_->Choose(w_->distance);
    w_->commands.ExecuteCommand(ID_DIM_MOVE_DISTANCE);
    Click(otherControl, 600, 150);
    ExpectPoint(Label(w_->distance), {5, 5, 7});
    EXPECT_TRUE(w_->control.IsWaitingForClick());
}

TEST_F(DimensionCommandTest, ADimensionDeletedWhileChosenOrMovedIsNotTouched) {
    // Deleted between the popup and its command.
    w_->Choose(w_->arc);
    // Only m_nNumber is read, before the deletion; afterwards neither Flip nor Move redraws or
    // arms a click.
    w_->doc.m_graphObjList.DeleteDimension(w_->arc->m_nNumber);
    w_->commands.ExecuteCommand(ID_DIM_FLIP_ARC);
    w_->commands.ExecuteCommand(ID_DIM_MOVE_ARC);
    EXPECT_FALSE(w_->control.IsWaitingForClick());
    EXPECT_EQ(w_->pane.redraws, 0);

    // Deleted while its move waits: the press is an ordinary press.
    w_->Choose(w_->angle);
    w_->commands.ExecuteCommand(ID_DIM_MOVE_ANGLE);
    // The angle is deleted while its move waits: the press arms nothing and draws no marker, and
    // the list keeps only the distance and vertex dimensions, two of the four.
    w_->doc.m_graphObjList.DeleteDimension(w_->angle->m_nNumber);
    Click(w_->control, 600, 150);
    EXPECT_FALSE(w_->control.IsWaitingForClick());
    EXPECT_EQ(w_->pane.markers, 0);
    EXPECT_EQ(w_->doc.m_graphObjList.GetCount(), 2);
}

TEST_F(DimensionCommandTest, AMoveThatAnotherCommandReplacedMovesNothing) {
    w_->Choose(w_->distance);
    w_->commands.ExecuteCommand(ID_DIM_MOVE_DISTANCE);
    // Starting the angle job drops the waiting move, so the following press leaves the distance
    // label at (5, 5, 7).
    w_->commands.ExecuteCommand(ID_DIM_ANGLE);
    Click(w_->control, 600, 150);
    ExpectPoint(Label(w_->distance), {5, 5, 7});
    EXPECT_FALSE(w_->control.IsWaitingForClick());
}

} // namespace
