/*
 * Tests the object archive: run-time class lookup, the little-endian bytes written for scalars,
 * strings, counts and class and object tags, the causes raised for cut or damaged input, CObList,
 * the memory and file streams, and the archive's IUnknown handle. TestNode, TestLeaf, TestRecord
 * and TestDynamic supply classes with different schemas and abilities. Wire builds by hand the
 * bytes a test expects or feeds in, and Store captures what a storing archive writes. Most tests
 * compare written bytes with a Wire, then load those bytes through a CArchive over a
 * CMemoryStream, checking values, shared pointers and Remaining().
 */
#include "platform/archive/Archive.h"
#include "platform/archive/ObList.h"
#include "testsupport/RewritingStreamCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <list>
#include <memory>
#include <unordered_map>
#include <unistd.h>

namespace {

// A tree node as the scene and document classes write themselves: fields, a back pointer to the
// parent as an object reference, then the owned children as a CObList.
class TestNode : public CObject {
    DECLARE_SERIAL(TestNode)
public:
    TestNode() = default;
    TestNode(std::string name, int32_t value) : m_name(std::move(name)), m_value(value) {}
    // A node owns its children: deleting a root frees the whole tree, which is why the tests hold
    // only the root in a unique_ptr while references to children read later need no freeing.
    ~TestNode() override {
        while (!m_children.IsEmpty())
            delete m_children.RemoveHead();
    }
    // The back pointer is set before the child is appended, so a child written later carries a
    // reference to this node. The child comes back with the type it was passed as, which lets
    // SmallTree keep a TestLeaf*.
    template <class T> T* Add(T* child) {
        child->m_parent = this;
        m_children.AddTail(child);
        return child;
    }
    // The field order is the wire order: name, value, parent reference, then the children list
    // with no class tag of its own. On load the parent field resolves because this object got its
    // index from its class tag before its fields were read; in SmallTreeBytes, B and C carry
    // 0x0002 for A.
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << m_name << m_value << m_parent;
        } else {
            ar >> m_name >> m_value >> m_parent;
        }
        m_children.Serialize(ar);
        // Taken after the children were read, so it shows whether the schema reported to this
        // object is its own again after nested objects of another class were read; the test at the
        // end of the SmallTree round trip expects 1 for A and 2 for C.
        if (ar.IsLoading())
            m_schemaAfterChildren = ar.GetObjectSchema();
    }

    std::string m_name;
    int32_t m_value = 0;
    // A reference only: the parent owns the child, never the other way round.
    TestNode* m_parent = nullptr;
    CObList m_children;
    UINT m_schemaAfterChildren = 0;
};
// Schema 1 is the number newClass(1, "TestNode") carries in every hand-built record; a TestNode
// tag with another schema is expected to fail with badSchema.
IMPLEMENT_SERIAL(TestNode, CObject, 1)

class TestLeaf : public TestNode {
    DECLARE_SERIAL(TestLeaf)
public:
    // The base fields come first and the weight last, so in SmallTreeBytes C's two weight words
    // follow its empty child count.
    void Serialize(CArchive& ar) override {
        TestNode::Serialize(ar);
        if (ar.IsStoring())
            ar << m_weight;
        else
            ar >> m_weight;
    }
    double m_weight = 0;
};
// Schema 2, which differs from TestNode's 1; this is what lets the schema-after-children check
// tell the two classes apart.
IMPLEMENT_SERIAL(TestLeaf, TestNode, 2)

// A record of fixed size that nothing derives from: lists of it can be read without making
// the objects.
class TestRecord final : public CObject {
    DECLARE_SERIAL(TestRecord)
public:
    // One byte for a, then two for b, so every record is exactly 3 bytes.
    // ReadUnmadeObjects<TestRecord, 3> and gathered.Add(3) rely on that size.
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring())
            ar << a << b;
        else
            ar >> a >> b;
    }
    BYTE a = 0;
    WORD b = 0;
};
IMPLEMENT_SERIAL(TestRecord, CObject, 0)

// Run-time class information only: it may be neither written nor read.
class TestDynamic : public CObject {
    // Has class information but no serialisation: IsSerializable is false, and writing it is
    // expected to throw badClass before any byte reaches the stream.
    DECLARE_DYNAMIC(TestDynamic)
};
IMPLEMENT_DYNAMIC(TestDynamic, CObject)

// Serialisable by its schema but without a way to create it.
const CRuntimeClass kNoCreateClass = {"TestNoCreate", 0, 3, nullptr, &CObject::classCObject};
// Registers kNoCreateClass under its name for as long as the program runs. Reading newClass(3,
// "TestNoCreate") therefore finds the class and passes the schema check, but still fails with
// badClass because it has no creation function.
const CClassRegistration kNoCreateRegistration(&kNoCreateClass);

