// The progress window, the options dialog and the About box.
#include "translators/drafton/ImportDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The options dialog reads each value into a buffer of this many bytes.
constexpr size_t kOptionTextChars = 799;
} // namespace

CImportProgressDlg::CImportProgressDlg()
    : m_dialog(std::make_unique<QProgressDialog>(nullptr, Qt::Tool | Qt::WindowTitleHint)) {
    m_dialog->setWindowTitle(QStringLiteral("DXF/DWG/SAT Import"));
    m_dialog->setLabelText(QStringLiteral("Static"));
    m_dialog->setCancelButton(nullptr);
    m_dialog->setRange(0, 100);
    m_dialog->setMinimumDuration(0);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setWindowModality(Qt::NonModal);
    m_dialog->show();
    SetPosition(0);
}

CImportProgressDlg::~CImportProgressDlg() {
    m_dialog->hide();
}

void CImportProgressDlg::SetCaption(const std::string& text) {
    m_dialog->setWindowTitle(QString::fromStdString(text));
    m_dialog->repaint();
}

void CImportProgressDlg::SetStatus(const std::string& text) {
    m_dialog->setLabelText(QString::fromStdString(text));
    m_dialog->repaint();
}

void CImportProgressDlg::SetPosition(int percent) {
    if (percent == m_position)
        return;
    m_position = percent;
    m_dialog->setValue(percent);
    m_dialog->repaint();
}

CImportOptionsDlg::CImportOptionsDlg(QWidget* parent)
    : QDialog(parent), m_options(ReadDraftonOptions(kOptionTextChars)) {
    setWindowTitle(QStringLiteral("DXF/DWG/SAT Import Options"));

    m_extensions = new QLineEdit(QString::fromStdString(m_options.fileExt));
    m_extensions->setEnabled(false);
    auto* extensionGroup = new QGroupBox(QStringLiteral("File Extension"));
    auto* extensionRow = new QHBoxLayout(extensionGroup);
    extensionRow->addWidget(new QLabel(QStringLiteral("Current")));
    extensionRow->addWidget(m_extensions);

    m_precision = new QComboBox;
    m_precision->setEditable(true);
    m_precision->addItems(
        {QStringLiteral("Low"), QStringLiteral("Medium"), QStringLiteral("High")});
    m_precision->setCurrentIndex(
        m_options.precision >= 0 && m_options.precision < 3 ? m_options.precision : -1);
    auto* precisionGroup = new QGroupBox(QStringLiteral("TriMesh Approximation"));
    (new QVBoxLayout(precisionGroup))->addWidget(m_precision);

    m_unit = new QComboBox;
    m_unit->addItems({QStringLiteral("Millimeters"), QStringLiteral("inches"),
                      QStringLiteral("Centimeters"), QStringLiteral("Meters"),
                      QStringLiteral("Feet")});
    m_unit->setCurrentIndex(
        m_options.unitMeasure >= 0 && m_options.unitMeasure < 5 ? m_options.unitMeasure : -1);
    auto* unitGroup = new QGroupBox(QStringLiteral("Unit Of Measurement"));
    (new QVBoxLayout(unitGroup))->addWidget(m_unit);

    m_readBlocks = new QCheckBox(QStringLiteral("Read Block Records"));
    m_readBlocks->setChecked(m_options.readAllBlock);
    auto* filterGroup = new QGroupBox(QStringLiteral("Filter"));
    (new QVBoxLayout(filterGroup))->addWidget(m_readBlocks);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QPushButton* about = buttons->addButton(QStringLiteral("About..."), QDialogButtonBox::HelpRole);

    auto* layout = new QGridLayout(this);
    layout->addWidget(extensionGroup, 0, 0, 1, 2);
    layout->addWidget(precisionGroup, 1, 0);
    layout->addWidget(unitGroup, 1, 1);
    layout->addWidget(filterGroup, 2, 0, 1, 2);
    layout->addWidget(buttons, 3, 0, 1, 2);

    // Connected after the initial selections, so only the user's changes count.
    connect(m_unit, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_options.unitMeasure = index;
        m_changed = true;
    });
    connect(m_precision, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_options.precision = index;
        m_changed = true;
    });
    connect(m_readBlocks, &QCheckBox::clicked, this, [this] {
        m_options.readAllBlock = !m_options.readAllBlock;
        m_changed = true;
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(about, &QPushButton::clicked, this, [] {
        CImportAboutDlg box;
        box.exec();
    });
}

void CImportOptionsDlg::accept() {
    if (m_changed)
        WriteDraftonOptions(m_options);
    QDialog::accept();
}

CImportAboutDlg::CImportAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About DXF/DWG/SAT Import"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("DXF/DWG/SAT  Import Version 1.0")));
    layout->addWidget(new QLabel(QStringLiteral("Build 125")));
    layout->addWidget(new QLabel(
        QStringLiteral("Part of Kalvex. Drawings are read by the Kalvex drawing-file kit.")));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}
