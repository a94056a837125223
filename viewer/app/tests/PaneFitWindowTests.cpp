// Panes that show the model: new panes of a layout fitted to their own size, Zoom Fit keeping a
// note's or a dimension's label inside the pane, and the view type a solid model comes up in
// after a flat drawing.
#include "viewer/app/tests/MainWindowFixture.h"

#include "viewer/document/TranslatorRegistration.h"
#include "viewer/core/CommandIds.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/FKalvexDistanceDim.h"
#include "viewer/view/pane/CMyKalvexView.h"
#include "platform/com/Bstr.h"

#include <QFile>
#include <QTest>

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