// Builds archive bytes by hand, little-endian.
struct Wire {
    std::vector<uint8_t> bytes;
    Wire& u8(uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    // Low byte first: u16(0x3456) appends 0x56 then 0x34, and u32 likewise appends its low word
    // before its high word.
    Wire& u16(uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
    Wire& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Wire& raw(const std::string& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    // A short string record.
    Wire& str(const std::string& s) { return u8(static_cast<uint8_t>(s.size())).raw(s); }
    // A new-class tag: 0xFFFF, then the schema, then the name length as a WORD, then the name
    // bytes with no NUL. For example, newClass(1, "TestNode") gives FF FF 01 00 08 00 followed by
    // the 8 name bytes.
    Wire& newClass(uint16_t schema, const std::string& name) {
        return u16(0xFFFF).u16(schema).u16(static_cast<uint16_t>(name.size())).raw(name);
    }
    Wire& add(const std::vector<uint8_t>& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
};

// The bytes are read only after the archive's scope has ended, so they are everything the archive
// put into the stream.
std::vector<uint8_t> Store(const std::function<void(CArchive&)>& write) {
    CMemoryStream stream;
    {
        CArchive ar(&stream, CArchive::store);
        write(ar);
    }
    return stream.Bytes();
}

// Root "A" (7) with a node child "B" (8) and a leaf child "C" (9, weight 0.5).
struct SmallTree {
    // The members start in declaration order: root first, then b and c through Add, so both
    // children have root as their parent. C's fields are set in the constructor body because
    // TestLeaf has only a default constructor.
    std::unique_ptr<TestNode> root = std::make_unique<TestNode>("A", 7);
    TestNode* b = root->Add(new TestNode("B", 8));
    TestLeaf* c = root->Add(new TestLeaf);
    SmallTree() {
        c->m_name = "C";
        c->m_value = 9;
        c->m_weight = 0.5;
    }
};

// The bytes of SmallTree's root written as an object: the classes and objects numbered
// TestNode 1, A 2, B 3, TestLeaf 4, C 5.
std::vector<uint8_t> SmallTreeBytes() {
    // The index trace: the TestNode class tag takes 1 and A takes 2. B's 0x8001 is a reference to
    // class 1 and B takes 3. Both parent fields are 0x0002, the reference to A. The TestLeaf class
    // tag takes 4 and C takes 5. The children count is a plain WORD because CObList::Serialize
    // writes no class tag for the list itself. The double 0.5 goes out low word first.
    return Wire()
        .newClass(1, "TestNode")
        .str("A")
        .u32(7)
        .u16(0x0000) // no parent
        .u16(2)      // two children
        .u16(0x8001) // B: known class TestNode
        .str("B")
        .u32(8)
        .u16(0x0002)
        .u16(0)
        .newClass(2, "TestLeaf")
        .str("C")
        .u32(9)
        .u16(0x0002)
        .u16(0)
        .u32(0x00000000)
        .u32(0x3FE00000) // 0.5
        .bytes;
}

TEST(ArchiveObjects, RunTimeClassesFollowTheHierarchy) {
    const CRuntimeClass* obj = RUNTIME_CLASS(CObject);
    EXPECT_STREQ(obj->m_lpszClassName, "CObject");
    // CObject has no base class and no creation function, so CreateObject on it gives null.
    EXPECT_EQ(obj->m_wSchema, 0xFFFFu);
    EXPECT_EQ(obj->m_pBaseClass, nullptr);
    EXPECT_EQ(obj->CreateObject(), nullptr);

    EXPECT_TRUE(RUNTIME_CLASS(TestLeaf)->IsDerivedFrom(RUNTIME_CLASS(TestNode)));
    EXPECT_TRUE(RUNTIME_CLASS(TestLeaf)->IsDerivedFrom(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(RUNTIME_CLASS(TestNode)->IsDerivedFrom(RUNTIME_CLASS(TestLeaf)));
    // A null class is never a base: the answer is false, not a crash.
    EXPECT_FALSE(RUNTIME_CLASS(TestNode)->IsDerivedFrom(nullptr));

    std::unique_ptr<CObject> leaf(RUNTIME_CLASS(TestLeaf)->CreateObject());
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->GetRuntimeClass(), RUNTIME_CLASS(TestLeaf));
    EXPECT_TRUE(leaf->IsKindOf(RUNTIME_CLASS(TestNode)));
    EXPECT_FALSE(leaf->IsKindOf(RUNTIME_CLASS(CObList)));
    EXPECT_TRUE(leaf->IsSerializable());
    EXPECT_FALSE(TestDynamic().IsSerializable());

    EXPECT_EQ(CRuntimeClass::FromName("TestLeaf"), RUNTIME_CLASS(TestLeaf));
    EXPECT_EQ(CRuntimeClass::FromName("CObList"), RUNTIME_CLASS(CObList));
    EXPECT_EQ(RUNTIME_CLASS(CObList)->m_wSchema, 0u);
    // Lookup by name is case-sensitive, and a null name finds nothing.
    EXPECT_EQ(CRuntimeClass::FromName("testleaf"), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName(nullptr), nullptr);
}

TEST(ArchiveObjects, WithdrawnRegistrationIsNoLongerFound) {
    // Static storage keeps both class records alive for longer than the registrations that point
    // at them.
    static const CRuntimeClass first = {"TestTransient", 0, 1, nullptr, &CObject::classCObject};
    static const CRuntimeClass second = {"TestTransient", 0, 1, nullptr, &CObject::classCObject};
    EXPECT_EQ(CRuntimeClass::FromName("TestTransient"), nullptr);
    auto a = std::make_unique<CClassRegistration>(&first);
    EXPECT_EQ(CRuntimeClass::FromName("TestTransient"), &first);
    // A second module registering the same name does not displace the first...
    auto b = std::make_unique<CClassRegistration>(&second);
    EXPECT_EQ(CRuntimeClass::FromName("TestTransient"), &first);
    // ...but takes over once the first one's module is gone.
    a.reset();
    EXPECT_EQ(CRuntimeClass::FromName("TestTransient"), &second);
    b.reset();
    EXPECT_EQ(CRuntimeClass::FromName("TestTransient"), nullptr);
}

// By the SmallTreeBytes trace, writing A a second time writes only its index 0x0002, writing C
// writes 0x0005, and null writes 0x0000.
TEST(ArchiveFormat, ObjectsClassesReferencesAndNullHaveTheirBytes) {
    SmallTree tree;
    auto bytes = Store([&](CArchive& ar) {
        ar.WriteObject(tree.root.get());
        ar.WriteObject(tree.root.get()); // stored before: its index
        ar.WriteObject(tree.c);
        ar.WriteObject(nullptr);
    });
    auto expected = Wire().add(SmallTreeBytes()).u16(0x0002).u16(0x0005).u16(0x0000).bytes;
    EXPECT_EQ(bytes, expected);

    CMemoryStream stream(bytes);
    CArchive ar(&stream, CArchive::load);
    std::unique_ptr<TestNode> root(ar.ReadObjectAs<TestNode>());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetRuntimeClass(), RUNTIME_CLASS(TestNode));
    EXPECT_EQ(root->m_name, "A");
    EXPECT_EQ(root->m_value, 7);
    EXPECT_EQ(root->m_parent, nullptr);
    ASSERT_EQ(root->m_children.GetCount(), 2);
    auto* b = static_cast<TestNode*>(root->m_children.GetHead());
    auto* c = static_cast<TestLeaf*>(root->m_children.GetTail());
    EXPECT_EQ(b->GetRuntimeClass(), RUNTIME_CLASS(TestNode));
    EXPECT_EQ(b->m_name, "B");
    EXPECT_EQ(b->m_parent, root.get());
    ASSERT_EQ(c->GetRuntimeClass(), RUNTIME_CLASS(TestLeaf));
    EXPECT_EQ(c->m_name, "C");
    EXPECT_EQ(c->m_value, 9);
    EXPECT_EQ(c->m_weight, 0.5);
    EXPECT_EQ(c->m_parent, root.get());
    // The schema seen by an object's Serialize is its own, also after a child of another class.
    EXPECT_EQ(root->m_schemaAfterChildren, 1u);
    EXPECT_EQ(c->m_schemaAfterChildren, 2u);

    // References read back as the same pointers the first read made, not as copies. That is why
    // only root is owned here and its destructor frees B and C.
    EXPECT_EQ(ar.ReadObject(RUNTIME_CLASS(TestNode)), root.get());
    TestLeaf* again = nullptr;
    ar >> again;
    EXPECT_EQ(again, c);
    EXPECT_EQ(ar.ReadObject(RUNTIME_CLASS(TestLeaf)), nullptr);
    EXPECT_EQ(ar.Remaining(), 0u);
}

// The expected words are 1.5f = 0x3FC00000 and -2.0 = 0x00000000 then 0xC0000000. WriteTime keeps
// only the low 32 bits: 0x100000002 becomes 2. -1 is stored as 0xFFFFFFFF and reads back as -1, so
// ReadTime sign-extends.
TEST(ArchiveFormat, ScalarsAndTimeAreLittleEndian) {
    auto bytes = Store([](CArchive& ar) {
        ar << BYTE(0x12) << WORD(0x3456) << int16_t(-2) << int32_t(-5) << uint32_t(0x89ABCDEF)
           << 1.5f << -2.0;
        ar.WriteTime(1700000000);
        ar.WriteTime(-1);
        ar.WriteTime(0x100000002LL); // beyond 32 bits: truncated as the 32-bit field holds it
    });
    auto expected = Wire()
                        .u8(0x12)
                        .u16(0x3456)
                        .u16(0xFFFE)
                        .u32(0xFFFFFFFB)
                        .u32(0x89ABCDEF)
                        .u32(0x3FC00000)
                        .u32(0x00000000)
                        .u32(0xC0000000)
                        .u32(1700000000)
                        .u32(0xFFFFFFFF)
                        .u32(2)
                        .bytes;
    EXPECT_EQ(bytes, expected);

    CMemoryStream stream(bytes);
    CArchive ar(&stream, CArchive::load);
    BYTE b;
    WORD w;
    int16_t s;
    int32_t i;
    uint32_t u;
    float f;
    double d;
    ar >> b >> w >> s >> i >> u >> f >> d;
    EXPECT_EQ(b, 0x12);
    EXPECT_EQ(w, 0x3456);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(i, -5);
    EXPECT_EQ(u, 0x89ABCDEFu);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(d, -2.0);
    EXPECT_EQ(ar.ReadTime(), 1700000000);
    EXPECT_EQ(ar.ReadTime(), -1);
    EXPECT_EQ(ar.ReadTime(), 2);
}

struct StringCase {
    size_t length;
    std::vector<uint8_t> header;
};

// The three narrow length forms. A length below 255 is one byte. From 255 to 0xFFFD it is 0xFF
// then a WORD: 255 becomes FF FF 00. From 0xFFFE up it is FF, FF FF, then a DWORD: 0xFFFE becomes
// FF FF FF FE FF 00 00. The word form cannot hold 0xFFFE, because 0xFF followed by the word 0xFFFE
// opens a wide record in the next test.
TEST(ArchiveFormat, StringLengthFormsAtTheirBoundaries) {
    const std::vector<StringCase> cases = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {0x10000, {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.length);
        std::string text(tc.length, 'x');
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char>(0x80 + i % 0x80); // 8-bit bytes pass unchanged
        auto bytes = Store([&](CArchive& ar) { ar << text; });
        ASSERT_EQ(bytes.size(), tc.header.size() + tc.length);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + tc.header.size()), tc.header);
        EXPECT_EQ(std::string(bytes.begin() + tc.header.size(), bytes.end()), text);

        CMemoryStream stream(bytes);
        CArchive ar(&stream, CArchive::load);
        std::string back;
        ar >> back;
        EXPECT_EQ(back, text);
        EXPECT_EQ(ar.Remaining(), 0u);
    }
}

std::vector<uint8_t> Utf16Le(const std::u16string& units) {
    Wire w;
    for (char16_t u : units)
        w.u16(u);
    return w.bytes;
}

struct WideCase {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string expected;
};

TEST(ArchiveFormat, WideStringRecordsReadAsWindows1252) {
    const std::u16string accented = u"\u00e9\u20acx\u0153";
    const std::vector<WideCase> cases = {
        {"byte length", Wire().u8(0xFF).u16(0xFFFE).u8(4).add(Utf16Le(accented)).bytes,
         "\xE9\x80x\x9C"},
        {"word length",
         Wire()
             .u8(0xFF)
             .u16(0xFFFE)
             .u8(0xFF)
             .u16(300)
             .add(Utf16Le(std::u16string(300, u'a')))
             .bytes,
         std::string(300, 'a')},
        // Inside the wide record 0xFFFE is a plain length, not a marker.
        {"word length 0xFFFE",
         Wire()
             .u8(0xFF)
             .u16(0xFFFE)
             .u8(0xFF)
             .u16(0xFFFE)
             .add(Utf16Le(std::u16string(0xFFFE, u'b')))
             .bytes,
         std::string(0xFFFE, 'b')},
        {"dword length",
         Wire().u8(0xFF).u16(0xFFFE).u8(0xFF).u16(0xFFFF).u32(2).add(Utf16Le(u"ok")).bytes, "ok"},
        {"empty", Wire().u8(0xFF).u16(0xFFFE).u8(0).bytes, ""},
        {"lone surrogate", Wire().u8(0xFF).u16(0xFFFE).u8(2).u16(0xD800).u16('z').bytes, "?z"},
        {"outside the code page",
         Wire().u8(0xFF).u16(0xFFFE).u8(3).u16(0xD83D).u16(0xDE00).u16(0x4E2D).bytes, "??"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        CMemoryStream stream(tc.bytes);
        CArchive ar(&stream, CArchive::load);
        std::string back;
        ar >> back;
        EXPECT_EQ(back, tc.expected);
        EXPECT_EQ(ar.Remaining(), 0u);
    }
}

// A count below 0xFFFF is one WORD. A count of 0xFFFF or more is 0xFFFF followed by a DWORD, so
// 0xFFFF itself takes six bytes.
TEST(ArchiveFormat, CountsSwitchToTheLongFormAt0xFFFF) {
    const std::vector<std::pair<DWORD, std::vector<uint8_t>>> cases = {
        {0, {0x00, 0x00}},
        {0xFFFE, {0xFE, 0xFF}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {0x12345678, {0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12}},
    };
    for (const auto& [count, expected] : cases) {
        SCOPED_TRACE(count);
        auto bytes = Store([&](CArchive& ar) { ar.WriteCount(count); });
        EXPECT_EQ(bytes, expected);
        CMemoryStream stream(bytes);
        CArchive ar(&stream, CArchive::load);
        EXPECT_EQ(ar.ReadCount(), count);
    }
}

// More objects than the short tags can number: references past 0x7FFE take the 0x7FFF + DWORD
// form, for objects and for classes.
TEST(ArchiveFormat, ManyObjectsUseTheLongReferenceForms) {
    // 33000 is more than the short tags can number, so the later indices must use the 0x7FFF
    // escape. Each node's parent field is a reference to the node before it.
    constexpr int kCount = 33000;
    std::vector<std::unique_ptr<TestNode>> nodes;
    CObList list;
    for (int i = 0; i < kCount; ++i) {
        nodes.push_back(std::make_unique<TestNode>("n" + std::to_string(i), i));
        if (i > 0)
            nodes[i]->m_parent = nodes[i - 1].get();
        list.AddTail(nodes[i].get());
    }
    TestLeaf leaf1, leaf2;
    leaf2.m_weight = 2.0;

    // CObList class 1, the list 2, TestNode class 3, the nodes 4 .. kCount + 3.
    constexpr DWORD kLastNode = kCount + 3;
    // Index trace: the nodes end at 33003, the TestLeaf class takes 33004, leaf1 takes 33005 and
    // leaf2 takes 33006. leaf2's class reference is 0x7FFF then 0x80000000|33004. The first node
    // is still the short tag 4, while the last node is 0x7FFF then the plain 33003.
    constexpr DWORD kLeafClass = kLastNode + 1;
    size_t mark = 0;
    auto bytes = Store([&](CArchive& ar) {
        ar.WriteObject(&list);
        // The byte count after the list marks where the hand-built tail starts. The list part is
        // too long to build by hand, so only its head is compared.
        mark = static_cast<CMemoryStream*>(ar.GetStream())->Bytes().size();
        ar.WriteObject(&leaf1);
        ar.WriteObject(&leaf2);
        ar.WriteObject(nodes.front().get());
        ar.WriteObject(nodes.back().get());
    });
    // A default leaf: empty name, value 0, null parent, no children, then the weight with its low
    // word 0. 0x40000000 is the high word of leaf2's weight of 2.0.
    auto leafFields = [](Wire& w, uint32_t weightHigh) {
        w.str("").u32(0).u16(0).u16(0).u32(0).u32(weightHigh);
    };
    Wire tail;
    tail.newClass(2, "TestLeaf");
    leafFields(tail, 0);
    tail.u16(0x7FFF).u32(0x80000000u | kLeafClass);
    leafFields(tail, 0x40000000);
    tail.u16(4).u16(0x7FFF).u32(kLastNode);
    ASSERT_GE(bytes.size(), mark);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + mark, bytes.end()), tail.bytes);
    // The list record opens with its class, its count and the first node's class.
    auto head = Wire().newClass(0, "CObList").u16(kCount).newClass(1, "TestNode").bytes;
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + head.size()), head);

