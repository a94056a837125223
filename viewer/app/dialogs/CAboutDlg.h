// The About box: the program's version, the contact data of the reseller that installed it
// (Kalvex30.ResellerInfo) or of the maker, and a button to the web site.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

struct AboutTexts {
    QString address1, address2, address3, address4, tel, fax, email, webSite;
    QString heading;    // above the contact block
    QString buttonText; // the web-site button
};

// The registry's values with the maker's data for each one missing; the maker's heading and
// button when the first address line is the maker's name (letter case ignored), else the
// reseller's.
AboutTexts ReadAboutTexts();

class CAboutDlg : public QDialog {
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    const AboutTexts& Texts() const { return m_texts; }
    QPushButton* WebSiteButton() const { return m_webSite; }
    // Opens the web site (http and https only); nothing for an empty one.
    void OnGoToWebSite();

private:
    AboutTexts m_texts;
    QPushButton* m_webSite;
};
