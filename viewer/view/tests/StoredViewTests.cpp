// Stored views without a window: a scripted pane over a document without a scene graph, and a
// scripted host answering the Save, Recall and Delete View dialogs. Tables of the names a pane
// shows, of overwriting and of the first exact match, the camera and cut applied back, and the
// commands' update handlers.
#include "viewer/tests/ViewerTestSupport.h"
#include "viewer/view/tests/QuietPane.h"

#include "viewer/core/CommandIds.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/view/panebase/InteractionView.h"
#include "viewer/view/storedviews/StoredViewCommands.h"
#include "viewer/view/panebase/ViewHost.h"

#include <deque>

namespace {

// One pane of a document that shows `panes` panes.
class Pane : public QuietPane {
public:
    using QuietPane::QuietPane;
    std::vector<InteractionView*> DocumentViews() override {
        return std::vector<InteractionView*>(panes, this);
    }
    size_t panes = 1;
};

class DialogHost : public StandInViewHost {
public:
    std::optional<std::string> AskStoredViewName(StoredViewDialog dialog,
                                                 const std::vector<std::string>& names) override {
        asked.push_back(dialog);
        listed = names;
        std::optional<std::string> answer = answers.front();
        answers.pop_front();
        return answer;
    }
    bool IsEmbedded() override { return embedded; }

    std::deque<std::optional<std::string>> answers;
    std::vector<StoredViewDialog> asked;
    std::vector<std::string> listed;
    bool embedded = false;
};

// A stored view with only what tells records apart: name, view type, user and time.
FKalvexSavedView* Record(const char* name, int viewType, const char* user = "maker",
                         int64_t time = 1000) {
    auto* view = new FKalvexSavedView;
    view->SetName(name);
    view->SetCamera(1, 2, 3, 30, 20, 50, 0, 0, 1, viewType, 1, 0, 0, 0);
    view->SetCrossSection(0, 0, 0, 1, 0, 0, 0, 1, 0, 0);
    view->SetUserName(user);
    view->m_timeCreated = time;
    return view;
}

class StoredViewTest : public ViewerFixture {
protected:
    void SetUp() override {
        ViewerFixture::SetUp();
        InstallViewHost(&host_);
        doc_ = std::make_unique<CMyKalvexDoc>();
        pane_ = std::make_unique<Pane>(doc_.get());
    }
    void TearDown() override {
        pane_.reset();
        doc_.reset();
        InstallViewHost(nullptr);
        ViewerFixture::TearDown();
    }
    void Add(FKalvexSavedView* view) { doc_->m_savedViews.AddTail(view); }
    // name:viewType of every stored view in list order.
    std::string List() const {
        std::string text;
        for (POSITION pos = doc_->m_savedViews.GetHeadPosition(); pos;) {
            auto* view = static_cast<FKalvexSavedView*>(doc_->m_savedViews.GetNext(pos));
            text += (text.empty() ? "" : " ") + view->GetName() + ":" +
                    std::to_string(view->m_nViewType);
        }
        return text;
    }
    FKalvexSavedView* At(int index) const {
        return static_cast<FKalvexSavedView*>(
            doc_->m_savedViews.GetAt(doc_->m_savedViews.FindIndex(index)));
    }

    DialogHost host_;
    std::unique_ptr<CMyKalvexDoc> doc_;
    std::unique_ptr<Pane> pane_;
};

TEST_F(StoredViewTest, NamesShownInAPane) {
    const struct {
        const char* name;
        int cut;
        bool storedViews; // the document holds "Top" (type 2), "A" (3), "A" (6)
        int result;
        int viewType; // the pane starts in Back (7)
        int redraws;
    } cases[] = {
        {"Perspective", 0, false, 1, 0, 1},
        {"Isometric", 0, false, 1, 4, 1},
        {"Left", 0, false, 1, 8, 1},
        {"Top", 0, true, 1, 1, 1}, // the standard view wins over a stored one
        {"Cross-Section", 1, false, 1, 5, 1},
        {"Cross-Section", 0, false, 1, 7, 0},
        {"---> Standard Views <---", 0, true, 1, 7, 0},
        {"---> User Defined Views <---", 0, true, 1, 7, 0},
        {"", 0, true, 1, 7, 0},
        {"front", 0, false, 1, 7, 0}, // no stored views: handled
        {"front", 0, true, 0, 7, 0},
        {"A", 0, true, 1, 3, 1}, // the first of two
        {"a", 0, true, 0, 7, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.storedViews ? " with stored views" : ""));
        doc_->DeleteAllSavedViews();
        if (c.storedViews) {
            Add(Record("Top", 2));
            Add(Record("A", 3));
            Add(Record("A", 6));
        }
        g_bCrossSection = c.cut;
        pane_->Camera().m_nViewType = kViewBack;
        pane_->ForgetPreviousView();
        pane_->redraws = 0;
        EXPECT_EQ(pane_->ShowNamedView(c.name), c.result);
        EXPECT_EQ(pane_->Camera().m_nViewType, c.viewType);
        EXPECT_EQ(pane_->redraws, c.redraws);
        // The camera is always kept for Previous View first.
        EXPECT_TRUE(pane_->HasPreviousView());
        EXPECT_EQ(pane_->PreviousView().m_nViewType, kViewBack);
    }
}

