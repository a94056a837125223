// The note methods of ISceneGraph. An unknown note id is reported through errCode 0 with S_OK;
// only the walk of the list (and AddNote when it cannot make the note) answers E_FAIL.
#include "scenegraph/server/SceneGraph.h"
#include "scenegraph/server/SceneGraphGuard.h"

#include "scenegraph/elements/ZelBasicElement.h"
#include "scenegraph/nodes/ZelCallOutGO.h"

#include "platform/com/Bstr.h"

#include <new>

namespace {

// The first note from the head (the newest) with that id.
ZelCallOutGO* FindNote(const CObList& notes, LONG noteID) {
    // An empty list, or an id that no note carries, gives nullptr, which every caller treats as
    // not found.
    for (POSITION pos = notes.GetHeadPosition(); pos != nullptr;) {
        auto* note = static_cast<ZelCallOutGO*>(notes.GetNext(pos));
        if (note->noteId == noteID) {
            return note;
        }
    }
    return nullptr;
}

// Calls f on each note from the newest to the oldest. f gets a mutable note even though the list
// is passed as const, so setters can change notes through it.
template <class F> void ForEachNote(const CObList& notes, F f) {
    for (POSITION pos = notes.GetHeadPosition(); pos != nullptr;) {
        f(*static_cast<ZelCallOutGO*>(notes.GetNext(pos)));
    }
}

// The common shape of the one-note setters: find, change, report.
template <class F> HRESULT WithNote(const CObList& notes, LONG noteID, LONG* errCode, F change) {
    // A null errCode is refused before the search. After that, errCode is written only on a miss
    // or on success.
    if (errCode == nullptr) {
        return E_POINTER;
    }
    ZelCallOutGO* note = FindNote(notes, noteID);
    // Change is not run, and the caller learns of the miss only through errCode.
    if (note == nullptr) {
        *errCode = 0;
        return S_OK;
    }
    // Guarded turns a throw from change, such as a failing string conversion, into a failure code.
    const HRESULT hr = Guarded([&] {
        change(*note);
        return S_OK;
    });
    // On this failure, errCode is left as the caller passed it.
    if (FAILED(hr)) {
        return hr;
    }
    *errCode = 1;
    return S_OK;
}

} // namespace

HRESULT SceneGraph::AddNote(FLOAT* arrow, FLOAT* textPos, BSTR message, BSTR Note, BSTR URL,
                            BSTR username, LONG* noteID) {
    return Guarded([&]() -> HRESULT {
        if (arrow == nullptr || textPos == nullptr || noteID == nullptr) {
            return E_POINTER;
        }
        ZelCallOutGO* note = nullptr;
        try {
            // Every step that can run out of memory sits inside the try. One catch covers the
            // allocation, the four string conversions and the list insertion.
            note = new ZelCallOutGO;
            note->SetMessage(kx::BstrToCp1252(message));
            note->SetText(kx::BstrToCp1252(Note));
            note->SetURL(kx::BstrToCp1252(URL));
            note->SetUserName(kx::BstrToCp1252(username));
            note->SetArrowPosition(arrow[0], arrow[1], arrow[2]);
            note->SetTextPosition(textPos[0], textPos[1], textPos[2]);
            // The id is m_idCounter + 1, but the counter moves only after AddHead succeeds, so a
            // failed attempt hands the next note the same id. With m_idCounter at 7, the note gets
            // 8 and the counter becomes 8.
            note->noteId = m_idCounter + 1;
            // The cursor is set to the new head. A GetNextNoteID straight after AddNote therefore
            // answers this note's id, then walks on to the older notes.
            m_noteCursor = m_notes.AddHead(note);
        } catch (const std::bad_alloc&) {
            // Nothing added and no id used.
            delete note;
            return E_FAIL;
        }
        ++m_idCounter;
        *noteID = note->noteId;
        return S_OK;
    });
}

