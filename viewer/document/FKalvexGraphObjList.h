// The document's list of annotation objects: a singly linked chain of cells, each owning one
// object, with a shared walk cursor; the drawing passes the frame runs over it; its record.
//
// Record: the head cell as an object, then the tail cell as an object (a reference to the last
// cell, or null for an empty list). A cell's record is its object followed by the next cell (or
// null). The list writes and reads the next cells itself, one after another, so a long chain is
// never handled by recursion; the bytes are those of the nested form.
#pragma once

#include "viewer/document/FKalvexGraphicObject.h"

#include <cstdio>

class FKalvexDimension;
class LabelDC;

// Whether `object` is a dimension, the kind the list draws, finds and deletes apart.
bool IsDimension(const FKalvexGraphicObject* object);

class FKalvexGraphObjListItem : public CObject {
    DECLARE_SERIAL(FKalvexGraphObjListItem)
public:
    FKalvexGraphObjListItem() = default;
    explicit FKalvexGraphObjListItem(FKalvexGraphicObject* object) : m_pObject(object) {}
    // Deletes the object; the next cell is the list's to delete.
    ~FKalvexGraphObjListItem() override;
    FKalvexGraphObjListItem(const FKalvexGraphObjListItem&) = delete;
    FKalvexGraphObjListItem& operator=(const FKalvexGraphObjListItem&) = delete;

    // The cell's object only: the list handles m_pNext (see the file comment). Reading refuses
    // a null object and an object that appeared earlier in the archive.
    void Serialize(CArchive& ar) override;

    FKalvexGraphicObject* m_pObject = nullptr; // owned
    FKalvexGraphObjListItem* m_pNext = nullptr;
};

class FKalvexGraphObjList : public CObject {
    DECLARE_SERIAL(FKalvexGraphObjList)
public:
    FKalvexGraphObjList() = default;
    // Deletes the cells but not their objects: the owner calls DeleteAll for those.
    ~FKalvexGraphObjList() override;
    FKalvexGraphObjList(const FKalvexGraphObjList&) = delete;
    FKalvexGraphObjList& operator=(const FKalvexGraphObjList&) = delete;

    void AddHead(FKalvexGraphicObject* object);
    void AddTail(FKalvexGraphicObject* object);
    // AddTail of every object of `other`, in its order; `other` still holds them.
    void AppendList(FKalvexGraphObjList* other);
    // Unlinks the cell holding `object` (first match) and deletes cell and object.
    void Remove(FKalvexGraphicObject* object);
    void DeleteAll();
    void DeleteAllDimensions();
    void DeleteDimension(int number);
    FKalvexDimension* FindDimension(int number);
    // Keeps nothing: dimension rows cannot be renamed, and no operation sets m_strName.
    void RenameDimension(int number, const std::string& name);
    int HasDimensions();
    int GetCount();
    void WalkAll();
    FKalvexBoundBox GetBoundBox();
    // Empties the list without deleting the objects (a list that handed them on).
    void DetachAll();

    // Drawing passes (the caller's OpenGL context is current).
    void DrawObjects(double cameraDistance);
    void DrawDimensions(double cameraDistance);
    void DrawFast();
    void DrawLabels(LabelDC* dc, double cameraDistance, int viewType);
    void WriteVRML(std::FILE* file);

    void Serialize(CArchive& ar) override;

    FKalvexGraphObjListItem* m_pHead = nullptr;
    FKalvexGraphObjListItem* m_pTail = nullptr;
    FKalvexGraphObjListItem* m_pCursor = nullptr;

private:
    void ReadChain(CArchive& ar);
    void FreeCells(bool deleteObjects);
};

// The vertex-marker step of one object during a drawing pass.
void DrawObjectVertexMarkers(FKalvexGraphicObject* object);
