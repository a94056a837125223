// The Updates dialog: the check's result text, the button to the download page (or the
// reseller's web site) and Close.
#pragma once

#include <QDialog>
#include <QString>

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
