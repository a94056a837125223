// The measurements without a window: the result texts, the radius circle, the arc list, the
// commands' modes and flags, their update handlers and the hover state machine, on a scripted
// pane whose picks answer from tables and whose hover items land in an overlay list.
#include "viewer/tests/ViewerTestSupport.h"
#include "viewer/view/tests/QuietPane.h"
#include "viewer/view/tests/RecordingSceneGraph.h"

#include "viewer/core/CommandIds.h"
#include "viewer/core/CommandTarget.h"
#include "viewer/core/Measurement.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/view/interaction/InteractionController.h"
#include "viewer/view/jobs/MeasureCommands.h"
#include "viewer/view/panebase/ViewHost.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <optional>

namespace {

using Point = std::array<float, 3>;

// A flat part of 10 x 20 mm.
class FlatPartSceneGraph : public RecordingSceneGraph {
public:
    // The box runs from (5, -10, 2) to (15, 10, 2): 10 wide, 20 deep and flat. These are the DX,
    // DY and DZ the extent texts expect.
    HRESULT GetBoundBox(LONG, FLOAT* lo, FLOAT* hi, LONG* errCode) override {
        const float a[3] = {5, -10, 2}, b[3] = {15, 10, 2};
        for (int i = 0; i < 3; ++i)
            lo[i] = a[i], hi[i] = b[i];
        *errCode = 1;
        return S_OK;
    }
};

// A pane whose picks answer from tables keyed by the window x alone; the y argument is ignored
// throughout.
class HoverPane : public QuietPane {
public:
    // An 800 x 600 viewport is given to the camera, since the pane is never shown and has no real
    // size.
    explicit HoverPane(CMyKalvexDoc* doc) : QuietPane(doc) {
        Camera().m_dViewportWidth = 800;
        Camera().m_dViewportHeight = 600;
    }

    // An x found in the table copies both endpoints and answers 1; any other x answers 0 and
    // leaves the outputs untouched.
    int PickSegment(int x, int, float* start, float* end) override {
        const auto found = segments.find(x);
        if (found == segments.end())
            return 0;
        std::copy_n(found->second.first.data(), 3, start);
        std::copy_n(found->second.second.data(), 3, end);
        return 1;
    }
    // All arcs share the one arcCentre; only the point list differs per x.
    int PickArc(int x, int, float* centre, std::vector<float>* points) override {
        const auto found = arcs.find(x);
        if (found == arcs.end())
            return 0;
        std::copy_n(arcCentre.data(), 3, centre);
        *points = found->second;
        return 1;
    }
    // Answers 2 for a vertex marked hidden, 1 for a visible one and 0 where there is none.
    int HoverVertex(int x, int, float* out) override {
        const auto found = vertices.find(x);
        if (found == vertices.end())
            return 0;
        std::copy_n(found->second.first.data(), 3, out);
        return found->second.second ? 2 : 1;
    }
    // A model point lands at (10 x, 10 y).
    void ProjectToWindow(const float* p, int* out) override {
        // Rounding rather than truncation keeps, say, 0.999 at pixel 10. For example, (1, 1, 0)
        // lands at (10, 10), which the vertex-marker test checks.
        out[0] = static_cast<int>(std::lround(10 * p[0]));
        out[1] = static_cast<int>(std::lround(10 * p[1]));
    }

    void DrawPickMarker(float, float, float) override { ++markers; }
    void DrawPickLine(float, float, float, float, float, float) override { ++lines; }
    void DrawPickPolyline(int count, const double*, const double*, const double*) override {
        polyline = count;
    }
    // A repaint wipes the overlay and tells the pane to forget its hover drawings, so the overlay
    // and the hover state agree that nothing is shown.
    void RedrawNow() override {
        ++redraws;
        overlays.Clear();
        ForgetHoverDrawings();
    }
    // Showing adds only items not already listed, so a repeated show creates no duplicates; hiding
    // removes each listed item.
    void ShowHoverItems(const std::vector<OverlayItem>& items, bool show) override {
        for (const OverlayItem& item : items)
            if (show && !overlays.Contains(item))
                overlays.Add(item);
            else if (!show)
                overlays.Remove(item);
    }

