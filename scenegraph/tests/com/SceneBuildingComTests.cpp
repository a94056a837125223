// A scene built and read back entirely through ISceneGraph, as a translator and the viewer do.
#include "scenegraph/tests/com/ComFixture.h"

#include "interfaces/ISceneGraphBatch.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComHolder.h"

#include <cmath>
#include <numbers>
#include <ctime>
#include <fstream>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Each test here builds its scene through the interface alone and checks what the getters and the
// picks give back.
class SceneBuilding : public SceneGraphCom {
protected:
    // A part instance in the tree holding a new part; returns {instance, part}.
    std::pair<LONG, LONG> PlacedPart(LONG parent) {
        // Attach's first value is the error code, and 1 is the one expected for a successful
        // attach.
        LONG part = 0, inst = 0, err = 0;
        m_sg->CreatePart(&part);
        m_sg->CreatePartInstance(&inst);
        EXPECT_EQ(m_sg->SetPart(inst, part, &err), S_OK);
        EXPECT_EQ(Attach(inst, parent).first, 1);
        return {inst, part};
    }
    // The two triangles make a 2 by 3 rectangle in the plane z = 0, with area 6. Each triangle
    // must report err 1.
    void Mesh(LONG part) {
        LONG err = 0;
        ASSERT_EQ(m_sg->BeginTriMesh(part, &err), S_OK);
        float quad[2][9] = {{0, 0, 0, 2, 0, 0, 0, 3, 0}, {2, 0, 0, 2, 3, 0, 0, 3, 0}};
        for (auto& t : quad) {
            ASSERT_EQ(m_sg->AddTriangle3P(part, t, &err), S_OK);
            EXPECT_EQ(err, 1);
        }
        ASSERT_EQ(m_sg->EndTriMesh(part, &err), S_OK);
    }
};

