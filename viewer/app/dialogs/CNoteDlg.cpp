// The Note dialog: its controls, the strings in and out, the hyperlink buttons.
#include "viewer/app/dialogs/CNoteDlg.h"
#include "viewer/core/Cp1252Text.h"

#include "platform/text/Encoding.h"
#include "viewer/view/jobs/NoteHyperLink.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString ChooseHyperLinkFile(QWidget* parent) {
    // Every file, whatever its name: the pattern of "All Files" here.
    return QFileDialog::getOpenFileName(parent, "Select HyperLink", QString(), " All Files (*)");
}

} // namespace

CNoteDlg::CNoteDlg(QWidget* parent) : QDialog(parent), m_chooseFile(ChooseHyperLinkFile) {
    setWindowTitle("Note");
    m_title = new QLineEdit(this);
    m_title->setObjectName("1106");
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName("1003");
    m_hyperLink = new QLineEdit(this);
    m_hyperLink->setObjectName("1009");
    auto* browse = new QPushButton("...", this);
    browse->setObjectName("1029");
    browse->setAutoDefault(false);
    auto* open = new QPushButton("Open HyperLink", this);
    open->setObjectName("1028");
    open->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Title:", this));
    layout->addWidget(m_title);
    layout->addWidget(new QLabel("Text:", this));
    layout->addWidget(m_text, 1);
    layout->addWidget(new QLabel("HyperLink:", this));
    auto* link = new QHBoxLayout;
    link->addWidget(m_hyperLink, 1);
    link->addWidget(browse);
    layout->addLayout(link);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(open);
    bottom->addStretch(1);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    resize(420, 340);

    connect(open, &QPushButton::clicked, this, [this] { OnOpenHyperLink(); });
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowseHyperLink(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int CNoteDlg::DoModal() {
    UpdateData(false);
    return exec();
}

void CNoteDlg::UpdateData(bool save) {
    if (save) {
        m_strTitle = m_title->text();
        m_strText = m_text->toPlainText();
        m_strHyperLink = m_hyperLink->text();
    } else {
        m_title->setText(m_strTitle);
        m_text->setPlainText(m_strText);
        m_hyperLink->setText(m_strHyperLink);
    }
}

void CNoteDlg::done(int result) {
    if (result == QDialog::Accepted)
        UpdateData(true);
    QDialog::done(result);
}

void CNoteDlg::OnOpenHyperLink() {
    UpdateData(true);
    if (!m_strHyperLink.isEmpty())
        OpenNoteHyperLink(ToCp1252(m_strHyperLink));
}

void CNoteDlg::OnBrowseHyperLink() {
    UpdateData(true);
    const QString path = m_chooseFile ? m_chooseFile(this) : QString();
    if (path.isEmpty())
        return;
    m_strHyperLink = path;
    UpdateData(false);
}
