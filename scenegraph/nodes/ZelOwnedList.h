// Reading a list of objects that the reader comes to own: the framework's list record (the
// count, then each object), where every entry must be of one class and first met right there.
// A reference to an object read before would be owned twice, so it is the archive's
// bad-index error; an entry of another class is its bad-class error.
#pragma once

#include "platform/archive/Archive.h"
#include "platform/archive/ObList.h"

#include <string>

// Appends each entry to `into` as soon as it is read, so that whoever deletes `into`'s objects
// after a failure part way frees everything read.
inline void ReadOwnedList(CArchive& ar, CObList& into, const CRuntimeClass* cls) {
    const DWORD count = ar.ReadCount();
    ar.EnsureRemaining(count, 2); // every entry takes at least its tag
    for (DWORD i = 0; i < count; ++i) {
        const DWORD mark = ar.GetMapCount();
        CObject* ob = ar.ReadObject(cls);
        if (ob == nullptr || !ar.IsLoadedSince(ob, mark)) {
            throw CArchiveException(CArchiveException::badIndex,
                                    std::string(cls->m_lpszClassName) + " list reference");
        }
        try {
            into.AddTail(ob);
        } catch (...) {
            // Not yet in the list, so no one else would free it.
            delete ob;
            throw;
        }
    }
}
