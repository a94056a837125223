/*
 * Keeps the Model page's tree in step with the active scene graph and document, under three
 * headings: Assembly, Notes and Dimensions. RebuildTree fills everything from scratch. It walks
 * the scene graph's child cursors recursively (InsertChildRows), then its note cursor, then the
 * document's dimension list. The Add, Remove, Select and Update methods patch single rows for the
 * frame's forwarders. Each row carries a RowTag (section, heading flag, id), and the user handlers
 * read it to send a check click, rename, delete or drop to the scene graph or document before
 * touching the row. m_pDragItem carries a drag from OnTreeBeginDrag to OnDrop, and a zero-interval
 * single-shot timer turns bursts of row changes into one fit of the name column.
 */
#include "viewer/app/explorer/CModelTreePage.h"
#include "viewer/core/Cp1252Text.h"

#include "viewer/app/dialogs/CSetTransparencyDlg.h"
#include "viewer/app/services/ExplorerContext.h"
#include "viewer/app/explorer/ExplorerRows.h"
#include "viewer/app/explorer/ExplorerTree.h"
#include "viewer/app/explorer/ModelTreePopup.h"
#include "viewer/core/NumberText.h"
#include "viewer/document/ActiveViewGlue.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/FKalvexDimension.h"
#include "interfaces/SceneGraphCodes.h"
#include "platform/com/Bstr.h"

#include <QHeaderView>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>
#include <ctime>

namespace {

// Every row gets the four columns, its tag and its images before it enters the tree, and is made
// editable; AddHeadings takes the editable flag off the three headings again.
QTreeWidgetItem* NewRow(const QString& label, const RowTag& tag, int image, int state) {
    auto* row = new QTreeWidgetItem(QStringList{label, QString(), QString(), QString()});
    SetRowTag(row, tag);
    SetRowImages(row, image, state);
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    return row;
}

// The first childless row below `row` (depth-first) whose node is `nodeId`.
QTreeWidgetItem* FindChildlessNodeRow(QTreeWidgetItem* row, int nodeId) {
    for (int i = 0; i < row->childCount(); ++i) {
        QTreeWidgetItem* child = row->child(i);
        // A row with children is searched into but never returned, so an assembly row with rows
        // below it is passed over even when its tag id equals nodeId.
        if (child->childCount() > 0) {
            if (QTreeWidgetItem* found = FindChildlessNodeRow(child, nodeId))
                return found;
        } else if (GetRowTag(child).id == nodeId) {
            return child;
        }
    }
    return nullptr;
}

// The walk starts at row itself, so a row counts as its own ancestor; OnDrop relies on this to
// refuse a drop onto the dragged row.
bool IsAncestorOf(const QTreeWidgetItem* ancestor, const QTreeWidgetItem* row) {
    for (const QTreeWidgetItem* p = row; p; p = p->parent())
        if (p == ancestor)
            return true;
    return false;
}

} // namespace

std::string FormatNodeDate(int sec, int min, int hour, int day, int month, int year) {
    // The nodes of one import share their time: the last text is kept for the next row.
    static int lastKey[6] = {-1, -1, -1, -1, -1, -1};
    static std::string lastText;
    const int key[6] = {sec, min, hour, day, month, year};
    // All six numbers must match. Two rows with the same second but another day convert
    // separately.
    if (std::equal(key, key + 6, lastKey))
        return lastText;
    // The key is stored before the conversion, so a failed conversion is cached as the empty text
    // and the same six numbers later return it without calling mktime again.
    std::copy(key, key + 6, lastKey);
    std::tm t{};
    t.tm_sec = sec;
    t.tm_min = min;
    t.tm_hour = hour;
    t.tm_mday = day;
    // mktime wants months 0 to 11 and years counted from 1900: month 3 of 2021 becomes tm_mon 2
    // and tm_year 121. tm_isdst -1 lets mktime decide daylight saving for the local zone.
    t.tm_mon = month - 1;
    t.tm_year = year - 1900;
    t.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&t);
    // mktime answers -1 for a time it cannot represent; the date column then shows nothing.
    lastText =
        seconds == static_cast<std::time_t>(-1) ? std::string() : FormatCreationTime(seconds);
    return lastText;
}