    CMemoryStream stream(bytes);
    CArchive ar(&stream, CArchive::load);
    std::unique_ptr<CObList> back(ar.ReadObjectAs<CObList>());
    ASSERT_NE(back, nullptr);
    // A loaded CObList does not own its entries, so each node is taken into a unique_ptr here to
    // be freed.
    std::vector<std::unique_ptr<TestNode>> loaded;
    for (POSITION pos = back->GetHeadPosition(); pos;)
        loaded.emplace_back(static_cast<TestNode*>(back->GetNext(pos)));
    ASSERT_EQ(loaded.size(), static_cast<size_t>(kCount));
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(loaded[i]->m_name, "n" + std::to_string(i));
        ASSERT_EQ(loaded[i]->m_value, i);
        ASSERT_EQ(loaded[i]->m_parent, i > 0 ? loaded[i - 1].get() : nullptr);
    }
    // l1 is kept only so that it is freed; all the long-form checks are on l2 and on the two node
    // references.
    std::unique_ptr<TestLeaf> l1(ar.ReadObjectAs<TestLeaf>());
    std::unique_ptr<TestLeaf> l2(ar.ReadObjectAs<TestLeaf>());
    ASSERT_NE(l2, nullptr);
    EXPECT_EQ(l2->GetRuntimeClass(), RUNTIME_CLASS(TestLeaf));
    EXPECT_EQ(l2->m_weight, 2.0);
    EXPECT_EQ(ar.ReadObjectAs<TestNode>(), loaded.front().get());
    EXPECT_EQ(ar.ReadObjectAs<TestNode>(), loaded.back().get());
    EXPECT_EQ(ar.Remaining(), 0u);
}

