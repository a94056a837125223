// The main window as a newcomer meets it: pictures on every button and menu command, tooltips
// with their keys, the desktop's keys without a clash, the first window's share of the screen,
// a saved place brought back whole, and the model's render mode on its toolbar and menu.
#include "viewer/app/tests/MainWindowFixture.h"

#include "viewer/app/commands/CommandActions.h"
#include "viewer/app/commands/CommandIcons.h"
#include "viewer/app/commands/CommandTable.h"
#include "viewer/app/commands/RenderModeCommands.h"
#include "viewer/app/frame/CMainFrame.h"
#include "viewer/core/CommandIds.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/view/pane/CMyKalvexView.h"
#include "interfaces/SceneGraphCodes.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <map>

namespace {

// Pixels a picture actually draws: none for an empty or failed drawing.
int DrawnPixels(const QIcon& icon, int size) {
    // Converting to ARGB32 lets qAlpha read every pixel the same way whatever format the pixmap
    // came in. A pixel counts as drawn once its alpha is above zero.
    const QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return drawn;
}

// Only leaf commands are collected: submenus are searched recursively, but their own entries and
// separators are left out.
void CollectMenuActions(QMenu* menu, std::vector<QAction*>* actions) {
    for (QAction* action : menu->actions()) {
        if (action->menu())
            CollectMenuActions(action->menu(), actions);
        else if (!action->isSeparator())
            actions->push_back(action);
    }
}

QRect Available() {
    // Available geometry leaves out the desktop's panels, so the window is measured against the
    // area it may actually take.
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

TEST_F(MainWindowTest, EveryToolbarButtonShowsAPictureAndNoText) {
    int buttons = 0;
    for (QToolBar* bar : frame_->findChildren<QToolBar*>()) {
        for (QAction* action : bar->actions()) {
            if (action->isSeparator())
                continue;
            ++buttons;
            // widgetForAction gives the QToolButton that Qt made for the action. A null result
            // means the action is shown by some other kind of widget.
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
            ASSERT_NE(button, nullptr) << bar->windowTitle().toStdString();
            EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly)
                << action->toolTip().toStdString();
            EXPECT_FALSE(action->icon().isNull()) << action->toolTip().toStdString();
            // A drawing of the set, not a badge drawn at run time: it exists as a resource and
            // is drawn afresh at each size.
            const QString drawing = CommandIconPath(action->data().toInt());
            EXPECT_TRUE(QFile::exists(drawing)) << action->toolTip().toStdString();
            // Qt's actualSize never exceeds the size asked for. 32 by 32 shows the icon can fill a
            // 32-pixel button rather than offering only smaller bitmaps.
            EXPECT_EQ(action->icon().actualSize(QSize(32, 32)), QSize(32, 32))
                << action->toolTip().toStdString();
            // It must draw more pixels than the edge is long. At 16 this means at least 17, so an
            // empty picture or one of a few dots fails.
            for (int size : {16, 24, 32})
                EXPECT_GT(DrawnPixels(action->icon(), size), size)
                    << action->toolTip().toStdString() << " at " << size;
        }
    }
    // This catches a frame with no toolbar buttons, where the loop above would check nothing.
    EXPECT_GT(buttons, 0);
}

// Every command of the menu bar carries a picture, except the recent files, which name files.
TEST_F(MainWindowTest, EveryMenuCommandShowsAPicture) {
    std::vector<QAction*> actions;
    // Each top-level entry of the menu bar is taken to open a menu.
    for (QAction* top : frame_->menuBar()->actions())
        CollectMenuActions(top->menu(), &actions);
    for (QAction* action : actions) {
        const int id = action->data().toInt();
        // The recent-file entries take kRecentFileCount consecutive ids from ID_FILE_MRU_FILE1 and
        // are skipped.
        if (id >= ID_FILE_MRU_FILE1 && id < ID_FILE_MRU_FILE1 + kRecentFileCount)
            continue;
        EXPECT_TRUE(QFile::exists(CommandIconPath(id))) << action->text().toStdString();
        EXPECT_GT(DrawnPixels(action->icon(), 16), 16) << action->text().toStdString();
    }
}

TEST_F(MainWindowTest, ButtonTooltipsGiveTheCommandAndItsKey) {
    const struct {
        const char* name;
        int id;
        const char* tooltip;
    } cases[] = {
        {"open", ID_FILE_OPEN, "Open (Ctrl+O)"},
        {"print", ID_FILE_PRINT, "Print (Ctrl+P)"},
        {"copy", ID_EDIT_COPY_IMAGE, "Copy The Current Image Onto The Clipboard (Ctrl+C)"},
        {"toolbar zoom fit: its menu twin's key", ID_TB_ZOOM_FIT, "Zoom Fit (F)"},
        {"no key", ID_VIEW_ZOOM_WINDOW, "Zoom Window"},
        {"a key of its own", ID_VIEW_HOME, "Home View (Home)"},
        {"camera: its arrow key in the text, then the desktop's zoom key", ID_CAMERA_ZOOM_IN,
         "Zoom In (CTRL+ Down Arrow) (Ctrl++)"},
        {"camera: only the arrow key in the text", ID_CAMERA_PAN_X_PLUS,
         "Pan X+ (SHIFT + Right Arrow)"},
    };
    // The key goes in parentheses after the command's name. A camera command's arrow-key hint is
    // part of its name, so Zoom In shows both its hint and Ctrl++.
    for (const auto& c : cases)
        EXPECT_EQ(frame_->Actions()->ButtonToolTip(c.id).toStdString(), c.tooltip) << c.name;

    // The button shows it when the pointer rests on it.
    QToolBar* main = frame_->Toolbar(59392);
    QWidget* open = main->widgetForAction(frame_->Actions()->Action(ID_FILE_OPEN));
    const QPoint at = open->rect().center();
    // Qt sends a ToolTip help event when the pointer rests. Sending one at the button's centre
    // shows the tip without waiting for the hover delay.
    QHelpEvent help(QEvent::ToolTip, at, open->mapToGlobal(at));
    QApplication::sendEvent(open, &help);
    EXPECT_EQ(QToolTip::text(), "Open (Ctrl+O)");
    // Hiding the tip keeps it from staying on screen into later tests.
    QToolTip::hideText();
}

TEST_F(MainWindowTest, DesktopKeysRunTheCommonCommandsAndNoTwoCommandsShareAKey) {
    const struct {
        int id;
        const char* key;
    } cases[] = {
        {ID_FILE_NEW, "Ctrl+N"},         {ID_FILE_OPEN, "Ctrl+O"},
        {ID_FILE_SAVE, "Ctrl+S"},        {ID_FILE_SAVE_AS, "Ctrl+Shift+S"},
        {ID_FILE_PRINT, "Ctrl+P"},       {ID_EDIT_COPY_IMAGE, "Ctrl+C"},
        {ID_FILE_IMPORT, "Ctrl+I"},      {ID_APP_EXIT, "Ctrl+Q"},
        {ID_VIEW_ZOOM_FIT, "F"},         {ID_VIEW_FRONT, "Ctrl+1"},
        {ID_VIEW_BACK, "Ctrl+2"},        {ID_VIEW_LEFT, "Ctrl+3"},
        {ID_VIEW_RIGHT, "Ctrl+4"},       {ID_VIEW_TOP, "Ctrl+5"},
        {ID_VIEW_BOTTOM, "Ctrl+6"},      {ID_VIEW_ISO, "Ctrl+7"},
        {ID_VIEW_PERSPECTIVE, "Ctrl+8"}, {ID_HELP_CONTENTS, "F1"},
        {ID_CAMERA_ZOOM_IN, "Ctrl++"},   {ID_CAMERA_ZOOM_OUT, "Ctrl+-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(frame_->Actions()->Action(c.id)->shortcut(), QKeySequence(c.key)) << c.key;

    // Each key's text maps to the first action that had it. emplace returning false means a second
    // action has the same key.
    std::map<QString, QString> owners;
    for (QAction* action : frame_->findChildren<QAction*>())
        for (const QKeySequence& key : action->shortcuts()) {
            const auto [it, fresh] = owners.emplace(key.toString(), action->text());
            EXPECT_TRUE(fresh) << key.toString().toStdString() << ": " << it->second.toStdString()
                               << " and " << action->text().toStdString();
        }

    // A key press in the pane runs its command: Ctrl+5 turns the active pane to the top view.
    CMyKalvexView* pane = frame_->GetActiveView();
    // Key presses reach the pane only while the window is active, hence the wait before the key is
    // sent.
    frame_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame_));
    pane->setFocus();
    QTest::keyClick(pane, Qt::Key_5, Qt::ControlModifier);
    EXPECT_EQ(pane->Camera().m_nViewType, kViewTop);
}

TEST_F(MainWindowTest, FirstWindowTakesFourFifthsOfTheScreenCentred) {
    const QRect screen = Available();
    const QRect window = frame_->frameGeometry();
    // At least 70% of each side allows for frame decorations around the four-fifths share. The
    // centres may differ by up to 2 pixels because of rounding.
    EXPECT_GE(window.width(), 0.7 * screen.width()) << window.width();
    EXPECT_GE(window.height(), 0.7 * screen.height()) << window.height();
    EXPECT_TRUE(screen.contains(window));
    EXPECT_NEAR(window.center().x(), screen.center().x(), 2);
    EXPECT_NEAR(window.center().y(), screen.center().y(), 2);
}

TEST_F(MainWindowTest, SavedPlaceComesBackWholeOnTheScreen) {
    const QRect screen = Available();
    const struct {
        const char* name;
        QRect saved;
        QSize expectedSize; // empty: the screen's
    } cases[] = {
        {"larger than the screen",
         QRect(screen.left() - 50, screen.top() - 40, screen.width() + 300, screen.height() + 200),
         QSize()},
        {"on a second screen to the right, gone now",
         QRect(screen.right() + 400, screen.top() + 100, 800, 600), QSize(800, 600)},
    };
    for (const auto& c : cases) {
        // Stop then Start stores the geometry and restores it. A window larger than the screen
        // comes back at the screen's size, and one placed off to the right keeps its 800x600 size
        // but moves back onto the screen.
        frame_->setGeometry(c.saved);
        // Processing events lets the new geometry take effect before Stop stores it.
        QCoreApplication::processEvents();
        Stop();
        Start();
        Settle();
        const QRect window = frame_->frameGeometry();
        EXPECT_TRUE(screen.contains(window)) << c.name << ": " << window.x() << "," << window.y()
                                             << " " << window.width() << "x" << window.height();
        const QSize size = c.expectedSize.isEmpty() ? screen.size() : c.expectedSize;
        EXPECT_EQ(window.size(), size) << c.name;
    }
}

TEST_F(MainWindowTest, RenderModeActionsCheckTheModelsMode) {
    ISceneGraph* sg = Doc()->GetSceneGraph();
    // The first part's id is kept so its shade mode can be read after the command.
    const LONG first = AddBox(sg);
    AddBox(sg);
    CommandActions* actions = frame_->Actions();
    // UpdateToolbars refreshes the check marks first. The lambda then lists the render-mode
    // commands whose action is checked.
    auto checked = [&] {
        actions->UpdateToolbars();
        std::vector<int> ids;
        for (const RenderModeCommand& command : RenderModeCommands())
            if (actions->Action(command.id)->isChecked())
                ids.push_back(command.id);
        return ids;
    };
    // New parts draw smooth-shaded.
    EXPECT_EQ(checked(), std::vector<int>{ID_MODEL_RENDER_SMOOTH});

    actions->Action(ID_MODEL_RENDER_WIRE_FRAME)->trigger();
    // The wire-frame command checks its own action and sets the first part's shade mode to
    // ZelWireFrame.
    EXPECT_EQ(checked(), std::vector<int>{ID_MODEL_RENDER_WIRE_FRAME});
    SHORT mode = -1;
    LONG err = 0;
    sg->GetShadeMode(first, &mode, &err);
    EXPECT_EQ(mode, ZelWireFrame);

    // One part switched from its popup: the model has no one mode.
    frame_->GetActiveView()->ChoosePartForPopup(first);
    Run(33066); // Render Mode > Smooth Shading w/ Edges
    // Once the parts no longer share one mode, no render-mode action is checked.
    EXPECT_EQ(checked(), std::vector<int>{});

    // The View menu offers the same commands.
    QMenu* view = frame_->MenuNamed("View");
    ASSERT_NE(view, nullptr);
    std::vector<QAction*> entries;
    CollectMenuActions(view, &entries);
    // The count of View menu entries that are render-mode actions must equal the number of
    // render-mode commands.
    int found = 0;
    for (QAction* action : entries)
        for (const RenderModeCommand& command : RenderModeCommands())
            found += action == actions->Action(command.id) ? 1 : 0;
    EXPECT_EQ(found, static_cast<int>(RenderModeCommands().size()));
    EXPECT_TRUE(frame_->Toolbar(kRenderModeToolbarId)->isVisible());
}

// The pictures are drawn in the palette's text colour: a dark theme draws them light.
TEST_F(MainWindowTest, PicturesAreDrawnAgainForADarkPalette) {
    // This finds the brightest grey among fully opaque pixels of the grid icon at 32 pixels, so
    // the icon's ink is measured rather than its soft edges.
    auto brightestInk = [&] {
        const QImage image = frame_->Actions()
                                 ->Action(ID_VIEW_DISPLAY_GRID)
                                 ->icon()
                                 .pixmap(32, 32)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        int brightest = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) == 255)
                    brightest = std::max(brightest, qGray(image.pixel(x, y)));
        return brightest;
    };
    const QPalette light = QApplication::palette();
    // Under the starting palette the ink is dark, below 100.
    EXPECT_LT(brightestInk(), 100);
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::WindowText, QColor(238, 238, 238));
    QApplication::setPalette(dark);
    (void)QTest::qWaitFor([&] { return brightestInk() > 200; }, kEffectDeadlineMs);
    EXPECT_GT(brightestInk(), 200);
    // Restoring the light palette keeps later tests from seeing the dark one.
    QApplication::setPalette(light);
}