NoteRowData ReadNoteRowData(ISceneGraph* sg, int noteId) {
    NoteRowData data;
    // A null scene graph and a GetNoteData err other than 1 both give the default data: ok false,
    // empty texts, zero flags.
    if (!sg)
        return data;
    float arrow[3], text[3];
    kx::BstrHolder msg, note, url, user, date;
    ULONG colour = 0;
    tagZELLOGFONT font{};
    LONG xsect = 0, visible = 0, sectioned = 0, err = 0;
    // Positions, note text, URL, colour, font and the sectioned flag are read and then dropped;
    // only message, user, date, visibility and cross-section are kept.
    sg->GetNoteData(noteId, arrow, text, msg.out(), note.out(), url.out(), &colour, &font,
                    user.out(), date.out(), &xsect, &visible, &sectioned, &err);
    if (err != 1)
        return data;
    data.ok = true;
    data.message = TreeText(msg.get());
    data.userName = TreeText(user.get());
    data.date = TreeText(date.get());
    data.visible = visible;
    data.crossSection = xsect;
    return data;
}

CModelTreePage::CModelTreePage(QWidget* parent) : QWidget(parent) {
    setObjectName("ModelTreePage");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pTree = new ExplorerTree(this);
    m_pTree->setObjectName("ModelTree");
    layout->addWidget(m_pTree);
    m_pTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Columns are name, user name, last-modified text and a one-pixel spare column.
    m_pTree->setColumnCount(4);
    m_pTree->setHeaderLabels({"Tree", "Username", "Last modified", ""});
    // The name column starts at this width and then follows the names (FitNameColumn).
    m_pTree->setColumnWidth(0, 200);
    m_pTree->setColumnWidth(1, 65);
    m_pTree->setColumnWidth(2, 250);
    m_pTree->setColumnWidth(3, 1);
    m_pTree->setContextMenuPolicy(Qt::CustomContextMenu);

    // ExplorerTree reports user actions through these std::function members. Each only forwards to
    // the matching handler here, so the frame and popup can call the handlers directly with the
    // same effect.
    m_pTree->onStateImageClick = [this](QTreeWidgetItem* row) { OnStateImageClick(row); };
    m_pTree->onDeleteKey = [this] { OnDeleteKey(); };
    m_pTree->onRename = [this](QTreeWidgetItem* row, const QString& text) {
        return OnTreeEndLabelEdit(row, text);
    };
    m_pTree->onBeginDrag = [this](QTreeWidgetItem* row) { return OnTreeBeginDrag(row); };
    m_pTree->onDragOver = [this](QTreeWidgetItem* row) { OnDragOver(row); };
    m_pTree->onDrop = [this](QTreeWidgetItem* row) { OnDrop(row); };
    connect(m_pTree, &QTreeWidget::itemDoubleClicked, this, [this] { OnTreeDblClk(); });

    // Rows come one by one through the forwarders: the column is fitted once they settle.
    m_pFitTimer = new QTimer(this);
    m_pFitTimer->setSingleShot(true);
    // Interval 0 with single shot: start() restarts a running timer. Any number of insertions,
    // changes, expands and collapses in one pass of the event loop therefore lead to a single
    // FitNameColumn afterwards.
    m_pFitTimer->setInterval(0);
    connect(m_pFitTimer, &QTimer::timeout, this, [this] { FitNameColumn(); });
    const auto scheduleFit = [this] { m_pFitTimer->start(); };
    connect(m_pTree->model(), &QAbstractItemModel::rowsInserted, this, scheduleFit);
    connect(m_pTree->model(), &QAbstractItemModel::dataChanged, this, scheduleFit);
    connect(m_pTree, &QTreeWidget::itemExpanded, this, scheduleFit);
    connect(m_pTree, &QTreeWidget::itemCollapsed, this, scheduleFit);

    // The transparency window is made once and reused; ShowTransparencyDialog moves it and hands
    // it new ids.
    m_pTransparencyDlg = new CSetTransparencyDlg(this);
    m_pPopup = new ModelTreePopup(this);
    connect(m_pTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& point) { m_pPopup->OnContextMenu(point); });
    // The headings are added after the model connections exist, so their insertion already
    // schedules the first fit.
    AddHeadings();
}

