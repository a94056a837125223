#include "app/PartInstanceMenu.h"

#include "app/ExplorerContext.h"
#include "app/PartCommands.h"
#include "app/PartMenus.h"
#include "document/ActiveViewGlue.h"
#include "platform/com/Bstr.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace {

constexpr NodeMenuIds kPartMenuIds = {
    33077, 33078, 33079, 33056,               // colours, transparency
    33062, 33063, 33064, 33065, 33066, 33067, // render modes
    32773,                                    // focus
    33093, 33095, 33096, 33111,               // switches
    33057, 33058, 33099,                      // rotate, translate, scale
    33070, 33071, 33072,                      // mirror
    33059, 33060,                             // area, volume
    "&Focus", "Scale Part", "",
};

} // namespace

void ShowTransparencyFor(const std::vector<int>& nodeIds, const QPoint& at) {
    if (FrameGlue* frame = GetFrameGlue())
        frame->ShowTransparencyDialog(nodeIds, at.x(), at.y());
}

QMenu* BuildPartInstanceMenu(int nodeId, const PartInstanceMenuHost& host, QWidget* owner) {
    auto* menu = new QMenu(owner);
    menu->setObjectName("PartInstanceMenu");
    QString name;
    if (ISceneGraph* sg = ActiveSceneGraph()) {
        kx::BstrHolder text;
        LONG err = 0;
        sg->GetNodeName(nodeId, text.out(), &err);
        name = TreeText(text.get());
    }
    QAction* title = AddMenuCommand(menu, 33073, name, nullptr);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    menu->setDefaultAction(title);
    menu->addSeparator();

    const std::vector<int> ids{nodeId};
    NodeMenuScope scope;
    scope.selected = [ids] { return ids; };
    scope.focused = [nodeId] { return nodeId; };
    scope.transparency = [ids, at = host.transparencyAt] { ShowTransparencyFor(ids, at); };
    scope.focus = host.focus;
    AddNodeCommands(menu, kPartMenuIds, scope, nodeId);
    AddMenuCommand(menu, 33116, "Properties", [nodeId] { ShowNodeProperties(nodeId); });
    menu->addSeparator();
    AddMenuCommand(menu, 33061, "Delete", [nodeId] {
        if (ISceneGraph* sg = ActiveSceneGraph()) {
            LONG err = 0;
            sg->Remove(nodeId, &err);
        }
        RemoveNodeFromModelExplorer(nodeId);
        RedrawViews();
    });
    return menu;
}

void ShowPartInstanceMenu(int nodeId, const QPoint& globalPos, QWidget* owner,
                          std::function<void()> focus) {
    PartInstanceMenuHost host;
    host.focus = std::move(focus);
    host.transparencyAt = (owner ? owner->mapToGlobal(QPoint(0, 0)) : QPoint()) + QPoint(30, 20);
    QMenu* menu = BuildPartInstanceMenu(nodeId, host, owner);
    menu->exec(globalPos);
    delete menu;
}
