// The program's main window under an X server: its menus, bars, status bar and explorer, the
// one, two and four pane layouts with the active pane, the workspace on the next start, a
// dropped document, the splash, and a picture of the window with a model kept in the build
// folder's artefacts.
#include "viewer/app/tests/MainWindowFixture.h"

#include "viewer/app/dialogs/CMeasurementOutputDlg.h"

#include "viewer/app/frame/CMainFrame.h"
#include "viewer/app/explorer/CModelTreePage.h"
#include "viewer/app/dialogs/CSetTransparencyDlg.h"
#include "viewer/app/frame/CMyKalvexApp.h"
#include "viewer/app/frame/CSplashWnd.h"
#include "viewer/app/dialogs/CTranslateCrossSectionDlg.h"
#include "viewer/app/dialogs/ParameterDialogs.h"
#include "viewer/document/TranslatorRegistration.h"
#include "viewer/app/commands/CommandActions.h"
#include "viewer/core/CommandIds.h"
#include "viewer/core/ViewCamera.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/FKalvexDimension.h"
#include "viewer/view/pane/CMyKalvexView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QScreen>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidgetItem>
#include <QTimer>
#include <QToolBar>

#include <array>
#include <cstdlib>
#include <filesystem>

namespace {

// The window point of the middle of the box's edge from (0, 0, 30) to (10, 0, 30) in the top
// view, hovered as a user does: a move beside it, then onto it.
// The moves go to the pane itself: a move of the real cursor arrives when the window system
// delivers it, which a busy machine can put after the click.
QPoint HoverTopEdge(CMyKalvexView* pane) {
    int at[2];
    pane->ProjectPointToWindow(5, 0, 30, at);
    const QPoint edge(at[0], at[1]);
    for (const QPoint& point : {edge + QPoint(1, 0), edge}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(point), QPointF(pane->mapToGlobal(point)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(pane, &move);
    }
    QCoreApplication::processEvents();
    return edge;
}

TEST_F(MainWindowTest, WindowWithMenusBarsStatusPanesAndExplorer) {
    EXPECT_EQ(frame_->windowTitle(), "Untitled - Kalvex");
    QStringList menus;
    for (QAction* a : frame_->menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&View", "&Cross-Section", "Mar&kup",
                                  "&Measure", "&Dimensions", "&Help"}));
    QStringList bars;
    for (QToolBar* bar : frame_->findChildren<QToolBar*>())
        bars << bar->windowTitle();
    EXPECT_EQ(bars, (QStringList{"Main", "View Modes", "Cross-Section", "Markup", "Measure",
                                 "Dimensions", "Render Mode", "Camera Position"}));
    EXPECT_EQ(frame_->toolBarArea(frame_->Toolbar(59402)), Qt::RightToolBarArea);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(frame_->StatusPane(i)->isVisible()) << i;
    EXPECT_TRUE(frame_->ModelExplorer()->isVisible());
    EXPECT_EQ(frame_->dockWidgetArea(frame_->ModelExplorer()), Qt::LeftDockWidgetArea);
    ASSERT_EQ(frame_->ExplorerTabs()->count(), 2);
    EXPECT_EQ(frame_->ExplorerTabs()->tabText(0), "Model");
    EXPECT_EQ(frame_->ExplorerTabs()->tabText(1), "Views");
    EXPECT_EQ(frame_->ExplorerTabs()->currentIndex(), 0);
    for (QDialog* window :
         {frame_->CrossSectionSlider(), frame_->MeasurementOutput(), frame_->EndDimensioning()})
        EXPECT_FALSE(window->isVisible()) << window->windowTitle().toStdString();
    EXPECT_EQ(frame_->Rows(), 1);
    EXPECT_EQ(frame_->Columns(), 1);
    EXPECT_EQ(frame_->GetActiveView(), frame_->Pane(0, 0));

    ShowPrompt("Reading 'part.qmx' ...");
    EXPECT_EQ(frame_->StatusPane(2)->text(), "Reading 'part.qmx' ...");
    ShowPrompt("");
    EXPECT_EQ(frame_->StatusPane(2)->text(), "");
}