// Every strict prefix of a valid record, the empty one included, must throw endOfFile and no other
// cause. The delete covers a read that wrongly succeeds.
TEST(ArchiveFormat, EveryTruncationIsAnEndOfFile) {
    const auto full = SmallTreeBytes();
    for (size_t length = 0; length < full.size(); ++length) {
        SCOPED_TRACE(length);
        CMemoryStream stream(std::vector<uint8_t>(full.begin(), full.begin() + length));
        CArchive ar(&stream, CArchive::load);
        try {
            delete ar.ReadObject(nullptr);
            ADD_FAILURE() << "read a cut archive";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile) << e.what();
        }
    }
}

struct DamageCase {
    const char* name;
    std::vector<uint8_t> bytes;
    // One top-level read per entry, each with its required class; the last one must fail.
    std::vector<const CRuntimeClass*> reads;
    CArchiveException::Cause cause;
};

// A root node record up to its parent field.
Wire RootStart() {
    // Going on from here, the record needs a parent tag and a child count. The TestNode class has
    // index 1 and A has index 2.
    return Wire().newClass(1, "TestNode").str("A").u32(7);
}

// Traces for some cases. 0x8002 after RootStart names A, an object, where a class belongs. A
// parent tag of 0x0001 names the TestNode class where an object belongs. A 64-byte class name is
// badClass, while the 63-byte length with only "Te" present is endOfFile. The huge count and the
// huge string lengths must fail as endOfFile against the few bytes that follow.
TEST(ArchiveFormat, DamagedInputsRaiseTheirCause) {
    const CRuntimeClass* node = RUNTIME_CLASS(TestNode);
    const CRuntimeClass* leaf = RUNTIME_CLASS(TestLeaf);
    using E = CArchiveException;
    const std::vector<DamageCase> cases = {
        {"class index 0", Wire().u16(0x8000).bytes, {nullptr}, E::badIndex},
        {"class index beyond the count", Wire().u16(0x8003).bytes, {nullptr}, E::badIndex},
        {"long class index beyond the count",
         Wire().u16(0x7FFF).u32(0x80000009).bytes,
         {nullptr},
         E::badIndex},
        {"class reference to an object",
         RootStart().u16(0).u16(1).u16(0x8002).bytes,
         {nullptr},
         E::badIndex},
        {"object index beyond the count", Wire().u16(0x0005).bytes, {nullptr}, E::badIndex},
        {"long object index beyond the count",
         Wire().u16(0x7FFF).u32(0x00012345).bytes,
         {nullptr},
         E::badIndex},
        {"object reference to a class", RootStart().u16(0x0001).bytes, {nullptr}, E::badIndex},
        {"unknown class name", Wire().newClass(1, "Nope").bytes, {nullptr}, E::badClass},
        {"class name with a NUL",
         Wire().newClass(1, std::string("TestNode\0", 9)).bytes,
         {nullptr},
         E::badClass},
        {"class name of 64 bytes",
         Wire().newClass(1, std::string(64, 'A')).bytes,
         {nullptr},
         E::badClass},
        {"class name past the end",
         Wire().u16(0xFFFF).u16(1).u16(63).raw("Te").bytes,
         {nullptr},
         E::endOfFile},
        {"schema mismatch", Wire().newClass(2, "TestNode").bytes, {nullptr}, E::badSchema},
        {"class not serialisable",
         Wire().newClass(0xFFFF, "TestDynamic").bytes,
         {nullptr},
         E::badClass},
        {"class without creation",
         Wire().newClass(3, "TestNoCreate").bytes,
         {nullptr},
         E::badClass},
        {"new class not the required one", SmallTreeBytes(), {leaf}, E::badClass},
        {"known class not the required one",
         Wire().add(SmallTreeBytes()).u16(0x8001).bytes,
         {node, leaf},
         E::badClass},
        {"object not the required one",
         Wire().add(SmallTreeBytes()).u16(0x0002).bytes,
         {node, leaf},
         E::badClass},
        {"parent of the wrong class",
         RootStart().newClass(0, "CObList").u16(0).bytes,
         {nullptr},
         E::badClass},
        {"huge count",
         RootStart().u16(0).u16(0xFFFF).u32(0x7FFFFFFF).u16(0).bytes,
         {nullptr},
         E::endOfFile},
        {"huge string",
         Wire().newClass(1, "TestNode").u8(0xFF).u16(0xFFFF).u32(0x7FFFFFFF).raw("A").bytes,
         {nullptr},
         E::endOfFile},
        {"huge wide string",
         Wire()
             .newClass(1, "TestNode")
             .u8(0xFF)
             .u16(0xFFFE)
             .u8(0xFF)
             .u16(0xFFFF)
             .u32(0x7FFFFFFF)
             .raw("AB")
             .bytes,
         {nullptr},
         E::endOfFile},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        CMemoryStream stream(tc.bytes);
        CArchive ar(&stream, CArchive::load);
        std::vector<std::unique_ptr<CObject>> owned;
        try {
            // Only the first read's object is owned; later reads in a case are references to it.
            // When the first read throws, owned stays empty, which matches reads.size() - 1 for
            // one-read cases.
            for (size_t i = 0; i < tc.reads.size(); ++i) {
                CObject* ob = ar.ReadObject(tc.reads[i]);
                if (i == 0)
                    owned.emplace_back(ob); // later reads here are references to it
            }
            ADD_FAILURE() << "no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, tc.cause) << e.what();
            EXPECT_EQ(owned.size(), tc.reads.size() - 1);
        }
    }
}

