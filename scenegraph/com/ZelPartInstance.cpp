/*
 * Implements the leaf node of the scene tree, which holds one shared ZelPart and keeps its use
 * count: SetPart and the destructor both go through LetPartGo, which deletes the part when the
 * count falls to zero. The recursive walks of the tree stop at this leaf.
 */
#include "ZelPartInstance.h"

#include "ZelPart.h"

#include <cstdlib>
#include <cstring>

IMPLEMENT_SERIAL(ZelPartInstance, ZelAssemblyEntity, 0)

ZelPartInstance::~ZelPartInstance() { LetPartGo(); }

void ZelPartInstance::LetPartGo() {
    if (m_part != nullptr && --m_part->useCount <= 0) {
        delete m_part;
    }
    m_part = nullptr;
}

void ZelPartInstance::SetPart(ZelPart* part) {
    if (part == m_part) {
        return;
    }
    LetPartGo();
    m_part = part;
    if (m_part != nullptr) {
        ++m_part->useCount;
    }
}

void ZelPartInstance::Serialize(CArchive& ar) {
    ZelAssemblyEntity::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteObject(m_part);
    } else {
        // The count travels in the part's own record.
        m_part = ar.ReadObjectAs<ZelPart>();
    }
}

// After a return of 1 the object has been deleted, so the caller must not touch it again.
int ZelPartInstance::RemoveById(int nodeId) {
    if (nodeId != id) {
        return 0;
    }
    delete this;
    return 1;
}

ZelAssemblyEntity* ZelPartInstance::FindNode(int nodeId) { return nodeId == id ? this : nullptr; }

ZelPart* ZelPartInstance::FindPart(int partId) {
    return m_part != nullptr && m_part->partId == partId ? m_part : nullptr;
}

int ZelPartInstance::GetNodeType() { return 1; }

ZelAssemblyEntity* ZelPartInstance::AccumulateTransform(int nodeId, ZelTransform& t) {
    if (nodeId == id) {
        for (ZelAssemblyEntity* a = parent; a != nullptr; a = a->parent) {
            t.Multiply(a->nodeTransform);
        }
    }
    return this;
}

int ZelPartInstance::CountPartInstances() { return 1; }

void ZelPartInstance::ResetMarks() {
    if (m_part != nullptr) {
        m_part->visitedMark = 0;
    }
}

// Example: counter 4 gives the instance id 5 and its part 6; a part shared by several instances
// keeps the number from the last one renumbered.
void ZelPartInstance::RenumberIds(int& counter) {
    id = ++counter;
    if (m_part != nullptr) {
        m_part->partId = ++counter;
    }
}

// The name is added only when not already listed; list must have room for one more pointer, and a
// failed malloc leaves count unchanged.
void ZelPartInstance::CollectUserNames(char** list, int& count) {
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(list[i], userName.c_str()) == 0) {
            return;
        }
    }
    list[count] = static_cast<char*>(std::malloc(userName.size() + 1));
    if (list[count] != nullptr) {
        std::memcpy(list[count], userName.c_str(), userName.size() + 1);
        ++count;
    }
}
