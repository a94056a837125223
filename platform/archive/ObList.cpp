// CObList: nodes from growing blocks, the POSITION walk and Serialize.
#include "platform/archive/ObList.h"

#include "platform/archive/Archive.h"

#include <algorithm>
#include <string>
#include <unordered_map>

struct CObListNode {
    CObListNode* next;
    CObListNode* prev;
    CObject* data;
};

IMPLEMENT_SERIAL(CObList, CObject, 0)

CObList::CObList(int blockSize) : m_blockSize(blockSize > 0 ? blockSize : 10) {}

// Under AddressSanitizer every node is its own allocation, so a use after removal is caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kNodesInBlocks = false;
#else
constexpr bool kNodesInBlocks = true;
#endif

// The most nodes a block grows to: 4096 nodes is 96 KB, small enough for the allocator to keep
// for the next list once freed rather than hand back to the system and fault in again.
constexpr size_t kMaxBlockNodes = 4096;

void CObList::AddBlock(size_t nodes) {
    m_blocks.push_back(std::make_unique_for_overwrite<CObListNode[]>(nodes));
    m_fresh = m_blocks.back().get();
    m_freshEnd = m_fresh + nodes;
    m_nextBlockSize = std::min(2 * nodes, std::max(kMaxBlockNodes, nodes));
}

CObListNode* CObList::NewNode(CObListNode* next, CObListNode* prev, CObject* ob) {
    if (!kNodesInBlocks) {
        return new CObListNode{next, prev, ob};
    }
    CObListNode* node = m_free;
    if (node != nullptr) {
        m_free = node->next;
    } else {
        if (m_fresh == m_freshEnd) {
            AddBlock(std::max(m_nextBlockSize, static_cast<size_t>(m_blockSize)));
        }
        node = m_fresh++;
    }
    *node = CObListNode{next, prev, ob};
    return node;
}

void CObList::Reserve(size_t more) {
    more = std::min(more, std::max(kMaxBlockNodes, static_cast<size_t>(m_blockSize)));
    if (!kNodesInBlocks || more <= static_cast<size_t>(m_freshEnd - m_fresh)) {
        return;
    }
    AddBlock(more);
}

void CObList::FreeNode(CObListNode* node) {
    if (!kNodesInBlocks) {
        delete node;
        return;
    }
    node->next = m_free;
    m_free = node;
}

void CObList::FreeBlocks() {
    m_blocks.clear();
    m_free = m_fresh = m_freshEnd = nullptr;
    m_nextBlockSize = 0;
}

namespace {

// Lists read inside lists nest no deeper than this, so a hostile archive cannot run the reader
// out of stack.
constexpr int kMaxReadNesting = 256;

// The list reads under way on this thread, and for each list read to its end inside them, the
// entries it made (new objects, not references): if an enclosing read fails, it deletes what
// it made and, through the lists among them, what they made. Forgotten when the outermost read
// ends.
struct ListReads {
    int depth = 0;
    std::unordered_map<const CObList*, std::vector<CObject*>> made;
};
thread_local ListReads t_reads;

class ListReadScope {
public:
    explicit ListReadScope(const CObList* list) {
        if (t_reads.depth == kMaxReadNesting) {
            throw CArchiveException(CArchiveException::badIndex,
                                    "lists nested deeper than " + std::to_string(kMaxReadNesting) +
                                        " levels");
        }
        ++t_reads.depth;
        t_reads.made.erase(list);
    }
    ~ListReadScope() {
        if (--t_reads.depth == 0) {
            t_reads.made.clear();
        }
    }
    ListReadScope(const ListReadScope&) = delete;
    ListReadScope& operator=(const ListReadScope&) = delete;
};

// Deletes `objects` and, for each that is a list read inside the failed read, what that list
// made, without recursion.
void DeleteMade(std::vector<CObject*> objects) {
    while (!objects.empty()) {
        CObject* ob = objects.back();
        objects.pop_back();
        if (ob->IsKindOf(RUNTIME_CLASS(CObList))) {
            if (auto inner = t_reads.made.find(static_cast<const CObList*>(ob));
                inner != t_reads.made.end()) {
                std::vector<CObject*> more = std::move(inner->second);
                t_reads.made.erase(inner);
                objects.insert(objects.end(), more.begin(), more.end());
            }
        }
        delete ob;
    }
}

} // namespace