// Node "P" (class TestNode 1, object 2) and then a list of TestRecord entries: the class
// takes index 3, the entries 4 on.
TEST(ArchiveFormat, UnmadeEntriesTakeTheirIndicesAndStopAtReferences) {
    // P has a null parent and no children, so TestNode takes 1 and P takes 2. The first
    // TestRecord, with a=1 and b=0x0201, goes out as 01 01 02; that is the record every case
    // expects first.
    const auto start = [] { return Wire().newClass(1, "TestNode").str("P").u32(1).u16(0).u16(0); };
    const auto first = [&] { return start().newClass(0, "TestRecord").u8(1).u16(0x0201); };
    using E = CArchiveException;
    struct Case {
        const char* name;
        Wire entries;
        DWORD count;
        int read;       // entries read without making them (-1: the read throws)
        DWORD map;      // the index the next object then takes
        int next;       // then ReadObject: 0 null, 2 node P, -1 throws
        E::Cause cause; // what throws (none: nothing)
    };
    // Traces: "the class again" uses a fresh class tag, which itself takes index 5, so the second
    // record takes 6 and the map count is 7. In "a long class reference" the count is 3, but the
    // reading stops at the null tag and leaves it for the ReadObject that follows. In "a reference
    // to an unmade entry", 0x0004 ends the reading after one record, and ReadObject then refuses
    // it as badIndex.
    const std::vector<Case> cases = {
        {"all entries", first().u16(0x8003).u8(2).u16(0x0202), 2, 2, 6, -1, E::endOfFile},
        {"a long class reference", first().u16(0x7FFF).u32(0x80000003).u8(2).u16(0x0202).u16(0), 3,
         2, 6, 0, E::none},
        {"the class again", first().newClass(0, "TestRecord").u8(2).u16(0).u16(2), 3, 2, 7, 2,
         E::none},
        {"a reference to an unmade entry", first().u16(0x0004), 2, 1, 5, -1, E::badIndex},
        {"an object of another class", first().u16(0x8001), 2, -1, 0, 0, E::badClass},
        {"a class reference to an object", first().u16(0x8002), 2, -1, 0, 0, E::badIndex},
        {"an unknown class", first().newClass(0, "Nope"), 2, -1, 0, 0, E::badClass},
        {"a record cut short", first().u16(0x8003).u8(2), 2, -1, 0, 0, E::endOfFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMemoryStream stream(c.entries.bytes);
        CArchive ar(&stream, CArchive::load);
        std::unique_ptr<TestNode> p(ar.ReadObjectAs<TestNode>());
        std::vector<std::vector<uint8_t>> records;
        try {
            const DWORD read = ar.ReadUnmadeObjects<TestRecord, 3>(
                c.count, [&](const uint8_t* r) { records.emplace_back(r, r + 3); });
            EXPECT_EQ(static_cast<int>(read), c.read);
            EXPECT_EQ(ar.GetMapCount(), c.map);
            // After the unmade reading, the next tag must still be readable as an ordinary object:
            // null, P, or a throw.
            CObject* next = ar.ReadObject(nullptr);
            EXPECT_EQ(next, c.next == 2 ? p.get() : nullptr);
            EXPECT_EQ(c.cause, E::none);
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << e.what();
        }
        // In every case the first record reached the callback before anything failed.
        ASSERT_GE(records.size(), 1u);
        EXPECT_EQ(records[0], (std::vector<uint8_t>{1, 1, 2}));
    }
}

// Objects written without a map entry, one by one or gathered, carry exactly the bytes and
// indices WriteObject gives them on first appearance, also past the short tags' reach and with
// their class new or known.
TEST(ArchiveFormat, UnsharedObjectsWriteWhatWriteObjectWrites) {
    struct Case {
        const char* name;
        int before; // TestRecords written by WriteObject first
        int count;  // then written as unshared objects
    };
    const std::vector<Case> cases = {
        {"the first object of its class", 0, 1},
        {"its class known", 2, 3},
        {"past the short tags", 0, 33000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // a and b are set from the index so that each record's bytes differ and a record written
        // out of place would show.
        std::vector<TestRecord> records(static_cast<size_t>(c.before + c.count));
        for (size_t i = 0; i < records.size(); ++i) {
            records[i].a = static_cast<BYTE>(i);
            records[i].b = static_cast<WORD>(i * 7);
        }
        TestNode after("after", 1);
        // All three ways must give the same bytes as kEachObject. Writing `after` twice also
        // checks that unshared objects used up as many indices as WriteObject would: the second
        // write is just a reference tag.
        enum Way { kEachObject, kUnsharedTags, kGathered };
        // Written twice at the end: the second time as a reference to the index it took.
        auto write = [&](Way way) {
            return Store([&](CArchive& ar) {
                for (int i = 0; i < c.before; ++i)
                    ar.WriteObject(&records[static_cast<size_t>(i)]);
                // The group is constructed and finished in every way, so when nothing is added to
                // it, it must add no bytes for the results to match.
                CArchive::UnsharedObjects gathered(ar, TestRecord::GetThisClass());
                for (int i = c.before; i < c.before + c.count; ++i) {
                    const TestRecord& r = records[static_cast<size_t>(i)];
                    if (way == kEachObject) {
                        ar.WriteObject(&r);
                    } else if (way == kUnsharedTags) {
                        ar.WriteUnsharedObjectTag(TestRecord::GetThisClass());
                        ar << r.a << r.b;
                    } else {
                        // Add returns room for one 3-byte record, filled here in the order
                        // TestRecord::Serialize writes: a, then b low byte first.
                        uint8_t* record = gathered.Add(3);
                        record[0] = r.a;
                        record[1] = static_cast<uint8_t>(r.b);
                        record[2] = static_cast<uint8_t>(r.b >> 8);
                    }
                }
                gathered.Finish();
                ar.WriteObject(&after);
                ar.WriteObject(&after);
            });
        };
        const std::vector<uint8_t> expected = write(kEachObject);
        EXPECT_EQ(write(kUnsharedTags), expected);
        EXPECT_EQ(write(kGathered), expected);
    }
}

// The exception text is expected to name the cause ("bad class") and the class name read from the
// input.
TEST(ArchiveFormat, ExceptionTextNamesCauseAndDetail) {
    CMemoryStream stream(Wire().newClass(1, "NoSuchClass").bytes);
    CArchive ar(&stream, CArchive::load);
    try {
        ar.ReadObject(nullptr);
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        std::string text = e.what();
        EXPECT_NE(text.find("bad class"), std::string::npos) << text;
        EXPECT_NE(text.find("NoSuchClass"), std::string::npos) << text;
    }
}

// A refused write must leave the stream empty: nothing is written before the class is checked.
TEST(ArchiveFormat, WritingRejectsWhatCannotBeRead) {
    TestDynamic dynamic;
    const std::vector<std::pair<const char*, std::function<void(CArchive&)>>> cases = {
        {"object without serialisation", [&](CArchive& ar) { ar.WriteObject(&dynamic); }},
        {"class without serialisation",
         [](CArchive& ar) { ar.WriteClass(RUNTIME_CLASS(CObject)); }},
    };
    for (const auto& [name, write] : cases) {
        SCOPED_TRACE(name);
        CMemoryStream stream;
        CArchive ar(&stream, CArchive::store);
        try {
            write(ar);
            ADD_FAILURE() << "no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::badClass);
        }
        EXPECT_TRUE(stream.Bytes().empty());
    }
}

// A memory stream keeps every byte written, in order, whatever room each write finds: small
// writes after a large one, a large one after many small, and writing again from the start.
TEST(ArchiveFormat, MemoryStreamKeepsEveryWrite) {
    // 5 MiB. The steps mix large and small writes and one rewind that writes over the start.
    constexpr size_t kLarge = size_t{5} << 20; // past a few large pages
    struct Step {
        size_t count;
        bool rewind; // written from the start again
    };
    const std::vector<std::pair<const char*, std::vector<Step>>> cases = {
        {"small writes", {{1, false}, {2, false}, {3, false}}},
        {"small after large", {{kLarge, false}, {2, false}, {1, false}}},
        {"large after small", {{7, false}, {kLarge, false}, {kLarge, false}, {3, false}}},
        {"over the start, then past the end", {{kLarge, false}, {10, true}, {kLarge, false}}},
    };
    for (const auto& [name, steps] : cases) {
        SCOPED_TRACE(name);
        CMemoryStream stream;
        std::vector<uint8_t> expected;
        size_t at = 0;
        uint8_t next = 1;
        for (const Step& step : steps) {
            if (step.rewind) {
                stream.Rewind();
                at = 0;
            }
            std::vector<uint8_t> bytes(step.count);
            for (uint8_t& b : bytes)
                b = next = static_cast<uint8_t>(next * 31 + 7);
            stream.Write(bytes.data(), bytes.size());
            // Models overwrite, then extend. After a rewind, 10 bytes replace the first 10 and the
            // rest is kept, then the next write extends past the old end only where it reaches.
            if (expected.size() < at + bytes.size())
                expected.resize(at + bytes.size());
            std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<long>(at));
            at += bytes.size();
        }
        // EXPECT_TRUE on == prints no contents on failure, where EXPECT_EQ would print two
        // multi-megabyte vectors.
        EXPECT_TRUE(stream.Bytes() == expected);
    }
}

// A memory stream goes back over what it wrote as a plain buffer would.
TEST(ArchiveFormat, MemoryStreamRewritesAndCutsBack) {
    kxtest::ExpectRewritesAsAPlainBuffer(
        [] { return std::make_unique<CMemoryStream>(); },
        [](CArchiveStream& stream) { return static_cast<CMemoryStream&>(stream).Bytes(); });
}

// Two archives over one stream, one per direction. Reading through the storing one gives
// writeOnly, and writing through the loading one gives readOnly.
TEST(ArchiveFormat, DirectionIsEnforced) {
    CMemoryStream stream(std::vector<uint8_t>(8, 0));
    CArchive storing(&stream, CArchive::store);
    CArchive loading(&stream, CArchive::load);
    BYTE b = 0;
    try {
        storing >> b;
        ADD_FAILURE();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::writeOnly);
    }
    try {
        loading << b;
        ADD_FAILURE();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::readOnly);
    }
}