// Each value is set on the top assembly and read from the instance below it, so these checks also
// show which settings reach that far.
TEST_F(SceneBuilding, EveryGetterAnswersWhatTheSettersStored) {
    const LONG top = NewAssembly();
    ASSERT_EQ(Attach(top, RootNodeID).first, 1);
    const auto [inst, part] = PlacedPart(top);
    Mesh(part);
    LONG err = 0;
    float p1[3] = {0, 0, 5}, p2[3] = {4, 0, 5};
    ASSERT_EQ(m_sg->BeginPolyLine(part, &err), S_OK);
    ASSERT_EQ(m_sg->AddPolyLinePoint(part, p1, &err), S_OK);
    ASSERT_EQ(m_sg->SetLineStipple(part, 1, &err), S_OK);
    ASSERT_EQ(m_sg->SetPolyLineColor(part, 1, 0, 0, &err), S_OK);
    ASSERT_EQ(m_sg->AddPolyLinePoint(part, p2, &err), S_OK);
    ASSERT_EQ(m_sg->EndPolyLine(part, &err), S_OK);
    ASSERT_EQ(m_sg->BeginPointSet(part, &err), S_OK);
    ASSERT_EQ(m_sg->AddPointSetPoint(part, p2, &err), S_OK);
    ASSERT_EQ(m_sg->EndPointSet(part, &err), S_OK);

    // Settings on the top assembly reach the instance's part.
    EXPECT_EQ(m_sg->SetExternalColor(top, 0.5f, 0.25f, 0.125f, &err), S_OK);
    EXPECT_EQ(m_sg->SetEdgeColor(top, 0.1f, 0.2f, 0.3f, &err), S_OK);
    EXPECT_EQ(m_sg->SetPointTolerance(top, 0.01f, &err), S_OK);
    EXPECT_EQ(m_sg->SetThresholdAngle(top, 30.0f, &err), S_OK);
    EXPECT_EQ(m_sg->SetShadeMode(top, 3, &err), S_OK);
    EXPECT_EQ(m_sg->SetOptionsShadeMode(top, 2, &err), S_OK);
    EXPECT_EQ(m_sg->SetTransparency(top, 0.5f, &err), S_OK);

    float r = 0, g = 0, b = 0;
    EXPECT_EQ(m_sg->GetExternalColor(inst, &r, &g, &b, &err), S_OK);
    EXPECT_EQ(r, 0.5f);
    EXPECT_EQ(g, 0.25f);
    EXPECT_EQ(b, 0.125f);
    EXPECT_EQ(m_sg->GetEdgeColor(inst, &r, &g, &b, &err), S_OK);
    EXPECT_EQ(b, 0.3f);
    float value = 0;
    EXPECT_EQ(m_sg->GetPointTolerance(inst, &value, &err), S_OK);
    EXPECT_EQ(value, 0.01f);
    EXPECT_EQ(m_sg->GetThresholdAngle(inst, &value, &err), S_OK);
    EXPECT_EQ(value, 30.0f);
    EXPECT_EQ(m_sg->GetTransparency(inst, &value, &err), S_OK);
    EXPECT_EQ(value, 0.5f);
    SHORT shade = 0;
    EXPECT_EQ(m_sg->GetShadeMode(inst, &shade, &err), S_OK);
    EXPECT_EQ(shade, 3);
    LONG mode = 0;
    EXPECT_EQ(m_sg->GetOptionsShadeMode(inst, &mode, &err), S_OK);
    EXPECT_EQ(mode, 2);

    // Names, users, strings and switches are the node's own.
    kx::BstrHolder name(kx::BstrFromUtf8("Gehäuse"));
    // The non-ASCII name has to survive the round trip from UTF-8 to BSTR and back unchanged.
    EXPECT_EQ(m_sg->SetNodeName(inst, name.get(), &err), S_OK);
    BSTR out = nullptr;
    EXPECT_EQ(m_sg->GetNodeName(inst, &out, &err), S_OK);
    EXPECT_EQ(kx::BstrToUtf8(out), "Gehäuse");
    SysFreeString(out);
    LONG found = 0;
    EXPECT_EQ(m_sg->GetNodeIDFromName(RootNodeID, name.get(), &found, &err), S_OK);
    EXPECT_EQ(found, inst);
    // This name differs from the stored one only in letter case. The lookup finds nothing and
    // answers -1, yet err stays 1, so a miss is not counted as a failure.
    kx::BstrHolder other(kx::BstrFromUtf8("gehäuse"));
    EXPECT_EQ(m_sg->GetNodeIDFromName(RootNodeID, other.get(), &found, &err), S_OK);
    EXPECT_EQ(found, -1);
    EXPECT_EQ(err, 1);

    kx::BstrHolder user(kx::BstrFromUtf8("ann"));
    EXPECT_EQ(m_sg->SetUserName(top, user.get(), &err), S_OK);
    EXPECT_EQ(m_sg->GetNodeUserName(inst, &out, &err), S_OK);
    EXPECT_EQ(kx::BstrToUtf8(out), "ann");
    SysFreeString(out);
    EXPECT_EQ(m_sg->SetPropertyString(inst, nullptr, &err), S_OK); // null reads as empty
    EXPECT_EQ(m_sg->GetPropertyString(inst, &out, &err), S_OK);
    EXPECT_EQ(SysStringLen(out), 0u);
    SysFreeString(out);

    // Each entry pairs a setter with its getter through member function pointers. passedDown says
    // whether a value set on top shows up when the instance is read; where it does not, the
    // instance reads 1.
    struct Switch {
        HRESULT (ISceneGraph::*set)(LONG, LONG, LONG*);
        HRESULT (ISceneGraph::*get)(LONG, LONG*, LONG*);
        bool passedDown;
    };
    const Switch switches[] = {
        {&ISceneGraph::SetSelected, &ISceneGraph::IsSelected, true},
        {&ISceneGraph::EnableDrawing, &ISceneGraph::IsDrawingEnable, false},
        {&ISceneGraph::EnableCrossSection, &ISceneGraph::GetNodeCrossSectionStatus, true},
        {&ISceneGraph::SwitchWireFrameVisibility, &ISceneGraph::GetNodeWireFrameVisibility, true},
        {&ISceneGraph::SwitchTriMeshVisibility, &ISceneGraph::GetNodeSurfaceVisibility, true},
        {&ISceneGraph::SetVertexVisible, &ISceneGraph::GetVertexVisibility, true},
    };
    for (const Switch& s : switches) {
        // Both 0 and 1 are tried, so every switch is seen turning off and then on again.
        for (LONG v : {0, 1}) {
            LONG status = 99, below = 99;
            EXPECT_EQ((m_sg->*s.set)(top, v, &err), S_OK);
            EXPECT_EQ((m_sg->*s.get)(top, &status, &err), S_OK);
            EXPECT_EQ(status, v);
            EXPECT_EQ((m_sg->*s.get)(inst, &below, &err), S_OK);
            EXPECT_EQ(below, s.passedDown ? v : 1);
        }
    }

    LONG count = 0;
    // Only one instance lies below the root, so the count is 1.
    EXPECT_EQ(m_sg->GetNumberOfPartInstance(RootNodeID, &count, &err), S_OK);
    EXPECT_EQ(count, 1);

    EXPECT_EQ(m_sg->SetDateAsNow(inst, &err), S_OK);
    LONG sec, min, hour, day, month, year;
    // Only the year, month and day are compared, since the time of day moves on between
    // SetDateAsNow and std::time.
    EXPECT_EQ(m_sg->GetLastModifiedDate(inst, &sec, &min, &hour, &day, &month, &year, &err), S_OK);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    EXPECT_EQ(year, local.tm_year + 1900);
    EXPECT_EQ(month, local.tm_mon + 1);
    EXPECT_EQ(day, local.tm_mday);
}