    std::map<int, std::pair<Point, Point>> segments;
    std::map<int, std::vector<float>> arcs;
    Point arcCentre{0, 0, 0};
    std::map<int, std::pair<Point, bool>> vertices; // bool: hidden
    OverlayList overlays;
    int markers = 0, lines = 0, polyline = 0;
};

// Records the last prompt and measurement text. shown is -1 until a call touches it, then 0 for
// hidden and 1 for shown; setting a measurement text also counts as showing it.
class RecordingHost : public ViewHost {
public:
    void SetDragName(const std::string&) override {}
    void ShowPrompt(const std::string& text) override { prompt = text; }
    void SetMeasurementText(const std::string& text) override {
        measurement = text;
        shown = 1;
    }
    void ShowMeasurementOutput(int show) override { shown = show; }
    bool IsMeasurementOutputVisible() override { return shown == 1; }
    void ShowEndDimensioning(int) override {}
    bool IsEndDimensioningVisible() override { return false; }
    std::optional<NoteEntry> AskNote() override { return std::nullopt; }
    void UpdateCommand(CmdUI&) override {}
    void RouteCommand(int) override {}
    int TrackPopupMenu(const PopupMenu&, int, int) override { return 0; }

    std::string prompt, measurement;
    int shown = -1;
};

// Members are built in declaration order: the scene graph and document exist before the pane that
// takes &doc_, and the pane exists before the controller that takes it.
class MeasureTest : public ViewerFixture {
protected:
    // The view host is installed before the measure commands are registered on pane_, and every
    // test starts in the top view.
    void SetUp() override {
        ViewerFixture::SetUp();
        doc_.m_pSceneGraph = &sg_;
        pane_.Camera().m_nViewType = kViewTop;
        InstallViewHost(&host_);
        AddMeasureCommands(commands_, pane_);
    }
    // The host is removed and the document unhooked from the scene graph before the members they
    // point to are destroyed.
    void TearDown() override {
        InstallViewHost(nullptr);
        doc_.m_pSceneGraph = nullptr;
        ViewerFixture::TearDown();
    }
    // Runs the command's update handler and returns the filled CmdUI, whose enabled and check
    // fields the tests read.
    CmdUI Update(int id) {
        CmdUI ui(id);
        commands_.UpdateCommand(ui);
        return ui;
    }

