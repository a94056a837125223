// The popup of a part instance hit by the right button in a view: the node's name as its bold
// title, then the node commands (PartMenus.h), Properties and Delete, all on that one node.
#pragma once

#include <QPoint>

#include <functional>
#include <vector>

class QMenu;
class QWidget;

struct PartInstanceMenuHost {
    // The view's Focus command on the node (the view has noted the node beforehand).
    std::function<void()> focus;
    // Where the Set Transparency window appears (screen coordinates).
    QPoint transparencyAt;
};

// The menu, built and not shown; its owner deletes it.
QMenu* BuildPartInstanceMenu(int nodeId, const PartInstanceMenuHost& host, QWidget* owner);
// Builds the menu, shows it at `globalPos` until it closes, and deletes it. `owner` is the view:
// the transparency window opens 30, 20 inside its top-left corner.
void ShowPartInstanceMenu(int nodeId, const QPoint& globalPos, QWidget* owner,
                          std::function<void()> focus);

// The Set Transparency window for these nodes, placed at `at`, through the frame.
void ShowTransparencyFor(const std::vector<int>& nodeIds, const QPoint& at);
