// The server's node index against the root's own walks: after any sequence of tree operations,
// a lookup by id through the index answers what the walk answers.
#include "scenegraph/nodes/ZelPart.h"
#include "scenegraph/nodes/ZelPartInstance.h"
#include "scenegraph/server/SceneGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

class IndexedSceneGraph : public SceneGraph {
public:
    // Every id up to the counter and a little beyond, looked up both ways.
    void ExpectIndexMatchesWalk(const char* after) {
        for (LONG id = -1; id <= m_idCounter + 2; ++id) {
            ExpectIdMatches(id, after);
        }
    }
    void ExpectIdMatches(LONG id, const char* after) {
        ASSERT_EQ(m_index.FindNode(id), m_root->FindNode(id))
            << "node " << id << " after " << after;
        ASSERT_EQ(m_index.FindPart(id), m_root->FindPart(id))
            << "part " << id << " after " << after;
    }
    LONG Counter() const { return m_idCounter; }
    // Gives a node of the tree another node's id, the way a damaged or merged tree could.
    void GiveId(LONG from, LONG to) {
        m_root->FindNode(from)->id = to;
        m_index.Reset(m_root);
    }
};

LONG Created(HRESULT (SceneGraph::*create)(LONG*), SceneGraph& sg) {
    LONG id = -1;
    EXPECT_EQ((sg.*create)(&id), S_OK);
    return id;
}

TEST(NodeIndex, AnswersAsTheWalkAfterRandomTreeOperations) {
    IndexedSceneGraph sg;
    std::mt19937 random(20261214);
    // Ids of each kind as created (removed ones stay in: asking for them must fail alike).
    std::vector<LONG> assemblies{RootNodeID}, instances, parts;
    // Mostly one of the newest, which are the likeliest to be alive.
    auto pick = [&](const std::vector<LONG>& ids, size_t from = 0) {
        if (ids.size() <= from) {
            return sg.Counter() + 1;
        }
        size_t lo = from;
        if (std::bernoulli_distribution(0.7)(random)) {
            lo = std::max(from, ids.size() > 8 ? ids.size() - 8 : 0);
        }
        return ids[std::uniform_int_distribution<size_t>(lo, ids.size() - 1)(random)];
    };
    auto anyNode = [&] {
        return std::bernoulli_distribution(0.5)(random) ? pick(assemblies, 1) : pick(instances);
    };
    auto anyParent = [&] {
        return std::bernoulli_distribution(0.2)(random) ? RootNodeID : pick(assemblies);
    };
    const char* names[] = {"CreateAssembly", "CreatePartInstance", "CreatePart",
                           "SetPart",        "SetParent",          "Remove",
                           "ResetSceneGraph"};
    for (int step = 0; step < 3000; ++step) {
        const int op = std::discrete_distribution<int>({3, 4, 3, 6, 12, 1, 0.05})(random);
        LONG err = 0;
        LONG touched = RootNodeID;
        switch (op) {
        case 0:
            // A new node is pending until it is hung in, and the next creation of its kind
            // deletes it, so most are hung in at once, the way a translator builds.
            assemblies.push_back(Created(&SceneGraph::CreateAssembly, sg));
            if (std::bernoulli_distribution(0.8)(random)) {
                sg.SetParent(assemblies.back(), anyParent(), &err);
            }
            break;
        case 1:
            instances.push_back(Created(&SceneGraph::CreatePartInstance, sg));
            if (std::bernoulli_distribution(0.8)(random)) {
                sg.SetPart(instances.back(), pick(parts), &err);
                sg.SetParent(instances.back(), anyParent(), &err);
            }
            break;
        case 2:
            parts.push_back(Created(&SceneGraph::CreatePart, sg));
            break;
        case 3:
            sg.SetPart(pick(instances), pick(parts), &err);
            break;
        case 4:
            sg.SetParent(anyNode(), anyParent(), &err);
            break;
        case 5:
            touched = anyNode();
            sg.Remove(touched, &err);
            break;
        default:
            sg.ResetSceneGraph();
            break;
        }
        sg.ExpectIdMatches(touched, names[op]);
        for (int k = 0; k < 8; ++k) {
            sg.ExpectIdMatches(std::bernoulli_distribution(0.7)(random) ? anyNode() : pick(parts),
                               names[op]);
        }
        if (step % 250 == 0) {
            sg.ExpectIndexMatchesWalk(names[op]);
        }
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
    sg.ExpectIndexMatchesWalk("the last step");
    LONG count = 0, err = 0;
    ASSERT_EQ(sg.GetNumberOfPartInstance(RootNodeID, &count, &err), S_OK);
    EXPECT_GT(count, 10) << "the operations should have built a tree worth checking";
}

// A part instance under a pending assembly is not in the tree until the assembly is hung in;
// then the instance and its part are found, and taking the assembly out loses them again.
TEST(NodeIndex, FollowsASubtreeBuiltAwayFromTheRoot) {
    IndexedSceneGraph sg;
    LONG err = 0;
    const LONG assembly = Created(&SceneGraph::CreateAssembly, sg);
    const LONG instance = Created(&SceneGraph::CreatePartInstance, sg);
    const LONG part = Created(&SceneGraph::CreatePart, sg);
    ASSERT_EQ(sg.SetPart(instance, part, &err), S_OK);
    ASSERT_EQ(sg.SetParent(instance, assembly, &err), S_OK);
    LONG type = 0;
    EXPECT_EQ(sg.GetNodeType(instance, &type, &err), E_FAIL);
    EXPECT_EQ(err, 0) << "below a pending assembly the instance is not in the tree";
    EXPECT_EQ(sg.BeginTriMesh(part, &err), E_FAIL);

    ASSERT_EQ(sg.SetParent(assembly, RootNodeID, &err), S_OK);
    EXPECT_EQ(sg.GetNodeType(instance, &type, &err), S_OK);
    EXPECT_EQ(type, ZelPartInstanceNode);
    EXPECT_EQ(sg.BeginTriMesh(part, &err), S_OK);
    EXPECT_EQ(sg.EndTriMesh(part, &err), S_OK);
    sg.ExpectIndexMatchesWalk("hanging the assembly in");

    const LONG other = Created(&SceneGraph::CreateAssembly, sg);
    ASSERT_EQ(sg.SetParent(assembly, other, &err), S_OK);
    EXPECT_EQ(sg.BeginTriMesh(part, &err), E_FAIL) << "moved below a pending assembly";
    sg.ExpectIndexMatchesWalk("taking the assembly out");
}

// Two nodes of the tree with one id: the walk's order decides, and when the first is removed the
// other is found.
TEST(NodeIndex, SharedIdsFollowTheWalksOrder) {
    IndexedSceneGraph sg;
    LONG err = 0;
    LONG ids[3];
    for (LONG& id : ids) {
        id = Created(&SceneGraph::CreateAssembly, sg);
        ASSERT_EQ(sg.SetParent(id, RootNodeID, &err), S_OK);
    }
    sg.GiveId(ids[0], ids[2]);
    sg.ExpectIndexMatchesWalk("giving two assemblies one id");
    ASSERT_EQ(sg.Remove(ids[2], &err), S_OK);
    sg.ExpectIndexMatchesWalk("removing the first of the two");
    LONG type = -1;
    EXPECT_EQ(sg.GetNodeType(ids[2], &type, &err), S_OK) << "the other is still there";
    ASSERT_EQ(sg.Remove(ids[2], &err), S_OK);
    EXPECT_EQ(sg.GetNodeType(ids[2], &type, &err), E_FAIL);
    sg.ExpectIndexMatchesWalk("removing both");
}

} // namespace
