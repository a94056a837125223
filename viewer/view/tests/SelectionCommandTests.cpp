// The commands on a pane's chosen note, part instance or annotation object without a window:
// two panes of one document, a scene graph with notes and node boxes, a scripted host with the
// colour, scale and translation dialogs and the popups. Focus, Delete (with the selection of
// every pane let go), the dialogs' values cut to thousandths in millimetres and inches, the
// redraws after OK and Cancel, and the popups' Focus and Delete.
#include "viewer/tests/StubSceneGraph.h"
#include "viewer/tests/ViewerTestSupport.h"
#include "viewer/view/tests/QuietPane.h"

#include "viewer/core/CommandTarget.h"
#include "viewer/core/ViewerState.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/FKalvexArcDim.h"
#include "viewer/document/FKalvexDistanceDim.h"
#include "viewer/view/interaction/InteractionController.h"
#include "viewer/view/popups/PopupMenus.h"
#include "viewer/view/picking/SelectionCommands.h"
#include "viewer/view/panebase/ViewHost.h"

#include <array>
#include <map>
#include <memory>
#include <optional>

namespace {

using Point = std::array<float, 3>;

constexpr int kPart = 5;
constexpr int kColorId = 32788;
constexpr int kScaleId = 32774;

// Notes by id (only their arrow points matter here) and the boxes of the scene and node 5.
class SelectionScene : public StubSceneGraph {
public:
    HRESULT IsEmpty(LONG* empty) override {
        *empty = 0;
        return S_OK;
    }
    HRESULT GetBoundBox(LONG node, FLOAT* minPoint, FLOAT* maxPoint, LONG* errCode) override {
        const float scene[2][3] = {{-100, -100, -100}, {100, 100, 100}};
        const float part[2][3] = {{10, 20, 0}, {12, 24, 2}};
        const auto& box = node == kPart ? part : scene;
        *errCode = node == 0 || node == kPart ? 1 : 0;
        for (int i = 0; i < 3; ++i) {
            minPoint[i] = box[0][i];
            maxPoint[i] = box[1][i];
        }
        return S_OK;
    }
    HRESULT GetNoteData(LONG id, FLOAT* arrow, FLOAT* label, BSTR* msg, BSTR* note, BSTR* url,
                        ULONG* color, tagZELLOGFONT* font, BSTR* user, BSTR* date, LONG* clipped,
                        LONG* visible, LONG* sectioned, LONG* errCode) override {
        const auto found = notes.find(id);
        *errCode = found == notes.end() ? 0 : 1;
        if (!*errCode)
            return S_OK;
        for (int i = 0; i < 3; ++i) {
            arrow[i] = found->second[i];
            label[i] = 0;
        }
        *msg = SysAllocString(u"");
        *note = SysAllocString(u"");
        *url = SysAllocString(u"");
        *user = SysAllocString(u"");
        *date = SysAllocString(u"");
        *color = 0;
        *font = tagZELLOGFONT{};
        *clipped = *visible = *sectioned = 0;
        return S_OK;
    }
    HRESULT DeleteNote(LONG id, LONG* errCode) override {
        calls.push_back("DeleteNote(" + std::to_string(id) + ")");
        *errCode = notes.erase(id) ? 1 : 0;
        return S_OK;
    }

    std::map<LONG, Point> notes;
    std::vector<std::string> calls;
};

// A pane among the document's `panes`, whose popups run the commands of its own map as the
// window's pane does; a right click finds the note or the object put at a point.
class SelectionPane : public QuietPane {
public:
    SelectionPane(CMyKalvexDoc* doc, std::vector<InteractionView*>* panes)
        : QuietPane(doc), panes_(panes) {
        Camera().m_dViewportWidth = 800;
        Camera().m_dViewportHeight = 600;
        Camera().m_dDistance = 30;
        Camera().m_dAzimuth = 30;
        Camera().m_dElevation = 20;
        AddSelectionCommands(commands, *this);
    }
    std::vector<InteractionView*> DocumentViews() override { return *panes_; }
    FKalvexGraphicObject* PickObject(int x, int) override { return x == 1 ? objectAt1 : nullptr; }
    int PickNote(int x, int, int* id) override {
        *id = noteAt2;
        return x == 2 ? 1 : 0;
    }
    void UpdatePopupCommand(CmdUI& ui) override {
        if (!commands.UpdateCommand(ui) && !commands.HasCommand(ui.m_nID))
            ui.Enable(false);
    }
    void RunPopupCommand(int id) override { commands.ExecuteCommand(id); }