// Storing from the Views page renews the overwritten view's user and time; Save View keeps
// them. Both overwrite the first view of the name, exactly as spelled, and append a new name.
TEST_F(StoredViewTest, OverwritingTheFirstOfANameAndAppendingANewOne) {
    g_strUserName = "now";
    const struct {
        const char* what;
        bool command;
        const char* user;
        bool timeRenewed;
    } cases[] = {{"StoreViewAs", false, "now", true}, {"Save View", true, "maker", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        doc_->DeleteAllSavedViews();
        doc_->SetModifiedFlag(false);
        Add(Record("A", 3));
        Add(Record("a", 3));
        Add(Record("A", 3));
        pane_->Camera().m_nViewType = kViewFront;
        host_.answers = {std::string("A"), std::string("B")};
        if (c.command) {
            OnSaveView(*pane_);
            OnSaveView(*pane_);
        } else {
            EXPECT_EQ(pane_->StoreViewAs("A"), nullptr);
            FKalvexSavedView* created = pane_->StoreViewAs("B");
            ASSERT_NE(created, nullptr);
            EXPECT_EQ(created, At(3));
        }
        EXPECT_EQ(List(), "A:2 a:3 A:3 B:2");
        EXPECT_EQ(At(0)->GetUserName(), c.user);
        EXPECT_EQ(At(0)->m_timeCreated > 1000, c.timeRenewed);
        EXPECT_EQ(At(2)->GetUserName(), "maker");
        EXPECT_EQ(At(3)->GetUserName(), "now");
        EXPECT_TRUE(doc_->IsModified());
    }
    EXPECT_EQ(host_.listed, (std::vector<std::string>{"A", "a", "A"}));
}

// An empty name in Save View is a name like any other.
TEST_F(StoredViewTest, SaveViewStoresAnEmptyNameAndCancelStoresNothing) {
    host_.answers = {std::string(), std::nullopt};
    OnSaveView(*pane_);
    OnSaveView(*pane_);
    EXPECT_EQ(List(), ":0");
}

TEST_F(StoredViewTest, RecallDeleteAndRenameActOnTheFirstExactMatch) {
    Add(Record("A", 3));
    Add(Record("a", 6));
    Add(Record("A", 8));
    host_.answers = {std::string("A"), std::string("A"), std::string("gone"), std::nullopt};
    OnRecallView(*pane_);
    EXPECT_EQ(pane_->Camera().m_nViewType, 3);
    EXPECT_EQ(pane_->PreviousView().m_nViewType, 0);
    OnDeleteView(*pane_);
    EXPECT_EQ(List(), "a:6 A:8");
    OnRecallView(*pane_); // a name the list no longer has: only the previous view is kept
    EXPECT_EQ(pane_->Camera().m_nViewType, 3);
    EXPECT_EQ(pane_->PreviousView().m_nViewType, 3);
    OnDeleteView(*pane_); // Cancel
    EXPECT_EQ(host_.asked, (std::vector<StoredViewDialog>{
                               StoredViewDialog::kRecall, StoredViewDialog::kDelete,
                               StoredViewDialog::kRecall, StoredViewDialog::kDelete}));

    Add(Record("A", 1));
    pane_->RenameNamedView("A", "B");
    pane_->RenameNamedView("x", "y");
    pane_->DeleteNamedView("x");
    EXPECT_EQ(List(), "a:6 B:8 A:1");
    pane_->DeleteNamedView("A");
    EXPECT_EQ(List(), "a:6 B:8");
}

// The camera comes back rounded to single precision with its view type and screen zoom; the
// cut comes back at the shifted point it was stored with, the slider in the middle.
TEST_F(StoredViewTest, ApplyRestoresTheFloatCameraAndTheCut) {
    pane_->Camera().m_dTarget[0] = 0.1;
    pane_->Camera().m_dTarget[1] = -2;
    pane_->Camera().m_dTarget[2] = 1e-3;
    pane_->Camera().m_dAzimuth = 100.0 / 3;
    pane_->Camera().m_dElevation = -12.5;
    pane_->Camera().m_dDistance = 1234.56789;
    pane_->Camera().m_dUp[0] = 0.6;
    pane_->Camera().m_dUp[1] = 0;
    pane_->Camera().m_dUp[2] = 0.8;
    pane_->Camera().m_nViewType = kViewIso;
    pane_->Camera().m_fScreenZoom = 2.5f;
    pane_->Camera().m_fScreenPanX = 0.25f;
    pane_->Camera().m_fScreenPanY = -0.5f;
    pane_->Camera().m_bScreenZoom = 1;
    g_bCrossSection = 1;
    g_dXSectNormal[0] = g_dXSectNormal[1] = 0;
    g_dXSectNormal[2] = 1;
    g_dXSectPoint[0] = 1;
    g_dXSectPoint[1] = 2;
    g_dXSectPoint[2] = 3;
    g_dXSectOffset = 4;
    g_dXSectDirection = -1;
    g_dXSectSlider = 0.25;
    FKalvexSavedView* stored = pane_->StoreViewAs("Cut");
    ASSERT_NE(stored, nullptr);
    EXPECT_FLOAT_EQ(stored->m_fXSectSlider, 0.25f);
    EXPECT_FLOAT_EQ(stored->m_fXSectOffset, 4);

    ViewCamera moved;
    pane_->Camera() = moved;
    g_bCrossSection = 0;
    g_dXSectNormal[0] = 1;
    g_dXSectNormal[2] = 0;
    g_dXSectPoint[2] = 30;
    g_dXSectDirection = 1;
    g_dXSectSlider = 0.5;
    pane_->redraws = 0;
    EXPECT_EQ(pane_->ShowNamedView("Cut"), 1);

    EXPECT_EQ(pane_->Camera().m_dTarget[0], 0.100000001490116119384765625);
    EXPECT_EQ(pane_->Camera().m_dTarget[1], -2);
    EXPECT_EQ(pane_->Camera().m_dTarget[2], 0.001000000047497451305389404296875);
    EXPECT_EQ(pane_->Camera().m_dAzimuth, 33.33333206176758);
    EXPECT_EQ(pane_->Camera().m_dElevation, -12.5);
    EXPECT_EQ(pane_->Camera().m_dDistance, 1234.56787109375);
    EXPECT_EQ(pane_->Camera().m_dUp[0], 0.60000002384185791015625);
    EXPECT_EQ(pane_->Camera().m_dUp[2], 0.800000011920928955078125);
    EXPECT_EQ(pane_->Camera().m_nViewType, kViewIso);
    EXPECT_EQ(pane_->Camera().m_fScreenZoom, 2.5f);
    EXPECT_EQ(pane_->Camera().m_fScreenPanX, 0.25f);
    EXPECT_EQ(pane_->Camera().m_fScreenPanY, -0.5f);
    EXPECT_EQ(pane_->Camera().m_bScreenZoom, 1);
    EXPECT_EQ(g_bCrossSection, 1);
    EXPECT_EQ(g_dXSectNormal[0], 0);
    EXPECT_EQ(g_dXSectNormal[2], 1);
    // (1, 2, 3) moved by offset 4 against the normal.
    EXPECT_EQ(g_dXSectPoint[0], 1);
    EXPECT_EQ(g_dXSectPoint[1], 2);
    EXPECT_EQ(g_dXSectPoint[2], -1);
    EXPECT_EQ(g_dXSectDirection, -1);
    EXPECT_EQ(g_dXSectSlider, 0);
    double shown[3];
    ShiftedCrossSectionPoint(shown);
    EXPECT_EQ(shown[2], -1);
    EXPECT_GE(pane_->redraws, 1);
}

// A cut kept while it is off stays where it was through any number of hand-overs.
TEST_F(StoredViewTest, ACutThatIsOffDoesNotMoveThroughHandOvers) {
    g_bCrossSection = 0;
    g_dXSectNormal[2] = 1;
    g_dXSectPoint[2] = 5;
    g_dXSectOffset = 2;
    g_dXSectDirection = 1;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::unique_ptr<FKalvexSavedView> kept = pane_->MakeTemporaryView();
        EXPECT_EQ(kept->GetName(), "temporary_stored_view");
        pane_->ApplySavedView(*kept);
        double shifted[3];
        ShiftedCrossSectionPoint(shifted);
        EXPECT_EQ(shifted[2], 7);
        EXPECT_EQ(g_bCrossSection, 0);
    }
    EXPECT_TRUE(doc_->m_savedViews.IsEmpty());
}

