// Panes that show the model: new panes of a layout fitted to their own size, a view type set
// in a pane showing the whole model, Home giving back the first picture, Zoom Fit keeping a
// note's or a dimension's label inside the pane, and the view type a solid model comes up in
// after a flat drawing.
#include "viewer/app/tests/MainWindowFixture.h"

#include "viewer/app/explorer/CModelTreePage.h"
#include "viewer/app/explorer/ExplorerTree.h"
#include "viewer/document/TranslatorRegistration.h"
#include "viewer/core/CommandIds.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/FKalvexDistanceDim.h"
#include "viewer/view/pane/CMyKalvexView.h"
#include "platform/com/Bstr.h"

#include <QFile>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class PaneFitTest : public MainWindowTest {
protected:
    // The 10 x 20 x 30 box saved and opened as a user opens a document.
    void OpenBox() {
        AddBox(Doc()->GetSceneGraph());
        const std::string path = root_ + "/box.qmx";
        ASSERT_TRUE(Doc()->OnSaveDocument(path));
        Doc()->OnNewDocument();
        ASSERT_NE(app_->OpenDocumentFile(path), nullptr);
        CSplashWnd::HideSplashScreen();
        frame_->resize(1100, 700);
        Settle();
    }
    // The pane's window pixels (x right, y down) of the box's eight corners all lie in it.
    static void ExpectWholeBox(CMyKalvexView* pane) {
        const int width = pane->width(), height = pane->height();
        for (int corner = 0; corner < 8; ++corner) {
            int at[2];
            pane->ProjectPointToWindow(corner & 1 ? 10 : 0, corner & 2 ? 20 : 0,
                                       corner & 4 ? 30 : 0, at);
            EXPECT_TRUE(at[0] >= 0 && at[0] < width && at[1] >= 0 && at[1] < height)
                << "corner " << corner << " at " << at[0] << ", " << at[1] << " in " << width
                << " x " << height;
        }
    }
};

// The larger of the box's shares of the pane's width and height as drawn: a fit makes it most
// of one of them.
double BoxSpan(CMyKalvexView* pane) {
    int low[2] = {1 << 30, 1 << 30}, high[2] = {-(1 << 30), -(1 << 30)};
    for (int corner = 0; corner < 8; ++corner) {
        int at[2];
        pane->ProjectPointToWindow(corner & 1 ? 10 : 0, corner & 2 ? 20 : 0, corner & 4 ? 30 : 0,
                                   at);
        for (int i = 0; i < 2; ++i) {
            low[i] = std::min(low[i], at[i]);
            high[i] = std::max(high[i], at[i]);
        }
    }
    return std::max(double(high[0] - low[0]) / pane->width(),
                    double(high[1] - low[1]) / pane->height());
}

// The share of the pixels of two pictures of one size that differ by more than a rounding step.
double DifferingShare(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    long long differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            if (std::abs(qRed(p[col]) - qRed(q[col])) > 2 ||
                std::abs(qGreen(p[col]) - qGreen(q[col])) > 2 ||
                std::abs(qBlue(p[col]) - qBlue(q[col])) > 2)
                ++differing;
    }
    return double(differing) / (double(x.width()) * x.height());
}

// A left-button drag from the pane's centre, `dy` pixels down in steps, as a user turns the
// model (the drag handles every second move).
void DragDown(CMyKalvexView* pane, int dy) {
    const QPoint centre = pane->rect().center();
    QTest::mousePress(pane, Qt::LeftButton, Qt::NoModifier, centre);
    for (int step = 1; step <= 40; ++step)
        QTest::mouseMove(pane, centre + QPoint(step % 2, dy * step / 40));
    QTest::mouseRelease(pane, Qt::LeftButton, Qt::NoModifier, centre + QPoint(0, dy));
}

struct LayoutCase {
    const char* name;
    int command;
    bool zoomedIn; // the user zoomed into the first pane before the new layout
    int rows, columns;
};

