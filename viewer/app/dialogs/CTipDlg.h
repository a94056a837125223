// The Tip of the Day dialog: one tip of tips.txt (program folder) at a time, Next Tip, and the
// Show Tips on StartUp switch written when the dialog closes.
#pragma once

#include "viewer/app/services/TipFile.h"

#include <QDialog>

#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;

// The heading beside the picture, the tip shown when tips.txt is missing, and the message when
// the stored position cannot be reached.
extern const char* const kTipHeading;
extern const char* const kTipFileMissing;
extern const char* const kTipFileTrouble;

class CTipDlg : public QDialog {
public:
    // `tipsPath`: the tips file (the program folder's tips.txt by default).
    explicit CTipDlg(QWidget* parent = nullptr, const std::string& tipsPath = {});
    ~CTipDlg() override;

    QString TipText() const;
    QPushButton* NextButton() const { return m_next; }
    QCheckBox* StartUpCheck() const { return m_showAtStartup; }
    void OnNextTip();

    // Closing by any way stores the switch: "StartUp" 1 when it is off, 0 when it is on.
    void done(int result) override;

private:
    void ShowNextTip();

    std::unique_ptr<TipReader> m_reader;
    QLabel* m_tip;
    QPushButton* m_next;
    QCheckBox* m_showAtStartup;
};

// The program folder's tips.txt.
std::string TipsFilePath();