// EnsureRemaining(count, size) throws endOfFile when count times size exceeds the bytes left. With
// 16 bytes, 2×8 passes and 3×8 fails, and a count of 0 passes for any size. (1<<63)×2 wraps to 0
// in 64 bits yet must fail, so the check cannot be a plain product.
TEST(ArchiveFormat, EnsureRemainingDoesNotOverflow) {
    CMemoryStream stream(std::vector<uint8_t>(16, 0));
    CArchive ar(&stream, CArchive::load);
    EXPECT_NO_THROW(ar.EnsureRemaining(2, 8));
    EXPECT_NO_THROW(ar.EnsureRemaining(0, std::numeric_limits<uint64_t>::max()));
    const std::vector<std::pair<uint64_t, uint64_t>> tooMuch = {
        {3, 8},
        {17, 1},
        {uint64_t(1) << 63, 2}, // the product wraps to 0
        {std::numeric_limits<uint64_t>::max(), std::numeric_limits<uint64_t>::max()},
    };
    for (const auto& [count, size] : tooMuch) {
        SCOPED_TRACE(count);
        try {
            ar.EnsureRemaining(count, size);
            ADD_FAILURE();
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        }
    }
}

TEST(ArchiveHandle, UnknownGivesTheArchiveBack) {
    CMemoryStream stream;
    CArchive ar(&stream, CArchive::store);
    // The handle is the same pointer on each call, and FromUnknown maps it back to this archive.
    IUnknown* unk = ar.AsUnknown();
    ASSERT_NE(unk, nullptr);
    EXPECT_EQ(ar.AsUnknown(), unk);
    EXPECT_EQ(CArchive::FromUnknown(unk), &ar);
    void* p = nullptr;
    EXPECT_EQ(unk->QueryInterface(IID_IUnknown, &p), S_OK);
    EXPECT_EQ(p, unk);
    // A failed QueryInterface also clears the out pointer.
    EXPECT_EQ(unk->QueryInterface(IID_IClassFactory, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);

    // Any other IUnknown is not an archive.
    struct Other final : IUnknown {
        HRESULT QueryInterface(REFIID riid, void** ppv) override {
            *ppv = riid == IID_IUnknown ? this : nullptr;
            return *ppv ? S_OK : E_NOINTERFACE;
        }
        // Other lives on the stack, so its reference counts are constant and nothing is freed.
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
    } other;
    EXPECT_EQ(CArchive::FromUnknown(&other), nullptr);
    EXPECT_EQ(CArchive::FromUnknown(nullptr), nullptr);
}

TEST(ArchiveList, PositionsWalkBothWays) {
    TestNode a, b, c, d;
    CObList list;
    list.AddTail(&b);
    list.AddTail(&c);
    list.AddHead(&a);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetHead(), &a);
    EXPECT_EQ(list.GetTail(), &c);

    std::vector<CObject*> forward, backward;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        forward.push_back(list.GetNext(pos));
    for (POSITION pos = list.GetTailPosition(); pos;)
        backward.push_back(list.GetPrev(pos));
    EXPECT_EQ(forward, (std::vector<CObject*>{&a, &b, &c}));
    EXPECT_EQ(backward, (std::vector<CObject*>{&c, &b, &a}));

    EXPECT_EQ(list.FindIndex(1), list.Find(&b));
    EXPECT_EQ(list.FindIndex(3), nullptr);
    EXPECT_EQ(list.FindIndex(-1), nullptr);
    EXPECT_EQ(list.Find(&d), nullptr);
    // A search given a start position begins after that position, so a at the head is not found.
    EXPECT_EQ(list.Find(&a, list.GetHeadPosition()), nullptr); // search starts after the head

    // Trace: a, b, c becomes a, d, c after SetAt, then d, c after RemoveAt. The next removals
    // empty the list, and RemoveHead on an empty list gives null.
    list.SetAt(list.Find(&b), &d);
    list.RemoveAt(list.Find(&a));
    EXPECT_EQ(list.GetHead(), &d);
    EXPECT_EQ(list.RemoveTail(), &c);
    EXPECT_EQ(list.RemoveHead(), &d);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    EXPECT_EQ(list.GetTailPosition(), nullptr);
    EXPECT_EQ(list.RemoveHead(), nullptr);

    // Loading appends to what the list holds.
    list.AddTail(&a);
    // b is written before the list, so the list's first entry is stored as a reference to b, and
    // the second entry is a null tag.
    auto bytes = Store([&](CArchive& ar) {
        ar.WriteObject(&b);
        CObList two;
        two.AddTail(&b);
        two.AddTail(nullptr);
        two.Serialize(ar);
    });
    CMemoryStream stream(bytes);
    CArchive ar(&stream, CArchive::load);
    std::unique_ptr<CObject> loadedB(ar.ReadObject(nullptr));
    // Loading appends after a. The list's first entry is the very object the earlier ReadObject
    // made, and its second is the null entry.
    list.Serialize(ar);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetHead(), &a);
    EXPECT_EQ(list.GetAt(list.FindIndex(1)), loadedB.get());
    EXPECT_EQ(list.GetTail(), nullptr);
}

