// Finds a node of the scene tree, or the part that an instance in the tree holds, by its id
// without walking the tree. It answers exactly what the root's own walks answer
// (ZelAssembly::FindNode and FindPart): it holds the nodes reachable from the root and nothing
// else (not the pending nodes, not a subtree hung below a pending assembly), and where two nodes
// or two different parts in the tree share an id, the walk's order decides, so it walks.
//
// Its owner tells it of every change to the tree, before a node is deleted: a subtree that
// enters the tree or leaves it, a part set on an instance in the tree, and a tree cleared, read
// or renumbered (Reset). It owns nothing.
#pragma once

#include <cstdint>
#include <unordered_map>

class ZelAssembly;
class ZelAssemblyEntity;
class ZelPart;
class ZelPartInstance;

class ZelNodeIndex {
public:
    // Forgets everything and indexes the whole tree below `root` (the root included).
    void Reset(ZelAssembly* root);
    // `node` and everything below it have just entered the tree.
    void AddSubtree(ZelAssemblyEntity* node);
    // `node` and everything below it are about to leave the tree, or to be deleted.
    void RemoveSubtree(ZelAssemblyEntity* node);
    // An instance in the tree is about to hold `after` instead of `before` (either may be null).
    void ChangePart(ZelPart* before, ZelPart* after);

    // True when `node` is the root or lies below it.
    bool InTree(const ZelAssemblyEntity* node) const;

    // What m_root->FindNode(id) answers.
    ZelAssemblyEntity* FindNode(int32_t id) const;
    // What m_root->FindPart(partId) answers.
    ZelPart* FindPart(int32_t partId) const;

private:
    // The nodes with one id: the node when there is one, and how many there are. With more than
    // one, or after one of several left (node null), a lookup walks the tree.
    struct NodeEntry {
        ZelAssemblyEntity* node = nullptr;
        uint32_t count = 0;
    };
    // The parts with one id that instances in the tree hold: the part, how many instances hold
    // it, and whether a second, different part with the same id is held too (then lookups walk).
    struct PartEntry {
        ZelPart* part = nullptr;
        uint32_t holders = 0;
        bool shared = false;
    };

    void Add(ZelAssemblyEntity* node);
    void Remove(ZelAssemblyEntity* node);
    void AddHolder(ZelPart* part);
    void RemoveHolder(ZelPart* part);
    template <class F> static void ForEachInSubtree(ZelAssemblyEntity* node, F f);

    ZelAssembly* m_root = nullptr;
    mutable std::unordered_map<int32_t, NodeEntry> m_nodes;
    std::unordered_map<int32_t, PartEntry> m_parts;
};