CModelTreePage::~CModelTreePage() {
    delete m_pPopup;
}

void CModelTreePage::FitNameColumn() {
    // Stopping the timer lets a direct call stand in for a pending timed fit instead of repeating
    // it.
    m_pFitTimer->stop();
    m_pTree->resizeColumnToContents(0);
    // The width handed on is the fitted width of column 0, after resizeColumnToContents.
    if (onNamesFitted)
        onNamesFitted(m_pTree->columnWidth(0));
}

void CModelTreePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
}

void CModelTreePage::AddHeadings() {
    // The Assembly heading is tagged with RootNodeID, so a node dropped on the heading is moved
    // under the root node. Notes and Dimensions headings carry id 0. kStateNone makes
    // OnStateImageClick ignore all three.
    m_hAssemblyRoot =
        NewRow("Assembly", {RowSection::kAssembly, true, RootNodeID}, kImageAssembly, kStateNone);
    m_hNotesRoot = NewRow("Notes", {RowSection::kNotes, true, 0}, kImageNotesHeading, kStateNone);
    m_hDimensionsRoot = NewRow("Dimensions", {RowSection::kDimensions, true, 0},
                               kImageDimensionsHeading, kStateNone);
    // The headings keep their labels: no editor opens on them.
    for (QTreeWidgetItem* heading : {m_hAssemblyRoot, m_hNotesRoot, m_hDimensionsRoot})
        heading->setFlags(heading->flags() & ~Qt::ItemIsEditable);
    // Assembly must be added first: RebuildTree takes top-level row 0 as the Assembly heading.
    m_pTree->addTopLevelItems({m_hAssemblyRoot, m_hNotesRoot, m_hDimensionsRoot});
}

void CModelTreePage::Refresh() {
    m_pTree->viewport()->update();
}

void CModelTreePage::ResetTree() {
    // The drag row and drop highlight are forgotten before clear() deletes every row they could
    // point to; AddHeadings then replaces all three heading pointers.
    m_pDragItem = nullptr;
    m_pTree->SetDropHighlight(nullptr);
    m_pTree->clear();
    AddHeadings();
    Refresh();
}

QTreeWidgetItem* CModelTreePage::GetSectionRoot(QTreeWidgetItem* row) const {
    // Climbs to the top-level row; a heading returns itself and a null row returns null.
    while (row && row->parent())
        row = row->parent();
    return row;
}

void CModelTreePage::FillNodeRow(QTreeWidgetItem* row, int nodeId, int nodeType) {
    ISceneGraph* sg = ActiveSceneGraph();
    kx::BstrHolder name, user;
    LONG err = 0, status = 0;
    sg->GetNodeName(nodeId, name.out(), &err);
    sg->IsDrawingEnable(nodeId, &status, &err);
    sg->GetNodeUserName(nodeId, user.out(), &err);
    LONG s = 0, mi = 0, h = 0, d = 0, mo = 0, y = 0;
    // err is reset so that only the date query's answer decides the date column. Without an answer
    // of 1 the date column keeps whatever text it had.
    err = 0;
    sg->GetLastModifiedDate(nodeId, &s, &mi, &h, &d, &mo, &y, &err);
    row->setText(0, TreeText(name.get()));
    row->setText(1, TreeText(user.get()));
    if (err == 1)
        row->setText(2, FromCp1252(FormatNodeDate(s, mi, h, d, mo, y)));
    SetRowTag(row, {RowSection::kAssembly, false, nodeId});
    // Any type other than a part instance gets the assembly image; a nonzero drawing status shows
    // the row checked.
    SetRowImages(row, nodeType == ZelPartInstanceNode ? kImagePartInstance : kImageAssembly,
                 status ? kStateShown : kStateHidden);
}

QTreeWidgetItem* CModelTreePage::AppendNodeRow(int nodeId, int nodeType, QTreeWidgetItem* parent) {
    // The caller's nodeType is used without asking the scene graph, no child rows are added and
    // the view is not refreshed, unlike InsertNodeRow.
    auto* row =
        NewRow(QString(), {RowSection::kAssembly, false, nodeId}, kImageAssembly, kStateShown);
    FillNodeRow(row, nodeId, nodeType);
    parent->addChild(row);
    return row;
}

