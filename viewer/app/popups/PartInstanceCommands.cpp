#include "viewer/app/popups/PartInstanceCommands.h"

#include "viewer/app/services/ExplorerContext.h"
#include "viewer/app/popups/PartCommands.h"
#include "viewer/core/CommandTarget.h"
#include "viewer/document/ActiveViewGlue.h"
#include "interfaces/SceneGraphCodes.h"

void ShowTransparencyFor(const std::vector<int>& nodeIds, const QPoint& at) {
    if (FrameGlue* frame = GetFrameGlue())
        frame->ShowTransparencyDialog(nodeIds, at.x(), at.y());
}

void AddPartInstanceCommands(CommandTarget& target, std::function<int()> node,
                             std::function<QPoint()> transparencyAt) {
    auto one = [node] { return std::vector<int>{node()}; };
    target.OnCommand(33077, [one] { ColorNodes(one(), ColorSide::kFrontAndBack); });
    target.OnCommand(33078, [one] { ColorNodes(one(), ColorSide::kFront); });
    target.OnCommand(33079, [one] { ColorNodes(one(), ColorSide::kBack); });
    target.OnCommand(33056,
                     [one, transparencyAt] { ShowTransparencyFor(one(), transparencyAt()); });
    const struct {
        int id;
        short mode;
    } modes[] = {
        {33062, ZelWireFrame},     {33063, ZelTriangleMesh},           {33064, ZelFlatShading},
        {33065, ZelSmoothShading}, {33066, ZelSmoothShadingWithEdges}, {33067, ZelHiddenLines}};
    for (const auto& m : modes)
        target.OnCommand(m.id, [one, mode = m.mode] { SetNodesShadeMode(one(), mode); });
    const struct {
        int id;
        NodeSwitch which;
    } switches[] = {{33093, NodeSwitch::kCrossSection},
                    {33095, NodeSwitch::kWireFrame},
                    {33096, NodeSwitch::kSurface},
                    {33111, NodeSwitch::kVertices}};
    for (const auto& s : switches)
        target.OnCommand(s.id, [one, which = s.which] { ToggleNodes(one(), which); });
    target.OnCommand(33057, [one] { RotateNodes(one()); });
    target.OnCommand(33058, [one] { TranslateNodes(one()); });
    target.OnCommand(33099, [one] { ScaleNodes(one()); });
    target.OnCommand(33070, [node] { MirrorNode(node(), MirrorPlane::kXY); });
    target.OnCommand(33071, [node] { MirrorNode(node(), MirrorPlane::kXZ); });
    target.OnCommand(33072, [node] { MirrorNode(node(), MirrorPlane::kYZ); });
    target.OnCommand(33059, [node] { ShowSurfaceArea(node()); });
    target.OnCommand(33060, [node] { ShowVolume(node()); });
    target.OnCommand(33116, [node] { ShowNodeProperties(node()); });
    target.OnCommand(33061, [node] {
        const int id = node();
        if (ISceneGraph* sg = ActiveSceneGraph()) {
            LONG err = 0;
            sg->Remove(id, &err);
        }
        RemoveNodeFromModelExplorer(id);
        DocumentChanged();
    });
}