// Menus take their state when they open: on an empty scene File > Send greys, the pane
// commands do not, and the Model Explorer item carries its check mark.
TEST_F(MainWindowTest, MenusUpdateWhenTheyOpen) {
    QMenu* view = frame_->MenuNamed("View");
    ASSERT_NE(view, nullptr);
    view->popup(frame_->mapToGlobal(QPoint(40, 40)));
    EXPECT_TRUE(QTest::qWaitFor([view] { return view->isVisible(); }, kEffectDeadlineMs));
    QAction* explorer = frame_->Actions()->Action(ID_VIEW_MODEL_EXPLORER);
    EXPECT_TRUE(explorer->isChecked());
    EXPECT_TRUE(frame_->Actions()->Action(ID_VIEW_TOGGLE_4_VIEWS)->isEnabled());
    EXPECT_TRUE(frame_->Actions()->Action(ID_VIEW_OPTIONS)->isEnabled());
    view->hide();

    explorer->trigger();
    EXPECT_FALSE(frame_->ModelExplorer()->isVisible());
    EXPECT_EQ(State(ID_VIEW_MODEL_EXPLORER).m_nCheck, 0);
    explorer->trigger();
    EXPECT_TRUE(frame_->ModelExplorer()->isVisible());

    QMenu* file = frame_->MenuNamed("File");
    file->popup(frame_->mapToGlobal(QPoint(10, 10)));
    EXPECT_TRUE(QTest::qWaitFor([file] { return file->isVisible(); }, kEffectDeadlineMs));
    EXPECT_FALSE(frame_->Actions()->Action(ID_FILE_SEND_MAIL)->isEnabled());
    EXPECT_TRUE(frame_->Actions()->Action(ID_FILE_OPEN)->isEnabled());
    file->hide();
}

struct LayoutStep {
    int command; // ID_VIEW_TOGGLE_4_VIEWS or ID_VIEW_TOGGLE_2_VIEWS
    int rows, columns;
    int check4, check2;
};

TEST_F(MainWindowTest, OneTwoAndFourPanesTable) {
    const LayoutStep steps[] = {
        {ID_VIEW_TOGGLE_4_VIEWS, 2, 2, 1, 0}, // one becomes four
        {ID_VIEW_TOGGLE_4_VIEWS, 1, 1, 0, 0}, // four become one
        {ID_VIEW_TOGGLE_2_VIEWS, 1, 2, 0, 1}, // one becomes two side by side
        {ID_VIEW_TOGGLE_2_VIEWS, 1, 1, 0, 0}, // two become one
        {ID_VIEW_TOGGLE_2_VIEWS, 1, 2, 0, 1},
        {ID_VIEW_TOGGLE_4_VIEWS, 2, 2, 1, 0}, // two become four
        {ID_VIEW_TOGGLE_2_VIEWS, 1, 2, 0, 1}, // four become two
        {ID_VIEW_TOGGLE_4_VIEWS, 2, 2, 1, 0},
    };
    int n = 0;
    for (const LayoutStep& s : steps) {
        SCOPED_TRACE("step " + std::to_string(++n));
        Run(s.command);
        Settle();
        EXPECT_EQ(frame_->Rows(), s.rows);
        EXPECT_EQ(frame_->Columns(), s.columns);
        EXPECT_EQ(State(ID_VIEW_TOGGLE_4_VIEWS).m_nCheck, s.check4);
        EXPECT_EQ(State(ID_VIEW_TOGGLE_2_VIEWS).m_nCheck, s.check2);
        EXPECT_EQ(frame_->HasMultipleViews(), s.rows * s.columns > 1);
        EXPECT_EQ(CMyKalvexView::AllViews().size(), static_cast<size_t>(s.rows * s.columns));
        for (int r = 0; r < s.rows; ++r)
            for (int c = 0; c < s.columns; ++c)
                EXPECT_TRUE(frame_->Pane(r, c)->isVisible());
    }
}

// A click makes a pane active; four become one showing the active pane's camera.
TEST_F(MainWindowTest, ActivePaneIsTrackedAndItsCameraSurvives) {
    Run(ID_VIEW_TOGGLE_4_VIEWS);
    Settle();
    CMyKalvexView* corner = frame_->Pane(1, 1);
    QTest::mouseClick(corner, Qt::LeftButton, Qt::NoModifier, corner->rect().center());
    EXPECT_EQ(frame_->GetActiveView(), corner);
    EXPECT_TRUE(corner->IsActivePane());
    EXPECT_FALSE(frame_->Pane(0, 0)->IsActivePane());
    corner->Camera().m_dDistance = 123;
    corner->Camera().m_dAzimuth = 10;

    Run(ID_VIEW_TOGGLE_4_VIEWS);
    Settle();
    ASSERT_EQ(frame_->Rows(), 1);
    CMyKalvexView* survivor = frame_->Pane(0, 0);
    EXPECT_EQ(frame_->GetActiveView(), survivor);
    EXPECT_EQ(survivor->Camera().m_dDistance, 123);
    EXPECT_EQ(survivor->Camera().m_dAzimuth, 10);
}

