// What the main frame asks of the application that made it: the command routing, the open
// document, the recent files, the exit question, whether it runs embedded, the save-before-close
// question and the opening of a file. The frame knows the application only through this, so the
// application can make the frame without the two knowing each other.
#pragma once

#include <string>
#include <vector>

class CMyKalvexDoc;
class CommandRouter;

class FrameOwner {
public:
    virtual ~FrameOwner() = default;

    // The chain the frame's menus and toolbars route their commands through.
    virtual CommandRouter& Router() = 0;
    virtual CMyKalvexDoc* GetDocument() const = 0;
    // The recent-file list's entries, most recent first.
    virtual const std::vector<std::string>& RecentFileEntries() = 0;
    // "Exit the program?" when the user asks for it; false when the user stays.
    virtual bool AskExit() = 0;
    // Whether a container started the program (the layout is then not the user's workspace).
    virtual bool IsEmbedded() const = 0;
    // The document's unsaved changes saved or discarded as the user answers; false on cancel.
    virtual bool SaveModified() = 0;
    // `path` opened into the document; null when nothing was opened.
    virtual CMyKalvexDoc* OpenDocumentFile(const std::string& path) = 0;
};
