// The settings of how the panes draw a drawing beyond the classic looks, kept beside the other
// settings variables (ViewerState.h) and stored like them (Settings.h).
#pragma once

// The grid steps back behind the model: lighter lines, at least a few pixels apart, labels that
// keep clear of each other and of the view's name (0: every line and label as laid out).
extern int g_bQuietGrid;
// Lines of a drawing as wide as its lineweights (0: every line one pixel).
extern int g_bLineWeights;
// While the camera moves, a pane whose whole frame takes longer than a frame's time draws the
// model's lighter form, and the whole model again once it stops (0: every frame whole).
extern int g_bLighterWhileTurning;
// The edges of "Smooth Shading w/ Edges" in a colour that contrasts with the part's, darker on
// light parts and lighter on dark ones (0: the part's colour brightened, as they always were).
extern int g_bContrastingEdges;
// The cap height, in millimetres on the paper, of the note and dimension labels of a printed
// page (a note in a larger font prints larger in proportion).
extern float g_fPrintLabelHeightMm;
inline constexpr float kDefaultPrintLabelHeightMm = 2.5f;
// The heights the Options dialog takes.
inline constexpr float kMinPrintLabelHeightMm = 0.5f;
inline constexpr float kMaxPrintLabelHeightMm = 25.0f;