// The view-type commands route to the active pane and change only its view type.
TEST_F(MainWindowTest, ViewTypeCommandsReachTheActivePane) {
    Run(ID_VIEW_TOGGLE_2_VIEWS);
    Settle();
    CMyKalvexView* right = frame_->Pane(0, 1);
    QTest::mouseClick(right, Qt::LeftButton, Qt::NoModifier, right->rect().center());
    ASSERT_EQ(frame_->GetActiveView(), right);
    const struct {
        int command;
        int viewType;
    } cases[] = {{ID_VIEW_TOP, 1},        {ID_VIEW_FRONT, 2}, {ID_VIEW_RIGHT, 3},
                 {ID_VIEW_BOTTOM, 6},     {ID_VIEW_BACK, 7},  {ID_VIEW_LEFT, 8},
                 {ID_VIEW_PERSPECTIVE, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_TRUE(State(c.command).m_bEnabled);
        Run(c.command);
        EXPECT_EQ(right->Camera().m_nViewType, c.viewType);
        EXPECT_EQ(frame_->Pane(0, 0)->Camera().m_nViewType, 0);
    }
}

TEST_F(MainWindowTest, APanesDragNameAndMeasurementShowInTheFrame) {
    CMyKalvexView* pane = frame_->Pane(0, 0);
    const QPoint centre = pane->rect().center();
    QTest::mousePress(pane, Qt::LeftButton, Qt::ShiftModifier, centre);
    EXPECT_EQ(frame_->StatusPane(1)->text(), "Pan");
    QTest::mouseRelease(pane, Qt::LeftButton, Qt::ShiftModifier, centre);
    EXPECT_EQ(frame_->StatusPane(1)->text(), "");

    Run(ID_VIEW_TOP);
    g_nInteractionMode = MODE_DIST2P;
    QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, QPoint(0, centre.y()));
    EXPECT_EQ(frame_->StatusPane(2)->text(), "Second point");
    QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, QPoint(pane->width(), centre.y()));
    EXPECT_TRUE(frame_->MeasurementOutput()->isVisible());
    auto* text = frame_->MeasurementOutput()->findChild<QLabel*>("MeasurementText");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().startsWith(" Distance = ")) << text->text().toStdString();
    EXPECT_EQ(frame_->StatusPane(2)->text(), "First point");
    g_nInteractionMode = MODE_NONE;
}

TEST_F(MainWindowTest, TheMeasurementOutputShowsItsWholeTextOnTheScreen) {
    const QRect area = frame_->screen()->availableGeometry();
    // The frame near the screen's right edge: the window's place beside it runs off the screen.
    frame_->move(area.right() - 150, area.top() + 40);
    CMeasurementOutputDlg* output = frame_->MeasurementOutputDlg();
    output->SetText("Length = 10.0 mm");
    frame_->ShowMeasurementOutput(1);
    // A longer result while the window shows.
    output->SetText(" Distance = 123456.7890 mm   dX = 123456.7890 mm   dY = 98765.4321 mm");
    QApplication::processEvents();
    auto* text = output->findChild<QLabel*>("MeasurementText");
    auto* end = output->findChild<QPushButton*>("EndMeasurement");
    ASSERT_TRUE(text && end);
    EXPECT_GE(text->width(), text->sizeHint().width());
    EXPECT_LE(text->geometry().right(), end->geometry().left());
    EXPECT_TRUE(area.contains(output->frameGeometry()))
        << output->frameGeometry().x() << "," << output->frameGeometry().y() << " "
        << output->frameGeometry().width() << "x" << output->frameGeometry().height();
}

// Straight Edge as a user runs it: hover the top edge of a box in the top view, click it, and
// read the length in the Measurement Output window; End Measurement closes it again.
TEST_F(MainWindowTest, AStraightEdgeOfABoxIsMeasuredByHoveringAndClicking) {
    AddBox(Doc()->GetSceneGraph());
    CSplashWnd::HideSplashScreen();
    CMyKalvexView* pane = frame_->Pane(0, 0);
    Run(ID_VIEW_TOP);
    pane->ZoomFit(0);
    Settle();
    g_nNumberOfDigits = 1;
    g_nUnitOfMeasure = 0;
    ASSERT_TRUE(State(ID_MEASURE_STRAIGHT_EDGE).m_bEnabled);
    Run(ID_MEASURE_STRAIGHT_EDGE);
    EXPECT_EQ(State(ID_MEASURE_STRAIGHT_EDGE).m_nCheck, 1);
    EXPECT_EQ(frame_->StatusPane(2)->text(), "Pick straight edge");

    const QPoint edge = HoverTopEdge(pane);
    EXPECT_FLOAT_EQ(pane->Hover().edgeLength, 10);
    QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, edge);
    (void)QTest::qWaitFor([this] { return frame_->MeasurementOutput()->isVisible(); },
                          kEffectDeadlineMs);
    EXPECT_TRUE(frame_->MeasurementOutput()->isVisible());
    auto* text = frame_->MeasurementOutput()->findChild<QLabel*>("MeasurementText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "Length = 10.0 mm");
    EXPECT_TRUE(text->font().bold());

    auto* end = frame_->MeasurementOutput()->findChild<QPushButton*>("EndMeasurement");
    ASSERT_NE(end, nullptr);
    end->click();
    EXPECT_FALSE(frame_->MeasurementOutput()->isVisible());
    EXPECT_EQ(g_EdgeJob, EdgeJob::kNone);
}

