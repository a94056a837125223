// Command targets: running a handler or an update handler by id.
#include "viewer/core/CommandTarget.h"

bool CommandTarget::ExecuteCommand(int id) {
    auto it = m_handlers.find(id);
    if (it == m_handlers.end())
        return false;
    // A copy: the handler may replace its own entry while it runs.
    Handler handler = it->second;
    handler();
    return true;
}

bool CommandTarget::UpdateCommand(CmdUI& ui) {
    auto it = m_updates.find(ui.m_nID);
    if (it == m_updates.end())
        return false;
    UpdateHandler update = it->second;
    update(ui);
    return true;
}