TEST_F(PaneFitTest, EveryPaneOfANewLayoutShowsTheWholeModel) {
    const LayoutCase cases[] = {
        {"four panes", ID_VIEW_TOGGLE_4_VIEWS, false, 2, 2},
        {"two panes side by side", ID_VIEW_TOGGLE_2_VIEWS, false, 1, 2},
        {"four panes after a zoom", ID_VIEW_TOGGLE_4_VIEWS, true, 2, 2},
    };
    OpenBox();
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        CMyKalvexView* first = frame_->Pane(0, 0);
        Run(ID_VIEW_ZOOM_FIT);
        if (c.zoomedIn) {
            first->Camera().m_dDistance /= 8;
            first->OnDraw();
        }
        const double userDistance = first->Camera().m_dDistance;
        Run(c.command);
        Settle();
        ::RedrawAllViews();
        ASSERT_EQ(frame_->Rows(), c.rows);
        ASSERT_EQ(frame_->Columns(), c.columns);
        for (int r = 0; r < c.rows; ++r)
            for (int col = 0; col < c.columns; ++col) {
                SCOPED_TRACE("pane " + std::to_string(r) + "," + std::to_string(col));
                CMyKalvexView* pane = frame_->Pane(r, col);
                if (c.zoomedIn && pane == first)
                    EXPECT_EQ(pane->Camera().m_dDistance, userDistance) << "the user's zoom stays";
                else
                    ExpectWholeBox(pane);
            }
        // Back to one pane for the next case.
        while (frame_->Rows() * frame_->Columns() > 1) {
            Run(c.command);
            Settle();
        }
    }
}

// Each pane of a new layout shows the whole model fitted, and so does each pane whose view type
// is then set, whatever distance the view type before it left (a perspective's is the eye's,
// an axis view's the picture's height).
TEST_F(PaneFitTest, EveryPaneShowsTheModelFittedWhenItsViewTypeIsSet) {
    struct ViewTypeCase {
        const char* name;
        int layout;
        std::vector<int> viewTypes; // the commands run in the panes, row by row
    };
    const ViewTypeCase cases[] = {
        {"four panes",
         ID_VIEW_TOGGLE_4_VIEWS,
         {ID_VIEW_TOP, ID_VIEW_FRONT, ID_VIEW_RIGHT, ID_VIEW_PERSPECTIVE}},
        {"two panes", ID_VIEW_TOGGLE_2_VIEWS, {ID_VIEW_LEFT, ID_VIEW_BOTTOM}},
    };
    OpenBox();
    for (const ViewTypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Run(c.layout);
        Settle();
        const auto expectFilled = [this](const char* when) {
            for (int r = 0; r < frame_->Rows(); ++r)
                for (int col = 0; col < frame_->Columns(); ++col) {
                    SCOPED_TRACE(std::string(when) + ", pane " + std::to_string(r) + "," +
                                 std::to_string(col));
                    CMyKalvexView* pane = frame_->Pane(r, col);
                    ExpectWholeBox(pane);
                    EXPECT_GE(BoxSpan(pane), 0.5);
                }
        };
        expectFilled("as the layout comes up");
        CMyKalvexView* first = frame_->Pane(0, 0);
        const int typeBefore = first->Camera().m_nViewType;
        const double distanceBefore = first->Camera().m_dDistance;
        size_t next = 0;
        for (int r = 0; r < frame_->Rows(); ++r)
            for (int col = 0; col < frame_->Columns(); ++col) {
                frame_->SetActiveView(frame_->Pane(r, col));
                Run(c.viewTypes.at(next++));
            }
        Settle();
        expectFilled("with its view type set");
        // Previous View goes back to the camera before the command, not to the fit's start.
        frame_->SetActiveView(first);
        Run(ID_VIEW_PREVIOUS);
        EXPECT_EQ(first->Camera().m_nViewType, typeBefore);
        EXPECT_EQ(first->Camera().m_dDistance, double(float(distanceBefore)));
        while (frame_->Rows() * frame_->Columns() > 1) {
            Run(c.layout);
            Settle();
        }
    }
}

// Home after the model was turned upside down by a drag gives back each pane's first picture:
// its own view type and direction, fitted. The key works in the pane that has the keyboard, the
// command in every pane.
TEST_F(PaneFitTest, HomeGivesBackTheFirstPictureOfEveryPane) {
    struct HomeCase {
        const char* name;
        int layout; // 0: one pane
        bool byKey;
    };
    const HomeCase cases[] = {
        {"the Home key in one pane", 0, true},
        {"View > Views > Home in four panes", ID_VIEW_TOGGLE_4_VIEWS, false},
    };
    OpenBox();
    for (const HomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.layout != 0) {
            Run(c.layout);
            Settle();
        }
        // A press makes its pane the active one, whose frame differs: the pictures are
        // compared with the same pane active.
        CMyKalvexView* active = frame_->GetActiveView();
        std::vector<CMyKalvexView*> panes;
        std::vector<QImage> first;
        for (int r = 0; r < frame_->Rows(); ++r)
            for (int col = 0; col < frame_->Columns(); ++col) {
                panes.push_back(frame_->Pane(r, col));
                first.push_back(panes.back()->GrabPicture());
            }
        for (size_t i = 0; i < panes.size(); ++i) {
            DragDown(panes[i], panes[i]->height() / 2);
            Settle();
            ASSERT_GT(DifferingShare(first[i], panes[i]->GrabPicture()), 0.02)
                << "the drag did not turn the model in pane " << i;
        }
        frame_->SetActiveView(active);
        EXPECT_TRUE(State(ID_VIEW_HOME).m_bEnabled);
        if (c.byKey) {
            // Keys reach the pane while its window is the active one.
            frame_->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(frame_));
            panes[0]->setFocus();
            QTest::keyClick(panes[0], Qt::Key_Home);
        } else
            Run(ID_VIEW_HOME);
        Settle();
        for (size_t i = 0; i < panes.size(); ++i) {
            SCOPED_TRACE("pane " + std::to_string(i));
            EXPECT_LE(DifferingShare(first[i], panes[i]->GrabPicture()), 0.01);
            EXPECT_TRUE(panes[i]->HasPreviousView()) << "the turned view is the previous one";
        }
    }
}