HRESULT SceneGraph::GetNoteData(LONG noteID, FLOAT* arrow, FLOAT* txtPos, BSTR* msg, BSTR* Note,
                                BSTR* URL, ULONG* color, tagZELLOGFONT* font, BSTR* username,
                                BSTR* lastModDate, LONG* XSectStatus, LONG* visibility,
                                LONG* isSectioned, LONG* errCode) {
    return Guarded([&]() -> HRESULT {
        if (arrow == nullptr || txtPos == nullptr || msg == nullptr || Note == nullptr ||
            URL == nullptr || color == nullptr || font == nullptr || username == nullptr ||
            lastModDate == nullptr || XSectStatus == nullptr || visibility == nullptr ||
            isSectioned == nullptr || errCode == nullptr) {
            return E_POINTER;
        }
        // An unknown id leaves every output untouched and answers errCode 0 with S_OK.
        const ZelCallOutGO* note = FindNote(m_notes, noteID);
        if (note == nullptr) {
            *errCode = 0;
            return S_OK;
        }
        // All five strings or none: a caller never gets some of them to free after a failure.
        BSTR texts[5] = {};
        // A throw from any conversion leaves the later entries null, and the check below treats
        // that like a null result.
        try {
            texts[0] = kx::BstrFromCp1252(note->message);
            texts[1] = kx::BstrFromCp1252(note->text);
            texts[2] = kx::BstrFromCp1252(note->url);
            texts[3] = kx::BstrFromCp1252(note->userName);
            texts[4] = kx::BstrFromCp1252(note->GetDateText());
        } catch (const std::bad_alloc&) {
        }
        for (BSTR t : texts) {
            if (t == nullptr) {
                // The first null found frees all five entries. SysFreeString accepts null, so
                // entries that were never made need no separate care.
                for (BSTR f : texts) {
                    SysFreeString(f);
                }
                return E_OUTOFMEMORY;
            }
        }
        // Outputs are written only after every string exists, so a failed call changes none of
        // them.
        arrow[0] = note->arrow.x;
        arrow[1] = note->arrow.y;
        arrow[2] = note->arrow.z;
        txtPos[0] = note->textPosition.x;
        txtPos[1] = note->textPosition.y;
        txtPos[2] = note->textPosition.z;
        *msg = texts[0];
        *Note = texts[1];
        *URL = texts[2];
        *username = texts[3];
        *lastModDate = texts[4];
        *color = note->textColor;
        note->GetFont(*font);
        *XSectStatus = note->sectionFlag;
        *visibility = note->visibility;
        *isSectioned = note->IsClipped() ? 1 : 0;
        *errCode = 1;
        return S_OK;
    });
}

HRESULT SceneGraph::SetNoteVisibility(LONG noteID, LONG status, LONG* errCode) {
    // AllNotesID sets every note and answers 1 even when the list is empty. This path runs outside
    // Guarded. With a null errCode the call falls through to WithNote, which answers E_POINTER.
    if (errCode != nullptr && noteID == AllNotesID) {
        ForEachNote(m_notes, [&](ZelCallOutGO& n) { n.visibility = status; });
        *errCode = 1;
        return S_OK;
    }
    return WithNote(m_notes, noteID, errCode, [&](ZelCallOutGO& n) { n.visibility = status; });
}

HRESULT SceneGraph::GetFirstNoteID(LONG* noteID, LONG* errCode) {
    return Guarded([&]() -> HRESULT {
        if (noteID == nullptr || errCode == nullptr) {
            return E_POINTER;
        }
        POSITION pos = m_notes.GetHeadPosition();
        // An empty list is reported as errCode 0 with E_FAIL, unlike an unknown id in the setters.
        if (pos == nullptr) {
            *errCode = 0;
            return E_FAIL;
        }
        *noteID = static_cast<ZelCallOutGO*>(m_notes.GetNext(pos))->noteId;
        // GetNext has already moved pos past the head, so the cursor rests on the second note.
        // With notes 3, 2, 1 from the head, this call answers 3, GetNextNoteID then answers 2 and
        // 1, and the call after that finds the cursor null.
        m_noteCursor = pos;
        *errCode = 1;
        return S_OK;
    });
}

