// The active-view glue through a frame stand-in: nothing happens without a frame, the pending
// zoom-fit waits for the opening to end, the cross-section switch leaves an empty scene alone,
// stored views are found by their exact name.
#include "viewer/tests/StubSceneGraph.h"
#include "viewer/tests/ViewerTestSupport.h"

#include "viewer/document/ActiveViewGlue.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/FKalvexSavedView.h"
#include "viewer/document/FKalvexVertexDim.h"

#include <vector>

namespace {

class SectionScene : public StubSceneGraph {
public:
    HRESULT IsEmpty(LONG* retVal) override {
        *retVal = empty;
        return S_OK;
    }
    HRESULT SwitchCrossSectionPlane(LONG node, LONG status, LONG* err) override {
        calls.push_back("plane " + std::to_string(node) + " " + std::to_string(status));
        *err = 1;
        return S_OK;
    }
    HRESULT EnableNoteCrossSection(LONG note, LONG status, LONG* err) override {
        calls.push_back("notes " + std::to_string(note) + " " + std::to_string(status));
        *err = 1;
        return S_OK;
    }
    HRESULT EnableTransparentXSection(LONG node, LONG status, LONG* err) override {
        calls.push_back("transparent " + std::to_string(node) + " " + std::to_string(status));
        *err = 1;
        return S_OK;
    }
    LONG empty = 0;
    std::vector<std::string> calls;
};

class FrameStandIn : public FrameGlue {
public:
    CMyKalvexDoc* GetActiveDocument() override { return doc; }
    void SetStatusPaneText(const std::string& text) override { events.push_back("status " + text); }
    void DispatchPendingPaints() override { events.push_back("paints"); }
    void ZoomFitAllViewsAfterOpening() override { events.push_back("fit"); }
    void RedrawAllViews() override { events.push_back("redraw"); }
    void DrawHighlightInAllViews() override { events.push_back("highlight"); }
    bool IsAnyViewAxisAligned() override { return false; }
    void AddNote(int id) override { events.push_back("note " + std::to_string(id)); }

    CMyKalvexDoc* doc = nullptr;
    std::vector<std::string> events;
};

class ActiveViewGlueTest : public ViewerFixture {
protected:
    void SetUp() override {
        ViewerFixture::SetUp();
        doc_.m_pSceneGraph = &scene_;
        frame_.doc = &doc_;
        g_bZoomFitPending = 0;
    }
    void TearDown() override {
        InstallFrameGlue(nullptr);
        g_bZoomFitPending = 0;
        ViewerFixture::TearDown();
    }
    SectionScene scene_;
    CMyKalvexDoc doc_;
    FrameStandIn frame_;
};

TEST_F(ActiveViewGlueTest, WithoutAFrameNothingHappens) {
    ShowStatusText("Reading 'a.qmx' ...");
    AddNoteToModelExplorer(3);
    RequestZoomFit();
    EXPECT_EQ(g_bZoomFitPending, 0);
    EXPECT_EQ(FindStoredView("Front"), nullptr);
    EXPECT_TRUE(frame_.events.empty());
}

TEST_F(ActiveViewGlueTest, StatusTextAndForwardersReachTheFrame) {
    InstallFrameGlue(&frame_);
    ShowStatusText("Exporting VRML...");
    AddNoteToModelExplorer(3);
    EXPECT_EQ(frame_.events,
              (std::vector<std::string>{"status Exporting VRML...", "paints", "note 3"}));
}

struct ZoomFitCase {
    const char* name;
    int alwaysFit;
    bool withObject;
    int busyAtFirstDraw;
    int pendingAfterRequest;
    std::vector<std::string> events; // after a first and a second drawing
};

TEST_F(ActiveViewGlueTest, ZoomFitRequestTable) {
    const ZoomFitCase cases[] = {
        {"empty document asks", 0, false, 0, 1, {"fit"}},
        {"objects and no always-fit: none", 0, true, 0, 0, {}},
        {"objects with always-fit asks", 1, true, 0, 1, {"fit"}},
        {"waits while the opening runs", 0, false, 1, 1, {"fit"}},
    };
    InstallFrameGlue(&frame_);
    for (const ZoomFitCase& c : cases) {
        SCOPED_TRACE(c.name);
        frame_.events.clear();
        doc_.m_graphObjList.DeleteAll();
        if (c.withObject)
            doc_.m_graphObjList.AddTail(new FKalvexVertexDim);
        g_bAlwaysFitOnRead = c.alwaysFit;
        g_bZoomFitPending = 0;
        RequestZoomFit();
        EXPECT_EQ(g_bZoomFitPending, c.pendingAfterRequest);
        doc_.m_bBusy = c.busyAtFirstDraw;
        DoPendingZoomFit();
        EXPECT_EQ(g_bZoomFitPending, c.busyAtFirstDraw ? c.pendingAfterRequest : 0);
        doc_.m_bBusy = 0;
        DoPendingZoomFit();
        EXPECT_EQ(frame_.events, c.events);
        EXPECT_EQ(g_bZoomFitPending, 0);
    }
}

TEST_F(ActiveViewGlueTest, CrossSectionToggle) {
    InstallFrameGlue(&frame_);
    scene_.empty = 1;
    ToggleCrossSection();
    EXPECT_EQ(g_bCrossSection, 1);
    EXPECT_TRUE(scene_.calls.empty());
    EXPECT_TRUE(frame_.events.empty());

    scene_.empty = 0;
    g_bTransparentXSection = 1;
    ToggleCrossSection();
    EXPECT_EQ(g_bCrossSection, 0);
    EXPECT_EQ(scene_.calls,
              (std::vector<std::string>{"plane 0 0", "notes -1 0", "transparent 0 0"}));
    EXPECT_EQ(frame_.events, std::vector<std::string>{"redraw"});

    scene_.calls.clear();
    SwitchOnCrossSection();
    EXPECT_EQ(g_bCrossSection, 1);
    EXPECT_EQ(scene_.calls, std::vector<std::string>{"plane 0 1"});
}

TEST_F(ActiveViewGlueTest, StoredViewsAreFoundByTheirExactName) {
    InstallFrameGlue(&frame_);
    auto* front = new FKalvexSavedView;
    front->SetName("Front");
    doc_.m_savedViews.AddTail(front);
    EXPECT_EQ(FindStoredView("Front"), front);
    EXPECT_EQ(FindStoredView("front"), nullptr);
}

} // namespace
