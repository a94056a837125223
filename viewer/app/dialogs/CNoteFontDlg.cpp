// The note font dialog: the font chooser, the colour swatch, the record in and out.
#include "viewer/app/dialogs/CNoteFontDlg.h"

#include "viewer/view/feedback/NoteFont.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr double kPixelsPerPoint = 96.0 / 72.0;

QColor FromColorRef(unsigned long c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

unsigned long ToColorRef(const QColor& c) {
    return static_cast<unsigned long>(c.red()) | static_cast<unsigned long>(c.green()) << 8 |
           static_cast<unsigned long>(c.blue()) << 16;
}

} // namespace

CNoteFontDlg::CNoteFontDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Font");
    m_fonts = new QFontDialog(this);
    m_fonts->setWindowFlags(Qt::Widget);
    m_fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    m_colorButton = new QPushButton(this);
    m_colorButton->setObjectName("Color");
    m_colorButton->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_fonts, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel("Color:", this));
    bottom->addWidget(m_colorButton);
    bottom->addStretch(1);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    connect(m_colorButton, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(m_chosen, this);
        if (chosen.isValid())
            SetColor(chosen);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CNoteFontDlg::SetColor(const QColor& color) {
    m_chosen = color;
    m_colorButton->setText(color.name());
    m_colorButton->setStyleSheet(
        QString("background-color: %1; color: %2")
            .arg(color.name(), color.lightness() < 128 ? "white" : "black"));
}

int CNoteFontDlg::DoModal() {
    QFont shown = FontFromLogFont(m_logFont);
    shown.setPointSizeF(shown.pixelSize() / kPixelsPerPoint);
    m_fonts->setCurrentFont(shown);
    // What the chooser makes of it: a face the desktop substitutes, a size it rounds.
    m_shown = m_fonts->currentFont();
    SetColor(FromColorRef(m_color));
    return exec();
}

void CNoteFontDlg::done(int result) {
    if (result == QDialog::Accepted) {
        QFont chosen = m_fonts->currentFont();
        // What the user left as the chooser showed it still means the record's own value.
        const QFont record = FontFromLogFont(m_logFont);
        if (chosen.family() == m_shown.family())
            chosen.setFamily(record.family());
        if (std::abs(chosen.pointSizeF() - m_shown.pointSizeF()) < 0.01)
            chosen.setPixelSize(record.pixelSize());
        m_logFont = LogFontFromFont(chosen, m_logFont);
        m_color = ToColorRef(m_chosen);
    }
    QDialog::done(result);
}
