// The program's own help window: the pages of the Help folder beside the program shown in a
// text browser, so reading the help needs no web browser. Made once by the main frame on the
// first help command, modeless, and hidden again when closed. Links between help pages (and to
// places in one) open here; a web address goes to the desktop's browser, and when none can be
// found the user is told that the link needs one.
#pragma once

#include <QDialog>
#include <QString>

class QTextBrowser;
class QUrl;

class HelpWindow : public QDialog {
public:
    explicit HelpWindow(QWidget* owner);

    // Shows the page `fileName` of `programFolder`'s Help folder and brings the window up. Null
    // when shown; else the warning of a missing folder or page, and the window is unchanged.
    const char* ShowPage(const QString& programFolder, const QString& fileName);
    // A link of the page shown, as a click on it follows it.
    void FollowLink(const QUrl& link);

    QTextBrowser* Browser() const { return m_browser; }

private:
    QString m_programFolder; // of the last page shown: links stay inside its Help folder
    QTextBrowser* m_browser;
};
