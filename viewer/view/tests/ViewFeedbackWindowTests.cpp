// Feedback over the pane's kept picture with the real scene graph: a hover marker, a rubber band
// and a part highlight come and go without the model being drawn again, and a change of the
// camera or of a view setting takes a new picture.
#include "viewer/view/tests/CountingSceneGraph.h"
#include "viewer/view/tests/ViewWindowFixture.h"

#include <functional>

namespace {

// Wraps the real scene graph in a counting one so each test can check how often the pane draws the
// model, not just what the picture shows.
class ViewFeedbackTest : public ViewWindowTest {
protected:
    void SetUp() override {
        ViewWindowTest::SetUp();
        // The document is pointed at the wrapper, so every draw the pane asks of the scene graph
        // goes through the counter.
        counting_ = std::make_unique<CountingSceneGraph>(sg_);
        doc_->m_pSceneGraph = counting_.get();
    }
    void TearDown() override {
        // The panes go first, while the wrapper they draw through still exists; the document then
        // gets `sg_` back before the base fixture tears down.
        views_.clear();
        doc_->m_pSceneGraph = sg_;
        ViewWindowTest::TearDown();
    }
    // A cube in the top view, drawn once.
    CMyKalvexView* CubeFromTheTop() {
        AddCube(0.2f, 0.2f, 0.9f);
        CMyKalvexView* view = MakeView();
        view->Camera().m_dDistance = 6;
        view->SetViewType(kViewTop);
        // Clearing here leaves out the draws of setting up, so a test sees only the draws its own
        // steps cause.
        counting_->calls.clear();
        return view;
    }
    // The vertex marker of a hover: a yellow cross 16 pixels wide and a circle of radius 4.
    static void ShowVertexMarker(CMyKalvexView* view, QPoint at) {
        OverlayItem item;
        item.color = QColor(255, 255, 0);
        // One item is reused for each shape: the two diagonals run from -8 to +8 on each axis,
        // then the same item becomes the circle.
        item.kind = OverlayItem::kLine2D;
        item.pixels = {at + QPoint(-8, -8), at + QPoint(8, 8)};
        view->Overlays().Add(item);
        item.pixels = {at + QPoint(8, -8), at + QPoint(-8, 8)};
        view->Overlays().Add(item);
        item.kind = OverlayItem::kCircle2D;
        item.pixels = {at};
        item.radius = 4;
        view->Overlays().Add(item);
        // Showing overlays paints them over the kept picture rather than drawing the model again.
        view->ShowOverlays();
    }
    // Counts exact pure-yellow pixels, both edges of the box included; a box from at-9 to at+9
    // covers 19 by 19 pixels.
    static int Yellow(const QImage& picture, QRect around) {
        int count = 0;
        for (int y = around.top(); y <= around.bottom(); ++y)
            for (int x = around.left(); x <= around.right(); ++x)
                count += picture.pixelColor(x, y) == QColor(255, 255, 0);
        return count;
    }