// Lists long enough to span many node blocks, changed the ways the scene and document code
// change them: the entries keep their order both ways and every position handed out keeps
// naming its entry.
// Lists hold what they read without owning it: a read that fails takes back what it added and
// frees what it made (also inside lists it read to their end), and lists nested without end
// stop at a limit instead of running out of stack. The sanitizer build finds any leak.
TEST(ArchiveList, AFailedReadLeavesTheListAsItWasAndFreesWhatItMade) {
    // A list of one entry holding a CObList (class 1) of one entry, followed by 100,000 more tags
    // 0x8001, each a CObList of one entry. The read is expected to fail with badIndex, not
    // endOfFile.
    Wire nested;
    nested.u16(1).newClass(0, "CObList").u16(1);
    for (int i = 0; i < 100000; ++i)
        nested.u16(0x8001).u16(1);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        CArchiveException::Cause cause;
    };
    // In the first case TestRecord takes class 1, because Serialize on the list writes no list
    // tag. The two records made (2 and 3) must be freed when the missing third entry throws
    // endOfFile. In the second case the inner list is read to its end before 0x0050 names an index
    // that does not exist, so its record must be freed too.
    const Case cases[] = {
        {"new entries, then the end",
         Wire().u16(3).newClass(0, "TestRecord").u8(1).u16(2).u16(0x8001).u8(3).u16(4).bytes,
         CArchiveException::endOfFile},
        {"a list read to its end, then a bad reference",
         Wire()
             .u16(2)
             .newClass(0, "CObList")
             .u16(1)
             .newClass(0, "TestRecord")
             .u8(1)
             .u16(2)
             .u16(0x0050)
             .bytes,
         CArchiveException::badIndex},
        {"lists nested 100,000 deep", nested.bytes, CArchiveException::badIndex},
    };
    TestRecord kept;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObList list;
        list.AddTail(&kept);
        CMemoryStream stream(c.bytes);
        CArchive ar(&stream, CArchive::load);
        try {
            list.Serialize(ar);
            ADD_FAILURE() << "read";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << e.what();
        }
        // Whatever failed, the list holds only the entry it had before.
        EXPECT_EQ(list.GetCount(), 1);
        EXPECT_EQ(list.GetHead(), &kept);
    }
}

