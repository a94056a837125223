// The process-wide cut as the panes show it: a new plane installed, and the section switched on
// in the scene graph.
#pragma once

class InteractionView;

// Installs a new cross-section plane: stored, normalised, sent to the scene graph unless it is
// empty, and every view repainted.
void ApplyCrossSectionPlane(double normal[3], double point[3]);
// The cut switched on and handed to the pane's scene, without a redraw.
void SwitchOnCrossSection(InteractionView& view);
