#include "app/StoredViewOps.h"

#include "app/ExplorerContext.h"
#include "core/ViewerState.h"
#include "document/ActiveViewGlue.h"
#include "document/CMyKalvexDoc.h"
#include "document/FKalvexSavedView.h"
#include "view/CMyKalvexView.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>

#include <cstring>

namespace {

StoredViewOps g_programOps;
StoredViewOps* g_pOps = nullptr;

// The view's camera as a stored view, taken through its previous-view record, which stays as
// it was.
void CaptureCamera(CMyKalvexView* view, FKalvexSavedView* into) {
    FKalvexSavedView kept;
    kept.CopyFrom(view->m_PreviousView);
    const int hadPrevious = view->m_bHasPreviousView;
    view->SavePreviousView();
    const std::string name = into->GetName();
    into->CopyFrom(view->m_PreviousView);
    into->SetName(name);
    view->m_PreviousView.CopyFrom(kept);
    view->m_bHasPreviousView = hadPrevious;
}

void ApplyCamera(CMyKalvexView* view, const FKalvexSavedView& stored) {
    FKalvexSavedView kept;
    kept.CopyFrom(view->m_PreviousView);
    const int hadPrevious = view->m_bHasPreviousView;
    view->m_PreviousView.CopyFrom(stored);
    view->RestorePreviousView();
    view->m_PreviousView.CopyFrom(kept);
    view->m_bHasPreviousView = hadPrevious;
    view->OnDraw();
}

} // namespace

void StoredViewOps::Recall(const std::string& name) {
    CMyKalvexView* view = CMyKalvexView::GetActiveView();
    if (!view)
        return;
    static const struct {
        const char* name;
        void (CMyKalvexView::*show)();
    } standard[] = {
        {"Perspective", &CMyKalvexView::OnViewPerspective},
        {"Top", &CMyKalvexView::OnViewTop},
        {"Bottom", &CMyKalvexView::OnViewBottom},
        {"Front", &CMyKalvexView::OnViewFront},
        {"Back", &CMyKalvexView::OnViewBack},
        {"Right", &CMyKalvexView::OnViewRight},
        {"Left", &CMyKalvexView::OnViewLeft},
    };
    for (const auto& s : standard)
        if (name == s.name) {
            (view->*s.show)();
            return;
        }
    if (name == "Isometric" || (name == "Cross-Section" && g_bCrossSection)) {
        view->SetViewType(name == "Isometric" ? kViewIso : kViewCrossSection);
        view->OnDraw();
        return;
    }
    if (FKalvexSavedView* stored = Find(name))
        ApplyCamera(view, *stored);
}

FKalvexSavedView* StoredViewOps::Store(const std::string& name) {
    CMyKalvexDoc* doc = ActiveDocument();
    CMyKalvexView* view = CMyKalvexView::GetActiveView();
    if (!doc || !view)
        return nullptr;
    FKalvexSavedView* existing = Find(name);
    FKalvexSavedView* target = existing ? existing : new FKalvexSavedView;
    target->SetName(name);
    CaptureCamera(view, target);
    target->SetUserName(g_strUserName);
    target->SetTimeNow();
    doc->SetModifiedFlag();
    if (existing)
        return nullptr;
    doc->m_savedViews.AddTail(target);
    return target;
}

FKalvexSavedView* StoredViewOps::Find(const std::string& name) { return FindStoredView(name); }

void StoredViewOps::Delete(const std::string& name) {
    CMyKalvexDoc* doc = ActiveDocument();
    FKalvexSavedView* stored = Find(name);
    if (!doc || !stored)
        return;
    for (POSITION pos = doc->m_savedViews.GetHeadPosition(); pos;) {
        const POSITION at = pos;
        if (doc->m_savedViews.GetNext(pos) == stored) {
            doc->m_savedViews.RemoveAt(at);
            delete stored;
            doc->SetModifiedFlag();
            return;
        }
    }
}

void StoredViewOps::Rename(const std::string& oldName, const std::string& newName) {
    if (FKalvexSavedView* stored = Find(oldName)) {
        stored->SetName(newName);
        if (CMyKalvexDoc* doc = ActiveDocument())
            doc->SetModifiedFlag();
    }
}

std::optional<std::string> StoredViewOps::AskName() {
    bool ok = false;
    const QString name = QInputDialog::getText(QApplication::activeWindow(), "Add Stored View",
                                               "Name:", QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return std::nullopt;
    return TreeTextCp1252(name);
}

StoredViewOps& GetStoredViewOps() { return g_pOps ? *g_pOps : g_programOps; }
void SetStoredViewOps(StoredViewOps* ops) { g_pOps = ops; }
