// The whole model's render mode through the part commands' shade-mode setter.
#include "viewer/app/commands/RenderModeCommands.h"

#include "viewer/app/commands/CommandActions.h"
#include "viewer/app/popups/PartCommands.h"
#include "viewer/app/services/ExplorerContext.h"
#include "viewer/core/CommandTarget.h"
#include "interfaces/SceneGraphCodes.h"

namespace {

// Walks the tree below `node`; false as soon as a part differs from `*mode` (-2: none seen yet).
bool SameModeBelow(ISceneGraph* sg, LONG node, int* mode) {
    LONG child = 0, err = 0;
    sg->GetFirstChild(node, &child, &err);
    while (err == 1) {
        LONG type = -1, typeErr = 0;
        sg->GetNodeType(child, &type, &typeErr);
        if (typeErr == 1 && type == ZelPartInstanceNode) {
            SHORT code = 0;
            LONG codeErr = 0;
            sg->GetShadeMode(child, &code, &codeErr);
            if (*mode == -2)
                *mode = code;
            else if (*mode != code)
                return false;
        } else if (typeErr == 1 && type == ZelAssemblyNode) {
            // Each assembly keeps a child cursor of its own, so this level's walk goes on.
            if (!SameModeBelow(sg, child, mode))
                return false;
        }
        sg->GetNextChild(node, &child, &err);
    }
    return true;
}

// One update pass asks the six commands in a row: the tree is walked once for all of them.
struct KeptMode {
    int pass = 0; // the update pass it was found in; 0: none
    ISceneGraph* sg = nullptr;
    int mode = -1;
};
KeptMode g_kept;

int ModeForUpdate() {
    ISceneGraph* sg = ActiveSceneGraph();
    const int pass = CommandActions::CurrentUpdatePass();
    if (pass == 0 || pass != g_kept.pass || sg != g_kept.sg)
        g_kept = {pass, sg, CommonShadeMode(sg)};
    return g_kept.mode;
}

} // namespace

const std::vector<RenderModeCommand>& RenderModeCommands() {
    static const std::vector<RenderModeCommand> commands = {
        {ID_MODEL_RENDER_WIRE_FRAME, ZelWireFrame},
        {ID_MODEL_RENDER_TRIANGLE_MESH, ZelTriangleMesh},
        {ID_MODEL_RENDER_FLAT, ZelFlatShading},
        {ID_MODEL_RENDER_SMOOTH, ZelSmoothShading},
        {ID_MODEL_RENDER_SMOOTH_EDGES, ZelSmoothShadingWithEdges},
        {ID_MODEL_RENDER_HIDDEN_LINES, ZelHiddenLines},
    };
    return commands;
}

int CommonShadeMode(ISceneGraph* sg) {
    if (!sg)
        return -1;
    LONG root = 0;
    sg->GetIdRoot(&root);
    int mode = -2;
    if (!SameModeBelow(sg, root, &mode) || mode == -2)
        return -1;
    return mode;
}

void AddRenderModeCommands(CommandTarget& target) {
    for (const RenderModeCommand& command : RenderModeCommands()) {
        target.OnCommand(command.id, [mode = command.shadeMode] {
            ISceneGraph* sg = ActiveSceneGraph();
            if (!sg)
                return;
            LONG root = 0;
            sg->GetIdRoot(&root);
            SetNodesShadeMode({static_cast<int>(root)}, mode);
        });
        target.OnUpdate(command.id, [mode = command.shadeMode](CmdUI& ui) {
            const int common = ModeForUpdate();
            // Without a scene graph there is nothing to switch.
            ui.Enable(ActiveSceneGraph() != nullptr);
            ui.SetCheck(common == mode ? 1 : 0);
        });
    }
}
