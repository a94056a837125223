// The four parameter dialogs of the view's commands: the cross-section plane, the grid step, a
// scale factor and a translation. The caller sets the public members after construction, runs
// DoModal and reads the members after it returns QDialog::Accepted; Cancel leaves them as they
// were. OK checks every field in order with CheckNumberField: the first refused field shows the
// framework's message, gets the focus and keeps the dialog open.
#pragma once

#include "viewer/app/dialogs/ParameterCheck.h"

#include <QDialog>

#include <variant>
#include <vector>

class QLineEdit;

class ParameterDialog : public QDialog {
public:
    // The members' values into the fields, then the dialog's loop.
    int DoModal();
    // The members' values shown in the fields (DoModal does this first).
    void LoadFields();
    // The field of a control id ("1010"), for those who script the dialog.
    QLineEdit* Field(int controlId) const;

    void done(int result) override;

protected:
    ParameterDialog(const char* caption, QWidget* parent);
    // Fields in the order the dialog shows and checks them.
    void AddField(int controlId, const char* label, double* member,
                  std::optional<NumberRange> range = std::nullopt);
    void AddField(int controlId, const char* label, float* member,
                  std::optional<NumberRange> range = std::nullopt);
    // The OK and Cancel buttons, below the fields.
    void AddButtons();

private:
    struct NumberField {
        QLineEdit* edit;
        std::variant<double*, float*> member;
        std::optional<NumberRange> range;
    };
    void AddRow(int controlId, const char* label, NumberField field);
    std::vector<NumberField> m_fields;
};

class CSetCrossSectionPlaneDlg : public ParameterDialog {
public:
    explicit CSetCrossSectionPlaneDlg(QWidget* parent = nullptr);
    double m_dNormalX = 0, m_dNormalY = 0, m_dNormalZ = 0;
    double m_dPointX = 0, m_dPointY = 0, m_dPointZ = 0;
};

class CSetGridStepDlg : public ParameterDialog {
public:
    explicit CSetGridStepDlg(QWidget* parent = nullptr);
    float m_fGridStep = 0;
};

class CSetScaleFactorDlg : public ParameterDialog {
public:
    explicit CSetScaleFactorDlg(QWidget* parent = nullptr);
    float m_fScaleFactor = 0;
};

class CSetTranslationDlg : public ParameterDialog {
public:
    explicit CSetTranslationDlg(QWidget* parent = nullptr);
    float m_fTranslationX = 0, m_fTranslationY = 0, m_fTranslationZ = 0;
};
