// The note commands on a pane: the Markup menu, the note popup, the Note dialog round trip and
// the double click.
#include "viewer/view/jobs/NoteCommands.h"

#include "viewer/core/CommandIds.h"
#include "viewer/core/CommandTarget.h"
#include "viewer/core/PickingJobs.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/FKalvexGraphObjList.h"
#include "platform/com/Bstr.h"
#include "platform/ui/MessageBox.h"
#include "viewer/view/interaction/InteractionController.h"
#include "viewer/view/panebase/InteractionView.h"
#include "viewer/view/picking/NoteData.h"
#include "viewer/view/jobs/NoteHyperLink.h"
#include "viewer/view/panebase/ViewHost.h"

namespace {

// A note placement: its command and its job's step; the step says whether vertices are picked
// (drawn while the job runs).
struct InsertCommand {
    int id;
    int mode;
};

constexpr InsertCommand kInsertCommands[] = {
    {ID_NOTE_TO_VERTEX, MODE_NOTE_TO_VERTEX},
    {ID_NOTE_TO_EDGE, MODE_NOTE_TO_EDGE},
    {ID_NOTE_FREEHAND, MODE_NOTE_FREEHAND},
};

void OnMarkupsVisible(InteractionView& view) {
    g_bMarkupsVisible = g_bMarkupsVisible ? 0 : 1;
    if (ISceneGraph* sg = view.SceneGraph()) {
        LONG err = 0;
        sg->SetNoteVisibility(AllNotesID, g_bMarkupsVisible, &err);
    }
    view.RedrawDocumentViews();
}

void OnUpdateMarkupsVisible(InteractionView& view, CmdUI& ui) {
    if (view.Picks().IsSceneEmpty()) {
        ui.Enable(false);
        return;
    }
    ui.Enable(true);
    ui.SetCheck(g_bMarkupsVisible ? 1 : 0);
}

void OnDeleteAllNotes(InteractionView& view) {
    if (kx::MessageBox("Delete all notes?", "Kalvex", kx::MB_YESNO | kx::MB_ICONQUESTION) !=
        kx::IDYES)
        return;
    if (ISceneGraph* sg = view.SceneGraph()) {
        LONG err = 0;
        sg->DeleteNote(AllNotesID, &err);
        view.MarkDocumentModified();
    }
    view.RedrawDocumentViews();
    GetViewHost().RemoveAllNotesFromExplorer();
}

void OnUpdateDeleteAllNotes(InteractionView& view, CmdUI& ui) {
    ISceneGraph* sg = view.SceneGraph();
    LONG id = 0, err = 0;
    if (sg && !view.Picks().IsSceneEmpty())
        sg->GetFirstNoteID(&id, &err);
    ui.Enable(err != 0);
}

void OnInsertNote(const InsertCommand& command, InteractionView& view) {
    const PickingStep& step = *StepOfMode(command.mode);
    const bool pickingChanged = EnterStep(step.mode, step.picking);
    GetViewHost().ShowPrompt(step.prompt);
    if (pickingChanged)
        view.RedrawDocumentViews(); // drawn again with or without their vertices
}

bool OtherJobRuns() {
    const int mode = g_nInteractionMode;
    const bool otherMode = JobOfMode(mode) && mode != MODE_NOTE_TO_VERTEX &&
                           mode != MODE_NOTE_FREEHAND && mode != MODE_NOTE_TO_EDGE;
    return otherMode || g_EdgeJob != EdgeJob::kNone || g_bXSectFrom2Points;
}

void OnUpdateInsertNote(const InsertCommand& command, InteractionView& view, CmdUI& ui) {
    if (view.Picks().IsSceneEmpty()) {
        ui.Enable(false);
        return;
    }
    if (OtherJobRuns()) {
        ui.SetCheck(0);
        ui.Enable(false);
        return;
    }
    ui.SetCheck(g_nInteractionMode == command.mode ? 1 : 0);
    ui.Enable(true);
}

void OnToggleCrossSectionClipping(InteractionView& view) {
    if (view.ChosenForPopup().kind == PopupKind::kNote) {
        NoteData note;
        ISceneGraph* sg = view.SceneGraph();
        if (!ReadNoteData(sg, view.ChosenForPopup().noteID, &note))
            return;
        LONG err = 0;
        sg->EnableNoteCrossSection(view.ChosenForPopup().noteID, note.clipped ? 0 : 1, &err);
        view.MarkDocumentModified();
    } else if (view.DocumentHolds(view.ChosenForPopup().object)) {
        FKalvexGraphicObject* object = view.ChosenForPopup().object;
        object->m_bClipByCrossSection = object->m_bClipByCrossSection == 1 ? 0 : 1;
        view.MarkDocumentModified();
    } else {
        return;
    }
    view.RedrawDocumentViews();
}

void OnNoteFont(InteractionView& view) {
    ISceneGraph* sg = view.SceneGraph();
    NoteData note;
    const int id = view.ChosenForPopup().noteID;
    if (!ReadNoteData(sg, id, &note))
        return;
    const std::optional<NoteStyle> style =
        GetViewHost().AskNoteFont(NoteStyle{note.font, note.color});
    if (!style)
        return;
    LONG err = 0;
    sg->SetNoteTextColor(id, static_cast<ULONG>(style->color), &err);
    sg->SetNoteFont(id, style->font, &err);
    view.MarkDocumentModified();
    view.RedrawDocumentViews();
}

} // namespace

