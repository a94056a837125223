/*
 * Runs the Views page: a "Standard Views" heading with nine fixed view rows and a "User Views"
 * heading with one row per stored view. Making a row current or double-clicking it recalls the
 * view of that name through StoredViewOps. Add, Remove, the Delete key and label edits store,
 * delete and rename user views. Rows carry no tag: a view is found by its label, converted to and
 * from code page 1252. m_bFilling is raised around changes made by the code so that the
 * current-row handler recalls nothing while rows are inserted, cleared or deleted.
 */
#include "viewer/app/explorer/CViewsTreePage.h"
#include "viewer/core/Cp1252Text.h"

#include "viewer/app/services/ExplorerContext.h"
#include "viewer/app/explorer/ExplorerImages.h"
#include "viewer/app/explorer/ExplorerTree.h"
#include "viewer/app/storedviews/StoredViewOps.h"
#include "viewer/document/FKalvexSavedView.h"
#include "platform/ui/MessageBox.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The order sets the icons: FillHeadings gives these rows images 2, 4, … 18, so Perspective is 2
// and Cross-Section 18.
const char* const kStandardViews[] = {"Perspective", "Isometric", "Top",  "Bottom",       "Front",
                                      "Back",        "Right",     "Left", "Cross-Section"};

QTreeWidgetItem* NewRow(const QString& label, int image) {
    auto* row = new QTreeWidgetItem(QStringList{label, QString(), QString(), QString()});
    row->setIcon(0, ViewsRowIcon(image));
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    return row;
}

// The label converted back to code page 1252, the key that Recall, Delete and Rename receive.
std::string Name(const QTreeWidgetItem* row) {
    return ToCp1252(row->text(0));
}

} // namespace

CViewsTreePage::CViewsTreePage(QWidget* parent) : QWidget(parent) {
    setObjectName("ViewsTreePage");
    m_pTree = new ExplorerTree(this);
    m_pTree->setObjectName("ViewsTree");
    m_pTree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pTree->setColumnCount(4);
    m_pTree->setHeaderLabels({"Tree", "Username", "Last modified", ""});
    m_pTree->setColumnWidth(0, 150);
    m_pTree->setColumnWidth(1, 65);
    m_pTree->setColumnWidth(2, 250);
    m_pTree->setColumnWidth(3, 1);
    m_btnAdd = new QPushButton("Add", this);
    m_btnRemove = new QPushButton("Remove", this);
    for (QPushButton* b : {m_btnAdd, m_btnRemove})
        b->setFixedSize(54, 22);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_btnAdd);
    buttons->addWidget(m_btnRemove);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 3);
    layout->addWidget(m_pTree, 1);
    layout->addLayout(buttons);

    connect(m_btnAdd, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_btnRemove, &QPushButton::clicked, this, [this] { OnRemove(); });
    m_pTree->onDeleteKey = [this] { OnRemove(); };
    m_pTree->onRename = [this](QTreeWidgetItem* row, const QString& text) {
        return OnTreeEndLabelEdit(row, text);
    };
    connect(m_pTree, &QTreeWidget::itemDoubleClicked, this, [this] { OnTreeDblClk(); });
    connect(m_pTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* row) {
        // Any row made current by the user is recalled by its label, headings included.
        if (row && !m_bFilling)
            GetStoredViewOps().Recall(Name(row));
    });
    connect(m_pTree, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* row) { row->setIcon(0, ViewsRowIcon(1)); });
    connect(m_pTree, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* row) { row->setIcon(0, ViewsRowIcon(0)); });
    FillHeadings();
}

void CViewsTreePage::FillHeadings() {
    m_bFilling = true;
    m_hStandardRoot = NewRow("Standard Views", 0);
    int image = 2;
    for (const char* name : kStandardViews) {
        m_hStandardRoot->addChild(NewRow(name, image));
        image += 2;
    }
    m_hUserRoot = NewRow("User Views", 0);
    m_pTree->addTopLevelItems({m_hStandardRoot, m_hUserRoot});
    m_pTree->expandItem(m_hStandardRoot);
    m_pTree->expandItem(m_hUserRoot);
    m_bFilling = false;
}

void CViewsTreePage::ResetTree() {
    // clear() may change the current row, so the flag keeps that change from recalling a view;
    // FillHeadings raises the flag again itself.
    m_bFilling = true;
    m_pTree->clear();
    m_bFilling = false;
    FillHeadings();
}

void CViewsTreePage::SetStoredViewColumns(QTreeWidgetItem* row, FKalvexSavedView* view) {
    row->setText(1, FromCp1252(view->GetUserName()));
    row->setText(2, FromCp1252(view->GetTimeText()));
}

void CViewsTreePage::AddStoredViewItem(FKalvexSavedView* view) {
    if (!view)
        return;
    // User view rows use image 20 and are appended at the end of User Views.
    QTreeWidgetItem* row = NewRow(FromCp1252(view->GetName()), 20);
    SetStoredViewColumns(row, view);
    m_bFilling = true;
    m_hUserRoot->addChild(row);
    m_pTree->expandItem(m_hUserRoot);
    m_bFilling = false;
}

QTreeWidgetItem* CViewsTreePage::FindRow(QTreeWidgetItem* heading, const QString& name) const {
    for (int i = 0; i < heading->childCount(); ++i)
        if (heading->child(i)->text(0) == name)
            return heading->child(i);
    return nullptr;
}

void CViewsTreePage::OnAdd() {
    StoredViewOps& ops = GetStoredViewOps();
    for (;;) {
        const std::optional<std::string> name = ops.AskName();
        if (!name)
            return;
        // An empty name warns and asks again; only a cancelled prompt, an empty optional, leaves
        // the loop without storing.
        if (name->empty()) {
            kx::MessageBox("Error! A view cannot have an empty name.", "Kalvex",
                           kx::MB_OK | kx::MB_ICONWARNING);
            continue;
        }
        if (FKalvexSavedView* created = ops.Store(*name)) {
            AddStoredViewItem(created);
        } else if (FKalvexSavedView* existing = ops.Find(*name)) {
            if (QTreeWidgetItem* row = FindRow(m_hUserRoot, FromCp1252(*name)))
                SetStoredViewColumns(row, existing);
        }
        return;
    }
}

void CViewsTreePage::OnRemove() {
    QTreeWidgetItem* row = m_pTree->currentItem();
    // Only rows directly under User Views can be removed; headings and standard views are ignored.
    if (!row || row->parent() != m_hUserRoot)
        return;
    GetStoredViewOps().Delete(Name(row));
    m_bFilling = true;
    // Deleting the current row moves the current row elsewhere, which must not recall a view.
    delete row;
    m_bFilling = false;
}

bool CViewsTreePage::OnTreeEndLabelEdit(QTreeWidgetItem* row, const QString& text) {
    // Returning false puts the old label back: standard views, headings and empty names cannot be
    // renamed.
    if (!row || row->parent() != m_hUserRoot || text.isEmpty())
        return false;
    GetStoredViewOps().Rename(Name(row), ToCp1252(text));
    return true;
}

void CViewsTreePage::OnTreeDblClk() {
    if (QTreeWidgetItem* row = m_pTree->currentItem())
        GetStoredViewOps().Recall(Name(row));
}
