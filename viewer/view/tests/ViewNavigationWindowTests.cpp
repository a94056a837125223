// Navigation of a pane under the X server with the real scene graph: the wheel, the keys, the
// middle-button pan, Zoom Fit, Previous View, the Zoom Window and Re-Center entries, Esc and the
// spin step.
#include "viewer/view/tests/ViewWindowFixture.h"

#include "viewer/core/CommandIds.h"
#include "viewer/core/InteractionMode.h"

#include <QWheelEvent>

namespace {

// Adds two helpers to the shared fixture. Both send or read through the shown pane, so they need a
// pane made by MakeView.
class ViewNavigationTest : public ViewWindowTest {
protected:
    // Builds a vertical wheel message whose only content is the angle delta in y. There are no
    // pixel delta, buttons or modifiers, and the position defaults to the pane's centre. sendEvent
    // delivers it synchronously, so the camera has changed by the time this returns.
    static void Wheel(CMyKalvexView* view, int delta,
                      QPointF at = QPointF(kWidth / 2, kHeight / 2)) {
        QWheelEvent event(at, view->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &event);
    }
    // True when the centre pixel differs from the background colour by more than 10 in some
    // channel.
    bool ShowsSomethingAtTheCentre(CMyKalvexView* view) {
        return !Near(At(view->GrabPicture(), kWidth / 2, kHeight / 2), Background(), 10);
    }
};

// The steps show that a zoom-in multiplies the distance by 0.9 and a zoom-out by 1.1, whatever the
// delta's size. For example, 30 goes to 27, then 24.3, then 21.87 even for a delta of 15. Then
// -360 gives 21.87 × 1.1 = 24.057, and 0 changes nothing.
TEST_F(ViewNavigationTest, EachWheelMessageIsOneZoomStepWhateverItsSize) {
    CMyKalvexView* view = MakeView();
    view->Camera().m_dDistance = 30;
    const struct {
        int delta;
        double distance;
    } steps[] = {{120, 27}, {120, 24.3}, {15, 21.87}, {-360, 24.057}, {0, 24.057}};
    for (const auto& s : steps) {
        Wheel(view, s.delta);
        EXPECT_NEAR(view->Camera().m_dDistance, s.distance, 1e-9) << s.delta;
    }
    // A wheel step records the camera it left, so Previous View becomes available.
    EXPECT_TRUE(view->HasPreviousView());
    // The setting turns the wheel round.
    g_bInvertWheelZoom = 1;
    // With the setting on, a positive delta zooms out: 24.057 × 1.1 = 26.4627.
    Wheel(view, 120);
    EXPECT_NEAR(view->Camera().m_dDistance, 26.4627, 1e-9);
}

// Where a model point shows in the pane, in window pixels from the top left.
QPoint Shown(CMyKalvexView* view, const double p[3]) {
    int at[2] = {0, 0};
    view->ProjectPointToWindow(p[0], p[1], p[2], at);
    return QPoint(at[0], at[1]);
}

// Zooming about the cursor shifts the target, so the model point under the cursor stays within 2
// pixels of where it was, in each view type tried and in both directions.
TEST_F(ViewNavigationTest, AWheelStepKeepsTheModelPointUnderTheCursor) {
    AddCube(1, 0, 0);
    CMyKalvexView* view = MakeView();
    struct Case {
        const char* name;
        int viewType;
        int delta;
        double point[3]; // on a face the view sees
    } cases[] = {
        {"perspective, in", kViewPerspective, 120, {1, 0.6, 0.5}},
        {"perspective, out", kViewPerspective, -120, {0.4, 1, -0.6}},
        {"iso, in", kViewIso, 120, {0.7, -0.5, 1}},
        {"top, in", kViewTop, 120, {0.8, 0.7, 1}},
        {"front, out", kViewFront, -120, {-0.7, -1, 0.6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->SetViewType(c.viewType);
        // Resets the target for each case, because the previous case's wheel step moved it off the
        // origin.
        view->Camera().m_dTarget[0] = view->Camera().m_dTarget[1] = view->Camera().m_dTarget[2] = 0;
        // The perspective case sits further back (8 against 4) so the cube fills a similar part of
        // the pane.
        view->Camera().m_dDistance = c.viewType == kViewPerspective ? 8 : 4;
        // Draws first, so that the projection below and the grabbed picture both use this case's
        // view type and camera.
        view->OnDraw();
        const QPoint cursor = Shown(view, c.point);
        // Requires the cursor to be more than 20 pixels (x plus y) from the centre; otherwise a
        // zoom about the centre would pass the test as well.
        ASSERT_GT(std::abs(cursor.x() - kWidth / 2) + std::abs(cursor.y() - kHeight / 2), 20);
        // The cursor is over the model.
        EXPECT_TRUE(Near(At(view->GrabPicture(), cursor.x(), cursor.y()), QColor(255, 0, 0), 120));
        Wheel(view, c.delta, cursor);
        const QPoint after = Shown(view, c.point);
        EXPECT_LE(std::abs(after.x() - cursor.x()), 2);
        EXPECT_LE(std::abs(after.y() - cursor.y()), 2);
    }
}

TEST_F(ViewNavigationTest, AShiftDragPanMovesTheModelWithTheCursor) {
    AddCube(1, 0, 0);
    CMyKalvexView* view = MakeView();
    const double corner[3] = {0, 0, 0}; // the target: on the plane the pan is worked out on
    // A Shift+left drag must carry the target corner exactly with the cursor in both perspective
    // and parallel views.
    for (const int viewType : {kViewPerspective, kViewIso, kViewTop}) {
        SCOPED_TRACE(viewType);
        view->SetViewType(viewType);
        view->Camera().m_dTarget[0] = view->Camera().m_dTarget[1] = view->Camera().m_dTarget[2] = 0;
        view->Camera().m_dDistance = 8;
        view->OnDraw();
        const QPoint before = Shown(view, corner);
        const QPoint start(60, 50);
        const QPoint end = start + QPoint(70, 45);
        QTest::mousePress(view, Qt::LeftButton, Qt::ShiftModifier, start);
        // Every second move is processed.
        for (int i = 0; i < 2; ++i) {
            // Both moves go to the same end point, so whichever one is processed pans the full 70
            // by 45 pixels. The left button is among the held buttons, not the changing one.
            QMouseEvent move(QEvent::MouseMove, QPointF(end), view->mapToGlobal(QPointF(end)),
                             Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
            QApplication::sendEvent(view, &move);
        }
        QTest::mouseRelease(view, Qt::LeftButton, Qt::ShiftModifier, end);
        const QPoint after = Shown(view, corner);
        // The corner's window position moves by the drag's offset, within 1 pixel.
        EXPECT_LE(std::abs(after.x() - before.x() - 70), 1);
        EXPECT_LE(std::abs(after.y() - before.y() - 45), 1);
    }
}

// Starts from azimuth 45, elevation 0 and distance 10, so each key's step shows as an exact
// change.
TEST_F(ViewNavigationTest, ArrowKeysRotateShiftPansCtrlZooms) {
    AddCube(1, 0, 0);
    CMyKalvexView* view = MakeView();
    view->Camera().m_dAzimuth = 45;
    view->Camera().m_dElevation = 0;
    view->Camera().m_dDistance = 10;
    view->OnDraw();
    const QImage before = view->GrabPicture();
    // Right turns the eye 5 degrees about the up vector (the azimuth goes down).
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_NEAR(view->Camera().m_dAzimuth, 40, 1e-9);
    EXPECT_NE(view->GrabPicture(), before); // the cube turned
    QTest::keyClick(view, Qt::Key_Left);
    QTest::keyClick(view, Qt::Key_Left);
    // After one Right (45 → 40), two Lefts give 40 + 5 + 5 = 50.
    EXPECT_NEAR(view->Camera().m_dAzimuth, 50, 1e-9);
    QTest::keyClick(view, Qt::Key_Up);
    // Up lowers the elevation by 5, from 0 to -5.
    EXPECT_NEAR(view->Camera().m_dElevation, -5, 1e-9);

    const double target[3] = {view->Camera().m_dTarget[0], view->Camera().m_dTarget[1],
                              view->Camera().m_dTarget[2]};
    // With both Shift and Ctrl, the arrow pans: the target moves more than 0.1 in x plus y while
    // the distance stays at 10.
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_GT(std::abs(view->Camera().m_dTarget[0] - target[0]) +
                  std::abs(view->Camera().m_dTarget[1] - target[1]),
              0.1);
    EXPECT_NEAR(view->Camera().m_dDistance, 10, 1e-12);
    QTest::keyClick(view, Qt::Key_Up, Qt::ControlModifier);
    // Ctrl+Up adds 1 to the distance: 10 → 11.
    EXPECT_NEAR(view->Camera().m_dDistance, 11, 1e-9);
    const double azimuth = view->Camera().m_dAzimuth;
    // Ctrl+Left neither turns the eye nor changes the distance.
    QTest::keyClick(view, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(view->Camera().m_dAzimuth, azimuth);
    EXPECT_NEAR(view->Camera().m_dDistance, 11, 1e-9);
}

TEST_F(ViewNavigationTest, ZoomFitBringsAModelThatWasOffScreenBackInEveryPane) {
    AddCube(1, 0, 0);
    CMyKalvexView* a = MakeView();
    CMyKalvexView* b = MakeView();
    for (CMyKalvexView* view : {a, b}) {
        // A target 200 units along x puts the cube well outside both panes.
        view->Camera().m_dTarget[0] = 200;
        view->Camera().m_dDistance = 10;
        view->OnDraw();
        EXPECT_FALSE(ShowsSomethingAtTheCentre(view));
    }
    CmdUI ui(ID_VIEW_ZOOM_FIT);
    a->UpdateCommand(ui);
    EXPECT_TRUE(ui.m_bEnabled);
    // The command runs from pane a, yet both panes come back to the origin and show the cube.
    a->ExecuteCommand(ID_VIEW_ZOOM_FIT);
    for (CMyKalvexView* view : {a, b}) {
        EXPECT_NEAR(view->Camera().m_dTarget[0], 0, 1e-6);
        EXPECT_TRUE(ShowsSomethingAtTheCentre(view));
    }
    // This pane only.
    b->Camera().m_dTarget[0] = 200;
    a->Camera().m_dTarget[0] = 200;
    // The this-view variant moves b only; a keeps the 200 it was given.
    b->ExecuteCommand(ID_VIEW_ZOOM_FIT_THIS_VIEW);
    EXPECT_NEAR(b->Camera().m_dTarget[0], 0, 1e-6);
    EXPECT_EQ(a->Camera().m_dTarget[0], 200);
}

TEST_F(ViewNavigationTest, TheMiddleButtonPansFromThePressToTheRelease) {
    // The recording host captures the drag names the pane reports; it is uninstalled at the end of
    // the test.
    RecordingHost host;
    InstallViewHost(&host);
    CMyKalvexView* view = MakeView();
    view->Camera().m_dDistance = 100;
    view->SetViewType(kViewTop);
    const QPoint start(kWidth / 2, kHeight / 2);
    QTest::mousePress(view, Qt::MiddleButton, Qt::NoModifier, start);
    // Pressing the middle button alone starts the pan and names it, before any move.
    EXPECT_EQ(view->Motion(), PaneMotion::kPanning);
    EXPECT_EQ(host.dragNames, std::vector<std::string>{"Pan"});
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(40, 20)),
                     view->mapToGlobal(QPointF(start + QPoint(40, 20))), Qt::NoButton,
                     Qt::MiddleButton, Qt::NoModifier);
    // Moves 40 pixels right and 20 down. At 100/180 units a pixel the target moves by -40 ×
    // 100/180 = -22.22 in x and +20 × 100/180 = 11.11 in y, so the model follows the cursor.
    QApplication::sendEvent(view, &move);
    // The picture's height is the distance: 100 / 180 per pixel, the model follows the cursor.
    EXPECT_NEAR(view->Camera().m_dTarget[0], -22.222222222, 1e-6);
    EXPECT_NEAR(view->Camera().m_dTarget[1], 11.111111111, 1e-6);
    // Release ends the motion and clears the drag name with an empty string.
    QTest::mouseRelease(view, Qt::MiddleButton, Qt::NoModifier, start + QPoint(40, 20));
    EXPECT_FALSE(view->IsMoving());
    EXPECT_EQ(host.dragNames, (std::vector<std::string>{"Pan", ""}));
    // Previous View goes back to before the pan, once.
    CmdUI ui(ID_VIEW_PREVIOUS);
    view->UpdateCommand(ui);
    EXPECT_FALSE(ui.m_bEnabled); // nothing loaded
    // Runs even though the command was reported disabled. It restores the pre-pan target and uses
    // up the one saved view.
    view->ExecuteCommand(ID_VIEW_PREVIOUS);
    EXPECT_EQ(view->Camera().m_dTarget[0], 0);
    EXPECT_FALSE(view->HasPreviousView());
    // Uninstalls the host before the stack object it points to goes away.
    InstallViewHost(nullptr);
}

TEST_F(ViewNavigationTest, ZoomWindowAndReCenterWaitForTheirPressAndRememberTheJob) {
    AddCube(1, 1, 1);
    PromptHost frame;
    InstallViewHost(&frame);
    CMyKalvexView* view = MakeView();
    // A running freehand note mode shows which mode the navigation entries save and return to.
    g_nInteractionMode = MODE_NOTE_FREEHAND;
    view->ExecuteCommand(ID_VIEW_ZOOM_WINDOW);
    EXPECT_EQ(g_nInteractionMode, MODE_ZOOM_WINDOW);
    EXPECT_EQ(g_nSavedInteractionMode, MODE_NOTE_FREEHAND);
    EXPECT_EQ(frame.status, "Hold down the left mouse button while selecting the zoom area");
    // A second invocation while waiting must not overwrite the saved mode with MODE_ZOOM_WINDOW.
    view->ExecuteCommand(ID_VIEW_ZOOM_WINDOW); // already waiting: nothing changes
    EXPECT_EQ(g_nSavedInteractionMode, MODE_NOTE_FREEHAND);
    CmdUI zoom(ID_VIEW_ZOOM_WINDOW);
    view->UpdateCommand(zoom);
    // The menu entry is checked while its press is awaited.
    EXPECT_EQ(zoom.m_nCheck, 1);

    // Re-Center started from Zoom Window saves MODE_ZOOM_WINDOW as the mode to go back to, and
    // turns picking on.
    view->ExecuteCommand(ID_VIEW_RECENTER);
    EXPECT_EQ(g_nInteractionMode, MODE_RECENTER);
    EXPECT_EQ(g_nSavedInteractionMode, MODE_ZOOM_WINDOW);
    EXPECT_EQ(g_bPickingActive, 1);
    EXPECT_EQ(frame.status, "Select new rotation center");
    CmdUI recenter(ID_VIEW_RECENTER);
    view->UpdateCommand(recenter);
    EXPECT_EQ(recenter.m_nCheck, 1);
    InstallViewHost(nullptr);
}

TEST_F(ViewNavigationTest, EscEndsTheMeasurementOrDimensioningThatRunsAndNothingElse) {
    RecordingHost frame;
    InstallViewHost(&frame);
    CMyKalvexView* view = MakeView();
    g_nInteractionMode = MODE_NOTE_FREEHAND;
    // Esc leaves a freehand note running.
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(g_nInteractionMode, MODE_NOTE_FREEHAND);

    // Marks the measurement output as shown, so the test can see Esc hide it.
    frame.measurementOutput = true;
    g_nInteractionMode = MODE_DIST2V_SECOND;
    g_bPickingActive = 1;
    g_EdgeJob = EdgeJob::kMeasureArcEdge;
    // Esc during a two-vertex measurement returns to MODE_NONE, hides the output, turns picking
    // off and drops the edge job.
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(g_nInteractionMode, MODE_NONE);
    EXPECT_FALSE(frame.measurementOutput);
    EXPECT_EQ(g_bPickingActive, 0);
    EXPECT_EQ(g_EdgeJob, EdgeJob::kNone);

    frame.endDimensioning = true;
    g_nInteractionMode = MODE_DIMDIST_SECOND;
    g_EdgeJob = EdgeJob::kDimensionStraightEdge;
    g_StraightEdgeDimensionStep = EdgeDimensionStep::kLabel;
    // Esc during dimensioning also hides the end-dimensioning window and sends the straight-edge
    // step back to kEdge.
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(g_nInteractionMode, MODE_NONE);
    EXPECT_FALSE(frame.endDimensioning);
    EXPECT_EQ(g_EdgeJob, EdgeJob::kNone);
    EXPECT_EQ(g_StraightEdgeDimensionStep, EdgeDimensionStep::kEdge);
    InstallViewHost(nullptr);
}

TEST_F(ViewNavigationTest, ASpinStepReplaysPartOfTheLastDragStep) {
    CMyKalvexView* view = MakeView();
    view->Camera().m_dAzimuth = 45;
    view->Camera().m_dElevation = 0;
    view->SpinStep(); // before any drag: 0.15 degrees about the up vector
    // 45 - 0.15 = 44.85, with the elevation unchanged.
    EXPECT_NEAR(view->Camera().m_dAzimuth, 44.85, 1e-9);
    EXPECT_NEAR(view->Camera().m_dElevation, 0, 1e-9);
    view->SetMotion(PaneMotion::kRotating); // a drag pauses it
    view->SpinStep();
    EXPECT_NEAR(view->Camera().m_dAzimuth, 44.85, 1e-9);
    // Leaves the pane idle again.
    view->SetMotion(PaneMotion::kNone);
}

TEST_F(ViewNavigationTest, TheIsoAndSectionViewCommands) {
    AddCube(1, 1, 1);
    CMyKalvexView* view = MakeView();
    view->ExecuteCommand(ID_VIEW_ISO);
    EXPECT_EQ(view->Camera().m_nViewType, kViewIso);
    EXPECT_TRUE(view->HasPreviousView());
    // Clears the saved view, so the next check shows whether the cross-section command records
    // one.
    view->ForgetPreviousView();
    view->ExecuteCommand(ID_VIEW_CROSS_SECTION); // whether or not the section is on
    EXPECT_EQ(view->Camera().m_nViewType, kViewCrossSection);
    EXPECT_FALSE(view->HasPreviousView());
}

} // namespace
