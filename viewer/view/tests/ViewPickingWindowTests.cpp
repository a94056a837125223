// The view's picks with the real scene graph under the X server: a vertex of the cube, a vertex
// hidden behind it, an annotation object's vertex before the scene's, the feedback of a picking
// step after a repaint, and a pane without a client area.
#include "viewer/view/tests/ViewWindowFixture.h"

#include "viewer/core/InteractionMode.h"
#include "viewer/core/PickGeometry.h"
#include "viewer/document/FKalvexArcDim.h"

namespace {

class ViewPickingTest : public ViewWindowTest {
protected:
    // The window pixel of a model point in the view's picture.
    static QPoint PixelOf(CMyKalvexView* view, double x, double y, double z) {
        int out[2];
        view->ProjectPointToWindow(x, y, z, out);
        return QPoint(out[0], out[1]);
    }
};

TEST_F(ViewPickingTest, AVertexOfTheCubeUnderTheCursorIsPickedAndAFaceGivesNone) {
    AddCube(0.8f, 0.8f, 0.8f);
    CMyKalvexView* view = MakeView();
    view->Camera().m_dDistance = 6;
    view->SetViewType(kViewTop);
    const QPoint corner = PixelOf(view, 1, 1, 1);
    EXPECT_EQ(corner, QPoint(kWidth / 2 + kWidth / 8, kHeight / 2 - kHeight / 6));
    float p[3] = {9, 9, 9};
    // Three pixels off the corner is within the pick window; the top corner is nearer the eye
    // than the bottom one at the same place.
    ASSERT_EQ(view->PickVertex(corner.x() - 3, corner.y() + 2, &p[0], &p[1], &p[2]), 1);
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[1], 1);
    EXPECT_EQ(p[2], 1);
    const QPoint middle = PixelOf(view, 0, 0, 1);
    p[0] = 9;
    EXPECT_EQ(view->PickVertex(middle.x(), middle.y(), &p[0], &p[1], &p[2]), 0);
    EXPECT_EQ(p[0], 9);
    // The edge pick finds the point on the edge between two corners.
    const QPoint onEdge = PixelOf(view, 0.5, 1, 1);
    ASSERT_EQ(view->PickEdgePoint(onEdge.x(), onEdge.y(), &p[0], &p[1], &p[2]), 1);
    EXPECT_NEAR(p[1], 1, 1e-5);
    EXPECT_NEAR(p[2], 1, 1e-5);
}

TEST_F(ViewPickingTest, AVertexBehindTheCubeIsRefusedAndTheSameOneInFrontIsPicked) {
    AddCube(0.8f, 0.8f, 0.8f);
    CMyKalvexView* view = MakeView();
    view->Camera().m_dAzimuth = 20;
    view->Camera().m_dElevation = 35;
    view->Camera().m_dDistance = 14;
    view->SetViewType(kViewPerspective);
    // From this side (-1, -1, -1) lies behind the cube, with no other corner near it on screen.
    const QPoint far = PixelOf(view, -1, -1, -1);
    for (int c = 1; c < 8; ++c) {
        const QPoint other = PixelOf(view, c & 1 ? 1 : -1, c & 2 ? 1 : -1, c & 4 ? 1 : -1);
        ASSERT_GT((other - far).manhattanLength(), 14) << c;
    }
    float p[3];
    EXPECT_EQ(view->PickVertex(far.x(), far.y(), &p[0], &p[1], &p[2]), 0);
    // Seen from the opposite side it is the nearest corner.
    view->Camera().m_dAzimuth = 200;
    view->Camera().m_dElevation = -35;
    view->OnDraw();
    const QPoint near = PixelOf(view, -1, -1, -1);
    ASSERT_EQ(view->PickVertex(near.x(), near.y(), &p[0], &p[1], &p[2]), 1);
    EXPECT_EQ(p[0], -1);
    EXPECT_EQ(p[2], -1);
}

