// The Updates dialog: the check's result text, the button to the download page (or the
// reseller's web site) and Close.
#pragma once

#include <QDialog>
#include <QString>

struct ISceneGraph;

class QPushButton;

class CUpdatesDlg : public QDialog {
public:
    // `text`: lines ending with CR LF.
    explicit CUpdatesDlg(const std::string& text, QWidget* parent = nullptr);

    const QString& DownloadPage() const { return m_downloadPage; }
    QPushButton* DownloadButton() const { return m_download; }
    // Opens the download page (http and https only); "Error! Web Site Not Found" otherwise.
    void OnGoToDownloadPage();

private:
    QString m_downloadPage;
    QPushButton* m_download;
};

// The command (and the automatic check at start): runs the check with the wait cursor, shows
// its message or the Updates dialog, and puts `automaticFlag` (the view's automatic-check flag)
// back to 0 on every way out.
void OnCheckForUpdates(int& automaticFlag, QWidget* parent, ISceneGraph* sceneGraph);
