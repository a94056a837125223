// Stored views in a pane under the X server with the real scene graph: a view stored, the cut
// and the camera changed, the view recalled by name shows the very same picture.
#include "viewer/view/tests/ViewWindowFixture.h"

namespace {

// The cut switched as the Cross-Section Active command switches it.
class StoredViewWindowTest : public ViewWindowTest {
protected:
    void SwitchCut(int on) {
        g_bCrossSection = on;
        LONG err = 0;
        sg_->SwitchCrossSectionPlane(0, on, &err);
        sg_->EnableNoteCrossSection(-1, on, &err);
    }
};

TEST_F(StoredViewWindowTest, ARecalledViewShowsTheStoredPictureAgain) {
    AddCube(1, 0, 0);
    CMyKalvexView* view = MakeView();
    CMyKalvexView::SetActiveView(view);
    // Values a float holds exactly, so the stored camera is the camera itself.
    view->Camera().m_dTarget[0] = view->Camera().m_dTarget[1] = view->Camera().m_dTarget[2] = 0;
    view->Camera().m_dUp[0] = view->Camera().m_dUp[1] = 0;
    view->Camera().m_dUp[2] = 1;
    view->Camera().m_dAzimuth = 30;
    view->Camera().m_dElevation = 20;
    view->Camera().m_dDistance = 9;
    view->Camera().m_fScreenZoom = 1.5f;
    view->Camera().m_fScreenPanX = 0.125f;
    view->Camera().m_bScreenZoom = 1;
    g_bCrossSection = 1;
    double normal[3] = {0, 0, 1}, point[3] = {0, 0, 0.25};
    ApplyCrossSectionPlane(normal, point);
    view->OnDraw();
    const QImage stored = view->GrabPicture();
    ASSERT_NE(view->StoreViewAs("Cut open"), nullptr);

    // The cut alone changes the picture.
    SwitchCut(0);
    view->OnDraw();
    EXPECT_NE(view->GrabPicture(), stored);
    SwitchCut(1);
    double across[3] = {1, 0, 0}, elsewhere[3] = {0.5, 0, 0};
    ApplyCrossSectionPlane(across, elsewhere);
    SwitchCut(0);
    view->Camera().m_dAzimuth = 75;
    view->Camera().m_dElevation = -10;
    view->Camera().m_dDistance = 12;
    view->Camera().m_bScreenZoom = 0;
    view->SetViewType(kViewIso);
    EXPECT_NE(view->GrabPicture(), stored);

    EXPECT_EQ(view->ShowNamedView("Cut open"), 1);
    EXPECT_EQ(view->GrabPicture(), stored);
    EXPECT_EQ(g_bCrossSection, 1);

    // A view stored with the cut off shows the model whole, and the cut switched on afterwards
    // shows again.
    SwitchCut(0);
    view->OnDraw();
    const QImage whole = view->GrabPicture();
    ASSERT_NE(view->StoreViewAs("Whole"), nullptr);
    SwitchCut(1);
    EXPECT_EQ(view->ShowNamedView("Whole"), 1);
    EXPECT_EQ(view->GrabPicture(), whole);
    SwitchCut(1);
    view->OnDraw();
    EXPECT_EQ(view->GrabPicture(), stored);
    EXPECT_TRUE(messages_.empty());
}

} // namespace
