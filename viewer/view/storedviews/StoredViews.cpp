// A pane's stored views: the capture of its camera and of the process-wide cut into a record,
// the record applied back, and the document's list of stored views searched, extended, cut and
// renamed by name. The document owns the records of m_savedViews; a temporary record belongs
// to whoever asked for it.
#include "viewer/view/panebase/InteractionView.h"

#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "interfaces/SceneGraphCodes.h"
#include "viewer/view/panebase/CrossSectionPlane.h"

namespace {

constexpr const char* kTemporaryViewName = "temporary_stored_view";

// The standard views by the names the Views page shows; "Cross-Section" is handled apart.
struct StandardView {
    const char* name;
    int viewType;
};
constexpr StandardView kStandardViews[] = {
    {"Perspective", kViewPerspective},
    {"Isometric", kViewIso},
    {"Top", kViewTop},
    {"Bottom", kViewBottom},
    {"Front", kViewFront},
    {"Back", kViewBack},
    {"Right", kViewRight},
    {"Left", kViewLeft},
};
constexpr const char* kCrossSectionViewName = "Cross-Section";
// The lines of a name list that name no view.
constexpr const char* kHeadings[] = {"---> Standard Views <---", "---> User Defined Views <---",
                                     ""};

// The plane's installation sets the scene's section flag to the cut's state, and a section
// flag left at 0 would keep a cut switched on later from showing: the scene takes part in the
// cut and the cut itself is switched, with the notes, as the Active command switches it.
void SwitchSceneCut(ISceneGraph* sg) {
    LONG empty = 1;
    if (!sg || (sg->IsEmpty(&empty), empty))
        return;
    LONG err = 0;
    sg->EnableCrossSection(0, 1, &err);
    sg->SwitchCrossSectionPlane(0, g_bCrossSection, &err);
    sg->EnableNoteCrossSection(AllNotesID, g_bCrossSection, &err);
}

} // namespace

void InteractionView::CaptureView(FKalvexSavedView& record) const {
    StoreCamera(record);
    double shifted[3];
    ShiftedCrossSectionPoint(shifted);
    record.SetCrossSection(g_bCrossSection, static_cast<float>(g_dXSectNormal[0]),
                           static_cast<float>(g_dXSectNormal[1]),
                           static_cast<float>(g_dXSectNormal[2]), static_cast<float>(shifted[0]),
                           static_cast<float>(shifted[1]), static_cast<float>(shifted[2]),
                           static_cast<float>(g_dXSectDirection),
                           static_cast<float>(g_dXSectSlider), static_cast<float>(g_dXSectOffset));
}

void InteractionView::ApplySavedView(const FKalvexSavedView& view) {
    RestoreCamera(view);
    g_bCrossSection = view.m_bCrossSection;
    double normal[3], point[3];
    for (int i = 0; i < 3; ++i) {
        normal[i] = view.m_fXSectNormal[i];
        point[i] = view.m_fXSectPoint[i];
    }
    // The plane goes in at the shifted point with the slider in the middle, so the cut stands
    // where it stood when the view was stored.
    ApplyCrossSectionPlane(normal, point);
    SwitchSceneCut(SceneGraph());
    g_dXSectDirection = view.m_fXSectDirection;
    g_dXSectSlider = 0;
    // The point already holds the stored offset: keeping that offset as well would shift the
    // plane a second time while the cut is off, and again at every capture and apply.
    g_dXSectOffset = 0;
    RedrawNow();
}

std::unique_ptr<FKalvexSavedView> InteractionView::MakeTemporaryView() const {
    auto view = std::make_unique<FKalvexSavedView>();
    view->SetName(kTemporaryViewName);
    CaptureView(*view);
    return view;
}

int InteractionView::ShowNamedView(const std::string& name) {
    SavePreviousView();
    for (const StandardView& standard : kStandardViews)
        if (name == standard.name) {
            Camera().m_nViewType = standard.viewType;
            RedrawNow();
            return 1;
        }
    if (name == kCrossSectionViewName) {
        if (g_bCrossSection == 1) {
            Camera().m_nViewType = kViewCrossSection;
            RedrawNow();
        }
        return 1;
    }
    for (const char* heading : kHeadings)
        if (name == heading)
            return 1;
    CMyKalvexDoc* doc = GetDocument();
    if (!doc || doc->m_savedViews.IsEmpty())
        return 1;
    const POSITION found = FindSavedView(doc->m_savedViews, name);
    if (!found)
        return 0;
    ApplySavedView(*static_cast<FKalvexSavedView*>(doc->m_savedViews.GetAt(found)));
    return 1;
}

FKalvexSavedView* InteractionView::StoreViewAs(const std::string& name) {
    CMyKalvexDoc* doc = GetDocument();
    if (!doc)
        return nullptr;
    // The stored views go with the document: a change must not be lost at closing unasked.
    doc->SetModifiedFlag();
    if (const POSITION found = FindSavedView(doc->m_savedViews, name)) {
        auto* existing = static_cast<FKalvexSavedView*>(doc->m_savedViews.GetAt(found));
        CaptureView(*existing);
        existing->SetUserName(g_strUserName);
        existing->SetTimeNow();
        return nullptr;
    }
    auto* view = new FKalvexSavedView;
    view->SetName(name);
    CaptureView(*view);
    doc->m_savedViews.AddTail(view);
    return view;
}

void InteractionView::DeleteNamedView(const std::string& name) {
    CMyKalvexDoc* doc = GetDocument();
    if (!doc)
        return;
    if (const POSITION found = FindSavedView(doc->m_savedViews, name)) {
        delete doc->m_savedViews.GetAt(found);
        doc->m_savedViews.RemoveAt(found);
        doc->SetModifiedFlag();
    }
}

void InteractionView::RenameNamedView(const std::string& oldName, const std::string& newName) {
    CMyKalvexDoc* doc = GetDocument();
    if (!doc)
        return;
    if (const POSITION found = FindSavedView(doc->m_savedViews, oldName)) {
        static_cast<FKalvexSavedView*>(doc->m_savedViews.GetAt(found))->SetName(newName);
        doc->SetModifiedFlag();
    }
}
