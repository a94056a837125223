// The display settings of every pane on a view's command map: the grid, axis and dynamic-shading
// switches, the grid step and the background colour, with their update handlers.
#pragma once

class CommandTarget;
class InteractionView;

void AddDisplayCommands(CommandTarget& target, InteractionView& view);
