// What the Model Explorer's pages and the part commands reach at the moment of a call: the
// active document, its scene graph, and the repaint of every view, all through the frame glue.
#pragma once

#include "interfaces/ISceneGraph.h"
#include "viewer/core/Cp1252Text.h"

#include <QString>

#include <string>

class CMyKalvexDoc;

CMyKalvexDoc* ActiveDocument();
// Null while there is no document or it has no scene graph.
ISceneGraph* ActiveSceneGraph();
// Every view repainted at once (nothing without a frame).
void RedrawViews();
// The active document marked as changed (a change a save would write: a name, a colour, a
// move, a delete), then every view repainted.
void DocumentChanged();

// A node's or note's text from the scene graph for the tree, and back.
QString TreeText(BSTR text);
