// The document around the real scene graph: libnodara.so registered in the test's registry and
// created by class id, as the program does. Until the scene graph writes and reads its part of
// a document (Save answers E_NOTIMPL), these tests are skipped.
#include "viewer/tests/ViewerTestSupport.h"

#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/FKalvexVertexDim.h"
#include "viewer/document/QmxFile.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComRuntime.h"
#include "testsupport/ProgramRun.h"

namespace {

// Binds the registered scene graph and skips each test while that scene graph cannot save a scene;
// the class id is found only after libnodara.so is registered in the test's registry.
class DocumentSceneTest : public ViewerFixture {
protected:
    void SetUp() override {
        ViewerFixture::SetUp();
        ASSERT_EQ(RunProgram({kBin + "/kalvex-regsvr", "-s", kBin + "/libnodara.so"}), 0);
        ASSERT_EQ(CoCreateInstance(CLSID_SceneGraph, nullptr, CLSCTX_INPROC_SERVER, IID_ISceneGraph,
                                   reinterpret_cast<void**>(&sg_)),
                  S_OK);
        sg_->ResetSceneGraph();
        CMemoryStream scratch;
        CArchive ar(&scratch, CArchive::store);
        // A trial Save into a scratch memory archive; E_NOTIMPL means scenes cannot round-trip, so
        // the test is skipped.
        if (sg_->Save(ar.AsUnknown()) == E_NOTIMPL)
            GTEST_SKIP() << "the scene graph does not save scenes yet";
    }
    void TearDown() override {
        // Reset before Release so no scene content outlives the test, then CoFreeUnusedLibraries
        // lets the library unload.
        if (sg_) {
            sg_->ResetSceneGraph();
            sg_->Release();
        }
        CoFreeUnusedLibraries();
        ViewerFixture::TearDown();
    }
    LONG NoteCount() {
        LONG id = 0, err = 0, count = 0;
        // err stays 1 while another note id is returned; the count is the number of steps before
        // that stops.
        for (sg_->GetFirstNoteID(&id, &err); err == 1; sg_->GetNextNoteID(&id, &err))
            ++count;
        return count;
    }
    ISceneGraph* sg_ = nullptr;
};

TEST_F(DocumentSceneTest, ReplacingAndMergingReadsCarryTheScene) {
    float arrow[3] = {0, 0, 0}, text[3] = {1, 1, 1};
    BSTR message = SysAllocString(u"hello");
    LONG noteId = 0;
    ASSERT_EQ(sg_->AddNote(arrow, text, message, message, message, message, &noteId), S_OK);
    SysFreeString(message);
    CMyKalvexDoc doc;
    doc.m_pSceneGraph = sg_;
    doc.m_graphObjList.AddTail(new FKalvexVertexDim);
    const std::string path = root_ + "/scene.qmx";
    std::string error;
    ASSERT_TRUE(SaveQmxCompoundFile(doc, path, &error)) << error;

    // Clears the scene so every note counted next comes from the file.
    sg_->ResetSceneGraph();
    CMyKalvexDoc back;
    back.m_pSceneGraph = sg_;
    ASSERT_TRUE(OpenQmxFile(back, path, &error)) << error;
    EXPECT_EQ(back.m_graphObjList.GetCount(), 1);
    EXPECT_EQ(NoteCount(), 1);

    // A merging read adds the file to what the document holds: one object and one note become two
    // of each.
    back.m_bMerge = 1;
    ASSERT_TRUE(OpenQmxFile(back, path, &error)) << error;
    EXPECT_EQ(back.m_graphObjList.GetCount(), 2);
    EXPECT_EQ(NoteCount(), 2);
}

} // namespace
