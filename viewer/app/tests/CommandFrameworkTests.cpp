// The command framework: which target a command reaches, what state an update pass gives it,
// and the actions made from the command table, updated when a menu shows and on the idle tick.
#include "viewer/app/commands/CommandActions.h"
#include "viewer/app/commands/CommandRouter.h"
#include "viewer/app/commands/CommandTable.h"
#include "viewer/core/CommandIds.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QToolBar>

#include <array>
#include <set>
#include <string>
#include <vector>

namespace {

// The four links in routing order.
enum Link { kView, kDocument, kFrame, kApp, kLinks };
const char* const kLinkNames[kLinks] = {"view", "document", "frame", "app"};

struct Chain {
    std::array<CommandTarget, kLinks> targets;
    std::array<bool, kLinks> present{true, true, true, true};
    std::vector<std::string> ran;
    CommandRouter router;

    Chain() {
        for (int i = 0; i < kLinks; ++i)
            router.AddLink(
                [this, i]() -> CommandTarget* { return present[i] ? &targets[i] : nullptr; });
    }
    void Handle(int link, int id) {
        targets[link].OnCommand(id, [this, link] { ran.push_back(kLinkNames[link]); });
    }
};

struct RoutingCase {
    const char* name;
    std::vector<int> handlers; // links with a handler for the command
    int absentLink;            // a link that has no target now (-1: none)
    const char* expected;      // null: not handled
};

TEST(CommandRouting, FirstHandlerInViewDocumentFrameAppOrder) {
    const RoutingCase cases[] = {
        {"every link handles: the view", {kView, kDocument, kFrame, kApp}, -1, "view"},
        {"document before frame and app", {kDocument, kFrame, kApp}, -1, "document"},
        {"frame before app", {kFrame, kApp}, -1, "frame"},
        {"app alone", {kApp}, -1, "app"},
        {"no active view: the document", {kView, kDocument}, kView, "document"},
        {"nobody", {}, -1, nullptr},
    };
    for (const RoutingCase& c : cases) {
        SCOPED_TRACE(c.name);
        Chain chain;
        for (int link : c.handlers)
            chain.Handle(link, ID_FILE_OPEN);
        if (c.absentLink >= 0)
            chain.present[c.absentLink] = false;
        EXPECT_EQ(chain.router.Route(ID_FILE_OPEN), c.expected != nullptr);
        EXPECT_EQ(chain.ran,
                  c.expected ? std::vector<std::string>{c.expected} : std::vector<std::string>{});
    }
}

struct UpdateCase {
    const char* name;
    std::vector<int> handlers;
    int updateLink; // -1: no update handler
    bool enabled;
    int check;
};

TEST(CommandRouting, UpdateStateTable) {
    const UpdateCase cases[] = {
        {"handled without update handler: enabled", {kFrame}, -1, true, 0},
        {"no handler anywhere: disabled", {}, -1, false, 0},
        {"the update handler decides", {kView}, kDocument, false, 1},
        {"an update handler alone decides", {}, kApp, false, 1},
    };
    for (const UpdateCase& c : cases) {
        SCOPED_TRACE(c.name);
        Chain chain;
        for (int link : c.handlers)
            chain.Handle(link, ID_VIEW_TOGGLE_4_VIEWS);
        if (c.updateLink >= 0)
            chain.targets[c.updateLink].OnUpdate(ID_VIEW_TOGGLE_4_VIEWS, [](CmdUI& ui) {
                ui.Enable(false);
                ui.SetCheck(1);
            });
        const CmdUI ui = chain.router.StateOf(ID_VIEW_TOGGLE_4_VIEWS);
        EXPECT_EQ(ui.m_bEnabled, c.enabled);
        EXPECT_EQ(ui.m_nCheck, c.check);
    }
}

// The first target with an update handler is asked, even when an earlier one handles the
// command itself.
TEST(CommandRouting, UpdateHandlerLaterInTheChainWinsOverAnEarlierHandler) {
    Chain chain;
    chain.Handle(kView, ID_EXPORT_VRML);
    int asked = 0;
    chain.targets[kDocument].OnUpdate(ID_EXPORT_VRML, [&](CmdUI& ui) {
        ++asked;
        ui.Enable(false);
    });
    EXPECT_FALSE(chain.router.StateOf(ID_EXPORT_VRML).m_bEnabled);
    EXPECT_EQ(asked, 1);
}

TEST(CommandTable, EveryMenuAndToolbarCommandHasOneTextAndIdsAreUnique) {
    std::set<int> ids;
    for (const CommandText& t : CommandTexts()) {
        EXPECT_TRUE(ids.insert(t.id).second) << t.id;
        EXPECT_TRUE(t.menuText || t.tooltip || t.prompt) << t.id;
    }
    std::vector<const MenuEntry*> pending;
    for (const MenuEntry& e : MainMenu())
        pending.push_back(&e);
    while (!pending.empty()) {
        const MenuEntry* e = pending.back();
        pending.pop_back();
        if (e->kind == MenuEntry::kCommand) {
            EXPECT_NE(FindCommandText(e->id), nullptr) << e->id;
        }
        for (const MenuEntry& child : e->children)
            pending.push_back(&child);
    }
    for (const ToolbarSpec& bar : DefaultToolbars())
        for (int id : bar.buttons) {
            if (id != 0) {
                EXPECT_NE(FindCommandText(id), nullptr) << bar.title << " " << id;
            }
        }
}

TEST(CommandTable, PlainMenuText) {
    const std::pair<const char*, const char*> cases[] = {
        {"Save &As...", "Save As..."},
        {"&Open...\tCtrl+O", "Open..."},
        {"&F.A.Q.", "F.A.Q."},
        {"Fish && Chips", "Fish & Chips"},
    };
    for (const auto& [text, plain] : cases)
        EXPECT_EQ(PlainMenuText(text), plain) << text;
}

class CommandActionsTest : public ::testing::Test {
protected:
    CommandTarget frame_;
    CommandRouter router_;
    CommandActions actions_{&router_, nullptr};
    void SetUp() override {
        router_.AddLink([this]() -> CommandTarget* { return &frame_; });
    }
};

TEST_F(CommandActionsTest, ActionFromTheTableRoutesItsCommand) {
    QAction* open = actions_.Action(ID_FILE_OPEN);
    EXPECT_EQ(open->text(), "&Open...");
    EXPECT_EQ(open->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(open->toolTip(), "Open");
    EXPECT_EQ(actions_.Action(ID_FILE_OPEN), open);
    int opened = 0;
    frame_.OnCommand(ID_FILE_OPEN, [&] { ++opened; });
    open->trigger();
    EXPECT_EQ(opened, 1);
}

// The status bar shows a command's prompt where it has one of its own, else its tooltip.
TEST_F(CommandActionsTest, StatusPromptIsThePromptElseTheTooltip) {
    const struct {
        int id;
        const char* tooltip;
        const char* prompt;
    } cases[] = {
        {ID_FILE_OPEN, "Open", "Open"},
        {ID_FILE_PRINT_PREVIEW, "Print Preview", "Display full pages"},
        {ID_EDIT_COPY_IMAGE, "Copy The Current Image Onto The Clipboard",
         "Copy the current image onto the clipboard"},
        {ID_EXPORT_BMP, "", "Export the current view as a BMP file"},
        {32788, "", "Set object color"},
        {32816, "", "Set text color"},
        {32834, "", "Set scale factor"},
        {32783, "", "Set Translation in (x, y, z)"},
    };
    for (const auto& c : cases) {
        QAction* action = actions_.Action(c.id);
        EXPECT_EQ(action->statusTip(), c.prompt) << c.id;
        if (*c.tooltip) {
            EXPECT_EQ(action->toolTip(), c.tooltip) << c.id;
        }
    }
}

// A menu's update pass runs when it is about to show; a command without a handler greys.
TEST_F(CommandActionsTest, MenuShowRunsTheUpdateHandlersWithTheirSideEffects) {
    QMenu menu;
    QObject::connect(&menu, &QMenu::aboutToShow, [&] { actions_.UpdateMenu(&menu); });
    menu.addAction(actions_.Action(ID_VIEW_MODEL_EXPLORER));
    menu.addSeparator();
    menu.addAction(actions_.Action(ID_XSECT_ACTIVE));
    int updates = 0;
    frame_.OnCommand(ID_VIEW_MODEL_EXPLORER, [] {});
    frame_.OnUpdate(ID_VIEW_MODEL_EXPLORER, [&](CmdUI& ui) {
        ++updates; // the side effect happens at the moment the menu shows
        ui.SetCheck(1);
        ui.SetText("Model E&xplorer (shown)");
    });
    EXPECT_EQ(updates, 0);
    Q_EMIT menu.aboutToShow();
    EXPECT_EQ(updates, 1);
    QAction* explorer = actions_.Action(ID_VIEW_MODEL_EXPLORER);
    EXPECT_TRUE(explorer->isEnabled());
    EXPECT_TRUE(explorer->isChecked());
    EXPECT_EQ(explorer->text(), "Model E&xplorer (shown)");
    EXPECT_FALSE(actions_.Action(ID_XSECT_ACTIVE)->isEnabled());
}

TEST_F(CommandActionsTest, IdleTickUpdatesTheToolbarsAndTheCheckMarkIsTheUpdatersAlone) {
    QToolBar bar;
    bar.addAction(actions_.Action(ID_TOGGLE_SPINNING));
    int spinning = 0;
    frame_.OnCommand(ID_TOGGLE_SPINNING, [&] { spinning = 1 - spinning; });
    frame_.OnUpdate(ID_TOGGLE_SPINNING, [&](CmdUI& ui) { ui.SetCheck(spinning); });
    // The tick's interval is long: the test runs the pass itself.
    actions_.StartIdleUpdates({&bar}, 60000);
    QAction* spin = actions_.Action(ID_TOGGLE_SPINNING);
    EXPECT_FALSE(spin->isChecked());
    spin->trigger();
    EXPECT_EQ(spinning, 1);
    actions_.UpdateToolbars();
    EXPECT_TRUE(spin->isChecked());
    // A click on a checked button does not uncheck it behind the handler's back.
    frame_.OnCommand(ID_TOGGLE_SPINNING, [] {});
    spin->trigger();
    EXPECT_TRUE(spin->isChecked());
}

} // namespace
