// The cut's plane sent to the scene graph of the active pane.
#include "viewer/view/panebase/CrossSectionPlane.h"

#include "viewer/core/Geometry.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/SceneQueries.h"
#include "viewer/view/panebase/InteractionView.h"
#include "viewer/view/panebase/PaneRoster.h"

void ApplyCrossSectionPlane(double normal[3], double point[3]) {
    for (int i = 0; i < 3; ++i) {
        g_dXSectNormal[i] = normal[i];
        g_dXSectPoint[i] = point[i];
    }
    g_dXSectSlider = 0;
    NormalizeVector(&g_dXSectNormal[0], &g_dXSectNormal[1], &g_dXSectNormal[2]);
    InteractionView* pane = PaneRoster::Active();
    ISceneGraph* sg = pane ? pane->SceneGraph() : nullptr;
    if (SceneIsEmpty(sg))
        return;
    float p[3], n[3];
    for (int i = 0; i < 3; ++i) {
        p[i] = static_cast<float>(g_dXSectPoint[i]);
        n[i] = static_cast<float>(g_dXSectNormal[i]);
    }
    LONG err = 0;
    sg->SetCrossSectionPlane(0, p, n, &err);
    sg->EnableCrossSection(0, g_bCrossSection, &err);
    RedrawAllViews();
}

void SwitchOnCrossSection(InteractionView& view) {
    g_bCrossSection = 1;
    ISceneGraph* sg = view.SceneGraph();
    if (SceneIsEmpty(sg))
        return;
    LONG err = 0;
    sg->SwitchCrossSectionPlane(0, 1, &err);
}
