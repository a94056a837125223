// The moves of a note's arrow point or label as pending clicks of the pane's controller: Move
// Arrow Freehand and Move Note place the point where the next press lands, at its old distance
// from the eye (in an axis view Move Note keeps the label's depth and Move Arrow Freehand puts
// the arrow in the plane through the origin); To Vertex and To Edge wait for a press on a vertex
// or an edge.
#include "viewer/view/interaction/InteractionController.h"

#include "viewer/core/Geometry.h"
#include "viewer/core/ViewerState.h"
#include "viewer/view/picking/NoteData.h"
#include "viewer/view/panebase/ViewHost.h"

void InteractionController::StartNoteMove(NoteMove move, int noteID) {
    NoteData note;
    if (!ReadNoteData(m_view.SceneGraph(), noteID, &note))
        return;
    WaitingClick job;
    job.kind = Wait::kNoteMove;
    job.move = move;
    job.note = noteID;
    job.mode = g_nInteractionMode;
    const float* from = move == NoteMove::kLabel ? note.label : note.arrow;
    std::copy(from, from + 3, job.first);
    float eye[3];
    m_view.GetEyePoint(&eye[0], &eye[1], &eye[2]);
    job.distance = PointDistance(job.first, eye);
    m_wait = job;
    switch (move) {
    case NoteMove::kArrowFreehand:
        Prompt(kPromptNewArrowPosition);
        break;
    case NoteMove::kLabel:
        Prompt(kPromptNewNotePosition);
        break;
    case NoteMove::kArrowToVertex: {
        // The picture shows the vertices, as a vertex pick draws it, until the move ends: the
        // hover marker is drawn over that picture.
        m_wait.picking = g_bPickingActive;
        const int mode = g_nInteractionMode;
        EnterStep(MODE_NOTE_TO_VERTEX, Picking::kOn);
        m_view.RedrawNow();
        EnterStep(mode);
        Prompt(kPromptPickVertex);
        break;
    }
    case NoteMove::kArrowToEdge:
        Prompt(kPromptPickEdge);
        break;
    }
    m_view.TakeKeyboardFocus();
}

bool InteractionController::FinishNoteMove(int x, int y) {
    const WaitingClick job = m_wait;
    float p[3];
    bool placed = false;
    switch (job.move) {
    case NoteMove::kArrowFreehand:
        placed = ClickPoint(x, y, job.distance, nullptr, p);
        break;
    case NoteMove::kLabel:
        placed = ClickPoint(x, y, job.distance, job.first, p);
        break;
    case NoteMove::kArrowToVertex:
        placed = PickVertexAt(x, y, p) != 0;
        break;
    case NoteMove::kArrowToEdge:
        placed = HasArea() && m_view.Picks().PickEdgePoint(x, y, &p[0], &p[1], &p[2]) != 0;
        break;
    }
    if (!placed)
        return false;
    m_wait = WaitingClick{};
    if (job.move == NoteMove::kArrowToVertex)
        EnterStep(g_nInteractionMode, job.picking ? Picking::kOn : Picking::kOff);
    m_view.ForgetVertexMarker();
    m_view.DrawPickMarker(p[0], p[1], p[2]);
    if (ISceneGraph* sg = m_view.SceneGraph()) {
        LONG err = 0;
        if (job.move == NoteMove::kLabel)
            sg->SetNoteTextPosition(job.note, p, &err);
        else
            sg->SetNoteArrowPosition(job.note, p, &err);
        m_view.MarkDocumentModified();
    }
    RedrawEveryView();
    Prompt("");
    m_view.Drag().dragged = 0;
    return true;
}