QTreeWidgetItem* CModelTreePage::InsertNodeRow(int nodeId, QTreeWidgetItem* parent) {
    ISceneGraph* sg = ActiveSceneGraph();
    if (!sg)
        return nullptr;
    LONG type = -1, err = 0;
    sg->GetNodeType(nodeId, &type, &err);
    // Only assembly and part-instance nodes have rows: an unknown id or any other node type yields
    // null and leaves the tree untouched.
    if (err != 1 || (type != ZelAssemblyNode && type != ZelPartInstanceNode))
        return nullptr;
    auto* row =
        NewRow(QString(), {RowSection::kAssembly, false, nodeId}, kImageAssembly, kStateShown);
    FillNodeRow(row, nodeId, type);
    // Built apart from the tree, then added at once: one insertion for the whole subtree.
    if (type == ZelAssemblyNode)
        InsertChildRows(nodeId, row);
    parent->addChild(row);
    Refresh();
    return row;
}

// Reads this node's children through GetFirstChild and GetNextChild until err is no longer 1.
// Children of other types are skipped while the walk goes on. Recursion is as deep as the nesting
// of assemblies.
void CModelTreePage::InsertChildRows(int nodeId, QTreeWidgetItem* row) {
    ISceneGraph* sg = ActiveSceneGraph();
    if (!sg)
        return;
    QList<QTreeWidgetItem*> children;
    LONG child = 0, err = 0;
    sg->GetFirstChild(nodeId, &child, &err);
    while (err == 1) {
        LONG type = -1, typeErr = 0;
        sg->GetNodeType(child, &type, &typeErr);
        if (typeErr == 1 && (type == ZelAssemblyNode || type == ZelPartInstanceNode)) {
            auto* childRow = NewRow(QString(), {RowSection::kAssembly, false, child},
                                    kImageAssembly, kStateShown);
            FillNodeRow(childRow, child, type);
            // Each assembly has a child cursor of its own: the walk of this level goes on.
            if (type == ZelAssemblyNode)
                InsertChildRows(child, childRow);
            children.append(childRow);
        }
        sg->GetNextChild(nodeId, &child, &err);
    }
    // The rows of one level are collected and added with one call, so the view hears of one
    // insertion per level rather than one per row.
    row->addChildren(children);
}

void CModelTreePage::RebuildTree() {
    m_pDragItem = nullptr;
    m_pTree->SetDropHighlight(nullptr);
    m_pTree->clear();
    AddHeadings();
    // The heading leaves the tree while it is filled, so the view hears of one insertion.
    m_pTree->takeTopLevelItem(0);
    InsertChildRows(RootNodeID, m_hAssemblyRoot);
    m_pTree->insertTopLevelItem(0, m_hAssemblyRoot);
    if (ISceneGraph* sg = ActiveSceneGraph()) {
        LONG note = 0, err = 0;
        sg->GetFirstNoteID(&note, &err);
        while (err == 1) {
            // Notes come in the scene graph's cursor order; a note whose data cannot be read gets
            // no row.
            AddNoteItem(note);
            sg->GetNextNoteID(&note, &err);
        }
    }
    if (CMyKalvexDoc* doc = ActiveDocument()) {
        // The dimensions from head to tail, newest first.
        for (FKalvexGraphObjListItem* cell = doc->m_graphObjList.m_pHead; cell;
             cell = cell->m_pNext)
            AddDimensionItem(dynamic_cast<FKalvexDimension*>(cell->m_pObject));
    }
    // Only Assembly is opened; Notes and Dimensions stay as Qt leaves new rows, collapsed.
    m_pTree->expandItem(m_hAssemblyRoot);
    Refresh();
}

void CModelTreePage::AddNodeItem(int nodeId) {
    if (QTreeWidgetItem* row = InsertNodeRow(nodeId, m_hAssemblyRoot))
        m_pTree->expandItem(row->parent());
}

