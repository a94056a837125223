// The Translate Cross-Section window's controls and what they change.
#include "viewer/app/dialogs/CTranslateCrossSectionDlg.h"

#include "viewer/core/CrossSectionSlider.h"
#include "viewer/core/ViewerState.h"
#include "viewer/view/pane/CMyKalvexView.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

CTranslateCrossSectionDlg::CTranslateCrossSectionDlg(QWidget* parent)
    // A caption but no close box: the cut's switch shows and hides the window.
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("TranslateCrossSection");
    setWindowTitle("Translate Cross-Section");
    setModal(false);
    m_btnStepBack = new QPushButton("<", this);
    m_btnStepBack->setObjectName("StepBack");
    m_ctlSlider = new QSlider(Qt::Horizontal, this);
    m_ctlSlider->setObjectName("Slider");
    m_ctlSlider->setRange(kSliderFirst, kSliderLast);
    // The slider starts in the middle. SyncSlider later moves it to the global value without a
    // repaint.
    m_ctlSlider->setValue(kSliderMiddle);
    m_ctlSlider->setMinimumWidth(200);
    m_btnStepForward = new QPushButton(">", this);
    m_btnStepForward->setObjectName("StepForward");
    for (QPushButton* button : {m_btnStepBack, m_btnStepForward}) {
        // Not auto-default, so Enter in the window does not press a step button.
        button->setAutoDefault(false);
        button->setFixedWidth(28);
    }
    auto* row = new QHBoxLayout(this);
    row->addWidget(m_btnStepBack);
    row->addWidget(m_ctlSlider, 1);
    row->addWidget(m_btnStepForward);
    connect(m_btnStepBack, &QPushButton::clicked, this, [this] { OnStepBack(); });
    connect(m_btnStepForward, &QPushButton::clicked, this, [this] { OnStepForward(); });
    // Only the user's moves arrive here: the program's own positions are set with signals
    // blocked.
    connect(m_ctlSlider, &QSlider::valueChanged, this, [this] { OnHScroll(); });
    // Stays hidden until its owner shows it.
    hide();
}

void CTranslateCrossSectionDlg::OnStepBack() {
    Step(-1);
}

void CTranslateCrossSectionDlg::OnStepForward() {
    Step(1);
}

// The position is set with signals blocked, so valueChanged does not also call TakePosition.
// TakePosition then runs exactly once per step, giving one update and one repaint.
void CTranslateCrossSectionDlg::Step(int direction) {
    {
        const QSignalBlocker quiet(m_ctlSlider);
        m_ctlSlider->setValue(SteppedSliderPosition(m_ctlSlider->value(), direction));
    }
    TakePosition();
}

void CTranslateCrossSectionDlg::OnHScroll() {
    TakePosition();
}

// Maps the control's position to the shift stored in g_dXSectSlider, then repaints every view with
// the new cut.
void CTranslateCrossSectionDlg::TakePosition() {
    g_dXSectSlider = SliderValueAt(m_ctlSlider->value());
    RedrawAllViews();
}

void CTranslateCrossSectionDlg::SyncSlider() {
    // Blocked so putting the global into the slider neither writes it back through TakePosition
    // nor repaints.
    const QSignalBlocker quiet(m_ctlSlider);
    m_ctlSlider->setValue(SliderPositionOf(g_dXSectSlider));
}
