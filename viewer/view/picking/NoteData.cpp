// Reading one note out of the scene graph.
#include "viewer/view/picking/NoteData.h"

#include "platform/com/Bstr.h"

bool ReadNoteData(ISceneGraph* sg, int noteID, NoteData* out) {
    if (!sg)
        return false;
    NoteData note;
    BSTR msg = nullptr, text = nullptr, url = nullptr, user = nullptr, date = nullptr;
    ULONG color = 0;
    LONG err = 0;
    sg->GetNoteData(noteID, note.arrow, note.label, &msg, &text, &url, &color, &note.font, &user,
                    &date, &note.clipped, &note.visible, &note.sectioned, &err);
    if (err == 1) {
        note.title = kx::BstrToCp1252(msg);
        note.text = kx::BstrToCp1252(text);
        note.url = kx::BstrToCp1252(url);
        note.user = kx::BstrToCp1252(user);
        note.date = kx::BstrToCp1252(date);
        note.color = color;
        *out = note;
    }
    for (BSTR s : {msg, text, url, user, date})
        SysFreeString(s);
    return err == 1;
}
