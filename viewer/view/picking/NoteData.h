// One note as the scene graph hands it out, copied into plain values (the strings the scene graph
// allocates are freed at once).
#pragma once

#include "interfaces/ISceneGraph.h"

#include <string>

struct NoteData {
    float arrow[3] = {0, 0, 0}; // the arrow point
    float label[3] = {0, 0, 0}; // the label's text point
    // Windows-1252.
    std::string title; // the scene graph's "message"
    std::string text;
    std::string url;
    std::string user;
    std::string date;
    unsigned long color = 0; // Windows RGB
    tagZELLOGFONT font{};
    LONG clipped = 0; // 1: the note takes part in the cross-section
    LONG visible = 0;
    LONG sectioned = 0; // 1: the current plane hides it
};

// false when there is no scene graph or it has no such note.
bool ReadNoteData(ISceneGraph* sg, int noteID, NoteData* out);
