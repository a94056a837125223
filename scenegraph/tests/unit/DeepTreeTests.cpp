// Deep trees: the methods build nothing deeper than a saved scene holds, and a tree far deeper
// (as only code inside the library can make) is still removed, in part or whole, without
// recursion, so no depth runs the stack out.
#include "scenegraph/nodes/ZelAssembly.h"
#include "scenegraph/server/SceneGraph.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

class ChainSceneGraph : public SceneGraph {
public:
    // A chain of `levels` assemblies below the root, built directly; the ids of its top and of
    // its deepest node.
    std::pair<LONG, LONG> Chain(int levels) {
        ZelAssembly* parent = m_root;
        LONG top = 0;
        for (int i = 0; i < levels; ++i) {
            auto* node = new ZelAssembly;
            node->id = ++m_idCounter;
            parent->AddChild(node);
            parent = node;
            if (i == 0)
                top = node->id;
        }
        m_index.Reset(m_root);
        return {top, parent->id};
    }
    int Height() const { return m_root->SubtreeHeight(); }
    // A new assembly hung below `parent` through the methods: SetParent's answer and the id.
    std::pair<LONG, LONG> Attached(LONG parent) {
        LONG id = 0, err = 99;
        EXPECT_EQ(CreateAssembly(&id), S_OK);
        SetParent(id, parent, &err);
        return {err, id};
    }
};

TEST(DeepTree, TheMethodsBuildNothingDeeperThanASavedSceneHolds) {
    ChainSceneGraph sg;
    std::vector<LONG> chain{RootNodeID}; // chain[k]: the assembly k levels below the root
    for (int level = 1; level <= 255; ++level) {
        const auto [err, id] = sg.Attached(chain.back());
        ASSERT_EQ(err, 1) << "level " << level;
        chain.push_back(id);
    }
    EXPECT_EQ(sg.Attached(chain.back()).first, -3) << "level 256";
    // A branch of two levels moved below the chain: measured whole.
    const LONG branch = sg.Attached(RootNodeID).second;
    ASSERT_EQ(sg.Attached(branch).first, 1);
    struct Case {
        int parentLevel;
        LONG err;
    };
    for (const Case c : {Case{254, -3}, Case{253, 1}}) {
        LONG err = 99;
        sg.SetParent(branch, chain[static_cast<size_t>(c.parentLevel)], &err);
        EXPECT_EQ(err, c.err) << "below level " << c.parentLevel;
    }
    EXPECT_EQ(sg.Height(), 255);
}

TEST(DeepTree, AMillionDeepChainIsRemovedInPartOrWhole) {
    constexpr int kLevels = 1000000;
    ChainSceneGraph sg;
    const auto [top, deepest] = sg.Chain(kLevels);
    EXPECT_EQ(sg.Height(), kLevels);
    LONG err = 0;
    // The deepest node is found and taken out without a walk down to it.
    ASSERT_EQ(sg.Remove(deepest, &err), S_OK);
    EXPECT_EQ(sg.Height(), kLevels - 1);
    // The chain's top takes every node below it.
    ASSERT_EQ(sg.Remove(top, &err), S_OK);
    EXPECT_EQ(sg.Height(), 0);
    // Clearing from the root, which the scene's end shares, takes a chain just as well.
    sg.Chain(kLevels);
    ASSERT_EQ(sg.Remove(RootNodeID, &err), S_OK);
    EXPECT_EQ(sg.Height(), 0);
}

} // namespace