// The Home key is the pane's: in the Model Explorer's tree of the active window it still goes to
// the first item and leaves the panes as they are.
TEST_F(PaneFitTest, HomeInTheModelTreeGoesToItsFirstItem) {
    OpenBox();
    CMyKalvexView* pane = frame_->Pane(0, 0);
    DragDown(pane, pane->height() / 2);
    Settle();
    const QImage turned = pane->GrabPicture();
    ExplorerTree* tree = frame_->ModelPage()->Tree();
    ASSERT_GE(tree->topLevelItemCount(), 2);
    tree->setCurrentItem(tree->topLevelItem(tree->topLevelItemCount() - 1));
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_));
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Home);
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    QCoreApplication::processEvents();
    EXPECT_LE(DifferingShare(turned, pane->GrabPicture()), 0.001);
}

// A label keeps its size in pixels: a wide one at the box's far corner lies outside a pane
// fitted to the box alone.
TEST_F(PaneFitTest, ZoomFitKeepsANoteLabelInsideThePane) {
    constexpr int kTextWidth = 300, kTextHeight = 40;
    SetNoteTextMeasure([](const QFont&, const QString&, int* w, int* h) {
        *w = kTextWidth;
        *h = kTextHeight;
    });
    OpenBox();
    float arrow[3] = {5, 10, 15}, text[3] = {10, 20, 30};
    BSTR message = SysAllocString(u"a wide note");
    BSTR empty = SysAllocString(u"");
    LONG noteID = 0;
    ASSERT_EQ(Doc()->GetSceneGraph()->AddNote(arrow, text, message, empty, empty, empty, &noteID),
              S_OK);
    SysFreeString(message);
    SysFreeString(empty);
    for (int command : {ID_VIEW_TOP, ID_VIEW_PERSPECTIVE}) {
        SCOPED_TRACE(command);
        Run(command);
        Run(ID_VIEW_ZOOM_FIT);
        Settle();
        CMyKalvexView* pane = frame_->Pane(0, 0);
        int at[2];
        pane->ProjectPointToWindow(text[0], text[1], text[2], at);
        // The label's box runs from 3 right and 10 above the text point, the text's size plus
        // 8 by 6 pixels.
        const int left = at[0] + 3, top = at[1] - 10;
        const int right = left + kTextWidth + 8, bottom = top + kTextHeight + 6;
        EXPECT_GE(left, 0);
        EXPECT_GE(top, 0);
        EXPECT_LE(right, pane->width());
        EXPECT_LE(bottom, pane->height());
        ExpectWholeBox(pane);
    }
    SetNoteTextMeasure({});
}

// A dimension's label placed well beyond the box: the fit takes in its label point and the
// label's box in pixels, which reaches 27 pixels left of that point and its text's width right.
TEST_F(PaneFitTest, ZoomFitKeepsADimensionLabelInsideThePane) {
    OpenBox();
    const int dimensionsVisible = g_bDimensionsVisible;
    g_bDimensionsVisible = 1;
    auto* dimension = new FKalvexDistanceDim;
    const float label[3] = {70, 60, 30};
    dimension->SetGeometry(0, 20, 30, 10, 20, 30, label[0], label[1], label[2]);
    Doc()->m_graphObjList.AddTail(dimension);
    for (int command : {ID_VIEW_TOP, ID_VIEW_FRONT, ID_VIEW_PERSPECTIVE}) {
        SCOPED_TRACE(command);
        Run(command);
        Run(ID_VIEW_ZOOM_FIT);
        Settle();
        CMyKalvexView* pane = frame_->Pane(0, 0);
        pane->OnDraw(); // the label's box is measured as it is drawn
        ASSERT_GT(dimension->m_nLabelWidth, 30);
        int at[2];
        pane->ProjectPointToWindow(label[0], label[1], label[2], at);
        const int left = at[0] - 27, top = at[1] - 10;
        const int right = left + dimension->m_nLabelWidth;
        const int bottom = top + dimension->m_nLabelHeight;
        EXPECT_GE(left, 0);
        EXPECT_GE(top, 0);
        EXPECT_LE(right, pane->width());
        EXPECT_LE(bottom, pane->height());
        ExpectWholeBox(pane);
    }
    g_bDimensionsVisible = dimensionsVisible;
}

