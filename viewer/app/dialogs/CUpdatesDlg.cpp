// The Updates dialog.
#include "viewer/app/dialogs/CUpdatesDlg.h"

#include "viewer/app/services/HelpLinks.h"
#include "viewer/app/services/ResellerInfo.h"
#include "viewer/app/services/UpdateCheck.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

CUpdatesDlg::CUpdatesDlg(const std::string& text, QWidget* parent) : QDialog(parent) {
    setObjectName("CUpdatesDlg");
    setWindowTitle("Kalvex Updates");
    auto* group = new QGroupBox("Kalvex Components Availability");
    // The update text may arrive with CRLF line ends; they are turned into LF before being shown.
    auto* edit = new QPlainTextEdit(QString::fromStdString(text).replace("\r\n", "\n"));
    edit->setObjectName("UpdatesText");
    edit->setReadOnly(true);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(edit);

    // The update server's download page is the default. A reseller site replaces it, together with
    // the button text, only when reseller info exists and has a WebSite value.
    m_downloadPage = UpdateServer().toString() + "/download.htm";
    m_download = new QPushButton("Go To Download page");
    m_download->setObjectName("DownloadPage");
    if (ResellerInfoExists()) {
        if (const std::optional<std::string> site = ReadResellerInfo("WebSite")) {
            m_downloadPage = QString::fromStdString(*site);
            m_download->setText("Go To Reseller's Web Site");
        }
    }
    connect(m_download, &QPushButton::clicked, this, [this] { OnGoToDownloadPage(); });
    auto* close = new QPushButton("Close");
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_download);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    resize(420, 260);
}

void CUpdatesDlg::OnGoToDownloadPage() {
    // OpenWebSite gives back warning text on failure and null on success, so the warning is shown
    // only on failure.
    if (const char* warning = OpenWebSite(m_downloadPage))
        kx::MessageBox(warning, "Kalvex", kx::MB_OK | kx::MB_ICONWARNING);
}

namespace {

// The wait cursor for the length of the check.
struct CheckWaitCursor {
    // The cursor is changed only when a QApplication exists. The destructor uses the same test, so
    // every override set here is restored.
    CheckWaitCursor() {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~CheckWaitCursor() {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::restoreOverrideCursor();
    }
};

} // namespace

// An automaticFlag of 1 marks an automatic check. The ResetFlag destructor sets it to 0 on every
// way out of this function, including early exits and exceptions.
void OnCheckForUpdates(int& automaticFlag, QWidget* parent, ISceneGraph* sceneGraph) {
    // The next check is a manual one, however this one ends.
    struct ResetFlag {
        int& flag;
        ~ResetFlag() { flag = 0; }
    } reset{automaticFlag};
    const bool automatic = automaticFlag == 1;
    UpdateCheckResult result;
    {
        // The wait cursor ends with this block, before any message box or dialog appears.
        CheckWaitCursor wait;
        result = CheckForUpdates(automatic, sceneGraph);
    }
    switch (result.kind) {
    // A silent result ends the check with nothing shown.
    case UpdateCheckResult::kSilent:
        break;
    case UpdateCheckResult::kErrorOpeningUrl:
        kx::MessageBox("Error opening URL", "Kalvex", kx::MB_OK);
        break;
    case UpdateCheckResult::kUnreachable:
        kx::MessageBox(result.text, "Kalvex", kx::MB_OK | kx::MB_ICONWARNING);
        break;
    case UpdateCheckResult::kShow: {
        // A modal dialog showing the update text, run until it is closed.
        CUpdatesDlg dialog(result.text, parent);
        dialog.exec();
        break;
    }
    }
}
