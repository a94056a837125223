// The installed view host and the stand-in used without one.
#include "viewer/view/pane/ViewHost.h"

#include "viewer/core/CommandTarget.h"
#include "viewer/core/ViewerState.h"
#include "viewer/view/pane/CMyKalvexView.h"

bool ViewHost::IsAnyViewAxisAligned() {
    for (CMyKalvexView* view : CMyKalvexView::AllViews())
        if (view->m_nViewType != kViewPerspective && view->m_nViewType != kViewIso &&
            view->m_nViewType != kViewCrossSection)
            return true;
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
