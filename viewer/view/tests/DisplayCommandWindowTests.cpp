// The display-settings commands on a pane with the real scene graph: the switches and what they
// store, Set Grid Step's rule in millimetres and inches, the background colour, and the update
// handlers of the menu entries and toolbar buttons.
#include "viewer/view/tests/ViewWindowFixture.h"

#include "viewer/core/CommandIds.h"
#include "viewer/core/Settings.h"
#include "viewer/view/popups/PopupMenus.h"
#include "viewer/view/panebase/ViewHost.h"

#include <deque>

namespace {

// Answers the grid-step and colour dialogs from a script and keeps what they were shown.
class DialogHost : public StandInViewHost {
public:
    // Scripted; the update-handler test flips it to show the grid button enabled only when some
    // view is axis-aligned.
    bool IsAnyViewAxisAligned() override { return axisAligned; }
    bool axisAligned = false;
    std::optional<float> AskGridStep(float step) override {
        // Records the step the dialog was shown and returns the scripted answer, nullopt standing
        // for Cancel.
        shownSteps.push_back(step);
        return typedStep;
    }
    std::optional<ColorBytes> AskColor(ColorBytes initial) override {
        // Records the colour the dialog opened with and returns the scripted answer, nullopt
        // standing for Cancel.
        shownColors.push_back(initial);
        return chosenColor;
    }

    std::optional<float> typedStep;
    std::optional<ColorBytes> chosenColor;
    std::vector<float> shownSteps;
    std::vector<ColorBytes> shownColors;
};

class DisplayCommandTest : public ViewWindowTest {
protected:
    void SetUp() override {
        ViewWindowTest::SetUp();
        InstallViewHost(&host_);
        // The hook counts frames drawn; frames_ is reset after MakeView so the drawing while
        // making the view is not counted.
        CMyKalvexView::SetBeforeDrawHook([this] { ++frames_; });
        view_ = MakeView();
        frames_ = 0;
    }
    void TearDown() override {
        // The hook is cleared before the fixture goes away so no later draw calls into it.
        CMyKalvexView::SetBeforeDrawHook({});
        InstallViewHost(nullptr);
        ViewWindowTest::TearDown();
    }
    // "none" is the default, so it means the name was never written; Set Grid Step writes "none"
    // itself to reset between cases.
    static std::string Stored(const char* name) { return ReadEnvironmentString(name, "none"); }
    // Fails the test if the view does not handle the update for the id.
    CmdUI StateOf(int id) {
        CmdUI ui(id);
        EXPECT_TRUE(view_->UpdateCommand(ui)) << id;
        return ui;
    }

