// The Measure menu: the commands that enter a picking measurement, the two edge measurements,
// Scene Extent and Pick Arc, their update handlers (which also show and hide the Measurement
// Output window while the program idles), and End Measurement.
#pragma once

class CommandTarget;
class InteractionView;

// The commands and update handlers of the menu on a view's command map.
void AddMeasureCommands(CommandTarget& target, InteractionView& view);

// The Measurement Output window's End Measurement: no mode, no picking, no edge measure (an edge
// dimension goes on), the window hidden and every view of `view`'s document redrawn.
void EndMeasurement(InteractionView* view);
