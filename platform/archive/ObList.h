// CObList: a doubly linked list of object pointers (not owned) with the framework's POSITION
// walk and Serialize (the count, then each object; loading appends).
#pragma once

#include "platform/archive/Object.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct CObListNode;
using POSITION = CObListNode*;

class CObList : public CObject {
    DECLARE_SERIAL(CObList)
public:
    explicit CObList(int blockSize = 10);
    ~CObList() override;
    CObList(const CObList&) = delete;
    CObList& operator=(const CObList&) = delete;

    int GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    // Grows with every change of the list's entries or their order, so that a caller holding a
    // copy of the entries can tell whether it still matches.
    uint64_t GetChangeCount() const { return m_changes; }
    CObject* GetHead() const;
    CObject* GetTail() const;
    POSITION AddHead(CObject* ob);
    POSITION AddTail(CObject* ob);
    CObject* RemoveHead();
    CObject* RemoveTail();
    void RemoveAt(POSITION pos);
    void RemoveAll();
    POSITION GetHeadPosition() const;
    POSITION GetTailPosition() const;
    // Returns the object at pos and moves pos to the next entry (null after the tail).
    CObject* GetNext(POSITION& pos) const;
    CObject* GetPrev(POSITION& pos) const;
    CObject* GetAt(POSITION pos) const;
    void SetAt(POSITION pos, CObject* ob);
    POSITION Find(CObject* ob, POSITION startAfter = nullptr) const;
    POSITION FindIndex(int index) const;
    // Makes room for `more` entries about to be added (a list read with its count): a list
    // without that much room left gets a block of that size, up to the largest block size, so
    // a short list takes one allocation and a long one starts with large blocks.
    void Reserve(size_t more);

    void Serialize(CArchive& ar) override;

private:
    CObListNode* NewNode(CObListNode* next, CObListNode* prev, CObject* ob);
    void FreeNode(CObListNode* node);
    void AddBlock(size_t nodes);
    void FreeBlocks();

    CObListNode* m_head = nullptr;
    CObListNode* m_tail = nullptr;
    int m_count = 0;
    uint64_t m_changes = 0;
    // Nodes come from blocks, so a long list lies side by side in memory. The first block holds
    // m_blockSize nodes and each further one twice as many as the one before (m_nextBlockSize),
    // up to a limit: a long list then takes few allocations. Released nodes are used again
    // first; then the newest block's nodes never handed out, from m_fresh up to m_freshEnd.
    int m_blockSize;
    CObListNode* m_free = nullptr;
    CObListNode* m_fresh = nullptr;
    CObListNode* m_freshEnd = nullptr;
    size_t m_nextBlockSize = 0;
    std::vector<std::unique_ptr<CObListNode[]>> m_blocks;
};
