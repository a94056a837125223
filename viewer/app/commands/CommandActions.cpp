// Actions from the command table, routed on trigger and updated before showing.
#include "viewer/app/commands/CommandActions.h"

#include "viewer/app/commands/CommandIcons.h"
#include "viewer/app/commands/CommandTable.h"

#include "viewer/core/CommandIds.h"

#include <QAction>
#include <QHelpEvent>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

namespace {

// The desktop's own keys for the commands every program has; the table's keys for the rest.
bool StandardKey(int id, QKeySequence::StandardKey* key) {
    switch (id) {
    case ID_FILE_NEW:
        *key = QKeySequence::New;
        return true;
    case ID_FILE_OPEN:
        *key = QKeySequence::Open;
        return true;
    case ID_FILE_SAVE:
        *key = QKeySequence::Save;
        return true;
    case ID_FILE_SAVE_AS:
        *key = QKeySequence::SaveAs;
        return true;
    case ID_FILE_PRINT:
        *key = QKeySequence::Print;
        return true;
    case ID_EDIT_COPY_IMAGE:
        *key = QKeySequence::Copy;
        return true;
    case ID_APP_EXIT:
        *key = QKeySequence::Quit;
        return true;
    case ID_HELP_CONTENTS:
        *key = QKeySequence::HelpContents;
        return true;
    case ID_CAMERA_ZOOM_IN:
        *key = QKeySequence::ZoomIn;
        return true;
    case ID_CAMERA_ZOOM_OUT:
        *key = QKeySequence::ZoomOut;
        return true;
    default:
        return false;
    }
}

// A toolbar-only id and the menu command whose keys run the same thing.
int MenuTwin(int id) {
    switch (id) {
    case ID_TB_ZOOM_FIT:
        return ID_VIEW_ZOOM_FIT;
    case ID_TB_DYNAMIC_SHADING:
        return ID_VIEW_DYNAMIC_SHADING;
    case ID_TB_AXIS:
        return ID_VIEW_DISPLAY_AXIS;
    case ID_TB_GRID:
        return ID_VIEW_DISPLAY_GRID;
    case ID_TB_GRID_STEP:
        return ID_VIEW_SET_GRID_STEP;
    case ID_TB_XSECT_TOGGLE:
        return ID_XSECT_ACTIVE;
    case ID_TB_XSECT_FROM_2_POINTS:
        return ID_XSECT_FROM_2_POINTS;
    case ID_TB_XSECT_SET_PLANE:
        return ID_XSECT_SET_PLANE;
    case ID_TB_XSECT_FLIP:
        return ID_XSECT_FLIP;
    case ID_TB_XSECT_REFERENCE_FRAME:
        return ID_XSECT_REFERENCE_FRAME;
    default:
        return id;
    }
}

// The keys of a command as the table or the desktop gives them, without making its action.
QList<QKeySequence> KeysOf(int id) {
    QKeySequence::StandardKey key;
    if (StandardKey(id, &key)) {
        // Some desktops bind no key to a standard command (Save As on a bare X session).
        const QList<QKeySequence> keys = QKeySequence::keyBindings(key);
        if (!keys.isEmpty())
            return keys;
    }
    const CommandText* text = FindCommandText(id);
    if (text && text->shortcut)
        return {QKeySequence(QString::fromUtf8(text->shortcut))};
    return {};
}

} // namespace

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
    }
    action->setShortcuts(KeysOf(id));
    action->setIcon(CommandIcon(id));
    QObject::connect(action, &QAction::triggered, this, [this, action, id] {
        // Qt flips a check mark itself on a click; the update pass owns it.
        if (action->isCheckable())
            action->setChecked(!action->isChecked());
        m_router->Route(id);
    });
    m_actions.emplace(id, action);
    return action;
}

namespace {

int g_updatePass = 0;
int g_lastUpdatePass = 0;

} // namespace

int CommandActions::CurrentUpdatePass() {
    return g_updatePass;
}

void CommandActions::UpdateActions(const std::vector<QAction*>& actions) {
    // A pass inside a pass (a handler that shows a menu) keeps the outer one's number.
    const int outer = g_updatePass;
    if (outer == 0)
        g_updatePass = ++g_lastUpdatePass;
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
    g_updatePass = outer;
}

void CommandActions::UpdateMenu(QMenu* menu) {
    const QList<QAction*> list = menu->actions();
    UpdateActions(std::vector<QAction*>(list.begin(), list.end()));
}

void CommandActions::StartIdleUpdates(std::vector<QToolBar*> toolbars, int intervalMs) {
    m_toolbars = std::move(toolbars);
    if (!m_idleTimer) {
        m_idleTimer = new QTimer(this);
        QObject::connect(m_idleTimer, &QTimer::timeout, this, [this] { IdleUpdate(); });
    }
    m_idleTimer->start(intervalMs);
    IdleUpdate();
}

void CommandActions::IdleUpdate() {
    UpdateToolbars();
    if (m_alsoOnIdle)
        m_alsoOnIdle();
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
    // Pictures only: a button's name is its tooltip.
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (int button : buttons) {
        if (button == 0) {
            bar->addSeparator();
            continue;
        }
        QAction* action = Action(button);
        bar->addAction(action);
        if (QWidget* widget = bar->widgetForAction(action))
            widget->installEventFilter(this);
    }
    return bar;
}

std::vector<int> CommandActions::Ids() const {
    std::vector<int> ids;
    for (const auto& [id, action] : m_actions)
        ids.push_back(id);
    return ids;
}

QString CommandActions::ButtonToolTip(int id) {
    QAction* action = Action(id);
    QString tip = action->toolTip();
    const QList<QKeySequence> keys = KeysOf(MenuTwin(id));
    if (!keys.isEmpty())
        tip += QString(" (%1)").arg(keys.front().toString(QKeySequence::NativeText));
    return tip;
}

void CommandActions::RefreshIcons() {
    for (const auto& [id, action] : m_actions)
        action->setIcon(CommandIcon(id));
}

bool CommandActions::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* button = qobject_cast<QToolButton*>(watched);
        QAction* action = button ? button->defaultAction() : nullptr;
        bool ok = false;
        const int id = action ? action->data().toInt(&ok) : 0;
        if (ok && id != 0) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), ButtonToolTip(id),
                               button);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
