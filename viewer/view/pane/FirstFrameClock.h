// The moment the first picture of a model reaches the screen, for measuring how long opening
// takes to the eye: with KALVEX_FIRST_FRAME_CLOCK set in the environment, once the first buffer
// swap after a pane painted a scene that is not empty has returned, its frame is finished and the
// X server holds its pixels, "kalvex: first frame shown at S" goes to standard error, S being the
// monotonic clock in seconds (the clock std::chrono::steady_clock reads), once per process. The
// first swap of any pane, the window's first picture with or without a model, prints "kalvex:
// first window shown at S" the same way, once. The first picture of a model painted into a pane,
// before any swap, prints "kalvex: first model picture painted at S", once. Without the variable
// nothing is noted or printed.
#pragma once

class QOpenGLWidget;

// Watches the pane's swaps when the clock is asked for.
void WatchFirstFrame(QOpenGLWidget* pane);
// Called after each picture a pane paints, with whether it showed a model.
void NotePicturePainted(bool showsModel);
// Called from a pane's frameSwapped while its window is exposed (a compose before the window is
// exposed swaps nothing): returns once the swapped frame is finished and the X server holds its
// pixels, so a clock read next times what the screen shows.
void WaitForSwapOnScreen();