HRESULT SceneGraph::GetNextNoteID(LONG* noteID, LONG* errCode) {
    return Guarded([&]() -> HRESULT {
        if (noteID == nullptr || errCode == nullptr) {
            return E_POINTER;
        }
        // The cursor becomes null when GetNext steps off the tail or after a single-note
        // DeleteNote.
        if (m_noteCursor == nullptr) {
            *errCode = 0;
            return E_FAIL;
        }
        *noteID = static_cast<ZelCallOutGO*>(m_notes.GetNext(m_noteCursor))->noteId;
        *errCode = 1;
        return S_OK;
    });
}

HRESULT SceneGraph::DeleteNote(LONG noteID, LONG* errCode) {
    return Guarded([&]() -> HRESULT {
        if (errCode == nullptr) {
            return E_POINTER;
        }
        if (noteID == AllNotesID) {
            DeleteAllNotes();
            *errCode = 1;
            return S_OK;
        }
        // The cursor may stand on the cell that goes; a new walk starts with GetFirstNoteID.
        m_noteCursor = nullptr;
        for (POSITION pos = m_notes.GetHeadPosition(); pos != nullptr;) {
            // The position is kept before GetNext advances pos, because RemoveAt needs the cell of
            // the matching note itself.
            const POSITION here = pos;
            auto* note = static_cast<ZelCallOutGO*>(m_notes.GetNext(pos));
            if (note->noteId == noteID) {
                // Only the first match from the head is removed. The note is deleted after it
                // leaves the list.
                m_notes.RemoveAt(here);
                delete note;
                *errCode = 1;
                return S_OK;
            }
        }
        *errCode = 0;
        // The cursor was cleared above even though nothing was removed, so a walk in progress ends
        // here too.
        return S_OK;
    });
}

HRESULT SceneGraph::PickNote(FLOAT* pOfView, DOUBLE* trans2Screen, FLOAT xScreen, FLOAT yScreen,
                             FLOAT diagonal, LONG resY, LONG intXScreen, LONG intYScreen,
                             LONG* picked, FLOAT* pPicked, LONG* notePicked, LONG* pickedCode,
                             LONG* errCode) {
    return Guarded([&]() -> HRESULT {
        if (pOfView == nullptr || trans2Screen == nullptr || picked == nullptr ||
            pPicked == nullptr || notePicked == nullptr || pickedCode == nullptr ||
            errCode == nullptr) {
            return E_POINTER;
        }
        *picked = 0;
        ZelTransform worldToScreen;
        // The matrix of doubles becomes the transform each note's Pick tests against. On a miss,
        // only picked and errCode are written.
        worldToScreen.SetMatrix(trans2Screen);
        const ZelPoint eye(pOfView[0], pOfView[1], pOfView[2]);

        // Nearest arrow point to the eye wins, by the rule of every pick: among equal distances the
        // newest note stays.
        const ZelCallOutGO* best = nullptr;
        int bestCode = -1;
        float bestDistance = ZelBasicElement::kNoHit;
        ForEachNote(m_notes, [&](const ZelCallOutGO& n) {
            const int code =
                n.Pick(worldToScreen, xScreen, yScreen, diagonal, resY, intXScreen, intYScreen);
            // A negative code from Pick means this note was not hit. Any other code is passed back
            // as pickedCode if the note wins.
            if (code < 0) {
                return;
            }
            // The distance runs from the eye to the note's arrow point, whatever part of the note
            // Pick reported.
            const float distance = eye.Distance(n.arrow);
            if (ZelBasicElement::IsNearerHit(distance, bestDistance)) {
                best = &n;
                bestCode = code;
                bestDistance = distance;
            }
        });
        // errCode is 1 whether or not a note was hit; picked tells the two cases apart.
        if (best != nullptr) {
            *picked = 1;
            pPicked[0] = best->arrow.x;
            pPicked[1] = best->arrow.y;
            pPicked[2] = best->arrow.z;
            *notePicked = best->noteId;
            *pickedCode = bestCode;
        }
        *errCode = 1;
        return S_OK;
    });
}

HRESULT SceneGraph::SetNoteMessage(LONG noteID, BSTR msg, LONG* errCode) {
    // The conversion runs inside change. If it throws, the note keeps its old message and errCode
    // is not written.
    return WithNote(m_notes, noteID, errCode,
                    [&](ZelCallOutGO& n) { n.SetMessage(kx::BstrToCp1252(msg)); });
}

