// Stored views in the main window with the real scene graph: four panes become one and four
// again without losing the active pane's screen zoom and cut; a view added on the Views page
// and recalled by its row shows the same picture; Save View's dialog stores under the name
// typed and the Views page lists it.
#include "viewer/app/tests/MainWindowFixture.h"

#include "viewer/app/explorer/CViewsTreePage.h"
#include "viewer/app/explorer/ExplorerTree.h"
#include "viewer/app/storedviews/StoredViewDialogs.h"
#include "viewer/app/storedviews/StoredViewOps.h"
#include "viewer/core/CommandIds.h"
#include "viewer/core/ViewerState.h"
#include "viewer/view/pane/CMyKalvexView.h"
#include "viewer/view/storedviews/StoredViewCommands.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

namespace {

// The program's own operations with the name dialog answered.
class NamedOps : public StoredViewOps {
public:
    std::optional<std::string> AskName() override { return name; }
    std::string name;
};

class StoredViewFrameTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        CSplashWnd::HideSplashScreen();
        AddBox(Doc()->GetSceneGraph());
    }
    void Click(CMyKalvexView* pane) {
        QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, pane->rect().center());
        ASSERT_EQ(frame_->GetActiveView(), pane);
    }
    static void ExpectScreenZoom(const CMyKalvexView* pane) {
        EXPECT_EQ(pane->Camera().m_nViewType, kViewTop);
        EXPECT_EQ(pane->Camera().m_dDistance, 80);
        EXPECT_EQ(pane->Camera().m_fScreenZoom, 2.0f);
        EXPECT_EQ(pane->Camera().m_fScreenPanX, 0.25f);
        EXPECT_EQ(pane->Camera().m_fScreenPanY, -0.125f);
        EXPECT_EQ(pane->Camera().m_bScreenZoom, 1);
    }
    static void Shifted(double out[3]) { ShiftedCrossSectionPoint(out); }
};

TEST_F(StoredViewFrameTest, FourPanesToOneAndBackKeepTheScreenZoomAndTheCut) {
    Run(ID_VIEW_TOGGLE_4_VIEWS);
    Settle();
    CMyKalvexView* corner = frame_->Pane(1, 1);
    Click(corner);
    corner->Camera().m_nViewType = kViewTop;
    corner->Camera().m_dDistance = 80;
    corner->Camera().m_fScreenZoom = 2;
    corner->Camera().m_fScreenPanX = 0.25f;
    corner->Camera().m_fScreenPanY = -0.125f;
    corner->Camera().m_bScreenZoom = 1;
    g_bCrossSection = 1;
    double normal[3] = {0, 0, 1}, point[3] = {0, 0, 10};
    ApplyCrossSectionPlane(normal, point);
    g_dXSectSlider = 0.2; // the cut moved along its normal by the slider
    corner->OnDraw();
    double cut[3];
    Shifted(cut);
    ASSERT_GT(cut[2], 10.5);

    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step == 0 ? "four to one" : "one to four");
        Run(ID_VIEW_TOGGLE_4_VIEWS);
        Settle();
        ASSERT_EQ(frame_->Rows() * frame_->Columns(), step == 0 ? 1 : 4);
        ExpectScreenZoom(frame_->Pane(0, 0));
        EXPECT_EQ(g_bCrossSection, 1);
        double now[3];
        Shifted(now);
        EXPECT_NEAR(now[2], cut[2], 1e-5);
        EXPECT_EQ(g_dXSectSlider, 0);
    }
    // Back to one from another pane: that pane's camera wins.
    Click(frame_->Pane(0, 1));
    frame_->Pane(0, 1)->Camera().m_bScreenZoom = 0;
    Run(ID_VIEW_TOGGLE_4_VIEWS);
    Settle();
    EXPECT_EQ(frame_->Pane(0, 0)->Camera().m_bScreenZoom, 0);
}

