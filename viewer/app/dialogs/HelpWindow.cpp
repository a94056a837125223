// The help window: a text browser over the Help folder with Back, Forward and Contents.
#include "viewer/app/dialogs/HelpWindow.h"

#include "viewer/app/services/HelpLinks.h"
#include "platform/ui/MessageBox.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The page that Contents opens, looked up in the Help folder of the program folder that the last
// successful ShowPage remembered.
constexpr char kContentsPage[] = "Index.html";

// Every warning of the help window goes through this one box, with the program's caption and a
// warning icon.
void Warn(const std::string& text) {
    kx::MessageBox(text, "Kalvex", kx::MB_OK | kx::MB_ICONWARNING);
}

} // namespace

HelpWindow::HelpWindow(QWidget* owner) : QDialog(owner), m_browser(new QTextBrowser) {
    setObjectName("HelpWindow");
    setWindowTitle("Kalvex Help");
    setModal(false);
    // The browser follows no link by itself: a page it cannot show (a web address) would
    // leave it blank, and a file outside the Help folder must not open at all.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    // Every clicked link ends up in FollowLink, which decides whether it opens here, goes to the
    // desktop's browser or is refused.
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpWindow::FollowLink);

    auto* back = new QPushButton("&Back");
    auto* forward = new QPushButton("&Forward");
    auto* contents = new QPushButton("&Contents");
    // The history is empty until the first page is shown, so both buttons start disabled; the
    // browser's backwardAvailable and forwardAvailable signals switch them from then on.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
    // Contents goes through ShowPage, so a missing Index.html gives the same warning as a missing
    // page at first opening, and the window keeps the page it had.
    connect(contents, &QPushButton::clicked, this, [this] {
        if (const char* warning = ShowPage(m_programFolder, kContentsPage))
            Warn(warning);
    });
    // A page without a title puts the default title back rather than keeping the title of the
    // previous page.
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = m_browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QString("Kalvex Help") : title);
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* navigation = new QHBoxLayout;
    navigation->addWidget(back);
    navigation->addWidget(forward);
    navigation->addWidget(contents);
    navigation->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(navigation);
    layout->addWidget(m_browser, 1);
    layout->addWidget(buttons);
    resize(720, 640);
}

// FindHelpPage either fills `page` with the file's path or returns a warning. The folder is
// remembered only after that succeeds, so a failed call leaves links bound to the folder of the
// page still shown.
const char* HelpWindow::ShowPage(const QString& programFolder, const QString& fileName) {
    QString page;
    if (const char* warning = FindHelpPage(programFolder, fileName, &page))
        return warning;
    m_programFolder = programFolder;
    m_browser->setSource(QUrl::fromLocalFile(page));
    // The window is modeless and may be hidden or behind the main frame, so it is shown, raised
    // and given the focus on every call.
    show();
    raise();
    activateWindow();
    return nullptr;
}

void HelpWindow::FollowLink(const QUrl& link) {
    // Links are written relative to the page they are on.
    const QUrl target = m_browser->source().resolved(link);
    // A local target is checked for existence before the folder rule. A missing file warns "Help
    // File Not Found", and an existing file outside the Help folder warns "Help Document Not
    // Found".
    if (target.isLocalFile()) {
        if (!QFileInfo(target.toLocalFile()).isFile())
            Warn("Error! Help File Not Found");
        else if (!IsAllowedLink(target, m_programFolder))
            Warn("Error! Help Document Not Found");
        else
            m_browser->setSource(target);
        return;
    }
    // Any other address must also pass IsAllowedLink before it is handed to the desktop.
    if (!IsAllowedLink(target, m_programFolder)) {
        Warn("Error! Help Document Not Found");
        return;
    }
    // When OpenUrl reports failure, the user is told, in NoWebBrowserText's words, that the link
    // needs a web browser.
    if (!OpenUrl(target))
        Warn(NoWebBrowserText(target).toStdString());
}