    FlatPartSceneGraph sg_;
    CMyKalvexDoc doc_;
    HoverPane pane_{&doc_};
    RecordingHost host_;
    CommandTarget commands_;
    InteractionController control_{pane_};
};

TEST_F(MeasureTest, ResultTextsFollowDigitsAndUnit) {
    // Static so the capture-less lambdas below can name it.
    static const float centre[3] = {25.4f, 0, -50.8f};
    struct Case {
        int digits, unit;
        std::function<std::string()> make;
        std::string expected;
    };
    const auto extent = [] { return SceneExtentText(10, 20, 0); };
    const auto edge = [] { return StraightEdgeText(25.4f); };
    // The digit count and unit are globals read when the text is made. For example, 25.4 mm at
    // unit 1 with 4 digits gives 1.0000 in, and 20 mm gives 0.787 in, shown as 0.79 at 2 digits.
    const Case cases[] = {
        {2, 0, extent, " Extent:  DX = 10.00 mm,  DY = 20.00 mm,  DZ = 0.00 mm"},
        {2, 1, extent, " Extent:  DX = 0.39 in,  DY = 0.79 in,  DZ = 0.00 in"},
        {4, 1, edge, "Length = 1.0000 in"},
        {1, 0, edge, "Length = 25.4 mm"},
        {1, 0, [] { return ArcEdgeText(5, centre); },
         " Radius = 5.0 mm, Center = (25.4, 0.0, -50.8)"},
        {3, 1, [] { return ArcEdgeText(25.4f, centre); },
         " Radius = 1.000 in, Center = (1.000, 0.000, -2.000)"},
    };
    for (const Case& c : cases) {
        g_nNumberOfDigits = c.digits;
        g_nUnitOfMeasure = c.unit;
        EXPECT_EQ(c.make(), c.expected);
    }
}

TEST_F(MeasureTest, SceneExtentDrawsTheBoxEverywhereAndShowsItsSize) {
    // The test starts midway through a two-vertex measure, with picking on and an edge job set, to
    // show that the command clears all three.
    g_nNumberOfDigits = 2;
    g_nInteractionMode = MODE_DIST2V_SECOND;
    g_bPickingActive = 1;
    g_EdgeJob = EdgeJob::kDimensionArcEdge;
    commands_.ExecuteCommand(ID_MEASURE_SCENE_EXTENT);
    EXPECT_EQ(host_.measurement, " Extent:  DX = 10.00 mm,  DY = 20.00 mm,  DZ = 0.00 mm");
    // Twelve lines: one per edge of the bounding box.
    EXPECT_EQ(pane_.lines, 12);
    EXPECT_EQ(g_nInteractionMode, MODE_SCENE_EXTENT);
    EXPECT_EQ(g_bPickingActive, 0);
    EXPECT_EQ(g_EdgeJob, EdgeJob::kNone);
    EXPECT_EQ(pane_.redraws, 0);
    EXPECT_EQ(Update(ID_MEASURE_SCENE_EXTENT).m_nCheck, 1);

    // On an empty scene it measures nothing.
    pane_.sceneEmpty = true;
    // Cleared so that the empty-scene run is seen to write nothing.
    host_.measurement.clear();
    commands_.ExecuteCommand(ID_MEASURE_SCENE_EXTENT);
    EXPECT_EQ(host_.measurement, "");
}

// Cases include a negative and a non-unit normal; nl rescales the dot products, so they are
// compared as lengths.
TEST_F(MeasureTest, RadiusCircleStartsAtTheFirstPointInThePlane) {
    struct Case {
        Point p, c, n;
    };
    const Case cases[] = {
        {{3, 4, 0}, {0, 0, 0}, {0, 0, 1}},
        {{-1, 2, 7}, {-1, 0, 7}, {0, 0, -1}},
        {{1, 0, 0}, {0, 1, 1}, {1, 1, 0}},
        {{2, 2, 1}, {1, 1, 1}, {1, -1, 0.5f}},
    };
    for (const Case& c : cases) {
        double points[kRadiusCirclePoints][3];
        RadiusCirclePoints(c.p.data(), c.c.data(), c.n.data(), points);
        // For the first case, hypot(3, 4, 0) gives a radius of 5.
        const double radius = std::hypot(c.p[0] - c.c[0], c.p[1] - c.c[1], c.p[2] - c.c[2]);
        const double nl = std::hypot(c.n[0], c.n[1], c.n[2]);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(points[0][k], c.p[k], 1e-5);
            // Point 72 equals point 0, and point 18 is tested as a quarter turn, so the circle is
            // read as 72 steps; the test needs at least 73 entries.
            EXPECT_NEAR(points[72][k], c.p[k], 1e-5);
        }
        for (const auto& q : points) {
            const double d[3] = {q[0] - c.c[0], q[1] - c.c[1], q[2] - c.c[2]};
            EXPECT_NEAR(std::hypot(d[0], d[1], d[2]), radius, 1e-5);
            // The dot product of (q - c) with n, divided by |n|, is q's distance from the circle's
            // plane, which must be 0.
            EXPECT_NEAR((d[0] * c.n[0] + d[1] * c.n[1] + d[2] * c.n[2]) / nl, 0, 1e-5);
        }
        // The 18th point lies a quarter turn on, right-handed about n: (p - c) x (q - c) along n.
        const double a[3] = {points[0][0] - c.c[0], points[0][1] - c.c[1], points[0][2] - c.c[2]};
        const double b[3] = {points[18][0] - c.c[0], points[18][1] - c.c[1],
                             points[18][2] - c.c[2]};
        const double cross[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                                 a[0] * b[1] - a[1] * b[0]};
        // At a quarter turn, (p - c) x (q - c) has length r squared and points along n; for r = 5,
        // the dot product with the unit normal must be 25.
        EXPECT_NEAR((cross[0] * c.n[0] + cross[1] * c.n[1] + cross[2] * c.n[2]) / nl,
                    radius * radius, 1e-4);
    }
}

