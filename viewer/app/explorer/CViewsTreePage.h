// The Views page of the Model Explorer: the nine standard views under "Standard Views" and the
// document's stored views under "User Views". Selecting or double-clicking a row shows its view
// in the active view; Add stores the active view's camera under a name, Remove and the Delete
// key delete a stored view, editing a stored view's label renames it. The page keeps no list
// of its own: rows are matched with stored views by their labels.
#pragma once

#include <QWidget>

class ExplorerTree;
class FKalvexSavedView;
class QPushButton;
class QTreeWidgetItem;

class CViewsTreePage : public QWidget {
public:
    explicit CViewsTreePage(QWidget* parent = nullptr);

    // The headings and the nine standard rows again, no stored view.
    void ResetTree();
    void AddStoredViewItem(FKalvexSavedView* view);

    void OnAdd();
    void OnRemove();
    bool OnTreeEndLabelEdit(QTreeWidgetItem* row, const QString& text);
    void OnTreeDblClk();

    ExplorerTree* Tree() const { return m_pTree; }
    QTreeWidgetItem* StandardRoot() const { return m_hStandardRoot; }
    QTreeWidgetItem* UserRoot() const { return m_hUserRoot; }
    // The first row below `heading` labelled exactly `name`, or null.
    QTreeWidgetItem* FindRow(QTreeWidgetItem* heading, const QString& name) const;

private:
    void FillHeadings();
    void SetStoredViewColumns(QTreeWidgetItem* row, FKalvexSavedView* view);

    ExplorerTree* m_pTree;
    QPushButton* m_btnAdd;
    QPushButton* m_btnRemove;
    QTreeWidgetItem* m_hStandardRoot = nullptr;
    QTreeWidgetItem* m_hUserRoot = nullptr;
    // While the rows are refilled, selection changes recall nothing.
    bool m_bFilling = false;
};
