#include "scenegraph/nodes/ZelAssembly.h"
#include "scenegraph/nodes/ZelPartInstance.h"

#include "scenegraph/tests/unit/ByteBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Save(ZelAssembly& root) {
    CMemoryStream stream;
    CArchive ar(&stream, CArchive::store);
    ar.WriteObject(&root);
    return stream.Bytes();
}

std::unique_ptr<ZelAssembly> Load(std::vector<uint8_t> bytes) {
    CMemoryStream stream(std::move(bytes));
    CArchive ar(&stream, CArchive::load);
    return std::unique_ptr<ZelAssembly>(ar.ReadObjectAs<ZelAssembly>());
}

ZelAssembly* Named(const char* name) {
    auto* a = new ZelAssembly;
    a->name = name;
    a->lastModified = 1000;
    a->propertyString = "prop";
    return a;
}

TEST(NodeArchive, SmallTreeHasItsExactBytes) {
    std::unique_ptr<ZelAssembly> root(Named("root"));
    root->AddChild(Named("A"));

    NodeBytes expected;
    expected.u16(0xFFFF).u16(0).u16(11);
    for (char c : std::string("ZelAssembly"))
        expected.u8(static_cast<uint8_t>(c));
    // root: class 1, object 2
    expected.node("root", 0, 1000, 0).u16(1);
    // child: class reference 0x8001, object 3, parent is object 2
    expected.u16(0x8001).node("A", 1, 1000, 2).u16(0);
    EXPECT_EQ(Save(*root), expected.b);
}

TEST(NodeArchive, TreeRoundTripsWithOrderParentsAndDefaultFlags) {
    std::unique_ptr<ZelAssembly> root(Named("root"));
    ZelAssembly* a = Named("A");
    ZelAssembly* b = Named("B");
    root->AddChild(a);
    root->AddChild(b);
    b->AddChild(Named("B1"));
    auto* inst = new ZelPartInstance;
    inst->name = "P";
    b->AddChild(inst);
    a->nodeTransform.Translate(1, 2, 3);
    a->mirrored = 1;
    a->sectionFlag = 0; // not saved: comes back as 1
    b->selected = 1;

    const auto bytes = Save(*root);
    auto loaded = Load(bytes);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(Save(*loaded), bytes);

    ASSERT_EQ(loaded->FirstChild(), 1);
    ZelAssemblyEntity* lb = loaded->NextChild();
    ZelAssemblyEntity* la = loaded->NextChild();
    ASSERT_TRUE(lb && la);
    EXPECT_EQ(lb->name, "B");
    EXPECT_EQ(la->name, "A");
    EXPECT_EQ(la->parent, loaded.get());
    EXPECT_EQ(la->nodeTransform.matrix[13], 2.0);
    EXPECT_EQ(la->mirrored, 1);
    EXPECT_EQ(la->sectionFlag, 1);
    EXPECT_EQ(lb->selected, 1);
    ASSERT_EQ(lb->FirstChild(), 1);
    EXPECT_EQ(lb->NextChild()->name, "B1");
    ZelAssemblyEntity* lp = lb->NextChild();
    ASSERT_NE(lp, nullptr);
    EXPECT_EQ(lp->GetNodeType(), 1);
    EXPECT_EQ(lp->parent, lb);
}

TEST(NodeArchive, DamagedTreesEndInTheArchivesError) {
    std::unique_ptr<ZelAssembly> root(Named("root"));
    root->AddChild(Named("A"));
    const auto good = Save(*root);

    // Every cut is an end of data, never a crash or a leak.
    for (size_t n = 0; n < good.size(); n += 7) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(n));
        EXPECT_THROW(Load(cut), CArchiveException) << n;
    }

    // A child that names no parent gets the assembly that holds it, and its flag.
    NodeBytes noParent;
    noParent.u16(0xFFFF).u16(0).u16(11);
    for (char c : std::string("ZelAssembly"))
        noParent.u8(static_cast<uint8_t>(c));
    noParent.node("root", 0, 1000, 0).u16(1).u16(0x8001).node("A", 0, 1000, 0).u16(0);
    auto adopted = Load(noParent.b);
    ASSERT_EQ(adopted->FirstChild(), 1);
    ZelAssemblyEntity* child = adopted->NextChild();
    EXPECT_EQ(child->parent, adopted.get());
    EXPECT_EQ(child->hasParent, 1);

    // A root that is not an assembly.
    auto inst = std::make_unique<ZelPartInstance>();
    CMemoryStream stream;
    {
        CArchive ar(&stream, CArchive::store);
        ar.WriteObject(inst.get());
    }
    try {
        Load(stream.Bytes());
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badClass);
    }
}

} // namespace