    CommandTarget commands;
    FKalvexGraphicObject* objectAt1 = nullptr;
    int noteAt2 = 0;

private:
    std::vector<InteractionView*>* panes_;
};

// An annotation object that is no dimension and keeps its translation at each ComputeGeometry.
class RecordingObject : public FKalvexGraphicObject {
public:
    void Draw(double) override {}
    void DrawFast() override {}
    void DrawXSection(double) override {}
    void ComputeGeometry() override {
        translations.push_back({m_fTranslation[0], m_fTranslation[1], m_fTranslation[2]});
    }
    int PickVertex(float*, float*, float*) override { return 0; }
    int PickSegment(float*, float*, float*, float*, float*, float*) override { return 0; }
    int PickXSectionSegment(float*, float*, float*, float*, float*, float*) override { return 0; }
    void WriteVRML(std::FILE*) override {}

    std::vector<Point> translations;
};

class SelectionHost : public StandInViewHost {
public:
    // The explorer rows removed.
    void RemoveNoteFromExplorer(int id) override { rows.push_back("note " + std::to_string(id)); }
    void RemoveDimensionFromExplorer(int number) override {
        rows.push_back("dimension " + std::to_string(number));
    }
    std::vector<std::string> rows;
    void UpdateCommand(CmdUI& ui) override { ui.Enable(false); }
    std::optional<ColorBytes> AskColor(ColorBytes initial) override {
        colorShown = initial;
        return colorAnswer;
    }
    std::optional<float> AskScaleFactor(float factor) override {
        scaleShown = factor;
        return scaleAnswer;
    }
    std::optional<TranslationEntry> AskTranslation(const TranslationEntry& shown) override {
        translationShown = {shown.value[0], shown.value[1], shown.value[2]};
        if (!translationAnswer)
            return std::nullopt;
        // An empty answer is OK on what was shown.
        return translationAnswer->empty()
                   ? shown
                   : TranslationEntry{{(*translationAnswer)[0], (*translationAnswer)[1],
                                       (*translationAnswer)[2]}};
    }
    int TrackPopupMenu(const PopupMenu& menu, int, int) override {
        menus.push_back(menu);
        return choose;
    }

    std::optional<ColorBytes> colorShown, colorAnswer;
    std::optional<float> scaleShown, scaleAnswer;
    std::optional<Point> translationShown;
    std::optional<std::vector<float>> translationAnswer;
    std::vector<PopupMenu> menus;
    int choose = 0;
};

// Note 7 with its arrow at (1, 2, 3), a distance dimension and a recording object in the
// document, two panes; pane `a` runs the commands.
class SelectionCommandTest : public ViewerFixture {
protected:
    void SetUp() override {
        ViewerFixture::SetUp();
        doc_.m_pSceneGraph = &sg_;
        InstallViewHost(&host_);
        sg_.notes[7] = {1, 2, 3};
        dimension_ = new FKalvexDistanceDim;
        dimension_->m_BoundBox.m_dXMin = 2;
        dimension_->m_BoundBox.m_dXMax = 6;
        dimension_->m_BoundBox.m_dYMin = -4;
        dimension_->m_BoundBox.m_dYMax = 0;
        dimension_->m_BoundBox.m_dZMin = 1;
        dimension_->m_BoundBox.m_dZMax = 1;
        doc_.m_graphObjList.AddTail(dimension_);
        object_ = new RecordingObject;
        doc_.m_graphObjList.AddTail(object_);
        panes_ = {&a_, &b_};
    }
    void TearDown() override {
        InstallViewHost(nullptr);
        doc_.m_graphObjList.DeleteAll();
        doc_.m_pSceneGraph = nullptr;
        ViewerFixture::TearDown();
    }
    static void Choose(SelectionPane& pane, PopupKind kind, FKalvexGraphicObject* object,
                       int note) {
        pane.ChooseForPopup(PopupChoice{kind, object, kPart, note});
    }
    void Run(int id) { ASSERT_TRUE(a_.commands.ExecuteCommand(id)) << id; }
    int ObjectsAfterSaving() {
        CMemoryStream stream;
        {
            CArchive ar(&stream, CArchive::store);
            doc_.Serialize(ar);
        }
        CMyKalvexDoc back;
        back.m_pSceneGraph = &sg_;
        CMemoryStream in(stream.Bytes());
        CArchive ar(&in, CArchive::load);
        back.Serialize(ar);
        const int count = back.m_graphObjList.GetCount();
        back.m_graphObjList.DeleteAll();
        back.m_pSceneGraph = nullptr;
        return count;
    }

