/*
 * Keeps two id maps in step with the tree so lookups can skip the walk. Reset rebuilds them from
 * the root, while AddSubtree and RemoveSubtree visit a subtree through ForEachInSubtree. Those
 * visits count each node under its id and each part that an instance holds under its part id. A
 * lookup answers from a map entry when that entry names exactly one object. When ids collide it
 * falls back to the root's own walk, so the answer matches the walk's order.
 */
#include "scenegraph/nodes/ZelNodeIndex.h"

#include "scenegraph/nodes/ZelAssembly.h"
#include "scenegraph/nodes/ZelPart.h"
#include "scenegraph/nodes/ZelPartInstance.h"

#include <vector>

// Depth first with a stack of its own, so a deep tree costs no recursion.
template <class F> void ZelNodeIndex::ForEachInSubtree(ZelAssemblyEntity* node, F f) {
    // Children are pushed head to tail and popped tail first, so the visiting order is not the
    // tree's order; Add and Remove only count, so the order does not matter.
    std::vector<ZelAssemblyEntity*> stack{node};
    while (!stack.empty()) {
        ZelAssemblyEntity* n = stack.back();
        stack.pop_back();
        f(n);
        if (n->GetNodeType() != ZelAssemblyNode) {
            continue;
        }
        const CObList& children = static_cast<ZelAssembly*>(n)->Children();
        for (POSITION pos = children.GetHeadPosition(); pos != nullptr;) {
            stack.push_back(static_cast<ZelAssemblyEntity*>(children.GetNext(pos)));
        }
    }
}

void ZelNodeIndex::Reset(ZelAssembly* root) {
    m_root = root;
    // Swapped for empty maps rather than cleared: clear() keeps the bucket arrays, which for a
    // scene of a million nodes are megabytes that an emptied scene would hold for good.
    std::unordered_map<int32_t, NodeEntry>().swap(m_nodes);
    std::unordered_map<int32_t, PartEntry>().swap(m_parts);
    if (root != nullptr) {
        AddSubtree(root);
    }
}

void ZelNodeIndex::AddSubtree(ZelAssemblyEntity* node) {
    ForEachInSubtree(node, [this](ZelAssemblyEntity* n) { Add(n); });
}

void ZelNodeIndex::RemoveSubtree(ZelAssemblyEntity* node) {
    ForEachInSubtree(node, [this](ZelAssemblyEntity* n) { Remove(n); });
}

void ZelNodeIndex::ChangePart(ZelPart* before, ZelPart* after) {
    // With the same part on both sides, the holder counts are left as they are.
    if (before == after) {
        return;
    }
    RemoveHolder(before);
    AddHolder(after);
}

bool ZelNodeIndex::InTree(const ZelAssemblyEntity* node) const {
    for (const ZelAssemblyEntity* n = node; n != nullptr; n = n->parent) {
        if (n == m_root) {
            return true;
        }
    }
    return false;
}

void ZelNodeIndex::Add(ZelAssemblyEntity* node) {
    NodeEntry& e = m_nodes[node->id];
    // Only the first node with an id is remembered. For example, a second node with id 7 gives
    // count 2 and node null, so FindNode(7) walks the tree.
    e.node = e.count == 0 ? node : nullptr;
    ++e.count;
    if (node->GetNodeType() == ZelPartInstanceNode) {
        AddHolder(static_cast<ZelPartInstance*>(node)->GetPart());
    }
}

void ZelNodeIndex::Remove(ZelAssemblyEntity* node) {
    if (node->GetNodeType() == ZelPartInstanceNode) {
        RemoveHolder(static_cast<ZelPartInstance*>(node)->GetPart());
    }
    const auto it = m_nodes.find(node->id);
    if (it == m_nodes.end()) {
        return;
    }
    // For example, count 2 dropping to 1 leaves node null. The next FindNode walks once and caches
    // the survivor, because count is then 1.
    if (--it->second.count == 0) {
        m_nodes.erase(it);
    } else {
        // Which of the others is left is for the next lookup's walk to say.
        it->second.node = nullptr;
    }
}

void ZelNodeIndex::AddHolder(ZelPart* part) {
    if (part == nullptr) {
        return;
    }
    PartEntry& e = m_parts[part->partId];
    if (e.holders == 0) {
        e.part = part;
    } else if (e.part != part) {
        // Once set, shared stays set until the entry's holders drop to zero and it is erased, so
        // lookups keep walking until then.
        e.shared = true;
    }
    ++e.holders;
}

void ZelNodeIndex::RemoveHolder(ZelPart* part) {
    if (part == nullptr) {
        return;
    }
    const auto it = m_parts.find(part->partId);
    if (it != m_parts.end() && --it->second.holders == 0) {
        m_parts.erase(it);
    }
}

ZelAssemblyEntity* ZelNodeIndex::FindNode(int32_t id) const {
    const auto it = m_nodes.find(id);
    if (it == m_nodes.end()) {
        return nullptr;
    }
    // m_nodes is mutable, so this const lookup may cache what the walk found.
    NodeEntry& e = it->second;
    if (e.node != nullptr) {
        return e.node;
    }
    ZelAssemblyEntity* found = m_root->FindNode(id);
    // The result is cached only when the id is unique; with several nodes, the walk's pick could
    // change as the tree changes.
    if (e.count == 1) {
        e.node = found;
    }
    return found;
}

ZelPart* ZelNodeIndex::FindPart(int32_t partId) const {
    const auto it = m_parts.find(partId);
    if (it == m_parts.end()) {
        return nullptr;
    }
    // An unshared entry answers directly; a shared one defers to the walk so that the walk's order
    // decides.
    return it->second.shared ? m_root->FindPart(partId) : it->second.part;
}
