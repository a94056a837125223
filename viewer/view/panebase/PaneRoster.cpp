// The window panes and the active one.
#include "viewer/view/panebase/PaneRoster.h"

#include "viewer/view/panebase/InteractionView.h"

#include <algorithm>

namespace {

std::vector<InteractionView*>& List() {
    static std::vector<InteractionView*> panes;
    return panes;
}

InteractionView*& ActivePane() {
    static InteractionView* active = nullptr;
    return active;
}

} // namespace

void PaneRoster::Enter(InteractionView* pane) {
    List().push_back(pane);
    if (!ActivePane())
        ActivePane() = pane;
}

void PaneRoster::Leave(InteractionView* pane) {
    auto& panes = List();
    panes.erase(std::remove(panes.begin(), panes.end(), pane), panes.end());
    if (ActivePane() == pane)
        ActivePane() = panes.empty() ? nullptr : panes.front();
}

void PaneRoster::SetActive(InteractionView* pane) {
    ActivePane() = pane;
}

InteractionView* PaneRoster::Active() {
    return ActivePane();
}

const std::vector<InteractionView*>& PaneRoster::Panes() {
    return List();
}

void RedrawAllViews() {
    // A copy: a paint may make or close no pane, but the list must not move under the loop.
    const std::vector<InteractionView*> panes = List();
    for (InteractionView* pane : panes)
        pane->RedrawNow();
}
