// The Cross-Section menu and toolbar: switching the cut on and off, typing its plane, the
// picking jobs that place it (two points, three vertices, one vertex parallel to a main plane),
// Flip, the transparent plane and the reference frame, with their update handlers. Some of those
// do more than enable and check: on an empty scene they switch the cut off, the toolbar button
// shows the Translate Cross-Section window while the cut is on, and Transparent hands its state
// to the scene graph.
#pragma once

#include "viewer/view/panebase/CrossSectionPlane.h"

class CommandTarget;
class InteractionView;

// The commands and update handlers on a view's command map.
void AddCrossSectionCommands(CommandTarget& target, InteractionView& view);

// The cut switched off when on and on when off, and handed to the pane's scene (the notes'
// clipping with it, the transparent plane put away when the cut goes off), every pane redrawn;
// in an empty scene only the switch flips.
void ToggleCrossSection(InteractionView& view);