QTreeWidgetItem* CModelTreePage::FindNodeRow(int nodeId) const {
    // The iterator runs on past the Assembly rows into the following headings; the section test
    // ends the walk at the Notes heading. The result is the first match in pre-order, including
    // assembly rows with rows below them.
    for (QTreeWidgetItemIterator it(m_hAssemblyRoot); *it && GetSectionRoot(*it) == m_hAssemblyRoot;
         ++it) {
        const RowTag tag = GetRowTag(*it);
        if (!tag.heading && tag.id == nodeId)
            return *it;
    }
    return nullptr;
}

void CModelTreePage::RemoveNodeItem(int nodeId) {
    // Rows of part instances and empty assemblies only: an assembly with rows below it stays.
    if (QTreeWidgetItem* row = FindChildlessNodeRow(m_hAssemblyRoot, nodeId)) {
        // Deleting a QTreeWidgetItem also takes it out of its parent row.
        delete row;
        Refresh();
    }
}

void CModelTreePage::SelectNodeItem(int nodeId) {
    QTreeWidgetItem* row = FindChildlessNodeRow(m_hAssemblyRoot, nodeId);
    if (!row)
        return;
    m_pTree->clearSelection();
    // ClearAndSelect leaves this row as the only selected and current row.
    m_pTree->setCurrentItem(row, 0, QItemSelectionModel::ClearAndSelect);
    m_pTree->scrollToItem(row);
    Refresh();
}

// Only the heading's direct children are compared: note ids under Notes, dimension numbers under
// Dimensions. The first match wins.
QTreeWidgetItem* CModelTreePage::FindChildById(QTreeWidgetItem* heading, int id) const {
    for (int i = 0; i < heading->childCount(); ++i)
        if (GetRowTag(heading->child(i)).id == id)
            return heading->child(i);
    return nullptr;
}

void CModelTreePage::AddNoteItem(int noteId) {
    const NoteRowData note = ReadNoteRowData(ActiveSceneGraph(), noteId);
    if (!note.ok)
        return;
    // The row's label is the note's message text; the state image follows the note's visibility.
    auto* row = NewRow(note.message, {RowSection::kNotes, false, noteId}, kImageNote,
                       note.visible ? kStateShown : kStateHidden);
    row->setText(1, note.userName);
    row->setText(2, note.date);
    m_hNotesRoot->addChild(row);
    Refresh();
}

void CModelTreePage::UpdateNoteItem(int noteId, const std::string& label) {
    QTreeWidgetItem* row = FindChildById(m_hNotesRoot, noteId);
    if (!row)
        return;
    // The label comes from the caller, not the scene graph. User and date are read again, and
    // become empty when the note can no longer be read.
    row->setText(0, FromCp1252(label));
    const NoteRowData note = ReadNoteRowData(ActiveSceneGraph(), noteId);
    row->setText(1, note.userName);
    row->setText(2, note.date);
    Refresh();
}

void CModelTreePage::RemoveChildById(QTreeWidgetItem* heading, int id) {
    if (QTreeWidgetItem* row = FindChildById(heading, id)) {
        delete row;
        Refresh();
    }
}

void CModelTreePage::RemoveAllChildren(QTreeWidgetItem* heading) {
    // takeChildren detaches every row first; qDeleteAll then frees them, leaving the heading in
    // place.
    qDeleteAll(heading->takeChildren());
    Refresh();
}

void CModelTreePage::RemoveNoteItem(int noteId) {
    RemoveChildById(m_hNotesRoot, noteId);
}
void CModelTreePage::RemoveAllNoteItems() {
    RemoveAllChildren(m_hNotesRoot);
}

void CModelTreePage::AddDimensionItem(FKalvexDimension* dimension) {
    if (!dimension)
        return;
    // The tag id is the dimension's m_nNumber, the key RemoveDimensionItem and OnStateImageClick
    // use to find the row's dimension.
    auto* row = NewRow(FromCp1252(dimension->GetLabelText()),
                       {RowSection::kDimensions, false, dimension->m_nNumber}, kImageDimension,
                       dimension->m_bVisible ? kStateShown : kStateHidden);
    row->setText(1, FromCp1252(dimension->GetUserName()));
    row->setText(2, FromCp1252(dimension->GetTimeText()));
    m_hDimensionsRoot->addChild(row);
    Refresh();
}

