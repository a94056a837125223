// The Tip of the Day dialog.
#include "viewer/app/dialogs/CTipDlg.h"

#include "viewer/app/dialogs/AppPictures.h"
#include "viewer/core/ProgramFolder.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

const char* const kTipHeading = "Did you know...";
const char* const kTipFileMissing = "The tips file tips.txt was not found in the program folder.";
const char* const kTipFileTrouble = "Trouble reading the tips file.";

// The program folder from g_szExeDir joined with the file name by a forward slash.
std::string TipsFilePath() {
    return g_szExeDir + "/tips.txt";
}

// The widgets are built before the reader is opened, because each failure path below writes to
// m_tip and disables m_next.
CTipDlg::CTipDlg(QWidget* parent, const std::string& tipsPath) : QDialog(parent) {
    setObjectName("CTipDlg");
    setWindowTitle("Tip of the Day");

    // The white area: the bulb, the heading beside it, the tip below.
    auto* area = new QFrame;
    area->setObjectName("TipArea");
    area->setFrameShape(QFrame::Box);
    area->setAutoFillBackground(true);
    QPalette white = area->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    area->setPalette(white);
    auto* bulb = new QLabel;
    bulb->setPixmap(TipPicture());
    auto* heading = new QLabel(kTipHeading);
    heading->setObjectName("TipHeading");
    QFont big = heading->font();
    // The heading is one and a half times the default size, for example 9 pt becomes 13.5 pt.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    heading->setFont(big);
    m_tip = new QLabel;
    m_tip->setObjectName("TipText");
    m_tip->setWordWrap(true);
    m_tip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_tip->setMinimumSize(320, 90);
    // Plain text, so a tip line holding markup is shown exactly as written.
    m_tip->setTextFormat(Qt::PlainText);
    auto* top = new QHBoxLayout;
    top->addWidget(bulb);
    top->addWidget(heading, 1, Qt::AlignVCenter);
    auto* areaLayout = new QVBoxLayout(area);
    areaLayout->addLayout(top);
    areaLayout->addWidget(m_tip, 1);

    m_showAtStartup = new QCheckBox("&Show Tips on StartUp");
    m_showAtStartup->setObjectName("ShowTipsOnStartUp");
    // Starts from the stored switch, which done writes back whatever way the dialog closes.
    m_showAtStartup->setChecked(ShowTipsAtStartup());
    m_next = new QPushButton("&Next Tip");
    m_next->setObjectName("NextTip");
    connect(m_next, &QPushButton::clicked, this, [this] { OnNextTip(); });
    auto* close = new QPushButton("&Close");
    close->setObjectName("Close");
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_showAtStartup);
    buttons->addStretch();
    buttons->addWidget(m_next);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(area, 1);
    layout->addLayout(buttons);

    // An empty path falls back to the program folder's tips.txt.
    m_reader = std::make_unique<TipReader>(tipsPath.empty() ? TipsFilePath() : tipsPath);
    if (!m_reader->IsOpen()) {
        // A tips file that is a directory, FIFO or device, or far too long, is not read.
        if (m_reader->Refused())
            kx::MessageBox(kTipFileTrouble, "Kalvex", kx::MB_OK | kx::MB_ICONWARNING);
        // An unopened file shows the missing-file text with Next disabled, and returns without
        // reading a tip.
        m_tip->setText(kTipFileMissing);
        m_next->setEnabled(false);
        return;
    }
    // A failed seek is reported, but a tip is still read and shown.
    if (m_reader->SeekFailed())
        kx::MessageBox(kTipFileTrouble, "Kalvex", kx::MB_OK | kx::MB_ICONWARNING);
    ShowNextTip();
}

CTipDlg::~CTipDlg() = default;

QString CTipDlg::TipText() const {
    return m_tip->text();
}

void CTipDlg::ShowNextTip() {
    const std::optional<std::string> tip = m_reader->NextTip();
    if (!tip) {
        // Not one tip line in the file: an empty tip, and nothing to go on to.
        m_tip->clear();
        m_next->setEnabled(false);
        return;
    }
    // The tip's bytes are read as UTF-8 with their length given, so the text does not depend on a
    // terminating zero.
    m_tip->setText(QString::fromUtf8(tip->data(), static_cast<qsizetype>(tip->size())));
}

void CTipDlg::OnNextTip() {
    ShowNextTip();
}

// Accept, reject, Escape and the close box all end in done, so the switch is stored on every
// close.
void CTipDlg::done(int result) {
    SetShowTipsAtStartup(m_showAtStartup->isChecked());
    QDialog::done(result);
}