// A straight-edge dimension as a user places it: the top edge of a box hovered and clicked in
// the top view, then the label's place; the End Dimensioning window follows the job and its
// button ends it; the document saved and opened again holds the dimension, its label and its
// explorer row.
TEST_F(MainWindowTest, AStraightEdgeDimensionIsPlacedEndedSavedAndReadBack) {
    AddBox(Doc()->GetSceneGraph());
    CSplashWnd::HideSplashScreen();
    CMyKalvexView* pane = frame_->Pane(0, 0);
    Run(ID_VIEW_TOP);
    pane->ZoomFit(0);
    Settle();
    ASSERT_TRUE(State(ID_DIM_STRAIGHT_EDGE).m_bEnabled);
    EXPECT_FALSE(State(ID_DIM_DELETE_ALL).m_bEnabled);
    Run(ID_DIM_STRAIGHT_EDGE);
    EXPECT_EQ(frame_->StatusPane(2)->text(), "Pick straight edge");
    EXPECT_EQ(State(ID_DIM_STRAIGHT_EDGE).m_nCheck, 1);
    EXPECT_TRUE(frame_->EndDimensioning()->isVisible());

    // The edge, then a label point beside it.
    const QPoint edge = HoverTopEdge(pane);
    QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, edge);
    EXPECT_EQ(frame_->StatusPane(2)->text(), "Position label");
    QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, edge + QPoint(0, 40));
    ASSERT_NE(Doc()->m_graphObjList.m_pHead, nullptr);
    auto* placed = dynamic_cast<FKalvexDimension*>(Doc()->m_graphObjList.m_pHead->m_pObject);
    ASSERT_NE(placed, nullptr);
    const std::string text = placed->GetLabelText();
    const std::array<float, 3> label = {placed->m_fLabel[0], placed->m_fLabel[1],
                                        placed->m_fLabel[2]};
    EXPECT_FLOAT_EQ(label[2], 30); // the edge's depth in the top view
    EXPECT_TRUE(State(ID_DIM_DELETE_ALL).m_bEnabled);

    auto* end = frame_->EndDimensioning()->findChild<QPushButton*>("EndDimensioningButton");
    ASSERT_NE(end, nullptr);
    end->click();
    EXPECT_FALSE(frame_->EndDimensioning()->isVisible());
    EXPECT_EQ(g_EdgeJob, EdgeJob::kNone);
    EXPECT_EQ(State(ID_DIM_STRAIGHT_EDGE).m_nCheck, 0);
    EXPECT_FALSE(frame_->EndDimensioning()->isVisible());

    const std::string path = root_ + "/dimensioned.qmx";
    ASSERT_TRUE(Doc()->OnSaveDocument(path));
    Doc()->OnNewDocument();
    ASSERT_NE(app_->OpenDocumentFile(path), nullptr);
    ASSERT_NE(Doc()->m_graphObjList.m_pHead, nullptr);
    auto* read = dynamic_cast<FKalvexDimension*>(Doc()->m_graphObjList.m_pHead->m_pObject);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetLabelText(), text);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(read->m_fLabel[i], label[i]);
    EXPECT_EQ(frame_->ModelPage()->DimensionsRoot()->childCount(), 1);
}