CObList::~CObList() {
    RemoveAll();
    if (!t_reads.made.empty()) {
        t_reads.made.erase(this);
    }
}

CObject* CObList::GetHead() const {
    return m_head ? m_head->data : nullptr;
}

CObject* CObList::GetTail() const {
    return m_tail ? m_tail->data : nullptr;
}

POSITION CObList::AddHead(CObject* ob) {
    auto* node = NewNode(m_head, nullptr, ob);
    if (m_head)
        m_head->prev = node;
    else
        m_tail = node;
    m_head = node;
    ++m_count;
    ++m_changes;
    return node;
}

POSITION CObList::AddTail(CObject* ob) {
    auto* node = NewNode(nullptr, m_tail, ob);
    if (m_tail)
        m_tail->next = node;
    else
        m_head = node;
    m_tail = node;
    ++m_count;
    ++m_changes;
    return node;
}

CObject* CObList::RemoveHead() {
    if (!m_head)
        return nullptr;
    CObject* ob = m_head->data;
    RemoveAt(m_head);
    return ob;
}

CObject* CObList::RemoveTail() {
    if (!m_tail)
        return nullptr;
    CObject* ob = m_tail->data;
    RemoveAt(m_tail);
    return ob;
}

void CObList::RemoveAt(POSITION pos) {
    if (!pos)
        return;
    if (pos->prev)
        pos->prev->next = pos->next;
    else
        m_head = pos->next;
    if (pos->next)
        pos->next->prev = pos->prev;
    else
        m_tail = pos->prev;
    FreeNode(pos);
    ++m_changes;
    // An emptied list gives its blocks back, as clearing it would.
    if (--m_count == 0) {
        FreeBlocks();
    }
}

void CObList::RemoveAll() {
    if (!kNodesInBlocks) {
        for (CObListNode* node = m_head; node != nullptr;) {
            CObListNode* next = node->next;
            delete node;
            node = next;
        }
    }
    FreeBlocks();
    m_head = m_tail = nullptr;
    m_count = 0;
    ++m_changes;
}

POSITION CObList::GetHeadPosition() const {
    return m_head;
}

POSITION CObList::GetTailPosition() const {
    return m_tail;
}

CObject* CObList::GetNext(POSITION& pos) const {
    if (!pos)
        return nullptr;
    CObject* ob = pos->data;
    pos = pos->next;
    return ob;
}

CObject* CObList::GetPrev(POSITION& pos) const {
    if (!pos)
        return nullptr;
    CObject* ob = pos->data;
    pos = pos->prev;
    return ob;
}

CObject* CObList::GetAt(POSITION pos) const {
    return pos ? pos->data : nullptr;
}

void CObList::SetAt(POSITION pos, CObject* ob) {
    if (pos) {
        pos->data = ob;
        ++m_changes;
    }
}

POSITION CObList::Find(CObject* ob, POSITION startAfter) const {
    for (CObListNode* node = startAfter ? startAfter->next : m_head; node; node = node->next) {
        if (node->data == ob)
            return node;
    }
    return nullptr;
}

POSITION CObList::FindIndex(int index) const {
    if (index < 0 || index >= m_count)
        return nullptr;
    CObListNode* node = m_head;
    while (index-- > 0)
        node = node->next;
    return node;
}

void CObList::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD>(m_count));
        for (CObListNode* node = m_head; node; node = node->next)
            ar.WriteObject(node->data);
        return;
    }
    const ListReadScope scope(this);
    DWORD count = ar.ReadCount();
    // Every entry takes at least its two-byte tag.
    ar.EnsureRemaining(count, 2);
    // The list owns nothing, so a read that fails part way takes back what it added and deletes
    // what it made: the list is as it was, and nothing read is lost track of.
    std::vector<CObject*> made;
    DWORD added = 0;
    try {
        for (; added < count; ++added) {
            const DWORD mark = ar.GetMapCount();
            CObject* ob = ar.ReadObject(nullptr);
            AddTail(ob);
            if (ob != nullptr && ar.IsLoadedSince(ob, mark)) {
                made.push_back(ob);
            }
        }
    } catch (...) {
        for (DWORD i = 0; i < added; ++i) {
            RemoveTail();
        }
        DeleteMade(std::move(made));
        throw;
    }
    if (t_reads.depth > 1 && !made.empty()) {
        t_reads.made[this] = std::move(made);
    }
}
