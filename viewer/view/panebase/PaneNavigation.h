// How a pane moves its camera: the camera toolbar's rotation, pan and zoom steps and the arrow
// keys that give them, the wheel, the middle-button pan, Zoom Fit of every pane of the document
// or of this one and the fit of an opening, the entries of Zoom Window and Re-Center (the press
// that completes them is the interaction's), Previous View, the view types, the spin step and the
// update handlers. It works on its pane through the pane's camera and redraws (InteractionView),
// its command map and its window (size, pixel ratio, the settle timer's owner); the camera
// arithmetic is core/NavigationSteps' and core/CameraRotation's.
#pragma once

#include "viewer/core/NavigationSteps.h"
#include "viewer/view/panebase/InteractionView.h"

#include <vector>

class CommandTarget;
class FKalvexSavedView;
class QMouseEvent;
class QTimer;
class QWheelEvent;
class QWidget;
struct CmdUI;

class PaneNavigation {
public:
    PaneNavigation(InteractionView& view, CommandTarget& commands, QWidget& window);
    ~PaneNavigation();
    PaneNavigation(const PaneNavigation&) = delete;
    PaneNavigation& operator=(const PaneNavigation&) = delete;

    // The navigation commands, the view types and their update handlers on the command map.
    void BindCommands();

    // The camera steps: each keeps the previous view and draws the step at once.
    void RotateAboutUpRight();
    void RotateAboutUpLeft();
    void RotateAboutPlaneUp();
    void RotateAboutPlaneDown();
    void Pan(PanDirection direction);
    void ZoomIn();
    void ZoomOut();
    // Zoom Fit of every pane of the document, or of this one; either follows the pane's next
    // size like the opening's fit.
    void ZoomFitAll();
    void ZoomFitThis();
    void ZoomWindow();
    void ReCenter();
    void PreviousView();
    // The view type shown at once. SwitchViewType keeps the camera as the previous view first
    // and, for the perspective and the six axis views, whose distances mean different things
    // (the eye's distance, the picture's height), shows the whole model fitted; Iso keeps the
    // camera as it is.
    void SetViewType(int type);
    void SwitchViewType(int type);
    // Home: every pane of the document back to the view type and direction it first showed
    // its model in, fitted to the model as it is now; the camera before is the previous view.
    void HomeAll();
    void HomeThis();
    void UpdateHome(CmdUI& ui);
    // Called as each frame is prepared: the pane's Home view is the first picture it shows of
    // each model opened into an empty scene (after the opening's fit), and, in a pane made
    // later, its own first picture.
    void TakeHomeIfDue();
    void UpdateZoomFit(CmdUI& ui);
    void UpdateZoomWindow(CmdUI& ui);
    void UpdateReCenter(CmdUI& ui);
    void UpdatePreviousView(CmdUI& ui);

    // One step of spinning: replays part of the last rotate-drag step (nothing while a drag runs).
    void SpinStep();
    // The command of a navigation key with Shift and Ctrl as held run; false when the key gives
    // none.
    bool RunKeyCommand(NavigationKey key, bool shift, bool ctrl);
    // One zoom step about the model point under (x, y) (device pixels); see CMyKalvexView.
    bool Wheel(int delta, double x, double y);
    void WheelEvent(QWheelEvent* event);
    // The middle-button pan: from the press to the release the mouse's moves pan the camera.
    void MiddleButtonDown(WindowPoint point);
    void MiddleButtonUp(WindowPoint point);
    // The middle button's press and release: true when the event was one.
    bool MiddleButtonEvent(QMouseEvent* event, WindowPoint point);

    // A camera step drawn at once: lighter on a slow pane, whole again once no step came for
    // kSettleMilliseconds.
    void DrawCameraStep();
    static constexpr int kSettleMilliseconds = 250;

    // The fit of an opening: remembered, so that a new window size can fit again while the
    // camera has not moved since.
    void MarkOpeningFit();
    bool ShowsOpeningFit() const;
    // Whether the window's size is no longer the one its opening fit was made for.
    bool ResizedSinceOpeningFit() const;

private:
    // A camera step: the previous view kept, the step, the pane drawn.
    void CameraStep(void (*step)(ViewCamera&));
    // The whole model fitted, the previous view left as `before` (the camera the command
    // started from), and the pane drawn.
    void FitKeepingPreviousView(const FKalvexSavedView& before);

    // step(navigation) for each pane showing this pane's document.
    template <class Step> void ForEachOfItsDocument(Step step);

    // What Home goes back to: the fit supplies the target and the distance.
    struct HomeView {
        int opening = -1; // the document's Openings() it was taken for; -1: none yet
        int viewType = 0;
        double azimuth = 0;
        double elevation = 0;
        double up[3] = {0, 0, 1};
    };

    InteractionView& m_view;
    CommandTarget& m_commands;
    QWidget& m_window;
    QTimer* m_settleTimer = nullptr; // the whole frame after the last camera step; the window's
    bool m_bMiddlePan = false;
    std::vector<double> m_openingFit;    // the camera of the opening's fit; empty: none
    double m_openingFitSize[2] = {0, 0}; // the viewport (pixels) that fit was made for
    HomeView m_home;
};

// The navigation key of a Qt key code.
NavigationKey NavigationKeyOf(int qtKey);