TEST_F(PaneFitTest, ASolidModelOpenedAfterAFlatDrawingComesUpInPerspective) {
    EXPECT_EQ(RegisterTranslators(kBin + "/Translators").registered,
              (std::vector<std::string>{"libdrafton.so", "libtrelix.so"}));
    const std::string cad = KX_CAD_FIXTURES;
    const struct {
        const char* name;
        std::string fixture;
        std::string copy;
        int viewType;
    } openings[] = {
        {"flat drawing", cad + "/dxf/AC1009_libredwg_example_r12.dxf", root_ + "/plan.dxf",
         kViewTop},
        {"solid model", cad + "/sat/v700_ezdxf_cube777.sat", root_ + "/cube.sat", kViewPerspective},
    };
    const int autoSwitch = g_bAutoSwitchTopView;
    g_bAutoSwitchTopView = 1;
    CSplashWnd::HideSplashScreen();
    Run(ID_VIEW_TOGGLE_2_VIEWS);
    Settle();
    for (const auto& o : openings) {
        SCOPED_TRACE(o.name);
        ASSERT_TRUE(QFile::copy(QString::fromStdString(o.fixture), QString::fromStdString(o.copy)));
        // File > Open empties the scene first (after its question whether to save it).
        Doc()->OnNewDocument();
        ASSERT_NE(app_->OpenDocumentFile(o.copy), nullptr);
        Settle();
        EXPECT_TRUE(Doc()->HasContent());
        EXPECT_EQ(frame_->Pane(0, 0)->Camera().m_nViewType, o.viewType);
        EXPECT_EQ(frame_->Pane(0, 1)->Camera().m_nViewType, o.viewType);
    }
    g_bAutoSwitchTopView = autoSwitch;
}

// A saved document keeps no view type for its panes: what it holds chooses them, as for an
// imported drawing or model, whatever the document before it left.
TEST_F(PaneFitTest, ASavedDocumentComesUpInTheViewTypeOfItsContent) {
    RegisterTranslators(kBin + "/Translators");
    const std::string cad = KX_CAD_FIXTURES;
    const int autoSwitch = g_bAutoSwitchTopView;
    g_bAutoSwitchTopView = 1;
    CSplashWnd::HideSplashScreen();
    Run(ID_VIEW_TOGGLE_2_VIEWS);
    Settle();
    // The two documents, each saved from its imported file.
    const std::string plan = root_ + "/plan.qmx", cube = root_ + "/cube.qmx";
    const struct {
        std::string fixture, copy, document;
    } sources[] = {
        {cad + "/dxf/AC1009_libredwg_example_r12.dxf", root_ + "/plan.dxf", plan},
        {cad + "/sat/v700_ezdxf_cube777.sat", root_ + "/cube.sat", cube},
    };
    for (const auto& s : sources) {
        ASSERT_TRUE(QFile::copy(QString::fromStdString(s.fixture), QString::fromStdString(s.copy)));
        Doc()->OnNewDocument();
        ASSERT_NE(app_->OpenDocumentFile(s.copy), nullptr);
        ASSERT_TRUE(Doc()->OnSaveDocument(s.document));
    }
    const struct {
        const char* name;
        std::string path;
        int viewType;
    } openings[] = {
        {"the flat drawing imported", root_ + "/plan.dxf", kViewTop},
        {"the solid model's document after it", cube, kViewPerspective},
        {"the flat drawing's document after that", plan, kViewTop},
        {"the solid model's document again", cube, kViewPerspective},
    };
    for (const auto& o : openings) {
        SCOPED_TRACE(o.name);
        Doc()->OnNewDocument();
        ASSERT_NE(app_->OpenDocumentFile(o.path), nullptr);
        Settle();
        EXPECT_TRUE(Doc()->HasContent());
        EXPECT_EQ(frame_->Pane(0, 0)->Camera().m_nViewType, o.viewType);
        EXPECT_EQ(frame_->Pane(0, 1)->Camera().m_nViewType, o.viewType);
    }
    g_bAutoSwitchTopView = autoSwitch;
}

} // namespace