// The cut as a user makes it: a 10 x 20 x 30 box seen from the front, Set Plane typed through
// z = 15, the Translate Cross-Section window shown by the toolbar's update, its slider moving
// the cut up, and Active switching it off and the window away.
TEST_F(MainWindowTest, ABoxIsCutByATypedPlaneAndTheSliderMovesTheCut) {
    AddBox(Doc()->GetSceneGraph());
    CSplashWnd::HideSplashScreen();
    CMyKalvexView* pane = frame_->Pane(0, 0);
    Run(ID_VIEW_FRONT);
    pane->ZoomFit(0);
    Settle();
    // The window point of a point on the box's front face, and whether the box shows at a
    // height there.
    const auto windowPoint = [pane](double x, double z) {
        std::array<int, 2> at{};
        pane->ProjectPointToWindow(x, 0, z, at.data());
        return at;
    };
    const auto boxShows = [&](double z) {
        const std::array<int, 2> at = windowPoint(5, z);
        const QColor c = pane->GrabPicture().pixelColor(at[0], at[1]);
        const QColor background =
            QColor::fromRgbF(g_BackgroundColor[0], g_BackgroundColor[1], g_BackgroundColor[2]);
        const int difference = std::abs(c.red() - background.red()) +
                               std::abs(c.green() - background.green()) +
                               std::abs(c.blue() - background.blue());
        return difference > 30;
    };
    ASSERT_TRUE(boxShows(8));
    ASSERT_TRUE(boxShows(22));

    QTimer::singleShot(0, [] {
        auto* dialog = dynamic_cast<CSetCrossSectionPlaneDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->Field(1110)->text(), "1");
        dialog->Field(1008)->setText("15");
        dialog->accept();
    });
    Run(ID_XSECT_SET_PLANE);
    EXPECT_EQ(g_bCrossSection, 1);
    EXPECT_EQ(g_dXSectPoint[2], 15);
    Settle();
    EXPECT_NE(boxShows(8), boxShows(22)) << "one half of the box is cut away";
    // The outline along the cut, in red (away from the middle, where its segments meet).
    const std::array<int, 2> cut = windowPoint(2.5, 15);
    int red = 0;
    const QImage picture = pane->GrabPicture();
    for (int dy = -4; dy <= 4; ++dy) {
        const QColor c = picture.pixelColor(cut[0], cut[1] + dy);
        red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
    }
    EXPECT_GT(red, 0) << "no red outline at the cut";

    frame_->Actions()->UpdateToolbars();
    auto* slider = frame_->TranslateCrossSectionDlg();
    ASSERT_TRUE(slider->isVisible());
    EXPECT_EQ(slider->m_ctlSlider->value(), 1000);
    // Dragged to 1500: the plane moves 0.075 of the box's diagonal (37.4) along its normal.
    const bool keptBelow = boxShows(8);
    ASSERT_EQ(boxShows(16.5), !keptBelow);
    slider->m_ctlSlider->setValue(1500);
    EXPECT_DOUBLE_EQ(g_dXSectSlider, 0.25);
    Settle();
    EXPECT_EQ(boxShows(16.5), keptBelow) << "the cut has moved past z = 16.5";
    slider->m_btnStepForward->click();
    EXPECT_EQ(slider->m_ctlSlider->value(), 1520);

    Run(ID_XSECT_ACTIVE);
    EXPECT_EQ(g_bCrossSection, 0);
    frame_->Actions()->UpdateToolbars();
    EXPECT_FALSE(slider->isVisible());
    Settle();
    EXPECT_TRUE(boxShows(8) && boxShows(22));
}

TEST_F(MainWindowTest, WorkspaceIsRestoredOnTheNextStart) {
    frame_->ModelExplorer()->hide();
    frame_->Toolbar(59398)->hide(); // Markup
    Stop();
    Start();
    EXPECT_FALSE(frame_->ModelExplorer()->isVisible());
    EXPECT_FALSE(frame_->Toolbar(59398)->isVisible());
    EXPECT_TRUE(frame_->Toolbar(59399)->isVisible());
}

TEST_F(MainWindowTest, DroppedDocumentIsAddedToTheScene) {
    AddBox(Doc()->GetSceneGraph());
    const std::string path = root_ + "/dropped.qmx";
    ASSERT_TRUE(Doc()->OnSaveDocument(path));
    Doc()->OnNewDocument();

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    const QPoint at = frame_->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame_, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame_, &drop);

    EXPECT_TRUE(Doc()->HasContent());
    EXPECT_TRUE(Doc()->IsModified()); // a model added to the document, not yet saved
    EXPECT_EQ(Doc()->GetTitle(), kUntitledName);
    EXPECT_EQ(Doc()->m_bMerge, 0);
    // No file of its own yet: named after the file dropped, with the unsaved changes marked.
    EXPECT_EQ(frame_->windowTitle(), "dropped.qmx* - Kalvex");
    EXPECT_TRUE(messages_.empty());
}

// File > Import's path as a user takes it: the translator registered at start reads a flat
// drawing with its progress window, the model appears, and every pane turns to the top view.
TEST_F(MainWindowTest, FlatDrawingIsImportedAndEveryPaneTurnsToTop) {
    const std::string drawing =
        std::string(KX_CAD_FIXTURES) + "/dxf/AC1009_libredwg_example_r12.dxf";
    const std::string path = root_ + "/plan.dxf";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(drawing), QString::fromStdString(path)));
    // The program folder of this test is the tests' own: register the program's translators
    // as the frame does at start.
    EXPECT_EQ(RegisterTranslators(kBin + "/Translators").registered,
              (std::vector<std::string>{"libdrafton.so", "libtrelix.so"}));
    Run(ID_VIEW_TOGGLE_2_VIEWS);
    Settle();
    const int autoSwitch = g_bAutoSwitchTopView;
    g_bAutoSwitchTopView = 1;
    Doc()->ImportFile(path);
    g_bAutoSwitchTopView = autoSwitch;
    Settle();

    EXPECT_TRUE(messages_.empty()) << messages_.front();
    EXPECT_TRUE(Doc()->HasContent());
    EXPECT_EQ(frame_->Pane(0, 0)->Camera().m_nViewType, 1);
    EXPECT_EQ(frame_->Pane(0, 1)->Camera().m_nViewType, 1);
    // The progress window is gone once the drawing is in.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w->inherits("QProgressDialog"));
}