    std::unique_ptr<CountingSceneGraph> counting_;
};

TEST_F(ViewFeedbackTest, AHoverMarkerOverAVertexComesAndGoesWithoutDrawingTheModel) {
    CMyKalvexView* view = CubeFromTheTop();
    const QImage before = view->GrabPicture();
    int out[2];
    // The corner (1, 1, 1) only guides the pick; the picked vertex is projected again so the
    // marker sits on the vertex actually found.
    view->ProjectPointToWindow(1, 1, 1, out);
    float p[3];
    ASSERT_EQ(view->PickVertex(out[0], out[1], &p[0], &p[1], &p[2]), 1);
    view->ProjectPointToWindow(p[0], p[1], p[2], out);
    const QPoint at(out[0], out[1]);
    ShowVertexMarker(view, at);
    const QRect box(at - QPoint(9, 9), at + QPoint(9, 9));
    const QImage marked = view->GrabPicture();
    // Each diagonal alone spans 17 pixels, so more than 30 asks for most of the cross to be
    // present.
    EXPECT_GT(Yellow(marked, box), 30);
    EXPECT_EQ(marked.pixelColor(kWidth / 2, kHeight / 2),
              before.pixelColor(kWidth / 2, kHeight / 2));

    // The cursor moves off: the marker goes and the picture is the one before.
    view->Overlays().Clear();
    view->ShowOverlays();
    EXPECT_EQ(view->GrabPicture(), before);
    // Neither showing nor clearing the marker may draw the model; both reuse the kept picture.
    EXPECT_EQ(counting_->SceneDraws(), 0);
}

TEST_F(ViewFeedbackTest, ARubberBandFollowsTheDragOverTheKeptPicture) {
    CMyKalvexView* view = CubeFromTheTop();
    const QImage before = view->GrabPicture();
    OverlayItem band;
    band.kind = OverlayItem::kRect2D;
    band.color = QColor(0, 255, 0);
    // Corners 40, 60, 80 and 100; the list is cleared each step so only the latest band is shown.
    for (int corner = 40; corner <= 100; corner += 20) {
        view->Overlays().Clear();
        band.pixels = {QPoint(20, 20), QPoint(corner, corner)};
        view->Overlays().Add(band);
        view->ShowOverlays();
        const QImage picture = view->GrabPicture();
        // Row 30 lies between the band's top (20) and bottom (corner), so it crosses the right
        // edge at x = corner.
        EXPECT_EQ(picture.pixelColor(corner, 30), QColor(0, 255, 0)) << corner;
        // The band of the step before is gone.
        if (corner > 40) {
            EXPECT_EQ(picture.pixelColor(corner - 20, 30), before.pixelColor(corner - 20, 30));
        }
    }
    EXPECT_EQ(counting_->SceneDraws(), 0);
}

TEST_F(ViewFeedbackTest, APartHighlightSelectsThePartOnlyForItsDrawing) {
    CMyKalvexView* view = CubeFromTheTop();
    LONG child = 0, err = 0;
    sg_->GetFirstChild(0, &child, &err);
    OverlayItem highlight;
    highlight.kind = OverlayItem::kNodeHighlight;
    highlight.node = child;
    view->Overlays().Add(highlight);
    view->ShowOverlays();
    const std::string node = std::to_string(child);
    // The part is selected only around its own Draw and deselected right after, so the selection
    // never outlasts the highlight.
    EXPECT_EQ(counting_->calls,
              (std::vector<std::string>{"SetSelected(" + node + ",1)", "SetBackgroundColor",
                                        "Draw(" + node + ",3)", "SetSelected(" + node + ",0)"}));
    int red = 0;
    const QImage picture = view->GrabPicture();
    // Counts pixels within 30 of pure red over the middle half of the pane in each direction,
    // where the cube from the top lies.
    for (int y = kHeight / 4; y < 3 * kHeight / 4; ++y)
        for (int x = kWidth / 4; x < 3 * kWidth / 4; ++x)
            red += Near(picture.pixelColor(x, y), QColor(255, 0, 0), 30);
    EXPECT_GT(red, 20);
}

TEST_F(ViewFeedbackTest, AChangedCameraOrViewSettingTakesANewPicture) {
    CMyKalvexView* view = CubeFromTheTop();
    // Changes are not undone between steps, so the second "nothing changed" proves the picture
    // taken after the section step is kept.
    struct Step {
        const char* name;
        std::function<void()> change;
        int draws;
    } steps[] = {
        {"nothing changed", [] {}, 0},
        {"the camera moved", [view] { view->Camera().m_dTarget[0] += 1; }, 1},
        {"the view type", [view] { view->Camera().m_nViewType = kViewFront; }, 1},
        {"the background colour", [] { g_BackgroundColor[0] = 0.5f; }, 1},
        {"the axes shown", [] { g_bAxisVisible = !g_bAxisVisible; }, 1},
        {"the section switched on", [] { g_bCrossSection = 1; }, 1},
        {"nothing changed again", [] {}, 0},
    };
    for (const Step& s : steps) {
        // Cleared per step so each expected count covers that step alone.
        counting_->calls.clear();
        s.change();
        view->ShowOverlays();
        EXPECT_EQ(counting_->SceneDraws(), s.draws) << s.name;
    }
    // A new size too.
    counting_->calls.clear();
    // The resize is asynchronous; the wait ends once the camera's viewport width reaches the new
    // width in device pixels.
    view->resize(kWidth + 20, kHeight);
    (void)QTest::qWaitFor(
        [view] {
            return view->Camera().m_dViewportWidth ==
                   static_cast<int>((kWidth + 20) * view->devicePixelRatioF());
        },
        5000);
    view->ShowOverlays();
    EXPECT_EQ(counting_->SceneDraws(), 1);
}

TEST_F(ViewFeedbackTest, APaneResizedBeforeItsWindowAppearsDrawsTheModelOnceItIsShown) {
    AddCube(0.2f, 0.2f, 0.9f);
    views_.push_back(std::make_unique<CMyKalvexView>(doc_.get()));
    CMyKalvexView* view = views_.back().get();
    view->Camera().m_dDistance = 6;
    view->SetViewType(kViewTop);
    // Resized before and after show, but nothing may be drawn until the window is exposed.
    view->resize(kWidth - 40, kHeight - 40);
    view->show();
    // The layout settles before the window reaches the screen.
    view->resize(kWidth, kHeight);
    EXPECT_EQ(counting_->SceneDraws(), 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    // Waits up to five seconds for the first draw to come.
    QTRY_COMPARE_WITH_TIMEOUT(counting_->SceneDraws(), 1, 5000);
    QTest::qWait(50); // a fixed time: no second draw may follow the first
    EXPECT_EQ(counting_->SceneDraws(), 1);
    const QImage picture = view->GrabPicture();
    // Grabbing the picture reuses the kept one and adds no draw.
    EXPECT_EQ(counting_->SceneDraws(), 1);
    EXPECT_FALSE(Near(picture.pixelColor(kWidth / 2, kHeight / 2), Background()));
}

TEST_F(ViewFeedbackTest, PolylineAndCircleItemsInPixels) {
    CMyKalvexView* view = CubeFromTheTop();
    OverlayItem strip;
    strip.kind = OverlayItem::kPolyline2D;
    strip.color = QColor(0, 255, 255);
    strip.pixels = {QPoint(60, 60), QPoint(90, 60), QPoint(90, 100)};
    view->Overlays().Add(strip);
    OverlayItem circle;
    circle.kind = OverlayItem::kCircle2D;
    circle.color = QColor(255, 0, 255);
    circle.pixels = {QPoint(200, 140)};
    circle.radius = 10;
    view->Overlays().Add(circle);
    view->ShowOverlays();
    const QImage picture = view->GrabPicture();
    // The colour at (x, y) or a pixel beside it (the rasteriser's half-pixel rule).
    auto near = [&](int x, int y, QColor colour) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (picture.pixelColor(x + dx, y + dy) == colour)
                    return true;
        return false;
    };
    const QColor cyan(0, 255, 255), magenta(255, 0, 255);
    EXPECT_TRUE(near(75, 60, cyan));
    EXPECT_TRUE(near(90, 80, cyan));
    // The closing side from (90, 100) to (60, 60) would cross y = 80 at x = 60 + 30 * 20 / 40 =
    // 75, so cyan there would mean a closed shape.
    EXPECT_FALSE(near(75, 80, cyan)); // a polyline, not a closed polygon
    EXPECT_TRUE(near(210, 140, magenta));
    EXPECT_TRUE(near(200, 130, magenta));
    // (193, 133) is 7 pixels off on both axes, about 9.9 from the centre, so it lies on the
    // outline of radius 10.
    EXPECT_TRUE(near(193, 133, magenta));
    // The centre stays free of magenta: the circle is drawn as an outline, not filled.
    EXPECT_FALSE(near(200, 140, magenta));
}

} // namespace
