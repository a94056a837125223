// The commands on a pane's chosen note, part instance or annotation object.
#include "viewer/view/picking/SelectionCommands.h"

#include "viewer/core/ColorBytes.h"
#include "viewer/core/CommandTarget.h"
#include "viewer/core/Geometry.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/FKalvexDimension.h"
#include "viewer/view/panebase/InteractionView.h"
#include "viewer/view/picking/NoteData.h"
#include "viewer/view/popups/PopupMenus.h"
#include "viewer/view/panebase/ViewHost.h"

namespace {

constexpr double kMillimetresPerInch = 25.4;

// The chosen annotation object while the pane's document still holds it, else null.
FKalvexGraphicObject* HeldObject(InteractionView& view) {
    FKalvexGraphicObject* object = view.ChosenForPopup().object;
    return view.DocumentHolds(object) ? object : nullptr;
}

// A dialog shows values cut toward zero to thousandths.
float ShownValue(double value) {
    RoundToThousandths(&value);
    return static_cast<float>(value);
}

void OnFocus(InteractionView& view) {
    double target[3];
    if (view.ChosenForPopup().kind == PopupKind::kNote) {
        NoteData note;
        if (!ReadNoteData(view.SceneGraph(), view.ChosenForPopup().noteID, &note))
            return;
        for (int i = 0; i < 3; ++i)
            target[i] = note.arrow[i];
    } else if (view.ChosenForPopup().kind == PopupKind::kPartInstance) {
        view.ZoomFit(view.ChosenForPopup().nodeID);
        return;
    } else {
        const FKalvexGraphicObject* object = HeldObject(view);
        if (!object)
            return;
        const FKalvexBoundBox box = object->GetBoundBox();
        target[0] = box.m_dXMin + (box.m_dXMax - box.m_dXMin) / 2;
        target[1] = box.m_dYMin + (box.m_dYMax - box.m_dYMin) / 2;
        target[2] = box.m_dZMin + (box.m_dZMax - box.m_dZMin) / 2;
    }
    // The zoom window is dropped; distance, azimuth and elevation stay.
    view.Camera().DropScreenZoom();
    view.Camera().LookAt(target);
    view.RedrawNow();
}

void DeleteNote(InteractionView& view) {
    const int id = view.ChosenForPopup().noteID;
    LONG err = 0;
    if (ISceneGraph* sg = view.SceneGraph())
        sg->DeleteNote(id, &err);
    GetViewHost().RemoveNoteFromExplorer(id);
    if (err == 1) {
        view.ForgetSelectedNote(id);
        view.MarkDocumentModified();
    }
}

void DeleteDimension(InteractionView& view) {
    auto* dimension = dynamic_cast<FKalvexDimension*>(HeldObject(view));
    if (!dimension)
        return;
    GetViewHost().RemoveDimensionFromExplorer(dimension->m_nNumber);
    // No pane may keep the pointer: Remove deletes the dimension.
    view.ForgetSelectedObject(dimension);
    view.GetDocument()->m_graphObjList.Remove(dimension);
    view.MarkDocumentModified();
}

void OnObjectDelete(InteractionView& view) {
    if (view.ChosenForPopup().kind == PopupKind::kNote)
        DeleteNote(view);
    else
        DeleteDimension(view);
    view.RedrawDocumentViews();
}

void OnObjectColor(InteractionView& view) {
    FKalvexGraphicObject* object = HeldObject(view);
    if (!object)
        return;
    const std::optional<ColorBytes> chosen = GetViewHost().AskColor(ToColorBytes(object->m_fColor));
    if (!chosen)
        return;
    FromColorBytes(*chosen, object->m_fColor);
    view.MarkDocumentModified();
    view.RedrawDocumentViews();
}

void OnObjectScale(InteractionView& view) {
    FKalvexGraphicObject* object = HeldObject(view);
    if (!object)
        return;
    if (const std::optional<float> factor =
            GetViewHost().AskScaleFactor(ShownValue(object->m_fScale))) {
        object->m_fScale = *factor;
        object->ComputeGeometry();
        view.MarkDocumentModified();
    }
    view.RedrawDocumentViews();
}

void OnObjectTranslation(InteractionView& view) {
    FKalvexGraphicObject* object = HeldObject(view);
    if (!object)
        return;
    const bool inches = g_nUnitOfMeasure == 1;
    TranslationEntry shown;
    for (int i = 0; i < 3; ++i) {
        double value = object->m_fTranslation[i];
        if (inches)
            value /= kMillimetresPerInch;
        shown.value[i] = ShownValue(value);
    }
    if (const std::optional<TranslationEntry> typed = GetViewHost().AskTranslation(shown)) {
        for (int i = 0; i < 3; ++i) {
            double value = typed->value[i];
            if (inches)
                value *= kMillimetresPerInch;
            object->m_fTranslation[i] = static_cast<float>(value);
            object->ComputeGeometry();
        }
        view.MarkDocumentModified();
    }
    view.RedrawDocumentViews();
}

} // namespace

void AddSelectionCommands(CommandTarget& target, InteractionView& view) {
    InteractionView* v = &view;
    target.OnCommand(ID_SELECTION_FOCUS, [v] { OnFocus(*v); });
    for (int id : kObjectDeleteIds)
        target.OnCommand(id, [v] { OnObjectDelete(*v); });
    for (int id : kObjectColorIds)
        target.OnCommand(id, [v] { OnObjectColor(*v); });
    for (int id : kObjectScaleIds)
        target.OnCommand(id, [v] { OnObjectScale(*v); });
    target.OnCommand(ID_OBJECT_TRANSLATION, [v] { OnObjectTranslation(*v); });
}
