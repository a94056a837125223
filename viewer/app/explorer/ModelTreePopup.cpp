#include "viewer/app/explorer/ModelTreePopup.h"

#include "viewer/app/explorer/CModelTreePage.h"
#include "viewer/app/services/ExplorerContext.h"
#include "viewer/app/explorer/ExplorerRows.h"
#include "viewer/app/explorer/ExplorerTree.h"
#include "viewer/app/popups/PartCommands.h"
#include "viewer/app/popups/PartMenus.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/FKalvexAngleDim.h"
#include "viewer/document/FKalvexArcDim.h"
#include "viewer/document/FKalvexDistanceDim.h"
#include "viewer/document/FKalvexVertexDim.h"
#include "interfaces/SceneGraphCodes.h"
#include "platform/com/Bstr.h"
#include "viewer/view/pane/CMyKalvexView.h"

#include <QAction>
#include <QMenu>

namespace {

constexpr NodeMenuIds kTreeMenuIds = {
    33074,   33075,   33076,     33027,               // colours, transparency
    33019,   33023,   33020,     33021, 33026, 33022, // render modes
    33044,                                            // focus
    33094,   33097,   33098,     33112,               // switches
    33016,   33017,   33100,                          // rotate, translate, scale
    33035,   33036,   33037,                          // mirror
    33032,   33033,                                   // area, volume
    "Focus", "Scale", "Mirror ",
};

// The view's commands that the note and dimension menus run.
enum ViewCommand : int {
    kViewFocus = 32773,
    kViewToggleClipping = 32929,
    kViewMoveArrowFreehand = 32932,
    kViewMoveArrowToVertex = 32933,
    kViewMoveArrowToEdge = 32934,
    kViewMoveNote = 32916,
    kViewNoteEdit = 32917,
    kViewNoteFont = 32927,
    kViewMoveVertexDim = 32951,
    kViewMoveDistanceDim = 32950,
    kViewMoveAngleDim = 32955,
    kViewMoveArcDim = 32961,
    kViewFlipArcDim = 32963,
};

QString SwitchText(int status) {
    return status ? "Disable Cross-Section" : "Enable Cross-Section";
}

void BoldTitle(QMenu* menu, int id, const char* text) {
    QAction* title = AddMenuCommand(menu, id, text, nullptr);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    menu->setDefaultAction(title);
    menu->addSeparator();
}

} // namespace

void ModelTreePopup::OnContextMenu(const QPoint& viewportPoint) {
    ExplorerTree* tree = m_pPage->Tree();
    QTreeWidgetItem* row = nullptr;
    if (tree->HitTest(viewportPoint, &row) == ExplorerTree::Hit::kNone)
        return;
    // The row joins the selection and becomes the focused row.
    tree->setCurrentItem(row, 0, QItemSelectionModel::Select);
    QMenu* menu = BuildMenu(row);
    if (!menu)
        return;
    menu->exec(tree->viewport()->mapToGlobal(viewportPoint));
    delete menu;
}

QMenu* ModelTreePopup::BuildMenu(QTreeWidgetItem* row) {
    const RowTag tag = GetRowTag(row);
    switch (tag.section) {
    case RowSection::kAssembly: {
        ISceneGraph* sg = ActiveSceneGraph();
        if (!sg)
            return nullptr;
        LONG type = -1, err = 0;
        sg->GetNodeType(tag.id, &type, &err);
        if (err != 1 || (type != ZelAssemblyNode && type != ZelPartInstanceNode))
            return nullptr;
        return BuildNodeMenu(row, type);
    }
    case RowSection::kNotes:
        return tag.heading ? nullptr : BuildNoteMenu(row);
    case RowSection::kDimensions:
        return tag.heading ? nullptr : BuildDimensionMenu(row);
    case RowSection::kNone:
        break;
    }
    return nullptr;
}

