#include "viewer/view/storedviews/StoredViewCommands.h"

#include "viewer/core/CommandIds.h"
#include "viewer/core/CommandTarget.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/view/panebase/PaneRoster.h"
#include "viewer/view/panebase/InteractionView.h"
#include "viewer/view/panebase/ViewHost.h"

#include <optional>
#include <vector>

namespace {

std::vector<std::string> StoredViewNames(const CMyKalvexDoc& doc) {
    std::vector<std::string> names;
    for (POSITION pos = doc.m_savedViews.GetHeadPosition(); pos;)
        names.push_back(static_cast<FKalvexSavedView*>(doc.m_savedViews.GetNext(pos))->GetName());
    return names;
}

std::optional<std::string> AskName(InteractionView& view, StoredViewDialog dialog) {
    CMyKalvexDoc* doc = view.GetDocument();
    if (!doc)
        return std::nullopt;
    return GetViewHost().AskStoredViewName(dialog, StoredViewNames(*doc));
}

// Greyed on an empty scene, and while more than one pane shows unless the program is embedded;
// Recall and Delete also while the document holds no stored view.
void UpdateStoredViewCommand(InteractionView& view, CmdUI& ui, bool needsStoredViews) {
    const bool severalPanes = view.DocumentViews().size() > 1 && !GetViewHost().IsEmbedded();
    const CMyKalvexDoc* doc = view.GetDocument();
    const bool noStoredViews = !doc || doc->m_savedViews.IsEmpty();
    ui.Enable(!view.Picks().IsSceneEmpty() && !severalPanes &&
              !(needsStoredViews && noStoredViews));
}

} // namespace

void OnSaveView(InteractionView& view) {
    const std::optional<std::string> name = AskName(view, StoredViewDialog::kSave);
    if (!name)
        return;
    CMyKalvexDoc* doc = view.GetDocument();
    if (FKalvexSavedView* existing = SavedViewNamed(doc->m_savedViews, *name)) {
        view.CaptureView(*existing);
    } else {
        auto* stored = new FKalvexSavedView;
        stored->SetName(*name);
        view.CaptureView(*stored);
        doc->m_savedViews.AddTail(stored);
    }
    doc->SetModifiedFlag();
    // The Views page shows none that is gone and misses none that is new.
    doc->ListSavedViewsInExplorer();
}

void OnRecallView(InteractionView& view) {
    const std::optional<std::string> name = AskName(view, StoredViewDialog::kRecall);
    if (!name)
        return;
    view.SavePreviousView();
    if (FKalvexSavedView* stored = SavedViewNamed(view.GetDocument()->m_savedViews, *name))
        view.ApplySavedView(*stored);
}

void OnDeleteView(InteractionView& view) {
    const std::optional<std::string> name = AskName(view, StoredViewDialog::kDelete);
    if (!name)
        return;
    view.DeleteNamedView(*name);
    view.GetDocument()->ListSavedViewsInExplorer();
}

void AddStoredViewCommands(CommandTarget& target, InteractionView& view) {
    InteractionView* v = &view;
    target.OnCommand(ID_VIEW_SAVE_VIEW, [v] { OnSaveView(*v); });
    target.OnCommand(ID_VIEW_RECALL_VIEW, [v] { OnRecallView(*v); });
    target.OnCommand(ID_VIEW_DELETE_VIEW, [v] { OnDeleteView(*v); });
    target.OnUpdate(ID_VIEW_SAVE_VIEW, [v](CmdUI& ui) { UpdateStoredViewCommand(*v, ui, false); });
    for (int id : {ID_VIEW_RECALL_VIEW, ID_VIEW_DELETE_VIEW})
        target.OnUpdate(id, [v](CmdUI& ui) { UpdateStoredViewCommand(*v, ui, true); });
}

FKalvexSavedView* FindStoredView(const std::string& name) {
    InteractionView* view = PaneRoster::Active();
    CMyKalvexDoc* doc = view ? view->GetDocument() : nullptr;
    return doc ? SavedViewNamed(doc->m_savedViews, name) : nullptr;
}

int RecallStoredView(const std::string& name) {
    if (InteractionView* view = PaneRoster::Active())
        view->ShowNamedView(name);
    return 1;
}

FKalvexSavedView* StoreCurrentView(const std::string& name) {
    InteractionView* view = PaneRoster::Active();
    return view ? view->StoreViewAs(name) : nullptr;
}

int DeleteStoredView(const std::string& name) {
    if (InteractionView* view = PaneRoster::Active())
        view->DeleteNamedView(name);
    return 1;
}

int RenameStoredView(const std::string& oldName, const std::string& newName) {
    if (InteractionView* view = PaneRoster::Active())
        view->RenameNamedView(oldName, newName);
    return 1;
}
