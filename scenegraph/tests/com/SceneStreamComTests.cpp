// The saved scene through the real library, as the viewer's document uses it: the archive
// object crosses ISceneGraph as an IUnknown, and a damaged archive's failure reaches the caller
// as the archive's exception, with the scene left empty.
#include "scenegraph/tests/com/ComFixture.h"

#include "platform/archive/Archive.h"

namespace {

class SceneStreamCom : public SceneGraphCom {
protected:
    std::vector<uint8_t> Saved() {
        CMemoryStream stream;
        {
            CArchive ar(&stream, CArchive::store);
            EXPECT_EQ(m_sg->Save(ar.AsUnknown()), S_OK);
        }
        return stream.Bytes();
    }
    HRESULT Load(std::vector<uint8_t> bytes) {
        CMemoryStream stream(std::move(bytes));
        CArchive ar(&stream, CArchive::load);
        return m_sg->Load(ar.AsUnknown());
    }
};

TEST_F(SceneStreamCom, SaveLoadRoundTripAndADamagedArchive) {
    const LONG top = NewAssembly();
    ASSERT_EQ(Attach(top, RootNodeID).first, 1);
    LONG part = 0, inst = 0, err = 0;
    m_sg->CreatePart(&part);
    m_sg->CreatePartInstance(&inst);
    ASSERT_EQ(m_sg->SetPart(inst, part, &err), S_OK);
    ASSERT_EQ(Attach(inst, top).first, 1);
    ASSERT_EQ(m_sg->BeginTriMesh(part, &err), S_OK);
    float t[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    ASSERT_EQ(m_sg->AddTriangle3P(part, t, &err), S_OK);
    ASSERT_EQ(m_sg->EndTriMesh(part, &err), S_OK);
    const std::vector<uint8_t> saved = Saved();

    ASSERT_EQ(m_sg->ResetSceneGraph(), S_OK);
    ASSERT_EQ(Load(saved), S_OK);
    EXPECT_EQ(Children(RootNodeID), std::vector<LONG>{3});
    EXPECT_EQ(Children(3), std::vector<LONG>{4});
    double area = 0;
    EXPECT_EQ(m_sg->GetSurfaceArea(4, &area, &err), S_OK);
    EXPECT_NEAR(area, 0.5, 1e-6);

    std::vector<uint8_t> cut(saved.begin(), saved.end() - 3);
    try {
        Load(cut);
        FAIL() << "a cut archive loaded";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
    EXPECT_TRUE(Children(RootNodeID).empty());
    LONG empty = 0;
    EXPECT_EQ(m_sg->IsEmpty(&empty), S_OK);
    EXPECT_EQ(empty, 1);
}

} // namespace
