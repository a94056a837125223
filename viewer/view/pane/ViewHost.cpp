// The installed view host and the stand-in used without one.
#include "viewer/view/pane/ViewHost.h"

#include "viewer/core/CommandTarget.h"
#include "viewer/document/ActiveViewGlue.h"

void StandInViewHost::ShowPrompt(const std::string& text) {
    ShowStatusText(text);
}

void StandInViewHost::UpdateCommand(CmdUI& ui) {
    ui.Enable(false);
}

namespace {

ViewHost*& Installed() {
    static ViewHost* host = nullptr;
    return host;
}

} // namespace

void InstallViewHost(ViewHost* host) {
    Installed() = host;
}

ViewHost& GetViewHost() {
    static StandInViewHost standIn;
    return Installed() ? *Installed() : standIn;
}

bool HasViewHost() {
    return Installed() != nullptr;
}
