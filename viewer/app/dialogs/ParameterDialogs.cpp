// The parameter dialogs: a form of labelled number fields over OK and Cancel.
#include "viewer/app/dialogs/ParameterDialogs.h"

#include "platform/ui/MessageBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

// The form is installed as the dialog's layout. AddRow and AddButtons find it again through
// layout().
ParameterDialog::ParameterDialog(const char* caption, QWidget* parent) : QDialog(parent) {
    setWindowTitle(caption);
    new QFormLayout(this);
}

// The control id becomes the edit's object name, which is the only thing Field searches by. With
// duplicate ids within one dialog, Field finds the first one added.
void ParameterDialog::AddRow(int controlId, const char* label, NumberField field) {
    field.edit = new QLineEdit(this);
    field.edit->setObjectName(QString::number(controlId));
    static_cast<QFormLayout*>(layout())->addRow(label, field.edit);
    m_fields.push_back(field);
}

void ParameterDialog::AddField(int controlId, const char* label, double* member,
                               std::optional<NumberRange> range) {
    // The edit is null until AddRow makes it; the variant records whether the member is a double
    // or a float.
    AddRow(controlId, label, {nullptr, member, range});
}

void ParameterDialog::AddField(int controlId, const char* label, float* member,
                               std::optional<NumberRange> range) {
    AddRow(controlId, label, {nullptr, member, range});
}

void ParameterDialog::AddButtons() {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Added as a new row of the form, so it sits below the fields only when called after every
    // AddField, as each constructor here does.
    static_cast<QFormLayout*>(layout())->addRow(buttons);
}

QLineEdit* ParameterDialog::Field(int controlId) const {
    for (const NumberField& field : m_fields)
        if (field.edit->objectName() == QString::number(controlId))
            return field.edit;
    return nullptr;
}

void ParameterDialog::LoadFields() {
    for (const NumberField& field : m_fields) {
        // std::visit calls the ShortestNumberText overload that matches the member. For example,
        // m_fGridStep = 0.1f shows "0.1".
        const std::string text =
            std::visit([](auto* member) { return ShortestNumberText(*member); }, field.member);
        field.edit->setText(QString::fromStdString(text));
    }
}

int ParameterDialog::DoModal() {
    // Members set after construction reach the fields only through this call, made just before the
    // loop starts.
    LoadFields();
    return exec();
}

void ParameterDialog::done(int result) {
    // Cancel and closing the window pass straight through, leaving every member untouched.
    if (result != QDialog::Accepted) {
        QDialog::done(result);
        return;
    }
    // Every field is checked before any member changes: a refused field leaves them all.
    std::vector<double> values;
    for (const NumberField& field : m_fields) {
        // The field's type comes from the variant, so a float member is checked with float
        // rounding and float bounds.
        const NumberFieldType type = std::holds_alternative<float*>(field.member)
                                         ? NumberFieldType::kFloat
                                         : NumberFieldType::kDouble;
        const NumberFieldCheck check =
            CheckNumberField(field.edit->text().toStdString(), type, field.range);
        // QDialog::done is not called here, so the dialog stays open with the refused text
        // selected for retyping.
        if (!check.value) {
            kx::MessageBox(check.message, "Kalvex", kx::MB_OK | kx::MB_ICONEXCLAMATION);
            field.edit->setFocus();
            field.edit->selectAll();
            return;
        }
        values.push_back(*check.value);
    }
    // values[i] belongs to m_fields[i], because every field pushed exactly one value in the same
    // order.
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (auto* member = std::get_if<double*>(&m_fields[i].member))
            **member = values[i];
        else
            *std::get<float*>(m_fields[i].member) = static_cast<float>(values[i]);
    }
    QDialog::done(result);
}

CSetCrossSectionPlaneDlg::CSetCrossSectionPlaneDlg(QWidget* parent)
    : ParameterDialog("Set Cross-Section Plane", parent) {
    AddField(1108, "Normal X:", &m_dNormalX);
    AddField(1109, "Normal Y:", &m_dNormalY);
    AddField(1110, "Normal Z:", &m_dNormalZ);
    AddField(1006, "Point X:", &m_dPointX);
    AddField(1007, "Point Y:", &m_dPointY);
    AddField(1008, "Point Z:", &m_dPointZ);
    AddButtons();
}

CSetGridStepDlg::CSetGridStepDlg(QWidget* parent) : ParameterDialog("Set Grid Step", parent) {
    // kStepRange allows 0.00001 to 100000, bounds included.
    AddField(1010, "Grid Step:", &m_fGridStep, kStepRange);
    AddButtons();
}

CSetScaleFactorDlg::CSetScaleFactorDlg(QWidget* parent)
    : ParameterDialog("Set Scale Factor", parent) {
    AddField(1010, "Scale Factor:", &m_fScaleFactor, kStepRange);
    AddButtons();
}

CSetTranslationDlg::CSetTranslationDlg(QWidget* parent)
    : ParameterDialog("Set Translation", parent) {
    // No range is given, so any finite number that a float can hold is taken.
    AddField(1010, "Translation X:", &m_fTranslationX);
    AddField(1003, "Translation Y:", &m_fTranslationY);
    AddField(1005, "Translation Z:", &m_fTranslationZ);
    AddButtons();
}
