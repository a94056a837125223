// The document's commands with their dialogs: File > Export > VRML 1.0 and File > Send. They
// are the document's entries of the command route; the work is the document's.
#pragma once

class CMyKalvexApp;
class CMyKalvexDoc;

void BindDocumentCommands(CMyKalvexDoc& doc, CMyKalvexApp& app);

// The program that hands a file to the desktop's mail composer (xdg-email); empty when absent.
extern const char* const kMailProgram;
