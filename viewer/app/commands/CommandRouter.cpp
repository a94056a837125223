// Command routing through the chain of targets.
#include "viewer/app/commands/CommandRouter.h"

std::vector<CommandTarget*> CommandRouter::Targets() const {
    std::vector<CommandTarget*> targets;
    for (const TargetLookup& link : m_links)
        if (CommandTarget* target = link())
            targets.push_back(target);
    return targets;
}

bool CommandRouter::Route(int id) const {
    for (CommandTarget* target : Targets())
        if (target->ExecuteCommand(id))
            return true;
    return false;
}

void CommandRouter::Update(CmdUI& ui) const {
    const std::vector<CommandTarget*> targets = Targets();
    for (CommandTarget* target : targets)
        if (target->UpdateCommand(ui))
            return;
    for (CommandTarget* target : targets)
        if (target->HasCommand(ui.m_nID))
            return; // handled and without an update handler: enabled as it is
    ui.Enable(false);
}

CmdUI CommandRouter::StateOf(int id) const {
    CmdUI ui(id);
    Update(ui);
    return ui;
}
