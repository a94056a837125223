// Turning the model in the main window: every step of a rotate drag, of the wheel and of the
// arrow keys shows one new picture (the window swaps once), whatever the status bar shows beside
// it.
#include "viewer/app/tests/MainWindowFixture.h"

#include "interfaces/ISceneGraphMotion.h"
#include "testsupport/SoupShapes.h"
#include "viewer/core/CommandIds.h"
#include "viewer/core/ViewLooks.h"
#include "viewer/core/ViewerState.h"
#include "viewer/view/pane/CMyKalvexView.h"

#include <QOpenGLWidget>
#include <QTest>
#include <QWheelEvent>

#include <chrono>
#include <functional>

namespace {

class TurningTest : public MainWindowTest {
protected:
    void OpenBox() {
        AddBox(Doc()->GetSceneGraph());
        CSplashWnd::HideSplashScreen();
        frame_->resize(900, 700);
        Run(ID_VIEW_ZOOM_FIT);
        Settle();
    }
    // The window's swaps while `step` runs and the event loop settles after it.
    int SwapsOf(CMyKalvexView* pane, const std::function<void()>& step) {
        int swaps = 0;
        const QMetaObject::Connection counting =
            QObject::connect(pane, &QOpenGLWidget::frameSwapped, [&swaps] { ++swaps; });
        step();
        // The first swap is waited for; a second could come only from what the step left queued,
        // the toolbars' idle update among it, so the count is read after a fixed quiet spell longer
        // than that update's interval.
        (void)QTest::qWaitFor([&swaps] { return swaps > 0; }, kEffectDeadlineMs);
        QTest::qWait(250);
        QObject::disconnect(counting);
        return swaps;
    }
};

void Wheel(CMyKalvexView* pane, int delta) {
    const QPointF at(pane->width() / 2.0, pane->height() / 2.0);
    QWheelEvent event(at, pane->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(pane, &event);
}

struct StepCase {
    const char* name;
    std::function<void(CMyKalvexView*, int)> step; // the step's number counts from 0
};

TEST_F(TurningTest, EachTurningStepSwapsTheWindowOnce) {
    OpenBox();
    CMyKalvexView* pane = frame_->Pane(0, 0);
    const QPoint centre(pane->width() / 2, pane->height() / 2);
    const StepCase cases[] = {
        // The drag handles every second move: two moves make one turning step.
        {"rotate-drag step",
         [centre](CMyKalvexView* p, int k) {
             QTest::mouseMove(p, centre + QPoint(4 * k + 2, k));
             QTest::mouseMove(p, centre + QPoint(4 * k + 4, 2 * k));
         }},
        {"wheel step", [](CMyKalvexView* p, int k) { Wheel(p, k % 2 ? 120 : -120); }},
        {"arrow-key step",
         [](CMyKalvexView* p, int) { QTest::keyClick(p, Qt::Key_Right, Qt::NoModifier); }},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool drag = std::string(c.name) == "rotate-drag step";
        if (drag) {
            QTest::mousePress(pane, Qt::LeftButton, Qt::NoModifier, centre);
            QCoreApplication::processEvents();
        }
        // The first step may change what the toolbars offer (Previous View): steps after it
        // show the turning alone.
        SwapsOf(pane, [&] { c.step(pane, 0); });
        for (int k = 1; k <= 3; ++k)
            EXPECT_EQ(SwapsOf(pane, [&] { c.step(pane, k); }), 1) << "step " << k;
        if (drag) {
            QTest::mouseRelease(pane, Qt::LeftButton, Qt::NoModifier, centre + QPoint(16, 6));
            Settle();
        }
    }
}

// The motion state of the document's scene graph: forms still to come and the triangles the
// last frame drew.
struct Motion {
    LONG pending = -1, triangles = -1;
};

Motion MotionOf(ISceneGraph* sg) {
    Motion m;
    ISceneGraphMotion* motion = nullptr;
    if (sg->QueryInterface(IID_ISceneGraphMotion, reinterpret_cast<void**>(&motion)) == S_OK) {
        motion->GetMotionDrawingState(&m.pending, &m.triangles);
        motion->Release();
    }
    return m;
}

class LighterTurningTest : public TurningTest {
protected:
    void TearDown() override {
        CMyKalvexView::SetTurningFrameBudget(0.050);
        g_bLighterWhileTurning = 1;
        TurningTest::TearDown();
    }
    // A sphere of 179,400 triangles, fitted, with its lighter form built.
    void OpenSphere() {
        ISceneGraph* sg = Doc()->GetSceneGraph();
        LONG err = 0, part = 0, instance = 0;
        sg->CreatePart(&part);
        sg->CreatePartInstance(&instance);
        sg->SetPart(instance, part, &err);
        sg->SetParent(instance, 0, &err);
        sg->BeginTriMesh(part, &err);
        for (const auto& t : Sphere(0, 0, 0, 50.0, 300, 300)) {
            float p[9];
            std::copy(t.begin(), t.end(), p);
            sg->AddTriangle3P(part, p, &err);
        }
        sg->EndTriMesh(part, &err);
        CSplashWnd::HideSplashScreen();
        frame_->resize(900, 700);
        Run(ID_VIEW_ZOOM_FIT);
        Settle();
        // Any whole frame is slower than no time at all: this pane counts as slow.
        CMyKalvexView::SetTurningFrameBudget(0.0);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (MotionOf(sg).pending != 0 && std::chrono::steady_clock::now() < until) {
            QTest::qWait(100);
            frame_->Pane(0, 0)->OnDraw(); // a frame takes the form once it is built
        }
        ASSERT_EQ(MotionOf(sg).pending, 0) << "the lighter form was not built in time";
    }
};

TEST_F(LighterTurningTest, ASlowPaneTurnsTheLighterModelAndRestsOnTheWholeOne) {
    OpenSphere();
    ISceneGraph* sg = Doc()->GetSceneGraph();
    CMyKalvexView* pane = frame_->Pane(0, 0);
    const QPoint centre(pane->width() / 2, pane->height() / 2);
    constexpr LONG kWhole = 179400;
    pane->OnDraw();
    EXPECT_EQ(MotionOf(sg).triangles, kWhole);

    QTest::mousePress(pane, Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseMove(pane, centre + QPoint(3, 1));
    QTest::mouseMove(pane, centre + QPoint(6, 2));
    QCoreApplication::processEvents();
    const LONG turning = MotionOf(sg).triangles;
    EXPECT_TRUE(pane->DrewLighter());
    EXPECT_GT(turning, 1000);
    EXPECT_LT(turning, kWhole / 2);
    QTest::mouseRelease(pane, Qt::LeftButton, Qt::NoModifier, centre + QPoint(6, 2));
    QCoreApplication::processEvents();
    EXPECT_FALSE(pane->DrewLighter());
    EXPECT_EQ(MotionOf(sg).triangles, kWhole) << "the release shows the whole model";

    // A wheel step turns lighter at once and whole once the steps stop.
    Wheel(pane, -120);
    EXPECT_TRUE(pane->DrewLighter());
    EXPECT_EQ(MotionOf(sg).triangles, turning);
    (void)QTest::qWaitFor([pane] { return !pane->DrewLighter(); },
                          CMyKalvexView::kSettleMilliseconds + kEffectDeadlineMs);
    EXPECT_FALSE(pane->DrewLighter());
    EXPECT_EQ(MotionOf(sg).triangles, kWhole);

    // Switched off, every frame is whole.
    g_bLighterWhileTurning = 0;
    QTest::keyClick(pane, Qt::Key_Right, Qt::NoModifier);
    EXPECT_FALSE(pane->DrewLighter());
    EXPECT_EQ(MotionOf(sg).triangles, kWhole);
}

} // namespace