    DialogHost host_;
    CMyKalvexView* view_ = nullptr;
    int frames_ = 0;
};

TEST_F(DisplayCommandTest, SwitchesStoreTrueOrFalseAndRepaintExceptDynamicShading) {
    struct Case {
        int id;
        int* setting;
        const char* valueName;
        bool repaints;
    } cases[] = {
        {ID_VIEW_DISPLAY_GRID, &g_bGridVisible, "GridVisible", true},
        {ID_TB_GRID, &g_bGridVisible, "GridVisible", true},
        {ID_VIEW_DISPLAY_AXIS, &g_bAxisVisible, "AxisVisible", true},
        {ID_TB_AXIS, &g_bAxisVisible, "AxisVisible", true},
        {ID_VIEW_DYNAMIC_SHADING, &g_bDynamicShading, "DynamicShading", false},
        {ID_TB_DYNAMIC_SHADING, &g_bDynamicShading, "DynamicShading", false},
    };
    // Each switch starts off and runs twice, storing "TRUE" then "FALSE"; menu and toolbar ids
    // share one setting and one stored name, and frames are counted over both runs.
    for (const Case& c : cases) {
        *c.setting = 0;
        frames_ = 0;
        ASSERT_TRUE(view_->ExecuteCommand(c.id)) << c.id;
        EXPECT_EQ(*c.setting, 1) << c.id;
        EXPECT_EQ(Stored(c.valueName), "TRUE") << c.id;
        ASSERT_TRUE(view_->ExecuteCommand(c.id));
        EXPECT_EQ(*c.setting, 0) << c.id;
        EXPECT_EQ(Stored(c.valueName), "FALSE") << c.id;
        EXPECT_EQ(frames_ > 0, c.repaints) << c.id;
    }
}

TEST_F(DisplayCommandTest, SetGridStepKeepsOnlyAStepCoarserThanTheViewAllows) {
    struct Case {
        const char* name;
        int unit;
        std::optional<float> typed; // nullopt: Cancel
        float step;                 // g_fGridStep afterwards
        const char* stored;
        bool refused;
    } cases[] = {
        {"mm at the limit", 0, 0.25f, 2.5678f, "none", true},
        {"mm above it", 0, 0.251f, 0.251f, "0.251000", false},
        {"inches below", 1, 0.0098f, 2.5678f, "none", true},
        {"inches above", 1, 0.01f, 0.01f, "0.010000", false},
        {"inches as typed", 1, 0.5f, 0.5f, "0.500000", false},
        {"cancel", 0, std::nullopt, 2.5678f, "none", false},
    };
    view_->Camera().m_dDistance = 50;
    for (const Case& c : cases) {
        WriteEnvironmentString("GridStep", "none");
        // 2.5678 is shown cut to 2.567, not rounded to 2.568; refused and cancelled steps keep it
        // and store nothing, but every case still repaints.
        g_fGridStep = 2.5678f;
        g_nUnitOfMeasure = c.unit;
        host_.typedStep = c.typed;
        host_.shownSteps.clear();
        messages_.clear();
        frames_ = 0;
        ASSERT_TRUE(view_->ExecuteCommand(ID_VIEW_SET_GRID_STEP));
        // The dialog shows the step cut to thousandths.
        EXPECT_EQ(host_.shownSteps, std::vector<float>{2.567f}) << c.name;
        EXPECT_EQ(g_fGridStep, c.step) << c.name;
        EXPECT_EQ(Stored("GridStep"), c.stored) << c.name;
        EXPECT_EQ(messages_, c.refused ? std::vector<std::string>{"Error! Grid step too small "
                                                                  "for the current view settings."}
                                       : std::vector<std::string>{})
            << c.name;
        EXPECT_GT(frames_, 0) << c.name;
    }
}

TEST_F(DisplayCommandTest, TheBackgroundColourIsTheChosenBytesOver255) {
    g_BackgroundColor[0] = 0.2f;
    g_BackgroundColor[1] = 0.4f;
    g_BackgroundColor[2] = 1.0f;
    host_.chosenColor.reset();
    ASSERT_TRUE(view_->ExecuteCommand(ID_POPUP_BACKGROUND_COLOR));
    // The dialog opens with each channel times 255: 0.2 to 51, 0.4 to 102, 1.0 to 255; cancelling
    // changes nothing, stores nothing and draws nothing.
    EXPECT_EQ(host_.shownColors, std::vector<ColorBytes>{(ColorBytes{51, 102, 255})});
    EXPECT_EQ(g_BackgroundColor[0], 0.2f);
    EXPECT_EQ(Stored("BkgrndRed"), "none");
    EXPECT_EQ(frames_, 0);

    host_.chosenColor = ColorBytes{255, 128, 0};
    // The chosen bytes are divided by 255 (128 / 255 = 0.50196), stored as decimal strings, and
    // the middle pixel of the next picture shows the colour.
    ASSERT_TRUE(view_->ExecuteCommand(ID_SET_BACKGROUND_COLOR));
    EXPECT_EQ(g_BackgroundColor[0], 1.0f);
    EXPECT_NEAR(g_BackgroundColor[1], 0.50196, 1e-5);
    EXPECT_EQ(g_BackgroundColor[2], 0.0f);
    EXPECT_EQ(Stored("BkgrndRed"), "255");
    EXPECT_EQ(Stored("BkgrndGreen"), "128");
    EXPECT_EQ(Stored("BkgrndBlue"), "0");
    EXPECT_GT(frames_, 0);
    EXPECT_TRUE(Near(At(view_->GrabPicture(), kWidth / 2, kHeight / 2), QColor(255, 128, 0)));
}

TEST_F(DisplayCommandTest, UpdateHandlersFollowTheSettingsTheViewsAndTheScene) {
    g_bGridVisible = 1;
    host_.axisAligned = false;
    // The grid button is disabled while no view is axis-aligned, but the menu entry stays enabled
    // and checked.
    EXPECT_FALSE(StateOf(ID_TB_GRID).m_bEnabled);
    const CmdUI menuGrid = StateOf(ID_VIEW_DISPLAY_GRID);
    EXPECT_TRUE(menuGrid.m_bEnabled);
    EXPECT_EQ(menuGrid.m_nCheck, 1);
    host_.axisAligned = true;
    const CmdUI buttonGrid = StateOf(ID_TB_GRID);
    EXPECT_TRUE(buttonGrid.m_bEnabled);
    EXPECT_EQ(buttonGrid.m_nCheck, 1);

    g_bAxisVisible = 1;
    EXPECT_EQ(StateOf(ID_VIEW_DISPLAY_AXIS).m_nCheck, 1);
    EXPECT_EQ(StateOf(ID_TB_AXIS).m_nCheck, 1);

    // Dynamic shading: greyed on an empty scene; the button is pressed while it is off.
    g_bDynamicShading = 0;
    // With the scene empty both entries are disabled and unchecked; once a cube is added the
    // button's check is the opposite of the setting and the menu's check follows it.
    for (int id : {ID_VIEW_DYNAMIC_SHADING, ID_TB_DYNAMIC_SHADING}) {
        const CmdUI ui = StateOf(id);
        EXPECT_FALSE(ui.m_bEnabled) << id;
        EXPECT_EQ(ui.m_nCheck, 0) << id;
    }
    AddCube(1, 0, 0);
    EXPECT_TRUE(StateOf(ID_VIEW_DYNAMIC_SHADING).m_bEnabled);
    EXPECT_EQ(StateOf(ID_VIEW_DYNAMIC_SHADING).m_nCheck, 0);
    EXPECT_EQ(StateOf(ID_TB_DYNAMIC_SHADING).m_nCheck, 1);
    g_bDynamicShading = 1;
    EXPECT_EQ(StateOf(ID_VIEW_DYNAMIC_SHADING).m_nCheck, 1);
    EXPECT_EQ(StateOf(ID_TB_DYNAMIC_SHADING).m_nCheck, 0);
}

} // namespace
