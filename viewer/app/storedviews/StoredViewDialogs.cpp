#include "viewer/app/storedviews/StoredViewDialogs.h"
#include "viewer/core/Cp1252Text.h"

#include "viewer/app/services/ExplorerContext.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

QDialogButtonBox* OkCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

CAddStoredViewDlg::CAddStoredViewDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Add Stored View");
    m_edit = new QLineEdit(this);
    m_edit->setObjectName("1082");
    m_edit->setMaxLength(kMaxNameLength);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("New View Name:", this));
    layout->addWidget(m_edit);
    layout->addWidget(OkCancel(this));
}

void CAddStoredViewDlg::accept() {
    m_strName = ToCp1252(m_edit->text());
    QDialog::accept();
}

CDeleteViewDlg::CDeleteViewDlg(const char* caption, QWidget* parent) : QDialog(parent) {
    setWindowTitle(caption);
    m_ctlViewList = new QListWidget(this);
    m_ctlViewList->setObjectName("1063");
    m_ctlViewList->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_ctlViewList);
    layout->addWidget(OkCancel(this));
}

void CDeleteViewDlg::OnInitDialog(const std::vector<std::string>& names) {
    // Sorted as a list box sorts, whatever the case of the letters.
    QStringList rows;
    for (const std::string& name : names)
        rows << FromCp1252(name);
    std::stable_sort(rows.begin(), rows.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    m_ctlViewList->clear();
    m_ctlViewList->addItems(rows);
    if (m_ctlViewList->count() > 0)
        m_ctlViewList->setCurrentRow(0);
}

void CDeleteViewDlg::accept() {
    const QList<QListWidgetItem*> selected = m_ctlViewList->selectedItems();
    if (selected.isEmpty()) {
        reject();
        return;
    }
    m_strSelected = ToCp1252(selected.front()->text());
    QDialog::accept();
}

CSaveViewDlg::CSaveViewDlg(QWidget* parent) : CDeleteViewDlg("Save View", parent) {
    m_edit = new QLineEdit(this);
    m_edit->setObjectName("1062");
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->insertWidget(1, new QLabel("View Name:", this));
    layout->insertWidget(2, m_edit);
    connect(m_ctlViewList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* row) { m_edit->setText(row->text()); });
}

void CSaveViewDlg::accept() {
    m_strName = ToCp1252(m_edit->text());
    QDialog::accept();
}

std::optional<std::string> RunStoredViewDialog(QWidget* parent, StoredViewDialog dialog,
                                               const std::vector<std::string>& names) {
    if (dialog == StoredViewDialog::kSave) {
        CSaveViewDlg save(parent);
        save.OnInitDialog(names);
        if (save.exec() != QDialog::Accepted)
            return std::nullopt;
        return save.m_strName;
    }
    std::unique_ptr<CDeleteViewDlg> list;
    if (dialog == StoredViewDialog::kRecall)
        list = std::make_unique<CRecallViewDlg>(parent);
    else
        list = std::make_unique<CDeleteViewDlg>(parent);
    list->OnInitDialog(names);
    if (list->exec() != QDialog::Accepted)
        return std::nullopt;
    return list->GetSelectedName();
}