    SelectionScene sg_;
    CMyKalvexDoc doc_;
    std::vector<InteractionView*> panes_;
    SelectionPane a_{&doc_, &panes_}, b_{&doc_, &panes_};
    SelectionHost host_;
    FKalvexDistanceDim* dimension_ = nullptr;
    RecordingObject* object_ = nullptr;
};

TEST_F(SelectionCommandTest, FocusCentresThisPaneOnTheNoteOrTheObjectAndDropsTheZoomWindow) {
    struct Case {
        const char* name;
        PopupKind kind;
        bool dimension;
        Point target;
    };
    const Case cases[] = {
        {"note: its arrow point", PopupKind::kNote, false, {1, 2, 3}},
        {"dimension: its box's centre", PopupKind::kObject, true, {4, -2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Choose(a_, c.kind, c.dimension ? dimension_ : nullptr, 7);
        a_.Camera().m_bScreenZoom = 1;
        a_.Camera().m_fScreenZoom = 3;
        a_.redraws = b_.redraws = 0;
        b_.Camera().m_dTarget[0] = b_.Camera().m_dTarget[1] = b_.Camera().m_dTarget[2] = 0;
        Run(ID_SELECTION_FOCUS);
        for (int i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(a_.Camera().m_dTarget[i], c.target[i]) << i;
            EXPECT_EQ(b_.Camera().m_dTarget[i], 0) << "the other pane keeps its camera";
        }
        EXPECT_EQ(a_.Camera().m_bScreenZoom, 0);
        EXPECT_EQ(a_.Camera().m_fScreenZoom, 1.0f);
        EXPECT_EQ(a_.Camera().m_dDistance, 30);
        EXPECT_EQ(a_.Camera().m_dAzimuth, 30);
        EXPECT_EQ(a_.Camera().m_dElevation, 20);
        EXPECT_EQ(a_.redraws, 1);
        EXPECT_EQ(b_.redraws, 0);
    }
}

TEST_F(SelectionCommandTest, FocusOnAPartInstanceFitsThePaneToItsBox) {
    Choose(a_, PopupKind::kPartInstance, nullptr, -1);
    a_.Camera().m_bScreenZoom = 1;
    Run(ID_SELECTION_FOCUS);
    EXPECT_DOUBLE_EQ(a_.Camera().m_dTarget[0], 11);
    EXPECT_DOUBLE_EQ(a_.Camera().m_dTarget[1], 22);
    EXPECT_DOUBLE_EQ(a_.Camera().m_dTarget[2], 1);
    EXPECT_LT(a_.Camera().m_dDistance, 30) << "fitted to a box smaller than the view";
    EXPECT_EQ(a_.Camera().m_bScreenZoom, 0);
    EXPECT_TRUE(a_.HasPreviousView());
    EXPECT_EQ(a_.redraws, 1);
}

// A note the scene no longer has, an object the document no longer holds: nothing moves.
TEST_F(SelectionCommandTest, FocusOnWhatIsGoneChangesNothing) {
    RecordingObject loose;
    const struct {
        const char* name;
        PopupKind kind;
        FKalvexGraphicObject* object;
        int note;
    } cases[] = {
        {"note gone", PopupKind::kNote, nullptr, 8},
        {"object not the document's", PopupKind::kObject, &loose, -1},
        {"nothing chosen", PopupKind::kNone, nullptr, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Choose(a_, c.kind, c.object, c.note);
        a_.Camera().m_bScreenZoom = 1;
        Run(ID_SELECTION_FOCUS);
        EXPECT_EQ(a_.Camera().m_bScreenZoom, 1);
        EXPECT_EQ(a_.Camera().m_dTarget[0], 0);
        EXPECT_EQ(a_.redraws, 0);
    }
}

TEST_F(SelectionCommandTest, DeleteOfANoteRemovesItsRowAndEveryPaneLetsItGo) {
    Choose(a_, PopupKind::kNote, nullptr, 7);
    Choose(b_, PopupKind::kNote, nullptr, 7);
    Run(ID_NOTE_DELETE);
    EXPECT_EQ(sg_.calls, std::vector<std::string>{"DeleteNote(7)"});
    EXPECT_TRUE(sg_.notes.empty());
    EXPECT_EQ(host_.rows, std::vector<std::string>{"note 7"});
    EXPECT_EQ(a_.ChosenForPopup().noteID, -1);
    EXPECT_EQ(b_.ChosenForPopup().noteID, -1);
    EXPECT_TRUE(doc_.IsModified());
    EXPECT_EQ(a_.redraws, 1);
    EXPECT_EQ(b_.redraws, 1);
    EXPECT_EQ(doc_.m_graphObjList.GetCount(), 2) << "the objects stay";
}

TEST_F(SelectionCommandTest, DeleteOfADimensionRemovesItFromTheDocumentAndLeavesNoPointer) {
    const int number = dimension_->m_nNumber;
    Choose(a_, PopupKind::kObject, dimension_, 7); // a note chosen earlier is no concern of it
    Choose(b_, PopupKind::kObject, dimension_, -1);
    Run(32948);
    EXPECT_EQ(host_.rows, std::vector<std::string>{"dimension " + std::to_string(number)});
    EXPECT_EQ(doc_.m_graphObjList.FindDimension(number), nullptr);
    EXPECT_EQ(doc_.m_graphObjList.GetCount(), 1);
    EXPECT_EQ(a_.ChosenForPopup().object, nullptr);
    EXPECT_EQ(b_.ChosenForPopup().object, nullptr);
    EXPECT_TRUE(doc_.IsModified());
    EXPECT_EQ(a_.redraws + b_.redraws, 2);
    EXPECT_TRUE(sg_.calls.empty()) << "the note stays";

    // Every command on the pane's choice runs again with nothing left to touch.
    for (int id : {ID_SELECTION_FOCUS, 32962, kColorId, kScaleId, ID_OBJECT_TRANSLATION})
        Run(id);
    EXPECT_FALSE(host_.colorShown || host_.scaleShown || host_.translationShown);
    EXPECT_EQ(host_.rows.size(), 1u);

    delete object_; // only dimensions are deleted: the recording object goes by hand
    doc_.m_graphObjList.DetachAll();
    EXPECT_EQ(ObjectsAfterSaving(), 0) << "the next save no longer holds it";
}

TEST_F(SelectionCommandTest, DeleteLeavesAnObjectThatIsNoDimension) {
    Choose(a_, PopupKind::kObject, object_, -1);
    for (int id : kObjectDeleteIds)
        Run(id);
    EXPECT_EQ(doc_.m_graphObjList.GetCount(), 2);
    EXPECT_EQ(a_.ChosenForPopup().object, object_);
    EXPECT_TRUE(host_.rows.empty());
    EXPECT_FALSE(doc_.IsModified());
}

// What the dialogs show is cut toward zero to thousandths, in the unit of measure; OK stores the
// typed value back in millimetres, the geometry computed after each of x, y and z.
TEST_F(SelectionCommandTest, TranslationShowsThousandthsInTheUnitAndStoresMillimetres) {
    struct Case {
        const char* name;
        int unit;
        Point stored;
        Point shown;
        std::vector<float> typed; // empty: OK on what was shown
        Point after;
    };
    const Case cases[] = {
        {"millimetres, OK unchanged",
         0,
         {12.3456f, -0.0019f, 5},
         {12.345f, -0.001f, 5},
         {},
         {12.345f, -0.001f, 5}},
        {"inches", 1, {127, 0, -63.5f}, {5, 0, -2.5f}, {2, 0.5f, -1}, {50.8f, 12.7f, -25.4f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_nUnitOfMeasure = c.unit;
        std::copy(c.stored.begin(), c.stored.end(), object_->m_fTranslation);
        object_->translations.clear();
        Choose(a_, PopupKind::kObject, object_, -1);
        host_.translationAnswer = c.typed;
        Run(ID_OBJECT_TRANSLATION);
        ASSERT_TRUE(host_.translationShown);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ((*host_.translationShown)[i], c.shown[i]) << i;
            EXPECT_FLOAT_EQ(object_->m_fTranslation[i], c.after[i]) << i;
        }
        ASSERT_EQ(object_->translations.size(), 3u);
        EXPECT_FLOAT_EQ(object_->translations[0][0], c.after[0]);
        EXPECT_FLOAT_EQ(object_->translations[0][1], c.stored[1]) << "y not yet stored";
        EXPECT_FLOAT_EQ(object_->translations[1][1], c.after[1]);
        EXPECT_FLOAT_EQ(object_->translations[1][2], c.stored[2]) << "z not yet stored";
        EXPECT_TRUE(doc_.IsModified());
        doc_.SetModifiedFlag(false);
    }
}

// Cancel of the scale or translation dialog still redraws every pane; Cancel of the colour
// dialog redraws nothing. Nothing changes on Cancel.
TEST_F(SelectionCommandTest, CancelRedrawsAfterScaleAndTranslationButNotAfterColour) {
    const struct {
        int id;
        int redrawsPerPane;
    } cases[] = {{kScaleId, 1}, {ID_OBJECT_TRANSLATION, 1}, {kColorId, 0}, {32816, 0}};
    object_->m_fScale = 1.5f;
    object_->m_fColor[0] = 0.5f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Choose(a_, PopupKind::kObject, object_, -1);
        a_.redraws = b_.redraws = 0;
        Run(c.id);
        EXPECT_EQ(a_.redraws, c.redrawsPerPane);
        EXPECT_EQ(b_.redraws, c.redrawsPerPane);
    }
    EXPECT_EQ(object_->m_fScale, 1.5f);
    EXPECT_EQ(object_->m_fColor[0], 0.5f);
    EXPECT_TRUE(object_->translations.empty());
    EXPECT_FALSE(doc_.IsModified());
}

TEST_F(SelectionCommandTest, ScaleShowsThousandthsAndOkStoresTheFactor) {
    object_->m_fScale = 1.23456f;
    Choose(a_, PopupKind::kObject, object_, -1);
    host_.scaleAnswer = 2.5f;
    Run(32834);
    EXPECT_FLOAT_EQ(*host_.scaleShown, 1.234f);
    EXPECT_EQ(object_->m_fScale, 2.5f);
    EXPECT_EQ(object_->translations.size(), 1u) << "the geometry computed once";
    EXPECT_EQ(a_.redraws, 1);
    EXPECT_TRUE(doc_.IsModified());
}

TEST_F(SelectionCommandTest, ColourStartsAtTheObjectsBytesAndOkStoresTheChosenOnes) {
    object_->m_fColor[0] = 1.0f;
    object_->m_fColor[1] = 0.5f;
    object_->m_fColor[2] = 0.999f;
    Choose(a_, PopupKind::kObject, object_, -1);
    host_.colorAnswer = ColorBytes{0, 51, 255};
    Run(32885);
    EXPECT_EQ(*host_.colorShown, (ColorBytes{255, 127, 254}));
    EXPECT_FLOAT_EQ(object_->m_fColor[0], 0.0f);
    EXPECT_FLOAT_EQ(object_->m_fColor[1], 0.2f);
    EXPECT_FLOAT_EQ(object_->m_fColor[2], 1.0f);
    EXPECT_EQ(a_.redraws, 1);
    EXPECT_EQ(b_.redraws, 1);
}

// The right click's popups offer Focus and Delete enabled, and choosing them acts on what the
// click chose: the note popup and an arc dimension's popup.
TEST_F(SelectionCommandTest, ThePopupsFocusAndDeleteActOnWhatTheRightClickChose) {
    auto* arc = new FKalvexArcDim;
    arc->m_BoundBox = dimension_->m_BoundBox;
    doc_.m_graphObjList.AddTail(arc);
    a_.objectAt1 = arc;
    a_.noteAt2 = 7;
    InteractionController control(a_);
    const struct {
        const char* name;
        int x;
        int chosen;
        int deleteId;
    } cases[] = {
        {"note, Focus", 2, ID_SELECTION_FOCUS, ID_NOTE_DELETE},
        {"arc dimension, Focus", 1, ID_SELECTION_FOCUS, 32962},
        {"note, Delete", 2, ID_NOTE_DELETE, ID_NOTE_DELETE},
        {"arc dimension, Delete", 1, 32962, 32962},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        a_.Camera().m_dTarget[0] = 0;
        host_.menus.clear();
        host_.choose = c.chosen;
        control.OnRButtonDown(c.x, 0);
        ASSERT_EQ(host_.menus.size(), 1u);
        for (int id : {ID_SELECTION_FOCUS, c.deleteId}) {
            const PopupEntry* entry = host_.menus[0].Find(id);
            ASSERT_NE(entry, nullptr) << id;
            EXPECT_TRUE(entry->enabled) << id;
        }
        if (c.chosen == ID_SELECTION_FOCUS) {
            EXPECT_NE(a_.Camera().m_dTarget[0], 0);
        }
    }
    EXPECT_TRUE(sg_.notes.empty());
    EXPECT_EQ(doc_.m_graphObjList.GetCount(), 2);
    EXPECT_EQ(a_.ChosenForPopup().object, nullptr);
}

} // namespace
