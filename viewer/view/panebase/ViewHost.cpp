// The installed view host and the stand-in used without one.
#include "viewer/view/panebase/ViewHost.h"

#include "viewer/core/CommandTarget.h"
#include "viewer/core/ViewerState.h"
#include "viewer/view/panebase/InteractionView.h"
#include "viewer/view/panebase/PaneRoster.h"

// Any type other than perspective, iso and cross-section counts as axis-aligned. Only the roster's
// panes are checked, so with none the answer is false.
bool ViewHost::IsAnyViewAxisAligned() {
    for (const InteractionView* pane : PaneRoster::Panes()) {
        const int type = pane->Camera().m_nViewType;
        if (type != kViewPerspective && type != kViewIso && type != kViewCrossSection)
            return true;
    }
    return false;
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
