#include "viewer/app/dialogs/CMessagesDlg.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// At most this many notices are kept; the oldest go first. A drawing with a fault on every
// page of a long batch of imports must not grow the list without end.
constexpr size_t kMostEntries = 1000;

} // namespace

CMessagesDlg::CMessagesDlg(QWidget* owner) : QDialog(owner, Qt::Tool) {
    setObjectName("Messages");
    setWindowTitle("Messages");
    setModal(false);
    m_list = new QListWidget(this);
    m_list->setObjectName("MessageList");
    m_list->setWordWrap(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* clear = buttons->addButton("Clear", QDialogButtonBox::ResetRole);
    clear->setObjectName("ClearMessages");
    clear->setAutoDefault(false);
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setAutoDefault(false);
    connect(clear, &QPushButton::clicked, this, [this] { Clear(); });
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    resize(560, 260);
    hide();
}

QString CMessagesDlg::OneLine(const QString& text) {
    // A text broken into lines for a narrow box reads on as one line.
    static const QRegularExpression breaks("\\s*[\\r\\n]+\\s*");
    return text.trimmed().replace(breaks, " ");
}

void CMessagesDlg::Add(const QString& text, const QDateTime& time) {
    if (m_entries.size() >= kMostEntries) {
        m_entries.erase(m_entries.begin());
        delete m_list->takeItem(0);
    }
    m_entries.push_back({time, text});
    m_list->addItem(time.toString("HH:mm:ss") + "  " + OneLine(text));
    // A hidden list is brought to its end when it shows; laying it out for each notice of a
    // long run would cost the run.
    if (isVisible())
        m_list->scrollToBottom();
}

void CMessagesDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_list->scrollToBottom();
}

void CMessagesDlg::Clear() {
    m_entries.clear();
    m_list->clear();
}
