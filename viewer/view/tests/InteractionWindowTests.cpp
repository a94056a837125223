// The mouse on a pane under the X server with the real scene graph: drags turn, zoom and pan the
// camera; the right button highlights a part and opens its popup, or opens the background popup;
// two clicks of 2 Points Distance measure in the Top view.
#include "viewer/view/tests/ViewWindowFixture.h"

#include "viewer/core/CommandIds.h"
#include "viewer/core/InteractionMode.h"
#include "viewer/document/FKalvexDistanceDim.h"
#include "viewer/view/panebase/ViewHost.h"

#include <QAction>
#include <QMenu>

namespace {

// The action of a command in a menu and its sub-menus.
QAction* ActionOf(QMenu* menu, int id) {
    for (QAction* action : menu->actions()) {
        if (action->menu()) {
            if (QAction* found = ActionOf(action->menu(), id))
                return found;
        } else if (PopupCommandOf(action) == id) {
            return action;
        }
    }
    return nullptr;
}

class InteractionWindowTest : public ViewWindowTest {
protected:
    void SetUp() override {
        ViewWindowTest::SetUp();
        InstallViewHost(&host_);
    }
    void TearDown() override {
        InstallViewHost(nullptr);
        ViewWindowTest::TearDown();
    }

    // A left drag from the centre by (dx, dy) in two moves: the first is processed, the second
    // skipped by the every-second rule.
    void Drag(CMyKalvexView* view, Qt::KeyboardModifiers modifiers, int dx, int dy) {
        const QPoint from(kWidth / 2, kHeight / 2), to = from + QPoint(dx, dy);
        QTest::mousePress(view, Qt::LeftButton, modifiers, from);
        QTest::mouseMove(view, to);
        QTest::mouseMove(view, to + QPoint(1, 1));
        QTest::mouseRelease(view, Qt::LeftButton, modifiers, to + QPoint(1, 1));
    }

    RecordingHost host_;
};

TEST_F(InteractionWindowTest, DragsTurnZoomAndPanTheCamera) {
    AddCube(1, 0, 0);
    CMyKalvexView* view = MakeView();
    view->Camera().m_dAzimuth = 30;
    view->Camera().m_dElevation = 20;
    view->Camera().m_dDistance = 10;
    view->SetViewType(kViewPerspective);
    const QImage before = view->GrabPicture();

    Drag(view, Qt::NoModifier, 25, 0);
    EXPECT_NEAR(view->Drag().spinStepAboutUp, 25, 0);
    EXPECT_NE(view->GrabPicture(), before) << "the cube turned";
    EXPECT_TRUE(view->HasPreviousView());
    EXPECT_FALSE(view->IsMoving());
    EXPECT_EQ(host_.dragNames, (std::vector<std::string>{"Rotate", ""}));

    Drag(view, Qt::ControlModifier, 0, 100);
    EXPECT_NEAR(view->Camera().m_dDistance, 8.5, 1e-6);

    const double target[3] = {view->Camera().m_dTarget[0], view->Camera().m_dTarget[1],
                              view->Camera().m_dTarget[2]};
    Drag(view, Qt::ShiftModifier, 50, 0);
    const double moved =
        std::hypot(view->Camera().m_dTarget[0] - target[0], view->Camera().m_dTarget[1] - target[1],
                   view->Camera().m_dTarget[2] - target[2]);
    // The model follows the cursor: at the target's depth the picture is 2 tan 20 x 8.5 high.
    const double perPixel = 2 * std::tan(20 * M_PI / 180) * 8.5 / view->Camera().m_dViewportHeight;
    EXPECT_NEAR(moved, 50 * perPixel, 1e-6);
}

TEST_F(InteractionWindowTest, ARightClickOnAPartHighlightsItAndOpensThePartPopup) {
    AddCube(0.8f, 0.8f, 0.8f);
    CMyKalvexView* view = MakeView();
    view->Camera().m_dDistance = 6;
    view->SetViewType(kViewTop);
    const QImage plain = view->GrabPicture();
    QTest::mousePress(view, Qt::RightButton, Qt::NoModifier, QPoint(kWidth / 2, kHeight / 2));
    ASSERT_NE(host_.menu, nullptr);
    EXPECT_EQ(host_.menu->objectName(), "Part Instance");
    EXPECT_EQ(view->ChosenForPopup().kind, PopupKind::kPartInstance);
    const auto& items = view->Overlays().Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, OverlayItem::kNodeHighlight);
    EXPECT_EQ(items[0].node, view->ChosenForPopup().nodeID);
    EXPECT_NE(view->GrabPicture(), plain) << "the highlight shows at once";
    // Its commands come with the part commands: until then greyed, never missing.
    QAction* wireFrame = ActionOf(host_.menu.get(), 33062);
    ASSERT_NE(wireFrame, nullptr);
    EXPECT_FALSE(wireFrame->isEnabled());
}

