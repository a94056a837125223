/*
 * Builds the part commands' small dialogs from Qt form layouts and checks their fields when OK is
 * pressed. Numbers are read with the C locale whatever the user's locale. A field that fails shows
 * a message box, gets the focus with its text selected, and the dialog stays open. CTripleValueDlg
 * stores m_dValue only after all three fields read as numbers, and CScaleDlg stores m_fValue only
 * after the range check passes. The properties dialog only shows its text.
 */
#include "viewer/app/dialogs/PartDialogs.h"

#include "platform/ui/MessageBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <optional>

namespace {

std::optional<double> Number(const QLineEdit* field) {
    bool ok = false;
    const double value = QLocale::c().toDouble(field->text().trimmed(), &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// The box is made without a parent; the layout it is added to gives it one.
QDialogButtonBox* OkCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

void Refuse(const char* text, QLineEdit* field) {
    kx::MessageBox(text, "Kalvex", kx::MB_OK | kx::MB_ICONEXCLAMATION);
    field->setFocus();
    field->selectAll();
}

} // namespace

CTripleValueDlg::CTripleValueDlg(const char* title, const char* const labels[3], QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    auto* form = new QFormLayout;
    for (int i = 0; i < 3; ++i) {
        m_pFields[i] = new QLineEdit("0", this);
        form->addRow(labels[i], m_pFields[i]);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OkCancel(this));
}

// Reached from OK's accepted signal. Either all three members change or none does, because the
// values are gathered before any is stored.
void CTripleValueDlg::accept() {
    double values[3];
    for (int i = 0; i < 3; ++i) {
        const std::optional<double> value = Number(m_pFields[i]);
        if (!value) {
            Refuse("Please enter a number.", m_pFields[i]);
            return;
        }
        values[i] = *value;
    }
    for (int i = 0; i < 3; ++i)
        m_dValue[i] = values[i];
    QDialog::accept();
}

namespace {
const char* const kRotationLabels[3] = {"Rotation X:", "Rotation Y:", "Rotation Z:"};
const char* const kTranslationLabels[3] = {"Translation X:", "Translation Y:", "Translation Z:"};
} // namespace

CRotationDlg::CRotationDlg(QWidget* parent)
    : CTripleValueDlg("Rotation", kRotationLabels, parent) {}

CTranslationDlg::CTranslationDlg(QWidget* parent)
    : CTripleValueDlg("Translation", kTranslationLabels, parent) {}

CScaleDlg::CScaleDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Scale");
    m_pField = new QLineEdit("1", this);
    auto* form = new QFormLayout;
    form->addRow("Value:", m_pField);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OkCancel(this));
}

void CScaleDlg::accept() {
    const std::optional<double> value = Number(m_pField);
    if (!value) {
        Refuse("Please enter a number.", m_pField);
        return;
    }
    // The bounds are included and compared in double before the narrowing to float. For example,
    // "1e-8" passes and "0" is refused with the range message.
    if (!(*value >= 1e-8 && *value <= 1e10)) {
        Refuse("Please enter a number between 1e-008 and 1e+010.", m_pField);
        return;
    }
    // The value is narrowed to float only after it has passed the range check.
    m_fValue = static_cast<float>(*value);
    QDialog::accept();
}

CPartPropertiesDlg::CPartPropertiesDlg(const QString& properties, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle("Part Instance Properties");
    // The text is read-only, and the vertical scroll bar is always shown, even when the text fits.
    m_pText = new QPlainTextEdit(properties, this);
    m_pText->setReadOnly(true);
    m_pText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pText);
    layout->addWidget(buttons);
    resize(480, 400);
}