TEST_F(StoredViewFrameTest, AViewAddedOnTheViewsPageComesBackByItsRow) {
    NamedOps ops;
    SetStoredViewOps(&ops);
    CMyKalvexView* pane = frame_->Pane(0, 0);
    // Values a float holds exactly, so the stored camera is the camera itself.
    pane->Camera().m_dTarget[0] = pane->Camera().m_dTarget[1] = pane->Camera().m_dTarget[2] = 5;
    pane->Camera().m_dUp[0] = pane->Camera().m_dUp[1] = 0;
    pane->Camera().m_dUp[2] = 1;
    pane->Camera().m_dAzimuth = 30;
    pane->Camera().m_dElevation = 20;
    pane->Camera().m_dDistance = 60;
    g_bCrossSection = 1;
    double normal[3] = {0, 0, 1}, point[3] = {0, 0, 12};
    ApplyCrossSectionPlane(normal, point);
    pane->OnDraw();
    const QImage stored = pane->GrabPicture();
    CViewsTreePage* page = frame_->ViewsPage();
    ops.name = "Corner";
    page->OnAdd();
    ASSERT_EQ(Doc()->m_savedViews.GetCount(), 1);
    QTreeWidgetItem* row = page->FindRow(page->UserRoot(), "Corner");
    ASSERT_NE(row, nullptr);

    page->Tree()->setCurrentItem(page->FindRow(page->StandardRoot(), "Front"));
    EXPECT_EQ(pane->Camera().m_nViewType, kViewFront);
    g_bCrossSection = 0;
    pane->Camera().m_dAzimuth = 120;
    pane->OnDraw();
    EXPECT_NE(pane->GrabPicture(), stored);
    page->Tree()->setCurrentItem(row);
    EXPECT_EQ(pane->GrabPicture(), stored);
    EXPECT_EQ(g_bCrossSection, 1);

    ASSERT_TRUE(page->OnTreeEndLabelEdit(row, "Renamed"));
    EXPECT_NE(FindStoredView("Renamed"), nullptr);
    row->setText(0, "Renamed");
    page->OnRemove();
    EXPECT_TRUE(Doc()->m_savedViews.IsEmpty());
    EXPECT_EQ(page->UserRoot()->childCount(), 0);
    SetStoredViewOps(nullptr);
    // The stored views go with the document: closing it would ask to save.
    EXPECT_TRUE(Doc()->IsModified());
    Doc()->SetModifiedFlag(false);
}

// Save View from the command: its dialog lists the stored names, takes the name typed, and the
// Views page shows the new view at once.
TEST_F(StoredViewFrameTest, SaveViewStoresUnderTheTypedNameAndThePageListsIt) {
    ASSERT_TRUE(State(ID_VIEW_SAVE_VIEW).m_bEnabled);
    EXPECT_FALSE(State(ID_VIEW_RECALL_VIEW).m_bEnabled);
    QTimer::singleShot(0, [] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = dynamic_cast<CSaveViewDlg*>(modal);
        if (!dialog) {
            ADD_FAILURE() << "no Save View dialog";
            if (auto* other = qobject_cast<QDialog*>(modal))
                other->reject();
            return;
        }
        EXPECT_EQ(dialog->windowTitle(), "Save View");
        dialog->NameField()->setText("Door");
        dialog->accept();
    });
    Run(ID_VIEW_SAVE_VIEW);
    ASSERT_EQ(Doc()->m_savedViews.GetCount(), 1);
    EXPECT_NE(frame_->ViewsPage()->FindRow(frame_->ViewsPage()->UserRoot(), "Door"), nullptr);
    EXPECT_TRUE(State(ID_VIEW_RECALL_VIEW).m_bEnabled);
    Run(ID_VIEW_TOGGLE_2_VIEWS);
    EXPECT_FALSE(State(ID_VIEW_SAVE_VIEW).m_bEnabled);
    EXPECT_TRUE(Doc()->IsModified());
    Doc()->SetModifiedFlag(false);
}

} // namespace
