// The Model page of the Model Explorer: one tree with columns mirroring the scene graph's node
// tree under "Assembly", its notes under "Notes" and the document's dimensions under
// "Dimensions". The rows keep a typed tag (ExplorerRows.h) and nothing else; other parts of the
// viewer keep them current through the frame's forwarders (ActiveViewGlue.h). Check images
// switch drawing, a double click highlights, label edits rename, the Delete key deletes, and a
// node row dragged onto an assembly row (or the heading) moves the node there.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class ExplorerTree;
class QTimer;
class FKalvexDimension;
class ModelTreePopup;
class CSetTransparencyDlg;
class QTreeWidgetItem;
struct ISceneGraph;

class CModelTreePage : public QWidget {
public:
    explicit CModelTreePage(QWidget* parent = nullptr);
    ~CModelTreePage() override;

    // Operations of the frame's forwarders.
    void ResetTree();
    void RebuildTree();
    void AddNodeItem(int nodeId);
    void RemoveNodeItem(int nodeId);
    void SelectNodeItem(int nodeId);
    void AddNoteItem(int noteId);
    void UpdateNoteItem(int noteId, const std::string& label);
    void RemoveNoteItem(int noteId);
    void RemoveAllNoteItems();
    void AddDimensionItem(FKalvexDimension* dimension);
    void RemoveDimensionItem(int number);
    void RemoveAllDimensionItems();
    // The window takes the ids; it is placed at (x, y) in screen coordinates.
    void ShowTransparencyDialog(std::vector<int> nodeIds, int x, int y);
    void ShowTransparencyWindow(bool show);

    // The handlers, callable as the tree calls them.
    void OnStateImageClick(QTreeWidgetItem* row);
    void OnTreeDblClk();
    // The edited label of a row; false when the old label stays.
    bool OnTreeEndLabelEdit(QTreeWidgetItem* row, const QString& text);
    void OnDeleteKey();
    // The Delete key's and the popup's walk: node rows leave with their nodes, note rows with
    // their notes, dimension rows with their dimensions; headings stay.
    void DeleteSelectedRows();
    // A drag may begin from one selected node row; false when nothing is dragged.
    bool OnTreeBeginDrag(QTreeWidgetItem* row);
    void OnDragOver(QTreeWidgetItem* row);
    // The drop ends the drag; true when the node moved.
    bool OnDrop(QTreeWidgetItem* target);
    bool IsDragging() const { return m_pDragItem != nullptr; }

    // The name column sized to the names shown, once the rows settle after a change; then
    // `onNamesFitted` is told the column's width, so the dock can make room for it.
    void FitNameColumn();
    std::function<void(int columnWidth)> onNamesFitted;

    ExplorerTree* Tree() const { return m_pTree; }
    QTreeWidgetItem* AssemblyRoot() const { return m_hAssemblyRoot; }
    QTreeWidgetItem* NotesRoot() const { return m_hNotesRoot; }
    QTreeWidgetItem* DimensionsRoot() const { return m_hDimensionsRoot; }
    // The row of a node below "Assembly" (an assembly with rows below it included), or null.
    QTreeWidgetItem* FindNodeRow(int nodeId) const;
    ModelTreePopup* Popup() const { return m_pPopup; }
    CSetTransparencyDlg* TransparencyDlg() const { return m_pTransparencyDlg; }

    // The heading a row belongs to (the row itself for a heading), or null.
    QTreeWidgetItem* GetSectionRoot(QTreeWidgetItem* row) const;
    // A node row appended below `parent`, with its subtree for an assembly; null when the
    // scene graph does not know the node.
    QTreeWidgetItem* InsertNodeRow(int nodeId, QTreeWidgetItem* parent);
    // A new assembly row below `parent` (the popup's Add Assembly Node).
    QTreeWidgetItem* AppendNodeRow(int nodeId, int nodeType, QTreeWidgetItem* parent);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void AddHeadings();
    void InsertChildRows(int nodeId, QTreeWidgetItem* row);
    void FillNodeRow(QTreeWidgetItem* row, int nodeId, int nodeType);
    void Refresh();
    QTreeWidgetItem* FindChildById(QTreeWidgetItem* heading, int id) const;
    void RemoveChildById(QTreeWidgetItem* heading, int id);
    void RemoveAllChildren(QTreeWidgetItem* heading);

    ExplorerTree* m_pTree = nullptr;
    QTreeWidgetItem* m_hAssemblyRoot = nullptr;
    QTreeWidgetItem* m_hNotesRoot = nullptr;
    QTreeWidgetItem* m_hDimensionsRoot = nullptr;
    CSetTransparencyDlg* m_pTransparencyDlg = nullptr;
    ModelTreePopup* m_pPopup = nullptr;
    QTreeWidgetItem* m_pDragItem = nullptr;
    QTimer* m_pFitTimer = nullptr; // one fit for a burst of row changes
};

// "%B %d, %Y - %H:%M:%S" of the six numbers GetLastModifiedDate answers, as a local time.
std::string FormatNodeDate(int sec, int min, int hour, int day, int month, int year);

// What the Model page shows of a note; ok false when the scene graph does not know it.
struct NoteRowData {
    bool ok = false;
    QString message, userName, date;
    int visible = 0;
    int crossSection = 0;
};
NoteRowData ReadNoteRowData(ISceneGraph* sg, int noteId);
