// Trees far deeper than any reader accepts, as a client can build them: removing them, in part
// or whole, takes no recursion, so no depth runs the stack out.
#include "nodes/ZelAssembly.h"
#include "server/SceneGraph.h"

#include <gtest/gtest.h>

namespace {

class ChainSceneGraph : public SceneGraph {
public:
    // A chain of `levels` assemblies below the root, built directly (through the methods, each
    // attach walks the chain up); the ids of its top and of its deepest node.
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
};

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
