// The commands as QActions: one action per command id, made from the command table, whose
// trigger routes the command and whose state the update passes set. A menu runs the pass for
// its actions when it is about to show; the toolbars' actions are updated on an idle tick.
#pragma once

#include "viewer/app/commands/CommandRouter.h"

#include <QObject>

#include <functional>
#include <map>
#include <vector>

class QAction;
class QMenu;
class QTimer;
class QToolBar;
class QWidget;

class CommandActions : public QObject {
public:
    CommandActions(const CommandRouter* router, QObject* parent);

    // The action of `id`, made on first use from the command table.
    QAction* Action(int id);
    // The update pass over `actions`: each one's enabled state, check mark and text as the
    // router finds them.
    void UpdateActions(const std::vector<QAction*>& actions);
    // The serial number of the update pass running now, 0 outside one: update handlers that
    // share an expensive answer keep it for the rest of their pass.
    static int CurrentUpdatePass();
    // The update pass that runs when `menu` is about to show (its submenus update themselves).
    void UpdateMenu(QMenu* menu);
    // How often the toolbar buttons' states are refreshed while the program is idle.
    static constexpr int kIdleUpdateMs = 200;
    // Runs the update pass over the toolbars' actions every `intervalMs`, and once now.
    void StartIdleUpdates(std::vector<QToolBar*> toolbars, int intervalMs = kIdleUpdateMs);
    // More that follows the program's state on the same idle tick, after the toolbars.
    void AlsoOnIdle(std::function<void()> work) { m_alsoOnIdle = std::move(work); }
    void UpdateToolbars();

    // A toolbar of `parent` titled `title` (object name "Toolbar<id>") with the actions of
    // `buttons` (0: a separator), each with its command's picture.
    QToolBar* MakeToolbar(QWidget* parent, const char* title, int id,
                          const std::vector<int>& buttons);

    // Every id with an action made so far.
    std::vector<int> Ids() const;

    // A toolbar button's tooltip: the command's tooltip and the shortcut that runs it, that of
    // its menu twin for a toolbar-only id ("Open (Ctrl+O)", "Zoom Fit (F)").
    QString ButtonToolTip(int id);
    // Draws every action's picture again in the palette's colours (after a theme change).
    void RefreshIcons();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void IdleUpdate();

    const CommandRouter* m_router;
    std::map<int, QAction*> m_actions;
    std::vector<QToolBar*> m_toolbars;
    QTimer* m_idleTimer = nullptr;
    std::function<void()> m_alsoOnIdle;
};
