// The window panes of the program in the order they were made, and the active one. A window's
// pane enters itself when it is made and leaves when it goes; the panes tests script without a
// window are not in it. What acts on every pane (a redraw of all, the cut's plane, the
// axis-aligned question) reads it here, below the window's own pane.
#pragma once

#include <vector>

class InteractionView;

class PaneRoster {
public:
    // The first pane to enter is the active one until the frame says otherwise.
    static void Enter(InteractionView* pane);
    // The active pane passes to the first one left.
    static void Leave(InteractionView* pane);
    static void SetActive(InteractionView* pane);
    static InteractionView* Active();
    static const std::vector<InteractionView*>& Panes();
};

// Repaints every window pane at once.
void RedrawAllViews();
