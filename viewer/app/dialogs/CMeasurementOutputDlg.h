// The floating Measurement Output window: the last result in bold and the End Measurement button.
// Made once by the main frame, hidden, and shown by the measure commands and their reports.
#pragma once

#include <QDialog>

#include <string>

class QLabel;

class CMeasurementOutputDlg : public QDialog {
public:
    explicit CMeasurementOutputDlg(QWidget* owner);

    // The text (Windows-1252, at most 250 characters are kept) into the window.
    void SetText(const std::string& text);
    QString Text() const;
    // Ends the running measurement (mode, picking and an edge measure off), hides the window
    // and redraws the views of the active document.
    void OnEndMeasurement();
    // The window as wide as its text and button ask (never wider than the screen) and moved
    // wholly onto the screen it is on; the text and the shows call it.
    void FitToTextOnScreen();

    std::string MeasurementOutputText;

private:
    QLabel* m_text;
};