TEST_F(MainWindowTest, SplashClosesByItselfAndAtAKeyPress) {
    // On a loaded machine the start's splash may have timed out before the window was exposed;
    // one shown again now behaves alike.
    if (CSplashWnd::Current() == nullptr)
        CSplashWnd::ShowSplashScreen(frame_);
    ASSERT_NE(CSplashWnd::Current(), nullptr);
    EXPECT_EQ(CSplashWnd::Current()->size(), QSize(CSplashWnd::kWidth, CSplashWnd::kHeight));
    // A second request while it is up makes no second window.
    CSplashWnd* first = CSplashWnd::Current();
    CSplashWnd::ShowSplashScreen(frame_);
    EXPECT_EQ(CSplashWnd::Current(), first);
    (void)QTest::qWaitFor([] { return CSplashWnd::Current() == nullptr; },
                          CSplashWnd::kTimeoutMs + kEffectDeadlineMs);
    EXPECT_EQ(CSplashWnd::Current(), nullptr);

    CSplashWnd::ShowSplashScreen(frame_);
    ASSERT_NE(CSplashWnd::Current(), nullptr);
    QTest::mouseMove(frame_, QPoint(50, 50));
    QCoreApplication::processEvents();         // a press closes it through a posted call
    EXPECT_NE(CSplashWnd::Current(), nullptr); // moving the mouse does not close it
    QTest::keyClick(frame_, Qt::Key_Shift);
    (void)QTest::qWaitFor([] { return CSplashWnd::Current() == nullptr; }, kEffectDeadlineMs);
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
}

// The window with a model, kept as a picture in the build folder's artefacts.
TEST_F(MainWindowTest, PictureOfTheWindowWithAModel) {
    AddBox(Doc()->GetSceneGraph());
    const std::string path = root_ + "/box.qmx";
    ASSERT_TRUE(Doc()->OnSaveDocument(path));
    Doc()->OnNewDocument();
    ASSERT_NE(app_->OpenDocumentFile(path), nullptr);
    EXPECT_EQ(frame_->windowTitle(), "box.qmx - Kalvex");
    CSplashWnd::HideSplashScreen();
    Run(ID_VIEW_TOGGLE_4_VIEWS);
    frame_->resize(1100, 800);
    Settle();
    ::RedrawAllViews();
    Settle();

    const QImage pane = frame_->Pane(0, 0)->GrabPicture();
    std::set<QRgb> colours;
    for (int y = 0; y < pane.height(); y += 4)
        for (int x = 0; x < pane.width(); x += 4)
            colours.insert(pane.pixel(x, y));
    EXPECT_GT(colours.size(), 3u) << "the pane shows nothing but its background";

    const char* dir = std::getenv("KX_ARTEFACT_DIR");
    const QString folder = dir ? QString(dir) : QString::fromStdString(root_);
    QDir().mkpath(folder);
    const QString file = folder + "/kalvex-main-window.png";
    EXPECT_TRUE(frame_->grab().save(file));
    EXPECT_TRUE(QFileInfo(file).size() > 0);
}

// Print and Print Preview wait for a model; Print Setup does not. The preview shows the pane as
// one page and writes nothing, even where the printer would print into a file.
TEST_F(MainWindowTest, PrintPreviewShowsThePaneAsOnePage) {
    CSplashWnd::HideSplashScreen();
    EXPECT_FALSE(State(ID_FILE_PRINT).m_bEnabled);
    EXPECT_FALSE(State(ID_FILE_PRINT_PREVIEW).m_bEnabled);
    EXPECT_TRUE(State(ID_FILE_PRINT_SETUP).m_bEnabled);
    AddBox(Doc()->GetSceneGraph());
    EXPECT_TRUE(State(ID_FILE_PRINT).m_bEnabled);
    EXPECT_TRUE(State(ID_FILE_PRINT_PREVIEW).m_bEnabled);
    QPrinter* printer = app_->Printer();
    EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Landscape);
    const std::string pdf = root_ + "/preview.pdf";
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(pdf));
    int pages = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!preview)
            return;
        pages = preview->findChild<QPrintPreviewWidget*>()->pageCount();
        preview->reject();
    });
    poll.start(50);
    Run(ID_FILE_PRINT_PREVIEW);
    poll.stop();
    EXPECT_EQ(pages, 1);
    EXPECT_FALSE(std::filesystem::exists(pdf));
    EXPECT_TRUE(messages_.empty());
}

