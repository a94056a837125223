// The Note dialog: a note's title, text and hyperlink, with a button that opens the hyperlink
// and one that picks a file for it. The caller sets the three strings, runs DoModal and reads
// them back after QDialog::Accepted; Cancel leaves them as they were. Controls are named by
// their control ids ("1106" title, "1003" text, "1009" hyperlink, "1028" Open HyperLink, "1029"
// the browse button) for those who script the dialog.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLineEdit;
class QPlainTextEdit;

class CNoteDlg : public QDialog {
public:
    explicit CNoteDlg(QWidget* parent = nullptr);

    // The strings into the controls, then the dialog's loop.
    int DoModal();
    // true: the controls' values into the strings; false: the strings into the controls.
    void UpdateData(bool save);

    void OnOpenHyperLink();
    void OnBrowseHyperLink();

    QString m_strTitle;
    QString m_strText;
    QString m_strHyperLink;

    // The file chooser of the browse button (a path, or empty on Cancel); tests replace it.
    std::function<QString(QWidget* parent)> m_chooseFile;

    void done(int result) override;

private:
    QLineEdit* m_title;
    QPlainTextEdit* m_text;
    QLineEdit* m_hyperLink;
};
