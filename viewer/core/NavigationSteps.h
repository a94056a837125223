// The camera steps of the navigation commands without GL: the pan steps of the toolbar and the
// Shift+arrow keys, the zoom steps of the toolbar, the Ctrl+arrow keys and the wheel, and which
// command a navigation key gives.
#pragma once

#include "viewer/core/ViewCamera.h"

// The picture's move on the screen; the target moves the other way.
enum class PanDirection { kXPlus, kXMinus, kYPlus, kYMinus };

// One pan step: 0.017 x distance along the picture's axes in perspective and iso, 0.03 x
// distance along one model axis in the axis views, 0.017 x distance / screen zoom in the section
// plane in the cross-section view.
void PanStep(ViewCamera& camera, PanDirection direction);

constexpr double kZoomInFactor = 0.9;
constexpr double kZoomOutFactor = 1.1;
constexpr double kMinimumDistance = 0.00001;
// Zoom in: distance x 0.9, never under kMinimumDistance. Zoom out: x 1.1, without a bound.
void ZoomInStep(ViewCamera& camera);
void ZoomOutStep(ViewCamera& camera);

// The model point under the window point (x, y from the top, device pixels) on the plane through
// the target that faces the eye (the picture plane in the parallel views): false when the
// camera's matrices cannot be inverted. Every point of the cursor's ray would do for the zoom
// below; the pan needs one at a depth, and the target's is the one the picture is built about.
bool PointUnderCursor(const ViewCamera& camera, double x, double y, double point[3]);

// The distance times `factor` (bounded below by kMinimumDistance), with eye and target moved
// towards or away from `point` in the same ratio: the picture scales about the point's place on
// the screen, so the point, and every point on its ray, stays under the cursor. Holds in the
// perspective view (its angle of view is fixed) and in the parallel views (their extent is the
// distance's).
void ZoomAbout(ViewCamera& camera, const double point[3], double factor);

// The wheel's step: a positive delta is the wheel turned away from the user, which zooms in
// unless `inverted`; zero does nothing. About the point under (x, y) when there is one, else
// about the target. False when nothing changed.
bool WheelZoomStep(ViewCamera& camera, int delta, bool inverted, double x, double y);

// A pan drag: the target of `start` (the camera at the press) moved so that the model point
// that lay under `from` lies under `to`; the whole camera but the target is start's.
void PanDragStep(ViewCamera& camera, const ViewCamera& start, double fromX, double fromY,
                 double toX, double toY);

enum class NavigationKey { kLeft, kUp, kRight, kDown, kEscape, kHome, kOther };
// The command a key gives with the Shift and Ctrl keys as held (Shift wins): arrows rotate,
// Shift+arrows pan, Ctrl+Up and Ctrl+Down zoom out and in, Home alone gives the Home view; 0 for
// none (Esc included: it ends jobs, it runs no command).
int NavigationCommandOfKey(NavigationKey key, bool shift, bool ctrl);
