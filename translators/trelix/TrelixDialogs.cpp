// The progress window and the options dialog.
#include "translators/trelix/TrelixDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QProgressDialog>
#include <QSpinBox>

TrelixProgressDlg::TrelixProgressDlg()
    : m_dialog(std::make_unique<QProgressDialog>(nullptr, Qt::Dialog | Qt::WindowTitleHint)) {
    m_dialog->setWindowTitle(QStringLiteral("STEP/IGES/STL/OBJ/glTF Import"));
    m_dialog->setLabelText(QString());
    m_dialog->setCancelButtonText(QStringLiteral("Cancel"));
    m_dialog->setRange(0, 100);
    m_dialog->setMinimumDuration(0);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->show();
    SetPosition(0);
}

TrelixProgressDlg::~TrelixProgressDlg() {
    m_dialog->hide();
}

void TrelixProgressDlg::SetCaption(const std::string& text) {
    m_dialog->setWindowTitle(QString::fromStdString(text));
}

void TrelixProgressDlg::SetStatus(const std::string& text) {
    m_dialog->setLabelText(QString::fromStdString(text));
}

void TrelixProgressDlg::SetPosition(int percent) {
    if (percent == m_position)
        return;
    m_position = percent;
    m_dialog->setValue(percent);
}

bool TrelixProgressDlg::Cancelled() {
    QCoreApplication::processEvents();
    return m_dialog->wasCanceled();
}

TrelixOptionsDlg::TrelixOptionsDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("STEP/IGES/STL/OBJ/glTF Import Options"));
    const TrelixOptions options = ReadTrelixOptions();
    m_precision = new QComboBox;
    m_precision->addItems(
        {QStringLiteral("Coarse"), QStringLiteral("Medium"), QStringLiteral("Fine")});
    m_precision->setCurrentIndex(options.precision);
    m_deflection = new QDoubleSpinBox;
    m_deflection->setRange(0, 1000);
    m_deflection->setDecimals(3);
    m_deflection->setSpecialValueText(QStringLiteral("Relative to each part"));
    m_deflection->setSuffix(QStringLiteral(" mm"));
    m_deflection->setValue(options.deflection);
    m_timeLimit = new QSpinBox;
    m_timeLimit->setRange(0, 86400);
    m_timeLimit->setSpecialValueText(QStringLiteral("None"));
    m_timeLimit->setSuffix(QStringLiteral(" s"));
    m_timeLimit->setValue(options.timeLimit);
    m_budget = new QSpinBox;
    m_budget->setRange(1000, 100000000);
    m_budget->setSingleStep(100000);
    m_budget->setValue(options.triangleBudget);

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Mesh precision"), m_precision);
    form->addRow(QStringLiteral("Deflection"), m_deflection);
    form->addRow(QStringLiteral("Time limit of the reader"), m_timeLimit);
    form->addRow(QStringLiteral("Triangles per part at most"), m_budget);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

void TrelixOptionsDlg::accept() {
    TrelixOptions options;
    options.precision = m_precision->currentIndex() < 0 ? 1 : m_precision->currentIndex();
    options.deflection = m_deflection->value();
    options.timeLimit = m_timeLimit->value();
    options.triangleBudget = m_budget->value();
    WriteTrelixOptions(options);
    QDialog::accept();
}