// Instance b shares a's part and is moved 10 along x, so its own box runs from 10 to 12 in x and
// from 0 to 3 in y.
TEST_F(SceneBuilding, BoundBoxesTransformsAndSharedParts) {
    const LONG top = NewAssembly();
    ASSERT_EQ(Attach(top, RootNodeID).first, 1);
    const auto [a, part] = PlacedPart(top);
    Mesh(part);
    LONG b = NewInstance(), err = 0;
    ASSERT_EQ(m_sg->SetPart(b, part, &err), S_OK);
    ASSERT_EQ(Attach(b, top).first, 1);
    ASSERT_EQ(m_sg->Translate(b, 10, 0, 0, &err), S_OK);

    float lo[3], hi[3];
    ASSERT_EQ(m_sg->GetBoundBox(b, lo, hi, &err), S_OK);
    EXPECT_FLOAT_EQ(lo[0], 10);
    EXPECT_FLOAT_EQ(hi[0], 12);
    EXPECT_FLOAT_EQ(hi[1], 3);
    // The parent's rotation is not applied to a child's own box.
    ASSERT_EQ(m_sg->RotateZ(top, static_cast<float>(std::numbers::pi), &err), S_OK);
    // A rotation of pi about z turns the top assembly's x range of 0 to 12 into -12 to 0, while
    // b's own box stays at 10 to 12.
    ASSERT_EQ(m_sg->GetBoundBox(b, lo, hi, &err), S_OK);
    EXPECT_FLOAT_EQ(lo[0], 10);
    ASSERT_EQ(m_sg->GetBoundBox(top, lo, hi, &err), S_OK);
    EXPECT_NEAR(lo[0], -12, 1e-5);
    EXPECT_NEAR(hi[0], 0, 1e-5);

    // Scaling one instance scales the shared part for both.
    ASSERT_EQ(m_sg->Scale(a, 2, 2, 2, &err), S_OK);
    // a and b share one part, so scaling a by 2 makes the part 4 wide, and b's box then ends at 10
    // + 4 = 14.
    ASSERT_EQ(m_sg->GetBoundBox(b, lo, hi, &err), S_OK);
    EXPECT_FLOAT_EQ(hi[0], 14);

    // Mirroring twice gives the transform back.
    float before[3], after[3];
    m_sg->GetBoundBox(a, before, hi, &err);
    // After the scale, a's box runs from 0 to 4 in x, and one mirror through the yz plane turns
    // that into -4 to 0.
    ASSERT_EQ(m_sg->MirrorYZ(a, &err), S_OK);
    m_sg->GetBoundBox(a, after, hi, &err);
    EXPECT_FLOAT_EQ(after[0], -4);
    ASSERT_EQ(m_sg->MirrorYZ(a, &err), S_OK);
    m_sg->GetBoundBox(a, after, hi, &err);
    EXPECT_FLOAT_EQ(after[0], before[0]);

    // An empty node gives the empty box's corners.
    const LONG empty = NewAssembly();
    ASSERT_EQ(Attach(empty, RootNodeID).first, 1);
    // An empty node gives a box whose low corner (1e-28) lies above its high corner (-1e-28).
    ASSERT_EQ(m_sg->GetBoundBox(empty, lo, hi, &err), S_OK);
    EXPECT_EQ(lo[0], 1e-28f);
    EXPECT_EQ(hi[2], -1e-28f);
}

