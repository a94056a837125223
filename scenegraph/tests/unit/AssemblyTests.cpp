/*
 * Unit tests of the assembly tree nodes, built directly on the heap and linked with AddChild.
 * ChildIds walks a node's direct children through the FirstChild/NextChild cursor, and the tests
 * use it to check child order after adds, removals and detaches. Other tests cover search by id or
 * name, renumbering, transform accumulation, part sharing, and settings that recurse through the
 * tree. Tests delete only the nodes they have detached themselves.
 */
#include "scenegraph/nodes/ZelAssembly.h"
#include "scenegraph/nodes/ZelPart.h"
#include "scenegraph/nodes/ZelPartInstance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Returns a raw heap node for AddChild to take. The default name matches the base entity's
// default.
ZelAssembly* NewAssembly(int id, const char* name = "No Name") {
    auto* a = new ZelAssembly;
    a->id = id;
    a->name = name;
    return a;
}

ZelPartInstance* NewInstance(int id) {
    auto* p = new ZelPartInstance;
    p->id = id;
    return p;
}

// FirstChild returns 1 only when there are children (0 on an empty assembly, -1 on a base entity).
// NextChild then yields each child and null at the end.
std::vector<int> ChildIds(ZelAssemblyEntity& a) {
    std::vector<int> ids;
    if (a.FirstChild() == 1) {
        while (ZelAssemblyEntity* c = a.NextChild()) {
            ids.push_back(c->id);
        }
    }
    return ids;
}

// Assemblies come newest first (3, 1), then instances in the order added (2, 4). FindNode reaches
// the instance and shows AddChild set its parent and hasParent.
TEST(Assembly, ChildOrderIsAssembliesNewestFirstThenInstancesInOrder) {
    ZelAssembly root;
    root.AddChild(NewAssembly(1));
    root.AddChild(NewInstance(2));
    root.AddChild(NewAssembly(3));
    root.AddChild(NewInstance(4));
    EXPECT_EQ(ChildIds(root), (std::vector<int>{3, 1, 2, 4}));
    ZelAssemblyEntity* c = root.FindNode(4);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->parent, &root);
    EXPECT_EQ(c->hasParent, 1);
}

// An empty assembly answers 0 and null to a walk, while the bare base entity answers -1 and
// reports node type -1.
TEST(Assembly, EmptyWalksAndBaseDefaults) {
    ZelAssembly a;
    EXPECT_EQ(a.FirstChild(), 0);
    EXPECT_EQ(a.NextChild(), nullptr);
    ZelAssemblyEntity base;
    EXPECT_EQ(base.FirstChild(), -1);
    EXPECT_EQ(base.GetNodeType(), -1);
    EXPECT_EQ(base.name, "No Name");
    EXPECT_EQ(base.userName, "Unset");
    EXPECT_FLOAT_EQ(base.GetTransparency(), 0.801f);
}

// RemoveById answers 0 when no node below matches and 2 when it removed one, whether the node is a
// direct child (3 from b) or deeper (4 and 2 from root). Removing 2 took its subtree, leaving a
// without children.
TEST(Assembly, RemoveByIdAnswersPerLevel) {
    ZelAssembly root;
    ZelAssembly* a = NewAssembly(1);
    root.AddChild(a);
    ZelAssembly* b = NewAssembly(2);
    a->AddChild(b);
    b->AddChild(NewInstance(3));
    EXPECT_EQ(root.RemoveById(99), 0);
    EXPECT_EQ(b->RemoveById(3), 2);
    b->AddChild(NewInstance(4));
    EXPECT_EQ(root.RemoveById(4), 2);
    EXPECT_EQ(root.RemoveById(2), 2);
    EXPECT_EQ(root.FindNode(2), nullptr);
    EXPECT_EQ(ChildIds(*a), std::vector<int>{});
}

// DetachChild looks only at direct children, so grandchild 2 gives null. The node it returns has
// its parent link cleared and is no longer in any tree, so the test deletes it.
TEST(Assembly, DetachChildFindsOnlyDirectChildren) {
    ZelAssembly root;
    ZelAssembly* a = NewAssembly(1);
    root.AddChild(a);
    a->AddChild(NewInstance(2));
    EXPECT_EQ(root.DetachChild(2), nullptr);
    ZelAssemblyEntity* d = root.DetachChild(1);
    ASSERT_EQ(d, a);
    EXPECT_EQ(a->parent, nullptr);
    EXPECT_EQ(a->hasParent, 0);
    EXPECT_EQ(root.FirstChild(), 0);
    delete a;
}

// After FirstChild and one NextChild the cursor rests on 2. Removing 2 must move it on to 3, and
// detaching the child under a restarted cursor must likewise leave NextChild on a live node.
// ClearTree ends the walk.
TEST(Assembly, CursorNeverPointsAtARemovedChild) {
    ZelAssembly root;
    root.AddChild(NewInstance(1));
    root.AddChild(NewInstance(2));
    root.AddChild(NewInstance(3));
    ASSERT_EQ(root.FirstChild(), 1);
    ASSERT_EQ(root.NextChild()->id, 1);
    // The cursor now rests on 2: removing it moves the walk on to 3.
    EXPECT_EQ(root.RemoveById(2), 2);
    ZelAssemblyEntity* next = root.NextChild();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->id, 3);
    ASSERT_EQ(root.FirstChild(), 1);
    ZelAssemblyEntity* detached = root.DetachChild(1);
    ASSERT_NE(root.NextChild(), nullptr);
    delete detached;
    root.FirstChild();
    root.ClearTree();
    EXPECT_EQ(root.NextChild(), nullptr);
}

