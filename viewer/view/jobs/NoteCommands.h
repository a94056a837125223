// The markup notes' commands: the Markup menu (Markups Visible, Delete All Notes and the three
// insert commands) with their update handlers, the note popup's commands on the pane's selected
// note (Move Arrow Freehand, To Vertex, To Edge, Move Note, the cross-section switch, Edit,
// Font), the Note dialog round trip and the double click on a note.
#pragma once

class CommandTarget;
class InteractionController;
class InteractionView;

// The commands and update handlers on a pane's command map; `control` is the pane's mouse
// handling, which waits for the moves' presses.
void AddNoteCommands(CommandTarget& target, InteractionView& view, InteractionController& control);

// The Note dialog on a note's title, text and hyperlink; OK writes the three back and stamps the
// user and the time even when nothing changed, then redraws and renames the explorer's row.
void EditNote(InteractionView& view, int noteID);

// A left double click at a window point: on a note's hyperlink icon the link is opened, on any
// other part of a note the note is edited; elsewhere nothing.
void NoteDoubleClick(InteractionView& view, int x, int y);
