// Binding the dialogs' commands to the application.
#include "viewer/app/frame/AppDialogCommands.h"
#include "viewer/app/dialogs/CUpdatesDlg.h"

#include "viewer/app/dialogs/CAboutDlg.h"
#include "viewer/app/frame/CMainFrame.h"
#include "viewer/app/frame/CMyKalvexApp.h"
#include "viewer/app/dialogs/COptionsDlg.h"
#include "viewer/app/dialogs/CTipDlg.h"
#include "viewer/app/services/UpdateCheck.h"
#include "viewer/core/CommandIds.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/view/pane/CMyKalvexView.h"

#include <QPointer>
#include <QTimer>

namespace {

ISceneGraph* SceneGraphOf(const CMyKalvexApp& app) {
    return app.GetDocument() ? app.GetDocument()->GetSceneGraph() : nullptr;
}

void ShowTip(CMyKalvexApp& app) {
    CTipDlg dialog(app.GetMainFrame());
    dialog.exec();
}

// The check of the view's flag (none: a manual one); the check puts the flag back to 0 however
// it ends, unless the view went while it ran.
void CheckForUpdatesOf(CMyKalvexView* view, CMyKalvexApp& app) {
    const QPointer<CMyKalvexView> kept(view);
    int automatic = view && view->IsAutomaticUpdateCheck() ? 1 : 0;
    OnCheckForUpdates(automatic, app.GetMainFrame(), SceneGraphOf(app));
    if (kept)
        kept->SetAutomaticUpdateCheck(automatic == 1);
}

} // namespace

void BindAppDialogCommands(CMyKalvexApp& app) {
    app.OnCommand(ID_VIEW_OPTIONS,
                  [&app] { OnViewOptions(app.GetMainFrame(), SceneGraphOf(app)); });
    app.OnCommand(ID_TIP_OF_THE_DAY, [&app] { ShowTip(app); });
    app.OnCommand(ID_APP_ABOUT, [&app] {
        CAboutDlg dialog(app.GetMainFrame());
        dialog.exec();
    });
    app.OnCommand(ID_HELP_CHECK_UPDATES, [&app] {
        // The check belongs to the active view, whose flag says whether start-up began it.
        CheckForUpdatesOf(CMyKalvexView::GetActiveView(), app);
    });
}

void InstallStartupDialogs(CMyKalvexApp& app) {
    app.m_showTipAtStartup = [&app] {
        if (ShowTipsAtStartup())
            ShowTip(app);
    };
    // The start-up check waits for the event loop, so the main window has painted before it
    // begins; the view it was meant for may be gone by then, and a manual check may have run.
    app.m_runUpdateCheck = [&app](CMyKalvexView*) {
        QTimer::singleShot(0, app.GetMainFrame(), [&app] {
            CMyKalvexView* view = CMyKalvexView::GetActiveView();
            if (view != nullptr && view->IsAutomaticUpdateCheck())
                CheckForUpdatesOf(view, app);
        });
    };
}