std::vector<int> ModelTreePopup::SelectedNodeIds() const {
    std::vector<int> ids;
    const QList<QTreeWidgetItem*> rows = m_pPage->Tree()->SelectedRowsInOrder();
    if (rows.isEmpty() || GetRowTag(rows.first()).section != RowSection::kAssembly)
        return ids;
    // Only rows of the node tree name nodes: a note id or a dimension number is never one.
    for (QTreeWidgetItem* row : rows) {
        const RowTag tag = GetRowTag(row);
        if (tag.section == RowSection::kAssembly)
            ids.push_back(tag.id);
    }
    return ids;
}

int ModelTreePopup::FocusedNodeId() const {
    const RowTag tag = GetRowTag(m_pPage->Tree()->currentItem());
    return tag.section == RowSection::kAssembly ? tag.id : -1;
}

QMenu* ModelTreePopup::BuildNodeMenu(QTreeWidgetItem* row, int nodeType) {
    auto* menu = new QMenu(nodeType == ZelAssemblyNode ? "Assembly" : "Part Instance", m_pPage);
    NodeMenuScope scope;
    scope.selected = [this] { return SelectedNodeIds(); };
    scope.focused = [this] { return FocusedNodeId(); };
    scope.transparency = [this] { ShowTransparency(); };
    scope.focus = [this] { HandOver(kViewFocus, true); };
    AddNodeCommands(menu, kTreeMenuIds, scope, GetRowTag(row).id);
    if (nodeType == ZelAssemblyNode)
        AddMenuCommand(menu, 33015, "Add Assembly Node", [this] { AddAssemblyNode(); });
    else
        AddMenuCommand(menu, 33117, "Properties", [this] {
            const std::vector<int> ids = SelectedNodeIds();
            if (!ids.empty())
                ShowNodeProperties(ids.front());
        });
    menu->addSeparator();
    AddMenuCommand(menu, 33025, "Delete", [this] { m_pPage->DeleteSelectedRows(); });
    return menu;
}

QMenu* ModelTreePopup::BuildNoteMenu(QTreeWidgetItem* row) {
    const NoteRowData note = ReadNoteRowData(ActiveSceneGraph(), GetRowTag(row).id);
    if (!note.ok)
        return nullptr;
    auto* menu = new QMenu("NoteMenu", m_pPage);
    QMenu* arrow = menu->addMenu("Move Arrow");
    AddMenuCommand(arrow, 33039, "Freehand", [this] { HandOver(kViewMoveArrowFreehand, true); });
    AddMenuCommand(arrow, 33040, "To Vertex", [this] { HandOver(kViewMoveArrowToVertex, true); });
    AddMenuCommand(arrow, 33041, "To Edge", [this] { HandOver(kViewMoveArrowToEdge, true); });
    AddMenuCommand(menu, 33042, "Move Note", [this] { HandOver(kViewMoveNote, true); });
    AddMenuCommand(menu, 33043, SwitchText(note.crossSection == 1), [this] {
        HandOver(kViewToggleClipping, true);
    })->setEnabled(g_bCrossSection == 1);
    AddMenuCommand(menu, 33044, "Focus", [this] { HandOver(kViewFocus, true); });
    menu->addSeparator();
    AddMenuCommand(menu, 33045, "Edit...", [this] { HandOver(kViewNoteEdit, true); });
    AddMenuCommand(menu, 33046, "Font...", [this] { HandOver(kViewNoteFont, true); });
    menu->addSeparator();
    AddMenuCommand(menu, 33025, "Delete", [this] { m_pPage->DeleteSelectedRows(); });
    return menu;
}