TEST_F(StoredViewTest, CommandsGreyWithoutSceneWithSeveralPanesAndWithoutStoredViews) {
    const struct {
        bool sceneEmpty;
        size_t panes;
        bool embedded;
        bool storedViews;
        bool save, recallAndDelete;
    } cases[] = {
        {false, 1, false, true, true, true},  {false, 1, false, false, true, false},
        {true, 1, false, true, false, false}, {false, 4, false, true, false, false},
        {false, 2, true, true, true, true},   {true, 2, true, true, false, false},
        {false, 2, true, false, true, false},
    };
    CommandTarget target;
    AddStoredViewCommands(target, *pane_);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.panes) + " panes, scene empty " +
                     std::to_string(c.sceneEmpty) + ", embedded " + std::to_string(c.embedded) +
                     ", stored views " + std::to_string(c.storedViews));
        doc_->DeleteAllSavedViews();
        if (c.storedViews)
            Add(Record("A", 1));
        pane_->sceneEmpty = c.sceneEmpty;
        pane_->panes = c.panes;
        host_.embedded = c.embedded;
        for (int id : {ID_VIEW_SAVE_VIEW, ID_VIEW_RECALL_VIEW, ID_VIEW_DELETE_VIEW}) {
            CmdUI ui(id);
            ASSERT_TRUE(target.UpdateCommand(ui));
            EXPECT_EQ(ui.m_bEnabled, id == ID_VIEW_SAVE_VIEW ? c.save : c.recallAndDelete) << id;
        }
    }
}

} // namespace