TEST_F(SceneBuilding, UserNamesOfTheInstancesBelowANode) {
    const LONG top = NewAssembly();
    ASSERT_EQ(Attach(top, RootNodeID).first, 1);
    LONG err = 0;
    BSTR name = nullptr;
    // With no instances below the node, both the first and the next call answer S_OK and mark the
    // end with err -1.
    EXPECT_EQ(m_sg->GetFirstUsername(top, &name, &err), S_OK);
    EXPECT_EQ(err, -1);
    EXPECT_EQ(m_sg->GetNextUsername(&name, &err), S_OK);
    EXPECT_EQ(err, -1);
    // Three instances are named A, B and A, but the walk yields each name once, in the order first
    // met: A, B.
    for (const char* user : {"A", "B", "A"}) {
        const LONG inst = PlacedPart(top).first;
        kx::BstrHolder u(kx::BstrFromUtf8(user));
        m_sg->SetUserName(inst, u.get(), &err);
    }
    std::vector<std::string> names;
    ASSERT_EQ(m_sg->GetFirstUsername(top, &name, &err), S_OK);
    // The walk goes on while err is 1. Any other code from GetNextUsername ends it without adding
    // a name.
    while (err == 1) {
        names.push_back(kx::BstrToUtf8(name));
        SysFreeString(name);
        m_sg->GetNextUsername(&name, &err);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
    // An unknown node fails with E_FAIL and err 0, unlike an empty one, which answers S_OK with
    // err -1.
    EXPECT_EQ(m_sg->GetFirstUsername(999, &name, &err), E_FAIL);
    EXPECT_EQ(err, 0);
}

// Calls made out of order answer err -1, while an unknown node, a part that no instance holds, or
// a node of the wrong kind answers err 0. All of them return E_FAIL.
TEST_F(SceneBuilding, FailuresGiveTheirCodes) {
    const LONG top = NewAssembly();
    ASSERT_EQ(Attach(top, RootNodeID).first, 1);
    const auto [inst, part] = PlacedPart(top);
    LONG pendingPart = 0;
    // This part is created but never handed to an instance.
    m_sg->CreatePart(&pendingPart);
    float tri[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    float point[3] = {0, 0, 0};
    float r, g, b;
    LONG status;
    kx::ComHolder<ISceneGraphBatch> batch;
    ASSERT_EQ(m_sg->QueryInterface(IID_ISceneGraphBatch, batch.outVoid()), S_OK);
    struct Case {
        const char* what;
        std::function<HRESULT(LONG*)> call;
        LONG err;
    };
    // The cases run in order: "begin twice" leaves the part with a mesh begun, and the three cases
    // after it are made against that open mesh.
    const Case cases[] = {
        {"add before begin", [&](LONG* e) { return m_sg->AddTriangle3P(part, tri, e); }, -1},
        {"end before begin", [&](LONG* e) { return m_sg->EndTriMesh(part, e); }, -1},
        {"batch before begin",
         [&](LONG* e) { return batch->AddTriangles(part, 1, tri, nullptr, e); }, -1},
        {"pending part", [&](LONG* e) { return m_sg->BeginTriMesh(pendingPart, e); }, 0},
        {"unknown part", [&](LONG* e) { return m_sg->BeginPolyLine(999, e); }, 0},
        {"begin twice",
         [&](LONG* e) {
             m_sg->BeginTriMesh(part, e);
             return m_sg->BeginPolyLine(part, e);
         },
         -1},
        {"point on a mesh", [&](LONG* e) { return m_sg->AddPolyLinePoint(part, point, e); }, -1},
        {"stipple on a mesh", [&](LONG* e) { return m_sg->SetLineStipple(part, 1, e); }, -1},
        {"point-set end on a mesh", [&](LONG* e) { return m_sg->EndPointSet(part, e); }, -1},
        {"colour of an assembly",
         [&](LONG* e) { return m_sg->GetExternalColor(top, &r, &g, &b, e); }, 0},
        {"colour of the root",
         [&](LONG* e) { return m_sg->GetInternalColor(RootNodeID, &r, &g, &b, e); }, 0},
        {"unknown node setting", [&](LONG* e) { return m_sg->SetShadeMode(999, 1, e); }, 0},
        {"unknown node reading", [&](LONG* e) { return m_sg->IsSelected(999, &status, e); }, 0},
        {"unknown node transform", [&](LONG* e) { return m_sg->RotateX(999, 1, e); }, 0},
        {"unknown name root",
         [&](LONG* e) { return m_sg->GetNodeIDFromName(999, nullptr, &status, e); }, 0},
    };
    for (const Case& c : cases) {
        // The 99 shows a call that left err unwritten.
        LONG err = 99;
        EXPECT_EQ(c.call(&err), E_FAIL) << c.what;
        EXPECT_EQ(err, c.err) << c.what;
    }
    LONG err = 0;
    // A negative count and a null triangle pointer are refused at the HRESULT level, with
    // E_INVALIDARG and E_POINTER instead of E_FAIL.
    EXPECT_EQ(batch->AddTriangles(part, -1, tri, nullptr, &err), E_INVALIDARG);
    EXPECT_EQ(batch->AddTriangles(part, 1, nullptr, nullptr, &err), E_POINTER);
    // Root settings always succeed.
    EXPECT_EQ(m_sg->SetZoomFactor(2, &err), S_OK);
    EXPECT_EQ(m_sg->SetPickTolerance(0.1f, &err), S_OK);
    EXPECT_EQ(m_sg->SetCamera(point, tri, &err), S_OK);
    EXPECT_EQ(err, 1);
}

// The address space the process may take is held to what it has now and a little more, for
// the life of the object: an allocation beyond that fails as it would on a machine out of memory.
class AddressSpaceHeld {
public:
    // The first field of /proc/self/statm is the program's size in pages, and the limit becomes
    // that size in bytes plus moreBytes. Only the soft limit changes, so the destructor may raise
    // it back up to the saved value.
    explicit AddressSpaceHeld(size_t moreBytes) {
        getrlimit(RLIMIT_AS, &m_saved);
        size_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlimit held = m_saved;
        held.rlim_cur =
            static_cast<rlim_t>(pages * static_cast<size_t>(sysconf(_SC_PAGESIZE)) + moreBytes);
        m_held = setrlimit(RLIMIT_AS, &held) == 0;
    }
    // The saved limit is put back even when an assertion ends the test early.
    ~AddressSpaceHeld() { setrlimit(RLIMIT_AS, &m_saved); }
    AddressSpaceHeld(const AddressSpaceHeld&) = delete;
    AddressSpaceHeld& operator=(const AddressSpaceHeld&) = delete;
    bool Held() const { return m_held; }

private:
    rlimit m_saved{};
    bool m_held = false;
};

TEST_F(SceneBuilding, BatchTooLargeForMemoryAnswersOutOfMemoryAndKeepsTheMesh) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator stops the process instead of failing";
#endif
    // The mesh begins with the 2 by 3 quad, area 6, added in a single batch.
    const LONG top = NewAssembly();
    ASSERT_EQ(Attach(top, RootNodeID).first, 1);
    const auto [inst, part] = PlacedPart(top);
    kx::ComHolder<ISceneGraphBatch> batch;
    ASSERT_EQ(m_sg->QueryInterface(IID_ISceneGraphBatch, batch.outVoid()), S_OK);
    LONG err = 0;
    float quad[18] = {0, 0, 0, 2, 0, 0, 0, 3, 0, 2, 0, 0, 2, 3, 0, 0, 3, 0};
    ASSERT_EQ(m_sg->BeginTriMesh(part, &err), S_OK);
    ASSERT_EQ(batch->AddTriangles(part, 2, quad, nullptr, &err), S_OK);
    {
        // A batch of the most triangles a count can say: its room alone is tens of gigabytes.
        AddressSpaceHeld held(size_t{1} << 30);
        ASSERT_TRUE(held.Held());
        err = 99;
        EXPECT_EQ(batch->AddTriangles(part, INT32_MAX, quad, nullptr, &err), E_OUTOFMEMORY);
        // The failed batch must not report success through err either.
        EXPECT_NE(err, 1);
    }
    // The mesh is as the first batch left it, and still takes triangles.
    float beside[9] = {2, 0, 0, 4, 0, 0, 2, 3, 0};
    // This triangle covers x from 2 to 4 and adds area 3, so the mesh totals 6 + 3 = 9. The box
    // becomes 4 by 3, which shows that nothing of the failed batch was kept.
    ASSERT_EQ(batch->AddTriangles(part, 1, beside, nullptr, &err), S_OK);
    ASSERT_EQ(m_sg->EndTriMesh(part, &err), S_OK);
    double area = 0;
    ASSERT_EQ(m_sg->GetSurfaceArea(inst, &area, &err), S_OK);
    EXPECT_NEAR(area, 9.0, 1e-5);
    float lo[3], hi[3];
    ASSERT_EQ(m_sg->GetBoundBox(inst, lo, hi, &err), S_OK);
    EXPECT_NEAR(hi[0] - lo[0], 4.0, 0.02);
    EXPECT_NEAR(hi[1] - lo[1], 3.0, 0.02);
}

} // namespace