// b was added last, so it is listed before a, and the depth-first search finds b's "twin" (2)
// before a's child (3). Matching is case sensitive, and searching from a finds 3.
TEST(Assembly, FindIdByNameIsExactAndDepthFirst) {
    ZelAssembly root;
    root.name = "root";
    ZelAssembly* a = NewAssembly(1, "first");
    ZelAssembly* b = NewAssembly(2, "twin");
    a->AddChild(NewAssembly(3, "twin"));
    root.AddChild(a);
    root.AddChild(b); // b comes before a in the list
    EXPECT_EQ(root.FindIdByName("twin"), 2);
    EXPECT_EQ(root.FindIdByName("TWIN"), -1);
    EXPECT_EQ(a->FindIdByName("twin"), 3);
}

// ClearTree drops the children and resets both transforms, as seen at element 12, where Translate
// stores x, but keeps the name.
TEST(Assembly, ClearTreeResetsPlacementButKeepsName) {
    ZelAssembly root;
    root.name = "kept";
    root.nodeTransform.Translate(1, 2, 3);
    root.explodeTransform.Translate(4, 5, 6);
    root.AddChild(NewAssembly(1));
    root.ClearTree();
    EXPECT_EQ(root.FirstChild(), 0);
    EXPECT_EQ(root.name, "kept");
    EXPECT_EQ(root.nodeTransform.matrix[12], 0.0);
    EXPECT_EQ(root.explodeTransform.matrix[12], 0.0);
}

// Composes the transforms of the ancestors of node 2 only: root 100 plus a 10 gives 110, not 111
// with b's own 1.
TEST(Assembly, AccumulateTransformComposesAncestorsOnly) {
    ZelAssembly root;
    root.nodeTransform.Translate(100, 0, 0);
    ZelAssembly* a = NewAssembly(1);
    a->nodeTransform.Translate(10, 0, 0);
    root.AddChild(a);
    ZelAssembly* b = NewAssembly(2);
    b->nodeTransform.Translate(1, 0, 0);
    a->AddChild(b);
    ZelTransform t;
    root.AccumulateTransform(2, t);
    EXPECT_DOUBLE_EQ(t.matrix[12], 110.0);
}

// Setting the same part twice on one instance counts once, so two instances give useCount 2.
// Removing one instance drops the count to 1, and the part is still found through the other.
TEST(Assembly, PartInstancesShareAPartByUseCount) {
    ZelAssembly root;
    auto* part = new ZelPart;
    part->partId = 7;
    ZelPartInstance* i1 = NewInstance(1);
    ZelPartInstance* i2 = NewInstance(2);
    i1->SetPart(part);
    i1->SetPart(part); // the same part again changes nothing
    i2->SetPart(part);
    EXPECT_EQ(part->useCount, 2);
    root.AddChild(i1);
    root.AddChild(i2);
    EXPECT_EQ(root.FindPart(7), part);
    EXPECT_EQ(root.FindPart(8), nullptr);
    EXPECT_EQ(root.CountPartInstances(), 2);
    root.RemoveById(1);
    EXPECT_EQ(part->useCount, 1);
    EXPECT_EQ(root.FindPart(7), part);
}

// RenumberIds numbers depth first from the counter (0 here): root 1, a 2, i1 3, then the part 4,
// i2 5 and the part again 6. So a shared part ends with the number after its last instance, and
// counter is left at 6.
TEST(Assembly, RenumberingGivesPartsTheLastInstancesNumber) {
    ZelAssembly root;
    ZelAssembly* a = NewAssembly(50);
    root.AddChild(a);
    auto* part = new ZelPart;
    ZelPartInstance* i1 = NewInstance(60);
    ZelPartInstance* i2 = NewInstance(61);
    i1->SetPart(part);
    i2->SetPart(part);
    a->AddChild(i1);
    a->AddChild(i2);
    int counter = 0;
    root.RenumberIds(counter);
    EXPECT_EQ(root.id, 1);
    EXPECT_EQ(a->id, 2);
    EXPECT_EQ(i1->id, 3);
    EXPECT_EQ(i2->id, 5);
    EXPECT_EQ(part->partId, 6);
    EXPECT_EQ(counter, 6);
}

// Each setter called on the root reaches the nested assembly and the part instance as well.
TEST(Assembly, CompositeSettingsReachEveryNode) {
    ZelAssembly root;
    ZelAssembly* a = NewAssembly(1);
    root.AddChild(a);
    ZelPartInstance* p = NewInstance(2);
    a->AddChild(p);
    root.SetSelected(1);
    root.SetUserName("ann");
    root.SwitchWireFrameVisibility(0);
    root.EnableCrossSection(0);
    for (ZelAssemblyEntity* n :
         {static_cast<ZelAssemblyEntity*>(&root), static_cast<ZelAssemblyEntity*>(a),
          static_cast<ZelAssemblyEntity*>(p)}) {
        EXPECT_EQ(n->selected, 1);
        EXPECT_EQ(n->userName, "ann");
        EXPECT_EQ(n->wireFrameFlag, 0);
        EXPECT_EQ(n->sectionFlag, 0);
    }
}

// Neither an empty assembly nor an instance with no part adds to the box.
TEST(Assembly, BoundBoxOfChildrenWithoutGeometryIsEmpty) {
    ZelAssembly root;
    EXPECT_TRUE(root.GetBoundBox(ZelTransform()).IsEmpty());
    root.AddChild(NewInstance(1));
    EXPECT_TRUE(root.GetBoundBox(ZelTransform()).IsEmpty());
}

} // namespace
