// The Translate Cross-Section window's controls: "<" and ">" step within the track, the user's
// moves set the slider value, and SyncSlider shows the value without setting it.
#include "viewer/app/dialogs/CTranslateCrossSectionDlg.h"
#include "viewer/core/ViewerState.h"

#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

namespace {

class TranslateCrossSectionTest : public ::testing::Test {
protected:
    void SetUp() override { ResetViewerState(); }
    void TearDown() override { ResetViewerState(); }

    CTranslateCrossSectionDlg dialog_;
};

TEST_F(TranslateCrossSectionTest, StartsInTheMiddleOfItsTrackWithoutACloseBox) {
    EXPECT_EQ(dialog_.windowTitle(), "Translate Cross-Section");
    EXPECT_EQ(dialog_.m_ctlSlider->minimum(), 0);
    EXPECT_EQ(dialog_.m_ctlSlider->maximum(), 2000);
    EXPECT_EQ(dialog_.m_ctlSlider->value(), 1000);
    EXPECT_EQ(dialog_.m_ctlSlider->orientation(), Qt::Horizontal);
    EXPECT_FALSE(dialog_.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(dialog_.isVisible());
}

TEST_F(TranslateCrossSectionTest, TheStepButtonsClampAtTheEnds) {
    struct Case {
        int start;
        QPushButton* button;
        int position;
        double value;
    } cases[] = {
        {10, dialog_.m_btnStepBack, 0, -0.5},        {1990, dialog_.m_btnStepForward, 2000, 0.5},
        {2000, dialog_.m_btnStepForward, 2000, 0.5}, {1000, dialog_.m_btnStepForward, 1020, 0.01},
        {1000, dialog_.m_btnStepBack, 980, -0.01},
    };
    for (const Case& c : cases) {
        g_dXSectSlider = (c.start - 1000) / 2000.0;
        dialog_.SyncSlider();
        c.button->click();
        EXPECT_EQ(dialog_.m_ctlSlider->value(), c.position) << c.start;
        EXPECT_DOUBLE_EQ(g_dXSectSlider, c.value) << c.start;
    }
}

TEST_F(TranslateCrossSectionTest, TheUsersMovesSetTheValueAndSyncShowsItOnly) {
    // A drag or a key on the slider reaches the value at every position.
    dialog_.m_ctlSlider->setValue(1500);
    EXPECT_DOUBLE_EQ(g_dXSectSlider, 0.25);
    dialog_.m_ctlSlider->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_DOUBLE_EQ(g_dXSectSlider, -0.5);

    // A value between two positions shows the lower one and stays as it was.
    g_dXSectSlider = 0.1251;
    dialog_.SyncSlider();
    EXPECT_EQ(dialog_.m_ctlSlider->value(), 1250);
    EXPECT_DOUBLE_EQ(g_dXSectSlider, 0.1251);
}

} // namespace