HRESULT SceneGraph::SetNoteText(LONG noteID, BSTR text, LONG* errCode) {
    return WithNote(m_notes, noteID, errCode,
                    [&](ZelCallOutGO& n) { n.SetText(kx::BstrToCp1252(text)); });
}

HRESULT SceneGraph::SetNoteURL(LONG noteID, BSTR URL, LONG* errCode) {
    return WithNote(m_notes, noteID, errCode,
                    [&](ZelCallOutGO& n) { n.SetURL(kx::BstrToCp1252(URL)); });
}

HRESULT SceneGraph::SetNoteArrowPosition(LONG noteID, FLOAT* arrowCoord, LONG* errCode) {
    // A null coordinate array is refused before the lookup, leaving errCode unwritten.
    if (arrowCoord == nullptr) {
        return E_POINTER;
    }
    return WithNote(m_notes, noteID, errCode, [&](ZelCallOutGO& n) {
        n.SetArrowPosition(arrowCoord[0], arrowCoord[1], arrowCoord[2]);
    });
}

HRESULT SceneGraph::SetNoteTextPosition(LONG noteID, FLOAT* txtCoord, LONG* errCode) {
    if (txtCoord == nullptr) {
        return E_POINTER;
    }
    return WithNote(m_notes, noteID, errCode, [&](ZelCallOutGO& n) {
        n.SetTextPosition(txtCoord[0], txtCoord[1], txtCoord[2]);
    });
}

HRESULT SceneGraph::SetNoteTextColor(LONG noteID, ULONG color, LONG* errCode) {
    // The colour is stored as given, with no check of its format.
    return WithNote(m_notes, noteID, errCode, [&](ZelCallOutGO& n) { n.textColor = color; });
}

HRESULT SceneGraph::SetNoteFont(LONG noteID, tagZELLOGFONT font, LONG* errCode) {
    // Font arrives by value and is handed to the note.
    return WithNote(m_notes, noteID, errCode, [&](ZelCallOutGO& n) { n.SetFont(font); });
}

HRESULT SceneGraph::SetNoteUsername(LONG noteID, BSTR usrName, LONG* errCode) {
    return WithNote(m_notes, noteID, errCode,
                    [&](ZelCallOutGO& n) { n.SetUserName(kx::BstrToCp1252(usrName)); });
}

HRESULT SceneGraph::SetNoteLastModifiedToNow(LONG noteID, LONG* errCode) {
    return WithNote(m_notes, noteID, errCode, [](ZelCallOutGO& n) { n.SetLastModifiedToNow(); });
}

HRESULT SceneGraph::SetNoteDimXDimY(LONG noteID, LONG dimX, LONG dimY, LONG* errCode) {
    return WithNote(m_notes, noteID, errCode, [&](ZelCallOutGO& n) {
        // A negative size means "unchanged": the viewer may report one side alone.
        if (dimX >= 0) {
            // For example, (120, -1) sets the width to 120 and keeps the height. Zero counts as a
            // size.
            n.labelWidth = dimX;
        }
        if (dimY >= 0) {
            n.labelHeight = dimY;
        }
    });
}

HRESULT SceneGraph::EnableNoteCrossSection(LONG noteID, LONG status, LONG* errCode) {
    // The same all-notes rule as SetNoteVisibility, applied to the section flag.
    if (errCode != nullptr && noteID == AllNotesID) {
        ForEachNote(m_notes, [&](ZelCallOutGO& n) { n.sectionFlag = status; });
        *errCode = 1;
        return S_OK;
    }
    return WithNote(m_notes, noteID, errCode, [&](ZelCallOutGO& n) { n.sectionFlag = status; });
}

void SceneGraph::SetNotesPlane(const ZelPoint& point, const ZelVector& normal) {
    // The normal is made a unit vector once and shared by every note. Each note gets the plane
    // whatever its section flag, and nothing is reported back from here.
    const ZelUnitVector unit(normal);
    for (POSITION pos = m_notes.GetHeadPosition(); pos != nullptr;) {
        static_cast<ZelCallOutGO*>(m_notes.GetNext(pos))->SetPlane(point, unit);
    }
}