// The first float is a point count and the rest are x, y, z triples. A count of 2.8 yields three
// points (9 floats) and 1.8 yields two (6). A count of 0.8, a negative count, NaN or a huge count,
// and a null list, all yield nothing.
TEST_F(MeasureTest, ArcListsOfFewerThanTwoPointsAreNoArc) {
    struct Case {
        std::vector<float> list;
        size_t floats;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {{2.8f, 0, 0, 0, 1, 0, 0, 1, 1, 0}, 9},
        {{1.8f, 0, 0, 0, 1, 0, 0}, 6},
        {{0.8f, 0, 0, 0}, 0},
        {{-0.2f}, 0},
        {{nan}, 0},
        {{3.0e9f}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeArcPoints(c.list.data()).size(), c.floats) << c.list[0];
    EXPECT_TRUE(DecodeArcPoints(nullptr).empty());
}

// Each picking command is run from both picking states to show that its mode, prompt, shown output
// and cleared edge job do not depend on the state it started from. Measure 2 Points ends with
// picking off; the others end with it on.
TEST_F(MeasureTest, PickingCommandsEnterTheirModesAndEndTheEdgeJob) {
    struct Case {
        int id, mode, picking;
        const char* prompt;
    };
    const Case cases[] = {
        {ID_MEASURE_VERTEX, MODE_VERTEX_COORD, 1, "Pick vertex"},
        {ID_MEASURE_2_VERTICES, MODE_DIST2V_FIRST, 1, "Pick first vertex"},
        {ID_MEASURE_ANGLE, MODE_ANGLE_FIRST, 1, "Pick first vertex"},
        {ID_MEASURE_3_VERTICES_RADIUS, MODE_RADIUS_FIRST, 1, "Pick first vertex on the arc"},
        {ID_MEASURE_2_POINTS, MODE_DIST2P, 0, "First point"},
    };
    for (const Case& c : cases) {
        for (int picking : {0, 1}) {
            g_bPickingActive = picking;
            g_EdgeJob = picking ? EdgeJob::kMeasureArcEdge : EdgeJob::kDimensionStraightEdge;
            // Reset before each run, so the shown value and the redraw count come from this
            // command alone.
            host_.shown = 0;
            pane_.redraws = 0;
            commands_.ExecuteCommand(c.id);
            EXPECT_EQ(g_nInteractionMode, c.mode) << c.id;
            EXPECT_EQ(g_bPickingActive, c.picking) << c.id;
            EXPECT_EQ(host_.prompt, c.prompt);
            EXPECT_EQ(host_.shown, 1);
            EXPECT_EQ(g_EdgeJob, EdgeJob::kNone);
            // The views are drawn again only when picking changed.
            EXPECT_EQ(pane_.redraws, picking == c.picking ? 0 : 1) << c.id;
        }
    }
    // Pick Arc touches neither picking nor the edge job.
    g_bPickingActive = 1;
    g_EdgeJob = EdgeJob::kMeasureArcEdge;
    commands_.ExecuteCommand(ID_PICK_ARC);
    EXPECT_EQ(g_nInteractionMode, MODE_PICK_ARC);
    EXPECT_EQ(host_.prompt, "Pick arc");
    EXPECT_EQ(g_bPickingActive, 1);
    EXPECT_EQ(g_EdgeJob, EdgeJob::kMeasureArcEdge);
}

// Each edge measure is started from each edge job, its own included. It ends the two-vertex mode
// and picking, takes over the job, keeps the output shown and checks its menu item.
TEST_F(MeasureTest, EdgeMeasuresExcludeEveryOtherJob) {
    struct Case {
        int id;
        EdgeJob job;
        const char* prompt;
    };
    const Case cases[] = {
        {ID_MEASURE_STRAIGHT_EDGE, EdgeJob::kMeasureStraightEdge, "Pick straight edge"},
        {ID_MEASURE_ARC_EDGE, EdgeJob::kMeasureArcEdge, "Pick arc/circle edge"},
    };
    for (const Case& c : cases)
        // 2 Vertices Distance runs, and so does every other edge job in turn.
        for (EdgeJob before : {EdgeJob::kMeasureStraightEdge, EdgeJob::kMeasureArcEdge,
                               EdgeJob::kDimensionStraightEdge, EdgeJob::kDimensionArcEdge}) {
            g_nInteractionMode = MODE_DIST2V_SECOND;
            g_bPickingActive = 1;
            g_EdgeJob = before;
            host_.shown = 1;
            commands_.ExecuteCommand(c.id);
            EXPECT_EQ(g_nInteractionMode, MODE_NONE);
            EXPECT_EQ(g_bPickingActive, 0);
            EXPECT_EQ(g_EdgeJob, c.job);
            EXPECT_EQ(host_.shown, 1);
            EXPECT_EQ(host_.prompt, c.prompt);
            EXPECT_EQ(Update(c.id).m_nCheck, 1);
        }
}

// straightEdge 1 sets a straight-edge measure as the current job. For example, Measure 2 Points
// outside its mode hides the output when idle (0), but shows it (1) while an edge measure runs.
TEST_F(MeasureTest, UpdateHandlersGreyCheckAndShowTheOutputWindow) {
    struct Case {
        const char* what;
        int id;
        bool empty;
        int mode, twoPointCut, viewType, straightEdge;
        bool enabled;
        int check, shown; // shown: the output window afterwards (-1 untouched)
    };
    const Case cases[] = {
        {"empty scene", ID_MEASURE_VERTEX, true, MODE_VERTEX_COORD, 0, kViewTop, 0, false, 0, 0},
        {"own mode", ID_MEASURE_VERTEX, false, MODE_VERTEX_COORD, 0, kViewTop, 0, true, 1, -1},
        {"other mode", ID_MEASURE_ANGLE, false, MODE_VERTEX_COORD, 0, kViewTop, 0, true, 0, -1},
        {"angle step", ID_MEASURE_ANGLE, false, MODE_ANGLE_THIRD, 0, kViewTop, 0, true, 1, -1},
        {"idle", ID_MEASURE_2_VERTICES, false, MODE_NONE, 0, kViewTop, 0, true, 0, 0},
        {"two-point cut", ID_MEASURE_3_VERTICES_RADIUS, false, MODE_NONE, 1, kViewTop, 0, false, 0,
         0},
        {"2 points in top", ID_MEASURE_2_POINTS, true, MODE_DIST2P, 0, kViewTop, 0, true, 1, 1},
        {"2 points in iso", ID_MEASURE_2_POINTS, false, MODE_NONE, 0, kViewIso, 0, false, 0, 0},
        {"2 points idle", ID_MEASURE_2_POINTS, false, MODE_NONE, 0, kViewFront, 0, true, 0, 0},
        {"2 points beside an edge measure", ID_MEASURE_2_POINTS, false, MODE_NONE, 0, kViewFront, 1,
         true, 0, 1},
        {"2 points in the cut", ID_MEASURE_2_POINTS, false, MODE_NONE, 1, kViewTop, 0, false, 0, 0},
        {"straight edge in the cut", ID_MEASURE_STRAIGHT_EDGE, false, MODE_NONE, 1, kViewTop, 1,
         false, 0, -1},
        {"arc edge in the cut", ID_MEASURE_ARC_EDGE, false, MODE_NONE, 1, kViewTop, 0, true, 0, -1},
        {"extent on show", ID_MEASURE_SCENE_EXTENT, false, MODE_SCENE_EXTENT, 0, kViewTop, 0, true,
         1, -1},
        {"extent empty", ID_MEASURE_SCENE_EXTENT, true, MODE_NONE, 0, kViewTop, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        pane_.sceneEmpty = c.empty;
        g_nInteractionMode = c.mode;
        g_bXSectFrom2Points = c.twoPointCut;
        pane_.Camera().m_nViewType = c.viewType;
        g_EdgeJob = c.straightEdge ? EdgeJob::kMeasureStraightEdge : EdgeJob::kNone;
        // Reset to -1, so a handler that never touches the output window reads as untouched.
        host_.shown = -1;
        const CmdUI ui = Update(c.id);
        EXPECT_EQ(ui.m_bEnabled, c.enabled) << c.what;
        EXPECT_EQ(ui.m_nCheck, c.check) << c.what;
        EXPECT_EQ(host_.shown, c.shown) << c.what;
    }
    // An empty scene ends a straight-edge measure.
    pane_.sceneEmpty = true;
    g_EdgeJob = EdgeJob::kMeasureStraightEdge;
    g_bXSectFrom2Points = 0;
    Update(ID_MEASURE_STRAIGHT_EDGE);
    EXPECT_EQ(g_EdgeJob, EdgeJob::kNone);
}

// Whatever the job, picking ends, the output window hides and one redraw follows; edge measures go
// back to no job, while edge dimensions stay.
TEST_F(MeasureTest, EndMeasurementEndsAnEdgeMeasureAndKeepsAnEdgeDimension) {
    const std::pair<EdgeJob, EdgeJob> cases[] = {
        {EdgeJob::kMeasureStraightEdge, EdgeJob::kNone},
        {EdgeJob::kMeasureArcEdge, EdgeJob::kNone},
        {EdgeJob::kDimensionArcEdge, EdgeJob::kDimensionArcEdge},
        {EdgeJob::kDimensionStraightEdge, EdgeJob::kDimensionStraightEdge},
    };
    for (const auto& [before, after] : cases) {
        g_nInteractionMode = MODE_NONE;
        g_bPickingActive = 1;
        g_EdgeJob = before;
        host_.shown = 1;
        pane_.redraws = 0;
        EndMeasurement(&pane_);
        EXPECT_EQ(g_bPickingActive, 0);
        EXPECT_EQ(g_EdgeJob, after);
        EXPECT_EQ(host_.shown, 0);
        EXPECT_EQ(pane_.redraws, 1);
    }
}

// The hover of a straight edge through mouse moves: moving onto another edge erases the old
// highlight and draws the new one at the second event that finds it where it was; leaving erases
// it, and a click then reports nothing.
TEST_F(MeasureTest, StraightEdgeHoverHighlightsAtTheSecondEventAndErasesOnLeaving) {
    g_nNumberOfDigits = 1;
    commands_.ExecuteCommand(ID_MEASURE_STRAIGHT_EDGE);
    // The first edge is 26.4 - 1 = 25.4 long and the second 9 - 5 = 4.
    pane_.segments[100] = {Point{1, 2, 0}, Point{26.4f, 2, 0}};
    pane_.segments[200] = {Point{1, 5, 0}, Point{1, 9, 0}};
    struct Step {
        int x;
        size_t items;
        float length;
    };
    const Step steps[] = {
        {100, 1, 25.4f},               // nothing shown yet: drawn at once
        {100, 1, 25.4f}, {200, 0, 4},  // another edge: the old one erased
        {200, 1, 4},     {300, 0, -1}, // off every edge
        {300, 0, -1},
    };
    for (const Step& s : steps) {
        // The hover length changes at the first event on a new edge, even while the overlay is
        // still empty; the highlight follows one event later.
        control_.OnMouseMove(s.x, 50);
        EXPECT_EQ(pane_.overlays.Items().size(), s.items) << s.x;
        EXPECT_FLOAT_EQ(pane_.Hover().edgeLength, s.length) << s.x;
    }
    // A click off every edge, after the hover was erased, must leave the measurement text empty.
    control_.OnLButtonDown(300, 50, false, false);
    control_.OnLButtonUp(300, 50);
    EXPECT_EQ(host_.measurement, "");

    // Two moves are needed before the highlight is shown, and hence before the click has an edge
    // to measure.
    control_.OnMouseMove(100, 50);
    control_.OnMouseMove(100, 50);
    control_.OnLButtonDown(100, 50, false, false);
    control_.OnLButtonUp(100, 50);
    EXPECT_EQ(host_.measurement, "Length = 25.4 mm");
    EXPECT_EQ(host_.prompt, "Pick straight edge");
    EXPECT_EQ(pane_.lines, 1);
    EXPECT_EQ(pane_.markers, 2);
    // The second picked point is the edge's far end, (26.4, 2).
    EXPECT_EQ((std::array{g_PickedPoint2[0], g_PickedPoint2[1]}), (std::array{26.4f, 2.0f}));
}

// A repaint wipes the hover drawings; erasing afterwards must not bring one back.
TEST_F(MeasureTest, ARepaintResetsTheHoverSoNoGhostIsDrawn) {
    g_bPickingActive = 1;
    g_EdgeJob = EdgeJob::kMeasureArcEdge;
    pane_.vertices[100] = {Point{1, 1, 0}, false};
    // Three points on the unit circle about the origin (the default arcCentre), which the vertex
    // at (1, 1, 0) sits beside.
    pane_.arcs[100] = {0, 1, 0, 1, 0, 0, 0, -1, 0};
    for (int i = 0; i < 2; ++i)
        control_.OnMouseMove(100, 50);
    // The arc's polyline and its centre cross, and the vertex marker's two lines and circle.
    ASSERT_EQ(pane_.overlays.Items().size(), 6u);
    pane_.RedrawNow();
    // Because the repaint told the pane to forget its hover drawings, this move finds nothing
    // shown, and two moves back draw all six items again.
    control_.OnMouseMove(300, 50); // off both: erase what is shown, which is nothing
    EXPECT_TRUE(pane_.overlays.Empty());
    for (int i = 0; i < 2; ++i)
        control_.OnMouseMove(100, 50);
    EXPECT_EQ(pane_.overlays.Items().size(), 6u);
}

TEST_F(MeasureTest, ArcHoverReportsRadiusAndCentre) {
    g_nNumberOfDigits = 1;
    commands_.ExecuteCommand(ID_MEASURE_ARC_EDGE);
    // The centre (10, 10) and the first point (15, 10) give radius 5; the one-point arc at x 200
    // has no radius, which reads as -1.
    pane_.arcCentre = {10, 10, 0};
    // A quarter circle of radius 5 in 4 points, and an arc of one point that is none.
    pane_.arcs[100] = {15, 10, 0, 14.33f, 12.5f, 0, 12.5f, 14.33f, 0, 10, 15, 0};
    pane_.arcs[200] = {15, 10, 0};
    control_.OnMouseMove(100, 50);
    control_.OnMouseMove(100, 50);
    EXPECT_FLOAT_EQ(pane_.Hover().arc.radius, 5);
    EXPECT_EQ(pane_.Hover().arc.PointCount(), 4);
    // The fourth picked point is the arc's second point.
    EXPECT_EQ((std::array{g_PickedPoint4[0], g_PickedPoint4[1]}), (std::array{14.33f, 12.5f}));
    control_.OnLButtonDown(100, 50, false, false);
    control_.OnLButtonUp(100, 50);
    // With one digit the text reads 5.0 mm; the click also draws the four-point polyline and three
    // markers.
    EXPECT_EQ(host_.measurement, " Radius = 5.0 mm, Center = (10.0, 10.0, 0.0)");
    EXPECT_EQ(pane_.polyline, 4);
    EXPECT_EQ(pane_.markers, 3);

    control_.OnMouseMove(200, 50);
    EXPECT_FLOAT_EQ(pane_.Hover().arc.radius, -1);
}

TEST_F(MeasureTest, HiddenVertexLeavesTheMarkerAsItIs) {
    g_bPickingActive = 1;
    pane_.vertices[100] = {Point{1, 1, 0}, false};
    pane_.vertices[200] = {Point{3, 3, 0}, true};
    // Unlike the edge highlight, a visible vertex's marker shows after a single move.
    control_.OnMouseMove(100, 50);
    const std::vector<OverlayItem> marker = pane_.overlays.Items();
    ASSERT_EQ(marker.size(), 3u);
    // The marker's third item starts at (10, 10), the window position of the vertex (1, 1, 0).
    EXPECT_EQ(marker[2].pixels[0], QPoint(10, 10));
    control_.OnMouseMove(200, 50);
    // A hidden vertex neither moves nor erases the marker already shown; only moving off every
    // vertex clears it and resets vertexMarkerShown.
    EXPECT_TRUE(pane_.overlays.Items() == marker);
    control_.OnMouseMove(300, 50);
    EXPECT_TRUE(pane_.overlays.Empty());
    EXPECT_EQ(pane_.Hover().vertexMarkerShown, 0);
}

} // namespace