QMenu* ModelTreePopup::BuildDimensionMenu(QTreeWidgetItem* row) {
    CMyKalvexDoc* doc = ActiveDocument();
    FKalvexDimension* dimension =
        doc ? doc->m_graphObjList.FindDimension(GetRowTag(row).id) : nullptr;
    if (!dimension)
        return nullptr;
    struct Kind {
        const char* menu;
        const char* title;
        int titleId, moveId, viewMove;
    } kind;
    if (dynamic_cast<FKalvexVertexDim*>(dimension))
        kind = {"VertexDim", "Vertex Dimension", 33047, 33052, kViewMoveVertexDim};
    else if (dynamic_cast<FKalvexDistanceDim*>(dimension))
        kind = {"DistanceDim", "Distance Dimension", 32947, 33053, kViewMoveDistanceDim};
    else if (dynamic_cast<FKalvexAngleDim*>(dimension))
        kind = {"AngleDim", "Angle Dimension", 32953, 33054, kViewMoveAngleDim};
    else if (dynamic_cast<FKalvexArcDim*>(dimension))
        kind = {"ArcDim", "3 Vertices Radius Dimension", 32953, 33048, kViewMoveArcDim};
    else
        return nullptr;
    auto* menu = new QMenu(kind.menu, m_pPage);
    BoldTitle(menu, kind.titleId, kind.title);
    AddMenuCommand(menu, kind.moveId, "Move Dimension",
                   [this, view = kind.viewMove] { HandOver(view, false); });
    if (kind.moveId == 33048)
        AddMenuCommand(menu, 33051, "Flip", [this] { HandOver(kViewFlipArcDim, false); });
    AddMenuCommand(menu, 33043, SwitchText(dimension->m_bClipByCrossSection == 1), [this] {
        HandOver(kViewToggleClipping, true);
    })->setEnabled(g_bCrossSection == 1);
    AddMenuCommand(menu, 33044, "Focus", [this] { HandOver(kViewFocus, true); });
    menu->addSeparator();
    AddMenuCommand(menu, 33025, "Delete", [this] { m_pPage->DeleteSelectedRows(); });
    return menu;
}

void ModelTreePopup::HandOver(int viewCommand, bool setsKind) {
    const QList<QTreeWidgetItem*> rows = m_pPage->Tree()->SelectedRowsInOrder();
    CMyKalvexView* view = CMyKalvexView::GetActiveView();
    if (rows.isEmpty() || !view)
        return;
    const RowTag tag = GetRowTag(rows.first());
    if (tag.section == RowSection::kNotes && !tag.heading) {
        view->ChooseNoteForPopup(tag.id);
    } else if (tag.section == RowSection::kDimensions && !tag.heading) {
        CMyKalvexDoc* doc = ActiveDocument();
        FKalvexDimension* dimension = doc ? doc->m_graphObjList.FindDimension(tag.id) : nullptr;
        // A dimension deleted meanwhile is handed to nobody.
        if (!dimension)
            return;
        if (setsKind)
            view->ChooseObjectForPopup(dimension);
        else
            view->SetPopupObject(dimension);
    } else if (tag.section == RowSection::kAssembly && viewCommand == kViewFocus) {
        view->ChoosePartForPopup(tag.id);
    } else {
        return;
    }
    view->ExecuteCommand(viewCommand);
}

void ModelTreePopup::AddAssemblyNode() {
    QTreeWidgetItem* parent = m_pPage->Tree()->currentItem();
    const RowTag tag = GetRowTag(parent);
    ISceneGraph* sg = ActiveSceneGraph();
    if (tag.section != RowSection::kAssembly || !sg)
        return;
    LONG id = 0, err = 0;
    sg->CreateAssembly(&id);
    kx::BstrHolder name(kx::BstrFromCp1252("New Node"));
    sg->SetNodeName(id, name.get(), &err);
    if (FAILED(sg->SetParent(id, tag.id, &err)))
        return;
    kx::BstrHolder user(kx::BstrFromCp1252(g_strUserName));
    sg->SetUserName(id, user.get(), &err);
    sg->SetDateAsNow(id, &err);
    if (CMyKalvexDoc* doc = ActiveDocument())
        doc->SetModifiedFlag();
    QTreeWidgetItem* row = m_pPage->AppendNodeRow(id, ZelAssemblyNode, parent);
    ExplorerTree* tree = m_pPage->Tree();
    tree->expandItem(parent);
    tree->setCurrentItem(row, 0, QItemSelectionModel::ClearAndSelect);
    if (tree->isVisible())
        tree->editItem(row, 0);
}

void ModelTreePopup::ShowTransparency() {
    const std::vector<int> ids = SelectedNodeIds();
    if (ids.empty())
        return;
    const QPoint topRight = m_pPage->mapToGlobal(QPoint(m_pPage->width(), 0));
    m_pPage->ShowTransparencyDialog(ids, topRight.x() + 30, topRight.y() + 10);
}