void CModelTreePage::RemoveDimensionItem(int number) {
    RemoveChildById(m_hDimensionsRoot, number);
}
void CModelTreePage::RemoveAllDimensionItems() {
    RemoveAllChildren(m_hDimensionsRoot);
}

void CModelTreePage::ShowTransparencyDialog(std::vector<int> nodeIds, int x, int y) {
    // Moved before showing, and raised so a window already open comes in front again.
    m_pTransparencyDlg->move(x, y);
    m_pTransparencyDlg->SetNodes(std::move(nodeIds));
    m_pTransparencyDlg->show();
    m_pTransparencyDlg->raise();
}

void CModelTreePage::ShowTransparencyWindow(bool show) {
    m_pTransparencyDlg->setVisible(show);
}

void CModelTreePage::OnStateImageClick(QTreeWidgetItem* row) {
    const RowTag tag = GetRowTag(row);
    if (!row || tag.heading || GetRowState(row) == kStateNone)
        return;
    // The state toggles: hidden becomes shown and shown becomes hidden. The new state is sent as 1
    // or 0.
    const int newState = GetRowState(row) == kStateHidden ? kStateShown : kStateHidden;
    const LONG status = newState == kStateShown ? 1 : 0;
    LONG err = 0;
    switch (tag.section) {
    case RowSection::kAssembly:
        if (ISceneGraph* sg = ActiveSceneGraph())
            sg->EnableDrawing(tag.id, status, &err);
        break;
    case RowSection::kNotes:
        if (ISceneGraph* sg = ActiveSceneGraph())
            sg->SetNoteVisibility(tag.id, status, &err);
        break;
    case RowSection::kDimensions: {
        CMyKalvexDoc* doc = ActiveDocument();
        FKalvexDimension* dimension = doc ? doc->m_graphObjList.FindDimension(tag.id) : nullptr;
        // A dimension row whose number the document no longer holds keeps its image.
        if (!dimension)
            return;
        dimension->m_bVisible = status;
        break;
    }
    case RowSection::kNone:
        return;
    }
    SetRowImages(row, GetRowImage(row), newState);
    Refresh();
    // The image keeps its main part and changes only the check state.
    DocumentChanged();
}

void CModelTreePage::OnTreeDblClk() {
    QTreeWidgetItem* row = m_pTree->currentItem();
    const RowTag tag = GetRowTag(row);
    ISceneGraph* sg = ActiveSceneGraph();
    // Only Assembly rows react. The Assembly heading counts too and passes RootNodeID.
    if (tag.section != RowSection::kAssembly || !sg)
        return;
    LONG err = 0;
    // The node is selected just long enough for the highlight to be drawn in every view; it is
    // unselected again afterwards.
    sg->SetSelected(tag.id, 1, &err);
    ::DrawHighlightInAllViews();
    sg->SetSelected(tag.id, 0, &err);
}

bool CModelTreePage::OnTreeEndLabelEdit(QTreeWidgetItem* row, const QString& text) {
    const RowTag tag = GetRowTag(row);
    ISceneGraph* sg = ActiveSceneGraph();
    // Headings, and every row when no scene graph is active, return false so the old label comes
    // back.
    if (tag.heading || !sg)
        return false;
    LONG err = 0;
    if (tag.section == RowSection::kAssembly) {
        // The edited text goes to the scene graph as UTF-8 converted to a BSTR.
        kx::BstrHolder name(kx::BstrFromUtf8(text.toStdString()));
        sg->SetNodeName(tag.id, name.get(), &err);
        if (CMyKalvexDoc* doc = ActiveDocument())
            doc->SetModifiedFlag();
        return true;
    }
    if (tag.section == RowSection::kNotes) {
        // The new label becomes the note's message, so the next rebuild shows it too.
        kx::BstrHolder message(kx::BstrFromUtf8(text.toStdString()));
        sg->SetNoteMessage(tag.id, message.get(), &err);
        DocumentChanged();
        return true;
    }
    // Dimension rows end here: false restores their old label.
    return false;
}

