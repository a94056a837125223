// The floating End Dimensioning window: one button that ends the running dimensioning job. Made
// once by the main frame, hidden, and shown by the dimension commands' update handlers.
#pragma once

#include <QDialog>

class CEndDimensioningDlg : public QDialog {
public:
    explicit CEndDimensioningDlg(QWidget* owner);

    // Ends the job (no mode, no picking, no dimension-edge job), hides the window and redraws the
    // views of the active document.
    void OnEndDimensioning();
};