TEST_F(ViewPickingTest, AnArcDimensionsCentreIsPickedBeforeTheScene) {
    AddCube(0.8f, 0.8f, 0.8f);
    auto* arc = new FKalvexArcDim;
    const float s[3] = {1, 0.5f, 1}, c[3] = {0.5f, 0.5f, 1}, e[3] = {0.5f, 1, 1}, l[3] = {2, 2, 1};
    arc->SetGeometry(s, c, e, l, 1);
    doc_->m_graphObjList.AddTail(arc);
    CMyKalvexView* view = MakeView();
    view->Camera().m_dDistance = 6;
    view->SetViewType(kViewTop);
    float p[3];
    const QPoint centre = PixelOf(view, 0.5, 0.5, 1);
    ASSERT_EQ(view->PickVertex(centre.x(), centre.y(), &p[0], &p[1], &p[2]), 1);
    EXPECT_EQ(p[0], 0.5f);
    EXPECT_EQ(p[1], 0.5f);
    ASSERT_EQ(view->PickObjectVertex(centre.x(), centre.y(), &p[0], &p[1], &p[2]), 1);
    // Away from the centre the scene's corner answers, and the objects alone answer nothing.
    const QPoint corner = PixelOf(view, 1, 1, 1);
    ASSERT_EQ(view->PickVertex(corner.x(), corner.y(), &p[0], &p[1], &p[2]), 1);
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(view->PickObjectVertex(corner.x(), corner.y(), &p[0], &p[1], &p[2]), 0);
    doc_->m_graphObjList.DeleteAll();
}

TEST_F(ViewPickingTest, ARepaintShowsTheStepsLinesAndMarkersAndItsPromptAgain) {
    PromptHost status;
    InstallViewHost(&status);
    CMyKalvexView* view = MakeView();
    const float p1[3] = {1, 0, 0}, p2[3] = {0, 1, 0}, p3[3] = {0, 0, 1};
    for (int i = 0; i < 3; ++i) {
        g_PickedPoint1[i] = p1[i];
        g_PickedPoint2[i] = p2[i];
        g_PickedPoint3[i] = p3[i];
    }
    g_nInteractionMode = MODE_DIMRADIUS_LABEL;
    view->OnDraw();
    const auto& items = view->Overlays().Items();
    ASSERT_EQ(items.size(), 8u); // two lines, then a dot of two points at P3, P1 and P2
    EXPECT_EQ(items[0].kind, OverlayItem::kLine);
    EXPECT_EQ(items[0].points, (std::vector<double>{1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(items[1].points, (std::vector<double>{0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(items[1].color, QColor::fromRgbF(1, 0.5, 0.5));
    EXPECT_EQ(items[1].width, 3);
    const std::vector<double> order[3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(items[2 + 2 * k].kind, OverlayItem::kMarker);
        EXPECT_EQ(items[2 + 2 * k].points, order[k]);
        EXPECT_EQ(items[2 + 2 * k].size, 5);
        EXPECT_EQ(items[3 + 2 * k].size, 3);
        EXPECT_EQ(items[3 + 2 * k].color, QColor(0, 0, 0));
    }
    EXPECT_EQ(status.status, "Position label");

    status.status = "untouched";
    g_nInteractionMode = MODE_DIMDIST_FIRST;
    view->OnDraw();
    EXPECT_TRUE(view->Overlays().Empty());
    EXPECT_EQ(status.status, "untouched");
    InstallViewHost(nullptr);
}

TEST_F(ViewPickingTest, TheMarkerIsAYellowDotWithABlackCentreAndNoneInAnEmptySectionView) {
    CMyKalvexView* view = MakeView();
    view->Camera().m_dDistance = 6;
    view->SetViewType(kViewTop);
    view->DrawPickMarker(0, 0, 0);
    QImage picture = view->GrabPicture();
    EXPECT_EQ(At(picture, kWidth / 2, kHeight / 2), QColor(0, 0, 0));
    int yellow = 0;
    for (int y = kHeight / 2 - 3; y <= kHeight / 2 + 3; ++y)
        for (int x = kWidth / 2 - 3; x <= kWidth / 2 + 3; ++x)
            yellow += At(picture, x, y) == QColor(255, 255, 0);
    EXPECT_GT(yellow, 8);

    AddCube(1, 1, 1);
    g_bCrossSection = 0;
    view->SetViewType(kViewCrossSection);
    view->DrawPickMarker(0, 0, 0);
    view->DrawPickLine(0, 0, 0, 1, 1, 1);
    EXPECT_TRUE(view->Overlays().Empty());
}

TEST_F(ViewPickingTest, APaneWithoutAClientAreaPicksNothing) {
    AddCube(1, 1, 1);
    CMyKalvexView view(doc_.get()); // never shown: no client area
    float p[3] = {9, 9, 9};
    EXPECT_EQ(view.PickVertex(0, 0, &p[0], &p[1], &p[2]), 0);
    EXPECT_EQ(view.PickEdgePoint(0, 0, &p[0], &p[1], &p[2]), 0);
    EXPECT_EQ(p[0], 9);
}

} // namespace