void CModelTreePage::OnDeleteKey() {
    DeleteSelectedRows();
}

void CModelTreePage::DeleteSelectedRows() {
    const QList<QTreeWidgetItem*> selected = m_pTree->SelectedRowsInOrder();
    // A row below a selected node row goes with it; it is not visited on its own.
    QList<QTreeWidgetItem*> rows;
    for (QTreeWidgetItem* row : selected) {
        bool covered = false;
        // Example: with assembly A and its part P both selected, P is covered by A and only A is
        // visited; P's row is freed when A's row is deleted. A selected heading covers nothing.
        for (QTreeWidgetItem* p = row->parent(); p && !covered; p = p->parent())
            covered = p->isSelected() && !GetRowTag(p).heading;
        if (!covered && !GetRowTag(row).heading)
            rows.append(row);
    }
    if (rows.isEmpty())
        return;
    ISceneGraph* sg = ActiveSceneGraph();
    CMyKalvexDoc* doc = ActiveDocument();
    for (QTreeWidgetItem* row : rows) {
        const RowTag tag = GetRowTag(row);
        LONG err = 0;
        if (tag.section == RowSection::kAssembly) {
            if (sg)
                sg->Remove(tag.id, &err);
        } else if (tag.section == RowSection::kNotes) {
            if (sg)
                sg->DeleteNote(tag.id, &err);
        } else if (tag.section == RowSection::kDimensions) {
            if (doc)
                doc->m_graphObjList.DeleteDimension(tag.id);
        }
        // The row goes whether or not a scene graph or document was there to take the deletion.
        delete row;
    }
    Refresh();
    DocumentChanged();
}

bool CModelTreePage::OnTreeBeginDrag(QTreeWidgetItem* row) {
    // Cleared first, so a refused drag leaves no row behind for OnDragOver or OnDrop.
    m_pDragItem = nullptr;
    const RowTag tag = GetRowTag(row);
    if (tag.section != RowSection::kAssembly || tag.heading)
        return false;
    // A drag starts only when at most one row is selected.
    if (m_pTree->selectedItems().size() > 1)
        return false;
    m_pDragItem = row;
    return true;
}

void CModelTreePage::OnDragOver(QTreeWidgetItem* row) {
    // The highlight follows the pointer only while a drag begun on this page is running.
    if (m_pDragItem)
        m_pTree->SetDropHighlight(row);
}

bool CModelTreePage::OnDrop(QTreeWidgetItem* target) {
    QTreeWidgetItem* dragged = m_pDragItem;
    // The drag state is cleared before any check, so every way out of the drop ends the drag.
    m_pDragItem = nullptr;
    m_pTree->SetDropHighlight(nullptr);
    if (!dragged || !target)
        return false;
    // Only an assembly row of the node tree, or its heading, takes a node; never the dragged
    // row itself or a row below it, which would make the node its own ancestor.
    const RowTag to = GetRowTag(target);
    if (to.section != RowSection::kAssembly || IsAncestorOf(dragged, target))
        return false;
    ISceneGraph* sg = ActiveSceneGraph();
    if (!sg)
        return false;
    // A heading target stands for the root node; any other target must be an assembly according to
    // the scene graph.
    if (!to.heading) {
        LONG type = -1, err = 0;
        sg->GetNodeType(to.id, &type, &err);
        if (err != 1 || type != ZelAssemblyNode)
            return false;
    }
    LONG err = 0;
    // Example: dragging part row 7 onto assembly row 3 calls SetParent(7, 3); a failed HRESULT
    // leaves the tree as it was.
    if (FAILED(sg->SetParent(GetRowTag(dragged).id, to.id, &err)))
        return false;
    const bool wasSelected = dragged->isSelected();
    // The dragged row always has a parent, since headings cannot be dragged. Taking it out of the
    // model drops its selection, so the selection is saved above and restored after the row is
    // moved.
    dragged->parent()->removeChild(dragged);
    target->addChild(dragged);
    dragged->setSelected(wasSelected);
    m_pTree->expandItem(target);
    Refresh();
    DocumentChanged();
    return true;
}
