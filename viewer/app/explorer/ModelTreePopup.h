// The Model page's right-click menus: the node menu of an assembly or a part instance (acting
// on every selected node row), the note menu and the four dimension menus (handing the row's
// note or dimension to the active view and running the view's command).
#pragma once

#include <QPoint>

#include <vector>

class CModelTreePage;
class QMenu;
class QTreeWidgetItem;

class ModelTreePopup {
public:
    explicit ModelTreePopup(CModelTreePage* page) : m_pPage(page) {}

    // A right click at a point of the tree's viewport: the row under it is selected and its
    // menu shown.
    void OnContextMenu(const QPoint& viewportPoint);
    // The menu of a row (which the caller has selected), built and not shown; null for a
    // heading other than "Assembly", for an unknown node and for a dimension the document no
    // longer has. The caller deletes it.
    QMenu* BuildMenu(QTreeWidgetItem* row);

    // The node ids of the selected rows of the node tree, from the top; empty unless the first
    // selected row is one of them.
    std::vector<int> SelectedNodeIds() const;
    void AddAssemblyNode();
    void ShowTransparency();

private:
    QMenu* BuildNodeMenu(QTreeWidgetItem* row, int nodeType);
    QMenu* BuildNoteMenu(QTreeWidgetItem* row);
    QMenu* BuildDimensionMenu(QTreeWidgetItem* row);
    // The first selected row's note or dimension (or node, for Focus) given to the active view,
    // then the view's command `viewCommand`.
    void HandOver(int viewCommand, bool setsKind);
    int FocusedNodeId() const;

    CModelTreePage* m_pPage;
};
