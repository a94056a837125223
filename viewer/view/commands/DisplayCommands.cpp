// The display settings of every pane: the grid, axis and dynamic-shading switches, the grid step
// and the background colour. Each command changes the process-wide value, writes it to the
// registry at once and, except for dynamic shading (seen at the next drag), repaints every pane.
#include "viewer/view/commands/DisplayCommands.h"

#include "viewer/core/CommandTarget.h"
#include "viewer/view/panebase/InteractionView.h"
#include "viewer/view/panebase/PaneRoster.h"

#include "viewer/core/ColorBytes.h"
#include "viewer/core/CommandIds.h"
#include "viewer/core/Geometry.h"
#include "viewer/core/GridLayout.h"
#include "viewer/core/Settings.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/SceneQueries.h"
#include "platform/ui/MessageBox.h"
#include "viewer/view/panebase/ViewHost.h"

namespace {

const char kGridStepTooSmallText[] = "Error! Grid step too small for the current view settings.";

// Flips a switch and stores "TRUE" or "FALSE".
void ToggleSetting(int& setting, const char* valueName) {
    setting = setting == 0 ? 1 : 0;
    WriteEnvironmentString(valueName, setting ? "TRUE" : "FALSE");
}

void OnToggleGrid() {
    ToggleSetting(g_bGridVisible, "GridVisible");
    RedrawAllViews();
}

void OnToggleAxis() {
    ToggleSetting(g_bAxisVisible, "AxisVisible");
    RedrawAllViews();
}

void OnToggleDynamicShading() {
    ToggleSetting(g_bDynamicShading, "DynamicShading");
}

void OnSetGridStep(const InteractionView& view) {
    double shown = g_fGridStep;
    RoundToThousandths(&shown);
    if (const std::optional<float> step = GetViewHost().AskGridStep(static_cast<float>(shown))) {
        if (GridStepFits(*step, g_nUnitOfMeasure, view.Camera().m_dDistance)) {
            // Stored as typed, in the display unit.
            g_fGridStep = *step;
            WriteEnvironmentFloat("GridStep", *step);
        } else {
            kx::MessageBox(kGridStepTooSmallText, "Kalvex", kx::MB_OK | kx::MB_ICONEXCLAMATION);
        }
    }
    RedrawAllViews();
}

void OnSetBackgroundColor() {
    const std::optional<ColorBytes> chosen =
        GetViewHost().AskColor(ToColorBytes(g_BackgroundColor));
    if (!chosen)
        return;
    FromColorBytes(*chosen, g_BackgroundColor);
    RedrawAllViews();
    // The bytes chosen, not the floats read back: those may round one lower.
    WriteEnvironmentInt("BkgrndRed", chosen->red);
    WriteEnvironmentInt("BkgrndGreen", chosen->green);
    WriteEnvironmentInt("BkgrndBlue", chosen->blue);
}

void OnUpdateDisplayGrid(CmdUI& ui) {
    ui.SetCheck(g_bGridVisible);
}

void OnUpdateToggleGridButton(CmdUI& ui) {
    // The grid shows only in the six axis views.
    if (!GetViewHost().IsAnyViewAxisAligned()) {
        ui.Enable(false);
        return;
    }
    ui.SetCheck(g_bGridVisible);
    ui.Enable(true);
}

void OnUpdateToggleAxis(CmdUI& ui) {
    ui.SetCheck(g_bAxisVisible);
}

void OnUpdateDynamicShading(const InteractionView& view, CmdUI& ui) {
    const bool empty = SceneIsEmpty(view.SceneGraph());
    ui.Enable(!empty);
    ui.SetCheck(empty ? 0 : g_bDynamicShading);
}

void OnUpdateDynamicShadingButton(const InteractionView& view, CmdUI& ui) {
    // The button shows pressed while dynamic shading is off.
    const bool empty = SceneIsEmpty(view.SceneGraph());
    ui.Enable(!empty);
    ui.SetCheck(empty ? 0 : g_bDynamicShading == 0);
}

} // namespace

void AddDisplayCommands(CommandTarget& target, InteractionView& view) {
    for (int id : {ID_VIEW_DISPLAY_GRID, ID_TB_GRID})
        target.OnCommand(id, [] { OnToggleGrid(); });
    target.OnUpdate(ID_VIEW_DISPLAY_GRID, [](CmdUI& ui) { OnUpdateDisplayGrid(ui); });
    target.OnUpdate(ID_TB_GRID, [](CmdUI& ui) { OnUpdateToggleGridButton(ui); });
    for (int id : {ID_VIEW_DISPLAY_AXIS, ID_TB_AXIS}) {
        target.OnCommand(id, [] { OnToggleAxis(); });
        target.OnUpdate(id, [](CmdUI& ui) { OnUpdateToggleAxis(ui); });
    }
    for (int id : {ID_VIEW_DYNAMIC_SHADING, ID_TB_DYNAMIC_SHADING})
        target.OnCommand(id, [] { OnToggleDynamicShading(); });
    target.OnUpdate(ID_VIEW_DYNAMIC_SHADING,
                    [&view](CmdUI& ui) { OnUpdateDynamicShading(view, ui); });
    target.OnUpdate(ID_TB_DYNAMIC_SHADING,
                    [&view](CmdUI& ui) { OnUpdateDynamicShadingButton(view, ui); });
    for (int id : {ID_VIEW_SET_GRID_STEP, ID_TB_GRID_STEP})
        target.OnCommand(id, [&view] { OnSetGridStep(view); });
    target.OnCommand(ID_POPUP_BACKGROUND_COLOR, [] { OnSetBackgroundColor(); });
    target.OnCommand(ID_SET_BACKGROUND_COLOR, [] { OnSetBackgroundColor(); });
}
