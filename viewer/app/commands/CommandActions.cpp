// Actions from the command table, routed on trigger and updated before showing.
#include "viewer/app/commands/CommandActions.h"

#include "viewer/app/commands/CommandIcons.h"
#include "viewer/app/commands/CommandTable.h"

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <QToolBar>

CommandActions::CommandActions(const CommandRouter* router, QObject* parent)
    : QObject(parent), m_router(router) {}

QAction* CommandActions::Action(int id) {
    auto it = m_actions.find(id);
    if (it != m_actions.end())
        return it->second;
    auto* action = new QAction(this);
    action->setData(id);
    if (const CommandText* text = FindCommandText(id)) {
        QString menuText = QString::fromUtf8(text->menuText ? text->menuText : text->tooltip);
        menuText = menuText.section('\t', 0, 0);
        action->setText(menuText);
        if (text->tooltip) {
            action->setToolTip(QString::fromUtf8(text->tooltip));
            action->setStatusTip(QString::fromUtf8(text->tooltip));
        }
        if (text->prompt)
            action->setStatusTip(QString::fromUtf8(text->prompt));
        if (text->shortcut)
            action->setShortcut(QKeySequence(QString::fromUtf8(text->shortcut)));
    }
    QObject::connect(action, &QAction::triggered, this, [this, action, id] {
        // Qt flips a check mark itself on a click; the update pass owns it.
        if (action->isCheckable())
            action->setChecked(!action->isChecked());
        m_router->Route(id);
    });
    m_actions.emplace(id, action);
    return action;
}

void CommandActions::UpdateActions(const std::vector<QAction*>& actions) {
    for (QAction* action : actions) {
        bool ok = false;
        const int id = action->data().toInt(&ok);
        if (!ok || id == 0)
            continue;
        const CmdUI ui = m_router->StateOf(id);
        action->setEnabled(ui.m_bEnabled);
        // An action becomes checkable the first time its update handler sets a mark.
        if (ui.m_nCheck != 0)
            action->setCheckable(true);
        action->setChecked(ui.m_nCheck != 0);
        if (ui.m_text)
            action->setText(QString::fromUtf8(ui.m_text->c_str()));
    }
}

void CommandActions::UpdateMenu(QMenu* menu) {
    const QList<QAction*> list = menu->actions();
    UpdateActions(std::vector<QAction*>(list.begin(), list.end()));
}

void CommandActions::StartIdleUpdates(std::vector<QToolBar*> toolbars, int intervalMs) {
    m_toolbars = std::move(toolbars);
    if (!m_idleTimer) {
        m_idleTimer = new QTimer(this);
        QObject::connect(m_idleTimer, &QTimer::timeout, this, [this] { UpdateToolbars(); });
    }
    m_idleTimer->start(intervalMs);
    UpdateToolbars();
}

void CommandActions::UpdateToolbars() {
    for (QToolBar* bar : m_toolbars) {
        const QList<QAction*> list = bar->actions();
        UpdateActions(std::vector<QAction*>(list.begin(), list.end()));
    }
}

QToolBar* CommandActions::MakeToolbar(QWidget* parent, const char* title, int id,
                                      const std::vector<int>& buttons) {
    auto* bar = new QToolBar(QString::fromUtf8(title), parent);
    bar->setObjectName(QString("Toolbar%1").arg(id));
    bar->setIconSize(QSize(16, 16));
    for (int button : buttons) {
        if (button == 0) {
            bar->addSeparator();
            continue;
        }
        QAction* action = Action(button);
        if (action->icon().isNull())
            action->setIcon(CommandIcon(button));
        bar->addAction(action);
    }
    return bar;
}

std::vector<int> CommandActions::Ids() const {
    std::vector<int> ids;
    for (const auto& [id, action] : m_actions)
        ids.push_back(id);
    return ids;
}
