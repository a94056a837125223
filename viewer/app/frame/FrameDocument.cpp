// The document's window hooks.
#include "viewer/app/frame/FrameDocument.h"

#include "viewer/app/frame/CMyKalvexApp.h"
#include "viewer/core/ViewerState.h"
#include "viewer/view/pane/CMyKalvexView.h"

void FrameDocument::SwitchAllViewsToTop() {
    for (CMyKalvexView* view : CMyKalvexView::AllViews())
        view->OnViewTop();
}

static bool IsAxisView(int type) {
    switch (type) {
    case kViewTop:
    case kViewFront:
    case kViewRight:
    case kViewBottom:
    case kViewBack:
    case kViewLeft:
        return true;
    default:
        return false;
    }
}

void FrameDocument::SwitchAxisViewsToPerspective() {
    for (CMyKalvexView* view : CMyKalvexView::AllViews())
        if (view->GetDocument() == this && IsAxisView(view->Camera().m_nViewType))
            view->OnViewPerspective();
}

bool FrameDocument::AskImportFileName(const std::string& filter, const std::string& initialDir,
                                      std::string* path) {
    const std::optional<std::string> chosen =
        m_app.Prompts().AskOpenPath("Import", filter, initialDir);
    if (!chosen)
        return false;
    *path = *chosen;
    return true;
}

bool FrameDocument::OpenDocumentForImport(const std::string& path) {
    return m_app.OpenDocumentFile(path) != nullptr;
}

void FrameDocument::AddToRecentFileList(const std::string& path) {
    m_app.AddToRecentFileList(path);
}
