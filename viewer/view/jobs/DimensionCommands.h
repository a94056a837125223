// The dimensions' commands: the Dimensions menu (Dimensions Visible, Delete All Dimensions and
// the insert commands that start a dimensioning job) with their update handlers, which also
// show the End Dimensioning window while a job runs; End Dimensioning; and a dimension popup's
// commands on the pane's chosen dimension (Move Dimension of each kind, Flip of the arc kind).
#pragma once

class CommandTarget;
class InteractionController;
class InteractionView;

// The commands and update handlers on a pane's command map; `control` is the pane's mouse
// handling, which waits for the moves' presses.
void AddDimensionCommands(CommandTarget& target, InteractionView& view,
                          InteractionController& control);

// The End Dimensioning button and Esc while its window shows: no mode, no picking, no
// dimension-edge job (each edge job waits for its edge again), the window hidden and every view
// of `view`'s document redrawn.
void EndDimensioning(InteractionView* view);
