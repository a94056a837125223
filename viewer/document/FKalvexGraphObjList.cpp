// The annotation object list: its cells, the list operations and the record.
#include "viewer/document/FKalvexGraphObjList.h"

#include "viewer/document/FKalvexDimension.h"

#include <unordered_set>

IMPLEMENT_SERIAL(FKalvexGraphObjListItem, CObject, 0)
IMPLEMENT_SERIAL(FKalvexGraphObjList, CObject, 0)

FKalvexGraphObjListItem::~FKalvexGraphObjListItem() {
    delete m_pObject;
}

void FKalvexGraphObjListItem::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteObject(m_pObject);
        return;
    }
    const DWORD mark = ar.GetMapCount();
    CObject* object = ar.ReadObject(RUNTIME_CLASS(FKalvexGraphicObject));
    if (!object)
        throw CArchiveException(CArchiveException::badClass, "a list cell without an object");
    if (!ar.IsLoadedSince(object, mark))
        throw CArchiveException(CArchiveException::badIndex,
                                "an annotation object held by two list cells");
    m_pObject = static_cast<FKalvexGraphicObject*>(object);
}

FKalvexGraphObjList::~FKalvexGraphObjList() {
    FreeCells(false);
}

void FKalvexGraphObjList::FreeCells(bool deleteObjects) {
    FKalvexGraphObjListItem* cell = m_pHead;
    while (cell) {
        FKalvexGraphObjListItem* next = cell->m_pNext;
        if (!deleteObjects)
            cell->m_pObject = nullptr;
        delete cell;
        cell = next;
    }
    m_pHead = m_pTail = m_pCursor = nullptr;
}

void FKalvexGraphObjList::AddHead(FKalvexGraphicObject* object) {
    auto* cell = new FKalvexGraphObjListItem(object);
    if (!m_pHead) {
        m_pHead = m_pTail = m_pCursor = cell;
        return;
    }
    cell->m_pNext = m_pHead;
    m_pHead = cell;
}

void FKalvexGraphObjList::AddTail(FKalvexGraphicObject* object) {
    auto* cell = new FKalvexGraphObjListItem(object);
    if (!m_pHead) {
        m_pHead = m_pTail = m_pCursor = cell;
        return;
    }
    m_pTail->m_pNext = cell;
    m_pTail = cell;
}

void FKalvexGraphObjList::AppendList(FKalvexGraphObjList* other) {
    for (other->m_pCursor = other->m_pHead; other->m_pCursor;
         other->m_pCursor = other->m_pCursor->m_pNext)
        AddTail(other->m_pCursor->m_pObject);
}

void FKalvexGraphObjList::Remove(FKalvexGraphicObject* object) {
    if (!m_pHead)
        return;
    if (m_pHead->m_pObject == object) {
        FKalvexGraphObjListItem* old = m_pHead;
        m_pHead = old->m_pNext;
        if (!m_pHead)
            m_pTail = nullptr;
        m_pCursor = nullptr;
        delete old;
        return;
    }
    for (m_pCursor = m_pHead; m_pCursor->m_pNext; m_pCursor = m_pCursor->m_pNext) {
        FKalvexGraphObjListItem* cell = m_pCursor->m_pNext;
        if (cell->m_pObject != object)
            continue;
        m_pCursor->m_pNext = cell->m_pNext;
        if (cell == m_pTail)
            m_pTail = m_pCursor;
        delete cell;
        return; // the cursor stays on the predecessor
    }
    m_pCursor = nullptr;
}

void FKalvexGraphObjList::DeleteAll() {
    FreeCells(true);
}

void FKalvexGraphObjList::DetachAll() {
    FreeCells(false);
}

bool IsDimension(const FKalvexGraphicObject* object) {
    return object->IsKindOf(RUNTIME_CLASS(FKalvexDimension));
}

void FKalvexGraphObjList::DeleteAllDimensions() {
    // One pass that unlinks every dimension: the same result as removing the first dimension
    // until none is left, without walking the list again for each one.
    FKalvexGraphObjListItem** link = &m_pHead;
    FKalvexGraphObjListItem* last = nullptr;
    while (*link) {
        FKalvexGraphObjListItem* cell = *link;
        if (IsDimension(cell->m_pObject)) {
            *link = cell->m_pNext;
            delete cell;
        } else {
            last = cell;
            link = &cell->m_pNext;
        }
    }
    m_pTail = last;
    m_pCursor = nullptr;
}