TEST_F(InteractionWindowTest, ARightClickOnTheBackgroundOpensItsPopupWithTheViewTypeChecked) {
    AddCube(0.8f, 0.8f, 0.8f);
    CMyKalvexView* view = MakeView();
    view->Camera().m_dDistance = 6;
    view->SetViewType(kViewFront);
    QTest::mousePress(view, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_NE(host_.menu, nullptr);
    EXPECT_EQ(host_.menu->objectName(), "RButtonBkgrMenu");
    QAction* front = ActionOf(host_.menu.get(), ID_VIEW_FRONT);
    ASSERT_NE(front, nullptr);
    EXPECT_TRUE(front->isChecked());
    EXPECT_FALSE(ActionOf(host_.menu.get(), ID_VIEW_TOP)->isChecked());
    QAction* heading = host_.menu->actions().at(0);
    EXPECT_EQ(heading->text(), "View Mode");
    EXPECT_TRUE(heading->font().bold());
    EXPECT_TRUE(heading->isEnabled());
}

TEST_F(InteractionWindowTest, ARightClickOnADimensionsLabelOrLineOpensItsPopup) {
    auto* dim = new FKalvexDistanceDim;
    dim->SetGeometry(-2, 0, 0, 2, 0, 0, 0, 1, 0);
    doc_->m_graphObjList.AddHead(dim);
    CMyKalvexView* view = MakeView();
    view->Camera().m_dDistance = 6; // 30 pixels a unit
    view->SetViewType(kViewTop);
    // On the label, then on the dimension line far from it (the selection pass).
    for (const QPoint at : {QPoint(120, 55), QPoint(174, 60)}) {
        host_.menu.reset();
        view->SetPopupObject(nullptr);
        QTest::mousePress(view, Qt::RightButton, Qt::NoModifier, at);
        ASSERT_NE(host_.menu, nullptr) << at.x();
        EXPECT_EQ(host_.menu->objectName(), "RButtonDistanceDimMenu") << at.x();
        EXPECT_EQ(view->ChosenForPopup().object, dim) << at.x();
    }
    host_.menu.reset();
    QTest::mousePress(view, Qt::RightButton, Qt::NoModifier, QPoint(174, 150));
    ASSERT_NE(host_.menu, nullptr);
    EXPECT_EQ(host_.menu->objectName(), "RButtonBkgrMenu");
}

TEST_F(InteractionWindowTest, TwoClicksInTopWithTwoPointsDistancePrintTheDistance) {
    AddCube(0.8f, 0.8f, 0.8f);
    CMyKalvexView* view = MakeView();
    view->Camera().m_dDistance = 6; // the pane is 8 x 6 model units
    view->SetViewType(kViewTop);
    g_nInteractionMode = MODE_DIST2P;
    g_nNumberOfDigits = 1;
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(0, 90));
    EXPECT_EQ(host_.prompt, "Second point");
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(240, 90));
    EXPECT_EQ(host_.measurement, " Distance = 8.0 mm");
    EXPECT_EQ(g_nInteractionMode, MODE_DIST2P);
    EXPECT_EQ(host_.prompt, "First point");
}

} // namespace