// Copy hides each floating window that shows, the Set Transparency window included, while it
// takes the pane's picture, and shows it again; a hidden one stays hidden.
TEST_F(MainWindowTest, CopyHidesTheFloatingWindowsThatShowAndShowsThemAgain) {
    CSplashWnd::HideSplashScreen();
    AddBox(Doc()->GetSceneGraph());
    frame_->ShowMeasurementOutput(1);
    frame_->ModelPage()->ShowTransparencyWindow(true);
    struct Recorder : QObject {
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
                seen.push_back(watched->objectName().toStdString() +
                               (event->type() == QEvent::Show ? " shown" : " hidden"));
            return false;
        }
        std::vector<std::string> seen;
    } recorder;
    const std::pair<QWidget*, const char*> windows[] = {
        {frame_->CrossSectionSlider(), "slider"},
        {frame_->MeasurementOutput(), "measurement"},
        {frame_->EndDimensioning(), "end dimensioning"},
        {frame_->ModelPage()->TransparencyDlg(), "transparency"},
    };
    for (const auto& [window, name] : windows) {
        window->setObjectName(name);
        window->installEventFilter(&recorder);
    }
    Run(ID_EDIT_COPY_IMAGE);
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"measurement hidden", "transparency hidden",
                                                       "measurement shown", "transparency shown"}));
    EXPECT_TRUE(frame_->MeasurementOutput()->isVisible());
    EXPECT_TRUE(frame_->ModelPage()->TransparencyDlg()->isVisible());
    EXPECT_FALSE(frame_->EndDimensioning()->isVisible());
    EXPECT_FALSE(QApplication::clipboard()->image().isNull());
}

// Spinning turns every pane a little at each idle moment until it is switched off.
TEST_F(MainWindowTest, SpinningTurnsThePanesWhileItIsOn) {
    Run(ID_VIEW_TOGGLE_2_VIEWS);
    Settle();
    const double left = frame_->Pane(0, 0)->Camera().m_dAzimuth,
                 right = frame_->Pane(0, 1)->Camera().m_dAzimuth;
    Run(ID_TOGGLE_SPINNING);
    EXPECT_EQ(State(ID_TOGGLE_SPINNING).m_nCheck, 1);
    (void)QTest::qWaitFor(
        [&] {
            return frame_->Pane(0, 0)->Camera().m_dAzimuth != left &&
                   frame_->Pane(0, 1)->Camera().m_dAzimuth != right;
        },
        kEffectDeadlineMs);
    Run(ID_TOGGLE_SPINNING);
    QCoreApplication::processEvents();
    const double stopped = frame_->Pane(0, 0)->Camera().m_dAzimuth;
    EXPECT_NE(stopped, left);
    EXPECT_NE(frame_->Pane(0, 1)->Camera().m_dAzimuth, right);
    QTest::qWait(50); // a fixed time: nothing may turn the panes during it
    EXPECT_EQ(frame_->Pane(0, 0)->Camera().m_dAzimuth, stopped);
}

// What every pane shows at its centre: the model or the background alone.
class PaneRepaintTest : public MainWindowTest {
protected:
    static bool ShowsTheModel(CMyKalvexView* view) {
        const QImage picture = view->GrabPicture();
        const QColor background =
            QColor::fromRgbF(g_BackgroundColor[0], g_BackgroundColor[1], g_BackgroundColor[2]);
        const QColor centre = picture.pixelColor(picture.width() / 2, picture.height() / 2);
        return std::abs(centre.red() - background.red()) +
                   std::abs(centre.green() - background.green()) +
                   std::abs(centre.blue() - background.blue()) >
               30;
    }
    // A saved box, the document then emptied and four panes shown.
    std::string SavedBoxInFourPanes() {
        CSplashWnd::HideSplashScreen();
        AddBox(Doc()->GetSceneGraph());
        const std::string path = root_ + "/box.qmx";
        EXPECT_TRUE(Doc()->OnSaveDocument(path));
        Doc()->OnNewDocument();
        Run(ID_VIEW_TOGGLE_4_VIEWS);
        Settle();
        return path;
    }
    void OpenThroughTheMenu(const std::string& path) {
        if (Doc()->IsModified())
            prompts_->answers.push_back(kx::IDNO);
        prompts_->paths.push_back(path);
        Run(ID_FILE_OPEN);
    }
    std::vector<CMyKalvexView*> Panes() {
        std::vector<CMyKalvexView*> panes;
        for (int r = 0; r < frame_->Rows(); ++r)
            for (int c = 0; c < frame_->Columns(); ++c)
                panes.push_back(frame_->Pane(r, c));
        return panes;
    }
};