void AddNoteCommands(CommandTarget& target, InteractionView& view, InteractionController& control) {
    InteractionView* v = &view;
    InteractionController* c = &control;
    target.OnCommand(ID_MARKUP_VISIBLE, [v] { OnMarkupsVisible(*v); });
    target.OnUpdate(ID_MARKUP_VISIBLE, [v](CmdUI& ui) { OnUpdateMarkupsVisible(*v, ui); });
    target.OnCommand(ID_MARKUP_DELETE_ALL, [v] { OnDeleteAllNotes(*v); });
    target.OnUpdate(ID_MARKUP_DELETE_ALL, [v](CmdUI& ui) { OnUpdateDeleteAllNotes(*v, ui); });
    for (const InsertCommand& command : kInsertCommands) {
        target.OnCommand(command.id, [v, &command] { OnInsertNote(command, *v); });
        target.OnUpdate(command.id,
                        [v, &command](CmdUI& ui) { OnUpdateInsertNote(command, *v, ui); });
    }
    using Move = InteractionController::NoteMove;
    const std::pair<int, Move> moves[] = {
        {ID_NOTE_MOVE_ARROW_FREEHAND, Move::kArrowFreehand},
        {ID_NOTE_MOVE_ARROW, Move::kArrowFreehand},
        {ID_NOTE_MOVE_ARROW_TO_VERTEX, Move::kArrowToVertex},
        {ID_NOTE_MOVE_ARROW_TO_EDGE, Move::kArrowToEdge},
        {ID_NOTE_MOVE, Move::kLabel},
    };
    for (const auto& [id, move] : moves)
        target.OnCommand(id, [v, c, move] { c->StartNoteMove(move, v->ChosenForPopup().noteID); });
    target.OnCommand(ID_NOTE_CROSS_SECTION, [v] { OnToggleCrossSectionClipping(*v); });
    target.OnCommand(ID_NOTE_EDIT, [v] { EditNote(*v, v->ChosenForPopup().noteID); });
    target.OnCommand(ID_NOTE_FONT, [v] { OnNoteFont(*v); });
}

void EditNote(InteractionView& view, int noteID) {
    ISceneGraph* sg = view.SceneGraph();
    NoteData note;
    if (!ReadNoteData(sg, noteID, &note))
        return;
    const std::optional<NoteEntry> entry =
        GetViewHost().EditNoteEntry(NoteEntry{note.title, note.text, note.url});
    if (!entry)
        return;
    LONG err = 0;
    kx::BstrHolder title(kx::BstrFromCp1252(entry->title));
    kx::BstrHolder text(kx::BstrFromCp1252(entry->text));
    kx::BstrHolder link(kx::BstrFromCp1252(entry->hyperlink));
    kx::BstrHolder user(kx::BstrFromCp1252(g_strUserName));
    sg->SetNoteMessage(noteID, title.get(), &err);
    sg->SetNoteText(noteID, text.get(), &err);
    sg->SetNoteURL(noteID, link.get(), &err);
    sg->SetNoteUsername(noteID, user.get(), &err);
    sg->SetNoteLastModifiedToNow(noteID, &err);
    view.MarkDocumentModified();
    view.RedrawDocumentViews();
    GetViewHost().UpdateNoteInExplorer(noteID, entry->title);
}

void NoteDoubleClick(InteractionView& view, int x, int y) {
    if (view.Camera().m_nViewType == kViewCrossSection && g_bCrossSection == 0)
        return;
    const bool empty = view.Picks().IsSceneEmpty();
    view.SetMotion(PaneMotion::kNone);
    if (empty || view.Camera().m_dViewportWidth < 1 || view.Camera().m_dViewportHeight < 1)
        return;
    int noteID = 0, zone = 0;
    if (!view.Picks().PickNoteZone(x, y, &noteID, &zone))
        return;
    NoteData note;
    if (!ReadNoteData(view.SceneGraph(), noteID, &note))
        return;
    if (zone == kNoteZoneUrl)
        OpenNoteHyperLink(note.url);
    else
        EditNote(view, noteID);
}
