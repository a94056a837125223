// The floating Translate Cross-Section window: "<", a horizontal slider of 0 .. 2000 and ">".
// The slider shifts the cut along its normal by g_dXSectSlider (-0.5 .. +0.5); every change the
// user makes repaints every view at once. Made once by the main frame, hidden, and shown while
// the cut is on.
#pragma once

#include <QDialog>

class QPushButton;
class QSlider;

class CTranslateCrossSectionDlg : public QDialog {
public:
    explicit CTranslateCrossSectionDlg(QWidget* parent = nullptr);

    // "<" and ">": one step of 20 within the track, then the slider value and a repaint.
    void OnStepBack();
    void OnStepForward();
    // The user moved the slider (drag, keys, clicks on the track): the slider value and a
    // repaint at every position.
    void OnHScroll();
    // The slider put at g_dXSectSlider without a repaint.
    void SyncSlider();

    QSlider* m_ctlSlider = nullptr;
    QPushButton* m_btnStepBack = nullptr;
    QPushButton* m_btnStepForward = nullptr;

private:
    void Step(int direction);
    // The slider value from the position the control holds, and every view repainted.
    void TakePosition();
};