TEST_F(PaneRepaintTest, OpeningADocumentShowsItInEveryPaneAtOnce) {
    const std::string path = SavedBoxInFourPanes();
    OpenThroughTheMenu(path);
    // No resize, no event processed: the panes show what they painted.
    for (CMyKalvexView* view : Panes())
        EXPECT_TRUE(ShowsTheModel(view));
}

TEST_F(PaneRepaintTest, FileNewClearsEveryPane) {
    const std::string path = SavedBoxInFourPanes();
    OpenThroughTheMenu(path);
    ::RedrawAllViews();
    for (CMyKalvexView* view : Panes())
        ASSERT_TRUE(ShowsTheModel(view));
    Run(ID_FILE_NEW);
    for (CMyKalvexView* view : Panes())
        EXPECT_FALSE(ShowsTheModel(view));
}

TEST_F(PaneRepaintTest, AFailedOpenLeavesTheOldModelOnScreen) {
    const std::string path = SavedBoxInFourPanes();
    OpenThroughTheMenu(path);
    ::RedrawAllViews();
    for (CMyKalvexView* view : Panes())
        ASSERT_TRUE(ShowsTheModel(view));
    const std::string damaged = root_ + "/damaged.qmx";
    {
        QFile file(QString::fromStdString(damaged));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a document at all");
    }
    OpenThroughTheMenu(damaged);
    ASSERT_FALSE(messages_.empty());
    EXPECT_TRUE(Doc()->HasContent());
    for (CMyKalvexView* view : Panes())
        EXPECT_TRUE(ShowsTheModel(view));
}

TEST_F(PaneRepaintTest, BackToOnePaneItDrawsOverItsWholeArea) {
    const std::string path = SavedBoxInFourPanes();
    OpenThroughTheMenu(path);
    Settle();
    CMyKalvexView* corner = frame_->Pane(1, 1);
    QTest::mouseClick(corner, Qt::LeftButton, Qt::NoModifier, corner->rect().center());
    const double fitted = corner->Camera().m_dDistance;
    Run(ID_VIEW_TOGGLE_4_VIEWS);
    Settle();
    CMyKalvexView* pane = frame_->Pane(0, 0);
    const double ratio = pane->devicePixelRatioF();
    EXPECT_EQ(pane->Camera().m_dViewportWidth, static_cast<int>(pane->width() * ratio));
    EXPECT_EQ(pane->Camera().m_dViewportHeight, static_cast<int>(pane->height() * ratio));
    EXPECT_TRUE(ShowsTheModel(pane));
    // Nothing is fitted: the pane keeps the camera it was given (as a stored view keeps it).
    EXPECT_EQ(pane->Camera().m_dDistance, static_cast<float>(fitted));
}

// A model opened at start is fitted to the panes the window has once the window system gave it
// its size, which may come after the first paint; once the user moves the camera a new window
// size fits nothing.
TEST_F(PaneRepaintTest, AModelOpenedAtStartFitsTheWindowsFinalSize) {
    CSplashWnd::HideSplashScreen();
    ISceneGraph* sg = Doc()->GetSceneGraph();
    const LONG instance = AddBox(sg);
    LONG err = 0;
    sg->Scale(instance, 20, 1, 1, &err); // 200 x 20 x 30: a wide drawing
    const std::string path = root_ + "/wide.qmx";
    ASSERT_TRUE(Doc()->OnSaveDocument(path));
    Doc()->OnNewDocument();
    Stop();
    Start({"kalvex", QString::fromStdString(path)});
    Settle();
    CMyKalvexView* view = frame_->Pane(0, 0);
    // The distance a fit of the pane as it is now gives.
    auto fitNow = [&] {
        SceneBox box = view->ReadSceneBox();
        ViewCamera fresh = view->Camera();
        box.Centre(fresh.m_dTarget);
        return ZoomFitDistance(fresh, box, box);
    };
    EXPECT_NEAR(view->Camera().m_dDistance, fitNow(), 1e-6 * view->Camera().m_dDistance);
    frame_->resize(800, 900); // narrower: the width now limits the fit
    Settle();
    EXPECT_NEAR(view->Camera().m_dDistance, fitNow(), 1e-6 * view->Camera().m_dDistance);
    EXPECT_FALSE(view->HasPreviousView());

    QTest::keyClick(view, Qt::Key_Right);
    const double turned = view->Camera().m_dDistance;
    frame_->resize(900, 700);
    Settle();
    EXPECT_EQ(view->Camera().m_dDistance, turned);
}

} // namespace