FKalvexDimension* FKalvexGraphObjList::FindDimension(int number) {
    for (m_pCursor = m_pHead; m_pCursor; m_pCursor = m_pCursor->m_pNext) {
        FKalvexGraphicObject* object = m_pCursor->m_pObject;
        if (IsDimension(object) && static_cast<FKalvexDimension*>(object)->m_nNumber == number)
            return static_cast<FKalvexDimension*>(object);
    }
    return nullptr;
}

void FKalvexGraphObjList::DeleteDimension(int number) {
    if (FKalvexDimension* dimension = FindDimension(number))
        Remove(dimension);
}

void FKalvexGraphObjList::RenameDimension(int, const std::string&) {}

int FKalvexGraphObjList::HasDimensions() {
    for (m_pCursor = m_pHead; m_pCursor; m_pCursor = m_pCursor->m_pNext)
        if (IsDimension(m_pCursor->m_pObject)) {
            m_pCursor = nullptr;
            return 1;
        }
    return 0;
}

int FKalvexGraphObjList::GetCount() {
    int count = 0;
    for (m_pCursor = m_pHead; m_pCursor; m_pCursor = m_pCursor->m_pNext)
        ++count;
    return count;
}

void FKalvexGraphObjList::WalkAll() {
    for (m_pCursor = m_pHead; m_pCursor; m_pCursor = m_pCursor->m_pNext) {
    }
}

FKalvexBoundBox FKalvexGraphObjList::GetBoundBox() {
    FKalvexBoundBox box;
    if (!m_pHead)
        return box;
    box = m_pHead->m_pObject->GetBoundBox();
    for (m_pCursor = m_pHead->m_pNext; m_pCursor; m_pCursor = m_pCursor->m_pNext) {
        const FKalvexBoundBox b = m_pCursor->m_pObject->GetBoundBox();
        if (b.m_dXMin < box.m_dXMin)
            box.m_dXMin = b.m_dXMin;
        if (b.m_dYMin < box.m_dYMin)
            box.m_dYMin = b.m_dYMin;
        if (b.m_dZMin < box.m_dZMin)
            box.m_dZMin = b.m_dZMin;
        if (b.m_dXMax > box.m_dXMax)
            box.m_dXMax = b.m_dXMax;
        if (b.m_dYMax > box.m_dYMax)
            box.m_dYMax = b.m_dYMax;
        if (b.m_dZMax > box.m_dZMax)
            box.m_dZMax = b.m_dZMax;
    }
    return box;
}

void FKalvexGraphObjList::WriteVRML(std::FILE* file) {
    for (m_pCursor = m_pHead; m_pCursor; m_pCursor = m_pCursor->m_pNext)
        m_pCursor->m_pObject->WriteVRML(file);
}

void FKalvexGraphObjList::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // Each cell's record is its object; the next cell follows it, or null after the last.
        ar.WriteObject(m_pHead);
        for (FKalvexGraphObjListItem* cell = m_pHead; cell; cell = cell->m_pNext)
            ar.WriteObject(cell->m_pNext);
        ar.WriteObject(m_pTail);
        return;
    }
    ReadChain(ar);
}

// Reads the chain; the list then holds exactly the objects read (those it held before are
// deleted). Every cell must be new (no cycle, no cell twice) and the tail must name the last
// cell read; on any failure the cells read so far are deleted with their objects and the list
// is as it was.
void FKalvexGraphObjList::ReadChain(CArchive& ar) {
    FKalvexGraphObjListItem* first = nullptr;
    FKalvexGraphObjListItem* last = nullptr;
    try {
        for (;;) {
            const DWORD mark = ar.GetMapCount();
            auto* cell = ar.ReadObjectAs<FKalvexGraphObjListItem>();
            if (!cell)
                break;
            if (!ar.IsLoadedSince(cell, mark))
                throw CArchiveException(CArchiveException::badIndex,
                                        "the list's cell chain returns to an earlier cell");
            (last ? last->m_pNext : first) = cell;
            last = cell;
        }
        const DWORD mark = ar.GetMapCount();
        auto* tail = ar.ReadObjectAs<FKalvexGraphObjListItem>();
        if (tail != last) {
            if (tail && ar.IsLoadedSince(tail, mark))
                delete tail;
            throw CArchiveException(CArchiveException::badIndex,
                                    "the list's tail is not the last cell of its chain");
        }
    } catch (...) {
        while (first) {
            FKalvexGraphObjListItem* next = first->m_pNext;
            delete first;
            first = next;
        }
        throw;
    }
    DeleteAll();
    m_pHead = first;
    m_pTail = last;
    m_pCursor = nullptr;
}