TEST(ArchiveList, LongListsKeepOrderAndPositions) {
    enum Kind { addTail, addHead, reserve, removeEvery, drain, removeAll };
    struct Step {
        Kind kind;
        int n;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"grown long", {{addTail, 20000}}},
        {"room made, then grown past it", {{reserve, 300}, {addTail, 5000}, {addHead, 10}}},
        {"room made for more than a block", {{addTail, 7}, {reserve, 100000}, {addTail, 9000}}},
        {"removals in the middle, then refilled",
         {{addTail, 6000}, {removeEvery, 3}, {addTail, 3000}, {addHead, 50}, {removeEvery, 2}}},
        {"emptied one by one, then refilled",
         {{addTail, 5000}, {drain, 0}, {addTail, 200}, {reserve, 9000}, {addTail, 9000}}},
        {"cleared, then refilled", {{addTail, 5000}, {removeAll, 0}, {addHead, 4200}}},
    };
    // 30000 objects cover the most any case adds (20000). next restarts for each case, so the
    // objects are reused from case to case.
    std::vector<TestNode> objects(30000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObList list;
        std::list<CObject*> expected;
        std::unordered_map<CObject*, POSITION> positions;
        size_t next = 0;
        for (const Step& step : c.steps) {
            switch (step.kind) {
            case addTail:
            case addHead:
                for (int i = 0; i < step.n; ++i) {
                    CObject* ob = &objects[next++];
                    if (step.kind == addTail) {
                        // The position returned when an entry is added is kept, and checked at the
                        // end to still name the same object after the other additions and
                        // removals.
                        positions[ob] = list.AddTail(ob);
                        expected.push_back(ob);
                    } else {
                        positions[ob] = list.AddHead(ob);
                        expected.push_front(ob);
                    }
                }
                break;
            case reserve:
                list.Reserve(static_cast<size_t>(step.n));
                break;
            case removeEvery: {
                int i = 0;
                for (auto it = expected.begin(); it != expected.end();) {
                    // Removes every n-th entry in the current order, through its saved position,
                    // so removal by position is tested in the middle of long lists.
                    if (++i % step.n == 0) {
                        list.RemoveAt(positions.at(*it));
                        positions.erase(*it);
                        it = expected.erase(it);
                    } else {
                        ++it;
                    }
                }
                break;
            }
            case drain:
                while (!expected.empty()) {
                    ASSERT_EQ(list.RemoveHead(), expected.front());
                    positions.erase(expected.front());
                    expected.pop_front();
                }
                break;
            case removeAll:
                list.RemoveAll();
                expected.clear();
                positions.clear();
                break;
            }
        }
        ASSERT_EQ(list.GetCount(), static_cast<int>(expected.size()));
        std::vector<CObject*> forward, backward;
        for (POSITION pos = list.GetHeadPosition(); pos;)
            forward.push_back(list.GetNext(pos));
        for (POSITION pos = list.GetTailPosition(); pos;)
            backward.push_back(list.GetPrev(pos));
        EXPECT_EQ(forward, std::vector<CObject*>(expected.begin(), expected.end()));
        EXPECT_EQ(backward, std::vector<CObject*>(expected.rbegin(), expected.rend()));
        for (const auto& [ob, pos] : positions)
            ASSERT_EQ(list.GetAt(pos), ob);
    }
}

class ArchiveFile : public testing::Test {
protected:
    // Each test gets its own new folder from mkdtemp, and TearDown removes it with everything in
    // it.
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kx-archive-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::filesystem::path m_dir;
};

TEST_F(ArchiveFile, RoundTripThroughAFile) {
    const std::string path = (m_dir / "tree.bin").string();
    SmallTree tree;
    {
        CFileStream file(path, CFileStream::modeWrite);
        CArchive ar(&file, CArchive::store);
        ar.WriteObject(tree.root.get());
        // The archive is flushed and the file closed before the same path is opened for reading.
        ar.Flush();
        file.Close();
    }
    CFileStream file(path, CFileStream::modeRead);
    // The file holds exactly the bytes of SmallTreeBytes, so the file stream writes the same
    // format as the memory stream.
    EXPECT_EQ(file.Remaining(), SmallTreeBytes().size());
    CArchive ar(&file, CArchive::load);
    std::unique_ptr<TestNode> root(ar.ReadObjectAs<TestNode>());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->m_name, "A");
    ASSERT_EQ(root->m_children.GetCount(), 2);
    EXPECT_EQ(static_cast<TestLeaf*>(root->m_children.GetTail())->m_weight, 0.5);
    EXPECT_EQ(ar.Remaining(), 0u);
    BYTE extra;
    // With nothing left, one more byte read must throw.
    EXPECT_THROW(ar >> extra, CArchiveException);
}

TEST_F(ArchiveFile, UnopenableFileNamesThePath) {
    // The folder "missing" is never created, so opening fails for both reading and writing. The
    // failure is expected as the generic cause, with the path in the text.
    const std::string path = (m_dir / "missing" / "tree.bin").string();
    for (auto mode : {CFileStream::modeRead, CFileStream::modeWrite}) {
        try {
            CFileStream file(path, mode);
            ADD_FAILURE() << "opened " << path;
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::generic);
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

} // namespace
