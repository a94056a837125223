// The note commands without a window: a scene graph that keeps its notes in memory, a scripted
// pane whose picks answer from tables, and a scripted host with the Note and font dialogs and a
// recording URL opener. The Markup menu and its update handlers, the Note dialog round trip,
// the double click's zones, the hyperlink rule, the moves of a note's arrow and label with their
// cancelling, the cross-section switch and the font.
#include "viewer/tests/ViewerTestSupport.h"
#include "viewer/view/tests/PaneCommandTest.h"
#include "viewer/view/tests/RecordingSceneGraph.h"

#include "viewer/core/CommandIds.h"
#include "viewer/core/CommandTarget.h"
#include "viewer/core/PickGeometry.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/FKalvexDistanceDim.h"
#include "platform/ui/MessageBox.h"
#include "viewer/view/interaction/InteractionController.h"
#include "viewer/view/jobs/NoteCommands.h"
#include "viewer/view/jobs/NoteHyperLink.h"
#include "viewer/view/popups/PopupMenus.h"
#include "viewer/view/panebase/ViewHost.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace {

using Point = std::array<float, 3>;

// The notes' fields the commands write, and the order of the writes.
class NoteStore : public RecordingSceneGraph {
public:
    // One note as the fake store keeps it. User starts as "Unset" so a test can tell whether an
    // edit wrote the username. Clipped starts at 1, so the first cross-section switch sends 0.
    struct Stored {
        Point arrow{0, 0, 0}, label{0, 0, 0};
        std::string title, text, url, user = "Unset";
        int stamps = 0; // SetNoteLastModifiedToNow calls
        LONG clipped = 1;
        unsigned long color = 0;
        tagZELLOGFONT font{};
    };

    // Reports the smallest stored id, since std::map keeps its keys ascending, with errCode 1 and
    // S_OK. With no notes it reports id 0, errCode 0 and E_FAIL.
    HRESULT GetFirstNoteID(LONG* id, LONG* errCode) override {
        *errCode = stored.empty() ? 0 : 1;
        *id = stored.empty() ? 0 : stored.begin()->first;
        return *errCode ? S_OK : E_FAIL;
    }
    // An unknown id gives errCode 0 and S_OK, and every output is left untouched. For a known id,
    // arrow and label must each point at room for three floats. The strings are converted from
    // CP-1252 into BSTRs. Date is always empty, visible always 1 and sectioned always 0.
    HRESULT GetNoteData(LONG id, FLOAT* arrow, FLOAT* label, BSTR* msg, BSTR* note, BSTR* url,
                        ULONG* color, tagZELLOGFONT* font, BSTR* user, BSTR* date, LONG* clipped,
                        LONG* visible, LONG* sectioned, LONG* errCode) override {
        const auto found = stored.find(id);
        *errCode = found == stored.end() ? 0 : 1;
        if (!*errCode)
            return S_OK;
        const Stored& n = found->second;
        std::copy(n.arrow.begin(), n.arrow.end(), arrow);
        std::copy(n.label.begin(), n.label.end(), label);
        *msg = kx::BstrFromCp1252(n.title);
        *note = kx::BstrFromCp1252(n.text);
        *url = kx::BstrFromCp1252(n.url);
        *user = kx::BstrFromCp1252(n.user);
        *date = kx::BstrFromCp1252("");
        *color = n.color;
        *font = n.font;
        *clipped = n.clipped;
        *visible = 1;
        *sectioned = 0;
        return S_OK;
    }
    // The four string setters share Set, passing a pointer to the member that names the field to
    // write.
    HRESULT SetNoteMessage(LONG id, BSTR s, LONG* e) override {
        return Set(id, &Stored::title, s, e);
    }
    HRESULT SetNoteText(LONG id, BSTR s, LONG* e) override { return Set(id, &Stored::text, s, e); }
    HRESULT SetNoteURL(LONG id, BSTR s, LONG* e) override { return Set(id, &Stored::url, s, e); }
    HRESULT SetNoteUsername(LONG id, BSTR s, LONG* e) override {
        return Set(id, &Stored::user, s, e);
    }
    // Counts the stamps instead of storing a time, so tests can check that exactly one stamp
    // happened.
    HRESULT SetNoteLastModifiedToNow(LONG id, LONG* e) override {
        return With(id, e, [](Stored& n) { ++n.stamps; });
    }
    HRESULT SetNoteArrowPosition(LONG id, FLOAT* p, LONG* e) override {
        return With(id, e, [p](Stored& n) { n.arrow = {p[0], p[1], p[2]}; });
    }
    HRESULT SetNoteTextPosition(LONG id, FLOAT* p, LONG* e) override {
        return With(id, e, [p](Stored& n) { n.label = {p[0], p[1], p[2]}; });
    }
    HRESULT SetNoteTextColor(LONG id, ULONG color, LONG* e) override {
        return With(id, e, [color](Stored& n) { n.color = color; });
    }
    HRESULT SetNoteFont(LONG id, tagZELLOGFONT font, LONG* e) override {
        return With(id, e, [font](Stored& n) { n.font = font; });
    }
    // The call is recorded with its arguments even when the id is unknown; only the write of
    // clipped depends on finding the note.
    HRESULT EnableNoteCrossSection(LONG id, LONG status, LONG* e) override {
        calls.push_back("EnableNoteCrossSection(" + std::to_string(id) + "," +
                        std::to_string(status) + ")");
        return With(id, e, [status](Stored& n) { n.clipped = status; });
    }
    // Only records the call and reports success. No note field changes, so writes does not grow.
    HRESULT SetNoteVisibility(LONG id, LONG status, LONG* e) override {
        calls.push_back("SetNoteVisibility(" + std::to_string(id) + "," + std::to_string(status) +
                        ")");
        *e = 1;
        return S_OK;
    }
    // Only AllNotesID empties the store; any other id is recorded and nothing is removed. The
    // tests expect the all-notes call to show as id -1.
    HRESULT DeleteNote(LONG id, LONG* e) override {
        calls.push_back("DeleteNote(" + std::to_string(id) + ")");
        if (id == AllNotesID)
            stored.clear();
        *e = 1;
        return S_OK;
    }

    // Notes by id. Tests seed and change these directly, behind the commands' backs.
    std::map<LONG, Stored> stored;
    // Grows once per field written through With. Unknown ids and the visibility and delete calls
    // never add to it.
    int writes = 0; // every note field written

private:
    // Converts the BSTR to CP-1252 before storing it through the member pointer.
    HRESULT Set(LONG id, std::string Stored::*field, BSTR s, LONG* e) {
        return With(id, e, [&](Stored& n) { n.*field = kx::BstrToCp1252(s); });
    }
    // Sets *e to 1 and applies the change only when the id exists, counting one write. Otherwise
    // *e is 0. S_OK is returned either way, so a missing note shows only through *e.
    template <typename Change> HRESULT With(LONG id, LONG* e, Change change) {
        const auto found = stored.find(id);
        *e = found == stored.end() ? 0 : 1;
        if (*e) {
            change(found->second);
            ++writes;
        }
        return S_OK;
    }
};

// A pane whose picks answer from tables keyed by exact window pixels. Its 800 by 600 Top view at
// distance 30 is the camera that screen-to-world conversion uses for the freehand moves.
class NotePane : public InteractionView, public ViewPicks {
public:
    explicit NotePane(CMyKalvexDoc* doc) : doc_(doc) {
        Camera().m_dViewportWidth = 800;
        Camera().m_dViewportHeight = 600;
        Camera().m_nViewType = kViewTop;
        Camera().m_dDistance = 30;
    }
    CMyKalvexDoc* GetDocument() const override { return doc_; }
    bool IsActivePane() const override { return true; }
    ViewPicks& Picks() override { return *this; }

    // Exact pixel lookup with no tolerance: a press one pixel off the stored point picks nothing.
    int PickVertex(int x, int y, float* ox, float* oy, float* oz) override {
        return Answer(vertices, x, y, ox, oy, oz);
    }
    int PickEdgePoint(int x, int y, float* ox, float* oy, float* oz) override {
        return Answer(edges, x, y, ox, oy, oz);
    }
    // Goes through the real axis-view conversion with this pane's camera, so the freehand targets
    // follow from the constructor's camera settings.
    int ScreenToWorldInAxisView(int x, int y, double* ox, double* oy, double* oz) override {
        return ::ScreenToWorldInAxisView(&Camera(), x, y, ox, oy, oz);
    }
    bool IsSceneEmpty() override { return sceneEmpty; }
    FKalvexGraphicObject* PickObject(int, int) override { return nullptr; }
    // Delegates to the zone pick and discards the zone.
    int PickNote(int x, int y, int* noteID) override {
        int zone = 0;
        return PickNoteZone(x, y, noteID, &zone);
    }
    // On a miss it returns 0 and leaves noteID and zone untouched.
    int PickNoteZone(int x, int y, int* noteID, int* zone) override {
        const auto found = noteZones.find({x, y});
        if (found == noteZones.end())
            return 0;
        *noteID = found->second.first;
        *zone = found->second.second;
        return 1;
    }
    int PickPartInstance(int, int, int*) override { return 0; }
    // Writes out[0] to out[2], so out must hold three floats.
    int HoverVertex(int x, int y, float* out) override {
        return Answer(vertices, x, y, &out[0], &out[1], &out[2]);
    }

    void DrawPickMarker(float, float, float) override { ++markers; }
    void DrawPickLine(float, float, float, float, float, float) override {}
    void DrawPickPolyline(int, const double*, const double*, const double*) override {}
    void DrawRadiusCircle(const float*, const float*, const float*, const float*) override {}
    void SetRubberBand(const WindowPoint*, const WindowPoint*) override {}
    void HighlightNode(int) override {}
    // Records g_bPickingActive times 10 plus the mode. For example, picking 1 in
    // MODE_NOTE_TO_VERTEX records 10 + MODE_NOTE_TO_VERTEX, so tests see both globals as they were
    // at each redraw.
    void RedrawNow() override {
        ++redraws;
        picturePicking.push_back(g_bPickingActive * 10 + g_nInteractionMode);
    }
    // The pane reports itself as the document's only view.
    std::vector<InteractionView*> DocumentViews() override { return {this}; }
    // Window and global coordinates are taken as the same.
    WindowPoint ToGlobal(WindowPoint p) override { return p; }
    void TakeKeyboardFocus() override { ++focused; }

    // Pick answers by exact window pixel: vertex picks and hovers read vertices, edge picks read
    // edges.
    std::map<std::pair<int, int>, Point> vertices, edges;
    std::map<std::pair<int, int>, std::pair<int, int>> noteZones; // note, zone
    bool sceneEmpty = false;
    int markers = 0, redraws = 0, focused = 0;
    std::vector<int> picturePicking; // per redraw: picking flag x 10 + mode

private:
    static int Answer(const std::map<std::pair<int, int>, Point>& map, int x, int y, float* ox,
                      float* oy, float* oz) {
        const auto found = map.find({x, y});
        if (found == map.end())
            return 0;
        *ox = found->second[0];
        *oy = found->second[1];
        *oz = found->second[2];
        return 1;
    }
    CMyKalvexDoc* doc_;
};

// A host that records what the commands show or ask for and answers the dialogs from scripted
// fields.
class NoteHost : public StandInViewHost {
public:
    // The explorer's note rows changed.
    void UpdateNoteInExplorer(int id, const std::string& label) override {
        rows.push_back("update " + std::to_string(id) + " " + label);
    }
    void RemoveAllNotesFromExplorer() override { rows.push_back("remove all"); }
    std::vector<std::string> rows;
    void ShowPrompt(const std::string& text) override { prompt = text; }
    void UpdateCommand(CmdUI&) override {}
    // Records the entry before answering, so tests can check what the dialog was given even when
    // it is cancelled.
    std::optional<NoteEntry> EditNoteEntry(const NoteEntry& initial) override {
        shown.push_back(initial);
        if (!answer)
            return std::nullopt;
        return *answer ? **answer : initial;
    }
    // Records what the font dialog was given. FontAnswer starts empty, so the dialog counts as
    // cancelled unless a test sets it.
    std::optional<NoteStyle> AskNoteFont(const NoteStyle& initial) override {
        fontShown = initial;
        return fontAnswer;
    }
    // Every URL handed over is recorded, including those for which openerWorks makes the opener
    // report failure.
    bool OpenUrl(const std::string& url) override {
        opened.push_back(url);
        return openerWorks;
    }

    // Starts as "unset", so a test can tell a prompt that was cleared to "" from one that was
    // never written.
    std::string prompt = "unset";
    // nothing: Cancel; an empty inner value: OK on what was shown; else OK on that entry.
    std::optional<std::optional<NoteEntry>> answer;
    std::vector<NoteEntry> shown;
    std::optional<NoteStyle> fontShown, fontAnswer;
    std::vector<std::string> opened;
    bool openerWorks = true;
};

// One scene with note 7 (arrow (1, 2, 3), label (4, 5, 6)) selected in a Top view, its commands
// on a command map, the host and the explorer rows installed.
struct NoteWorld {
    // Steps run in this order: the scene graph is attached to the document, the host is installed,
    // the commands are mapped, then note 7 is seeded and chosen for the popup commands. The
    // members are declared so that doc exists before pane takes its address and pane exists before
    // control.
    NoteWorld() {
        doc.m_pSceneGraph = &sg;
        InstallViewHost(&host);
        AddNoteCommands(commands, pane, control);
        NoteStore::Stored note;
        note.arrow = {1, 2, 3};
        note.label = {4, 5, 6};
        note.title = "Title";
        note.text = "Body";
        note.url = "https://example.org/spec?x=1";
        sg.stored[7] = note;
        pane.ChooseNoteForPopup(7);
    }
    // Uninstalls the host so nothing after the test reaches this world, and deletes the graphic
    // objects the document holds, such as the cross-section test's dimension. The scene graph is
    // detached before the members are destroyed.
    ~NoteWorld() {
        InstallViewHost(nullptr);
        doc.m_graphObjList.DeleteAll();
        doc.m_pSceneGraph = nullptr;
    }
    // Uses at(), which throws if note 7 has been removed.
    const NoteStore::Stored& Note() const { return sg.stored.at(7); }

    NoteStore sg;
    CMyKalvexDoc doc;
    NotePane pane{&doc};
    InteractionController control{pane};
    CommandTarget commands;
    NoteHost host;
};

// Message boxes answer IDOK unless a test says otherwise. Each reset sets the user name to
// "alice", the value an edit stamps.
class NoteCommandTest : public PaneCommandTest<NoteWorld> {
protected:
    NoteCommandTest() { answer_ = kx::IDOK; }
    void ResetMore() override { g_strUserName = "alice"; }
};

// The dialog is always given note 7's stored title, text and link. OK stamps the user and the time
// once and updates the explorer row with the title, even when nothing in the dialog changed.
// Cancel writes nothing, so the user stays "Unset".
TEST_F(NoteCommandTest, EditWritesTheDialogsTextsAndStampsUserAndTimeEvenUnchanged) {
    struct Case {
        const char* name;
        std::optional<std::optional<NoteEntry>> answer;
        std::string title, url, user;
        int stamps;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"OK unchanged",
         std::optional<NoteEntry>{},
         "Title",
         "https://example.org/spec?x=1",
         "alice",
         1,
         {"update 7 Title"}},
        {"OK changed",
         NoteEntry{"New", "Body", "file:///tmp/a.pdf"},
         "New",
         "file:///tmp/a.pdf",
         "alice",
         1,
         {"update 7 New"}},
        {"Cancel", std::nullopt, "Title", "https://example.org/spec?x=1", "Unset", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Exactly one dialog is expected per case, so each case relies on Fresh to start from an
        // empty shown list, rows and stamps.
        Fresh();
        w_->host.answer = c.answer;
        w_->commands.ExecuteCommand(ID_NOTE_EDIT);
        ASSERT_EQ(w_->host.shown.size(), 1u);
        EXPECT_EQ(w_->host.shown[0].title, "Title");
        EXPECT_EQ(w_->host.shown[0].text, "Body");
        EXPECT_EQ(w_->host.shown[0].hyperlink, "https://example.org/spec?x=1");
        EXPECT_EQ(w_->Note().title, c.title);
        EXPECT_EQ(w_->Note().url, c.url);
        EXPECT_EQ(w_->Note().user, c.user);
        EXPECT_EQ(w_->Note().stamps, c.stamps);
        EXPECT_EQ(w_->host.rows, c.rows);
        // One redraw per written edit and none on Cancel, which is why the stamp count doubles as
        // the redraw count.
        EXPECT_EQ(w_->pane.redraws, c.stamps);
    }
}

// Id 99 has no stored note: GetNoteData reports errCode 0, so no dialog appears and nothing is
// written, although the dialog would have answered OK.
TEST_F(NoteCommandTest, EditOfANoteThatIsGoneShowsNoDialog) {
    w_->pane.ChooseNoteForPopup(99);
    w_->host.answer = std::optional<NoteEntry>{};
    w_->commands.ExecuteCommand(ID_NOTE_EDIT);
    EXPECT_TRUE(w_->host.shown.empty());
    EXPECT_EQ(w_->sg.writes, 0);
}

// The double click: the hyperlink icon opens the link through the host's opener, any other part
// of the note opens the Note dialog; a link that is refused or fails gives the warning and
// leaves the note as it was.
TEST_F(NoteCommandTest, DoubleClickOpensTheLinkOnItsIconAndEditsElsewhere) {
    // Opened holds what reached the host's opener, boxes the message boxes shown, and dialogs the
    // count of Note dialogs.
    struct Case {
        const char* name;
        int zone;
        std::string url;
        bool openerWorks;
        std::vector<std::string> opened;
        std::vector<std::string> boxes;
        size_t dialogs;
    };
    const Case cases[] = {
        {"link",
         kNoteZoneUrl,
         "https://example.org/spec?x=1",
         true,
         {"https://example.org/spec?x=1"},
         {},
         0},
        {"no handler for a file link",
         kNoteZoneUrl,
         "/srv/plans/plan A.pdf",
         false,
         {"file:///srv/plans/plan%20A.pdf"},
         {"Error! Web Browser Not Found"},
         0},
        {"no browser for a sound web link",
         kNoteZoneUrl,
         "https://example.org",
         false,
         {"https://example.org"},
         {"Error! Web Browser Not Found"},
         0},
        {"refused scheme",
         kNoteZoneUrl,
         "javascript:alert(1)",
         true,
         {},
         {"Error in HyperLink Name"},
         0},
        {"shell text", kNoteZoneUrl, "x; rm -rf ~", true, {}, {"Error in HyperLink Name"}, 0},
        {"text icon", kNoteZoneText, "http://example.org", true, {}, {}, 1},
        {"label box", kNoteZoneLabel, "http://example.org", true, {}, {}, 1},
        {"arrow point", 0, "http://example.org", true, {}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        w_->sg.stored[7].url = c.url;
        w_->host.openerWorks = c.openerWorks;
        // Puts note 7 with the case's zone under the pixel (50, 60) that the double click hits.
        w_->pane.noteZones[{50, 60}] = {7, c.zone};
        // Starts the pane rotating first, so the test can check that the double click ends any
        // motion.
        w_->pane.SetMotion(PaneMotion::kRotating);
        NoteDoubleClick(w_->pane, 50, 60);
        EXPECT_FALSE(w_->pane.IsMoving());
        EXPECT_EQ(w_->host.opened, c.opened);
        EXPECT_EQ(boxes_, c.boxes);
        EXPECT_EQ(w_->host.shown.size(), c.dialogs);
        // No case writes a note field: opening, refusing or failing a link and showing the dialog
        // all leave the note as stored.
        EXPECT_EQ(w_->sg.writes, 0);
    }
}

// The first double click hits an empty scene. The second comes in a cross-section view while
// g_bCrossSection is 0. Neither shows the Note dialog.
TEST_F(NoteCommandTest, DoubleClickDoesNothingOnAnEmptySceneOrAnOffSectionView) {
    w_->pane.noteZones[{50, 60}] = {7, kNoteZoneLabel};
    w_->pane.sceneEmpty = true;
    NoteDoubleClick(w_->pane, 50, 60);
    w_->pane.sceneEmpty = false;
    w_->pane.Camera().m_nViewType = kViewCrossSection;
    g_bCrossSection = 0;
    NoteDoubleClick(w_->pane, 50, 60);
    EXPECT_TRUE(w_->host.shown.empty());
}

TEST_F(NoteCommandTest, OnlyWebAndFileLinksAreOpened) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://example.org/a?b=1", "http://example.org/a?b=1"},
        {"HTTPS://example.org/x", "https://example.org/x"},
        {"  https://example.org  ", "https://example.org"},
        {"file:///tmp/plan.pdf", "file:///tmp/plan.pdf"},
        {"/home/ann/plan 2.pdf", "file:///home/ann/plan%202.pdf"},
        {"http://", ""},
        {"ftp://example.org/x", ""},
        {"mailto:ann@example.org", ""},
        {"javascript:alert(1)", ""},
        {"C:\\docs\\plan.pdf", ""},
        {"plan.pdf", ""},
        {"`xterm`", ""},
        {"", ""},
        // Programs are never handed to the opener, whichever way the link names them.
        {"/bin/sh", ""},
        {"file:///bin/sh", ""},
        {"file:///usr/share/applications/x.desktop", ""},
        {"/tmp/run.DESKTOP", ""},
    };
    for (const auto& [link, url] : cases)
        EXPECT_EQ(NoteLinkUrl(link), url) << link;
}

// In the Top view Move Note keeps the label's height and Move Arrow Freehand puts the arrow at
// z = 0; both at the pressed point in the plane, with nothing run by the press's release.
TEST_F(NoteCommandTest, MovesInTheTopView) {
    // The expected arrow and label after one click at the pane's centre.
    struct Case {
        int command;
        const char* prompt;
        Point arrow, label;
    };
    // Move Note sets the label's x and y to 0 and keeps its z of 6. Both arrow moves put the arrow
    // at the origin. The label stays put in both arrow moves.
    const Case cases[] = {
        {ID_NOTE_MOVE, "New note position", {1, 2, 3}, {0, 0, 6}},
        {ID_NOTE_MOVE_ARROW_FREEHAND, "New arrow position", {0, 0, 0}, {4, 5, 6}},
        {ID_NOTE_MOVE_ARROW, "New arrow position", {0, 0, 0}, {4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prompt);
        Fresh();
        g_nInteractionMode = MODE_VERTEX_COORD; // a measure runs meanwhile
        w_->commands.ExecuteCommand(c.command);
        EXPECT_EQ(w_->host.prompt, c.prompt);
        // The command takes the keyboard focus once.
        EXPECT_EQ(w_->pane.focused, 1);
        // A vertex under the pressed pixel is ignored: the expected positions are the plane point,
        // not (9, 9, 9).
        w_->pane.vertices[{400, 300}] = {9, 9, 9};
        Click(w_->control, 400, 300); // the pane's centre: the target (0, 0) in the plane
        EXPECT_EQ(w_->Note().arrow, c.arrow);
        EXPECT_EQ(w_->Note().label, c.label);
        // The prompt is cleared once the move ends.
        EXPECT_EQ(w_->host.prompt, "");
        EXPECT_EQ(g_nInteractionMode, MODE_VERTEX_COORD) << "the release measured nothing";
        EXPECT_FALSE(w_->control.IsWaitingForClick());
    }
}

// To Vertex and To Edge stay waiting through a press on nothing and end on the first press that
// picks. Only To Vertex turns picking on and shows the hover marker.
TEST_F(NoteCommandTest, ToVertexAndToEdgeWaitForAPressOnWhatTheyPick) {
    struct Case {
        int command;
        const char* prompt;
        bool vertex;
    };
    for (const Case& c : {Case{ID_NOTE_MOVE_ARROW_TO_VERTEX, "Pick vertex", true},
                          Case{ID_NOTE_MOVE_ARROW_TO_EDGE, "Pick edge", false}}) {
        SCOPED_TRACE(c.prompt);
        Fresh();
        w_->commands.ExecuteCommand(c.command);
        EXPECT_EQ(w_->host.prompt, c.prompt);
        // To Vertex draws a picture with the vertices shown, which stay while it waits.
        EXPECT_EQ(w_->pane.picturePicking,
                  c.vertex ? std::vector<int>{10 + MODE_NOTE_TO_VERTEX} : std::vector<int>{});
        EXPECT_EQ(g_bPickingActive, c.vertex ? 1 : 0);
        EXPECT_EQ(g_nInteractionMode, MODE_NONE);
        (c.vertex ? w_->pane.vertices : w_->pane.edges)[{30, 40}] = {7, 8, 9};
        Click(w_->control, 10, 10); // nothing there: the move waits on, and no drag starts
        EXPECT_FALSE(w_->pane.IsMoving());
        EXPECT_TRUE(w_->control.IsWaitingForClick());
        EXPECT_EQ(w_->Note().arrow, (Point{1, 2, 3}));
        w_->control.OnMouseMove(30, 40);
        EXPECT_EQ(w_->pane.Hover().vertexMarkerShown, c.vertex ? 1 : 0)
            << "the vertex under the cursor";
        Click(w_->control, 30, 40);
        EXPECT_EQ(w_->Note().arrow, (Point{7, 8, 9}));
        EXPECT_EQ(w_->Note().label, (Point{4, 5, 6}));
        EXPECT_FALSE(w_->control.IsWaitingForClick());
        EXPECT_EQ(g_bPickingActive, 0);
        // The last redraw recorded 0: picking was already off, with a mode value of 0.
        EXPECT_EQ(w_->pane.picturePicking.back(), 0) << "redrawn without the vertices";
    }
}

// A scene with nothing to pick (notes only, every part hidden) can never end a To Vertex or To
// Edge move by a press: the right button and Esc give it up.
TEST_F(NoteCommandTest, TheRightButtonOrEscGivesUpAMoveThatNothingCanEnd) {
    // Both moves are tried with both ways of giving up.
    for (int command : {ID_NOTE_MOVE_ARROW_TO_VERTEX, ID_NOTE_MOVE_ARROW_TO_EDGE}) {
        for (bool esc : {false, true}) {
            SCOPED_TRACE(std::to_string(command) + (esc ? " esc" : " right button"));
            Fresh();
            w_->commands.ExecuteCommand(command);
            // Nothing is pickable at (100, 100) yet, so the press leaves the move waiting.
            Click(w_->control, 100, 100);
            ASSERT_TRUE(w_->control.IsWaitingForClick());
            if (esc)
                EXPECT_TRUE(w_->control.CancelWaitingClick());
            else
                w_->control.OnRButtonDown(100, 100);
            EXPECT_FALSE(w_->control.IsWaitingForClick());
            EXPECT_EQ(w_->host.prompt, "");
            EXPECT_EQ(g_bPickingActive, 0);
            // Pickable points now sit under the same pixel. Yet the next press starts the pane's
            // rotation, and the release leaves the arrow where it was.
            w_->pane.vertices[{100, 100}] = {7, 8, 9};
            w_->pane.edges[{100, 100}] = {7, 8, 9};
            w_->control.OnLButtonDown(100, 100, false, false);
            EXPECT_EQ(w_->pane.Motion(), PaneMotion::kRotating) << "a press is a press again";
            w_->control.OnLButtonUp(100, 100);
            EXPECT_EQ(w_->Note().arrow, (Point{1, 2, 3}));
        }
    }
}

// A second pane and controller share the document. A press there would pick (7, 8, 9), but the
// move ignores it and waits for its own pane, which picks (5, 5, 5).
TEST_F(NoteCommandTest, OnlyAPressInTheMovesOwnPaneEndsIt) {
    NotePane other{&w_->doc};
    InteractionController otherControl{other};
    other.vertices[{30, 40}] = {7, 8, 9};
    w_->pane.vertices[{30, 40}] = {5, 5, 5};
    w_->commands.ExecuteCommand(ID_NOTE_MOVE_ARROW_TO_VERTEX);
    Click(otherControl, 30, 40);
    EXPECT_EQ(w_->Note().arrow, (Point{1, 2, 3}));
    EXPECT_TRUE(w_->control.IsWaitingForClick());
    Click(w_->control, 30, 40);
    EXPECT_EQ(w_->Note().arrow, (Point{5, 5, 5}));
}

// Setting MODE_DIST2P after starting the move hands the click to the two-point distance job. The
// label stays put and the prompt asks for the second point.
TEST_F(NoteCommandTest, AMoveThatAnotherCommandReplacedMovesNothing) {
    w_->commands.ExecuteCommand(ID_NOTE_MOVE);
    g_nInteractionMode = MODE_DIST2P;
    Click(w_->control, 400, 300);
    EXPECT_EQ(w_->Note().label, (Point{4, 5, 6}));
    EXPECT_EQ(w_->host.prompt, "Second point") << "the press went to the new job";
}

// The store is emptied after the command, so the click writes nothing, yet the wait still ends.
TEST_F(NoteCommandTest, AMoveOfANoteDeletedMeanwhileChangesNothing) {
    w_->commands.ExecuteCommand(ID_NOTE_MOVE_ARROW_FREEHAND);
    w_->sg.stored.clear();
    Click(w_->control, 400, 300);
    EXPECT_EQ(w_->sg.writes, 0);
    EXPECT_FALSE(w_->control.IsWaitingForClick());
}

// The insert commands' states: greyed on an empty scene and while another job runs, checked in
// their own mode.
TEST_F(NoteCommandTest, InsertCommandStates) {
    // Flag names a global switch that is set for one case and cleared after it. EdgeJob is reset
    // the same way.
    struct Case {
        const char* name;
        bool empty;
        int mode;
        EdgeJob edgeJob;
        int* flag;
        bool enabled;
        int checkedVertex; // the state of Insert Note To Vertex
    };
    // Note modes and the zoom window leave the insert commands enabled. Distances, dimensions,
    // cuts and edge jobs grey them. Freehand is checked only in its own mode.
    const Case cases[] = {
        {"empty scene", true, MODE_NONE, EdgeJob::kNone, nullptr, false, 0},
        {"no job", false, MODE_NONE, EdgeJob::kNone, nullptr, true, 0},
        {"own mode", false, MODE_NOTE_TO_VERTEX, EdgeJob::kNone, nullptr, true, 1},
        {"another note mode", false, MODE_NOTE_FREEHAND, EdgeJob::kNone, nullptr, true, 0},
        {"zoom window", false, MODE_ZOOM_WINDOW, EdgeJob::kNone, nullptr, true, 0},
        {"2 vertices distance", false, MODE_DIST2V_FIRST, EdgeJob::kNone, nullptr, false, 0},
        {"dimensioning", false, MODE_DIMANGLE_SECOND, EdgeJob::kNone, nullptr, false, 0},
        {"three-vertex cut", false, MODE_XSECT_3V_FIRST, EdgeJob::kNone, nullptr, false, 0},
        {"straight edge", false, MODE_NONE, EdgeJob::kMeasureStraightEdge, nullptr, false, 0},
        {"arc edge dimension", false, MODE_NONE, EdgeJob::kDimensionArcEdge, nullptr, false, 0},
        {"two-point cut", false, MODE_NONE, EdgeJob::kNone, &g_bXSectFrom2Points, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w_->pane.sceneEmpty = c.empty;
        g_nInteractionMode = c.mode;
        g_EdgeJob = c.edgeJob;
        if (c.flag)
            *c.flag = 1;
        const CmdUI vertex = State(ID_NOTE_TO_VERTEX);
        EXPECT_EQ(vertex.m_bEnabled, c.enabled);
        EXPECT_EQ(vertex.m_nCheck, c.checkedVertex);
        EXPECT_EQ(State(ID_NOTE_FREEHAND).m_nCheck, c.mode == MODE_NOTE_FREEHAND ? 1 : 0);
        // Clears the switch and the edge job so the next case starts from none. Mode and
        // sceneEmpty are set afresh by every case.
        if (c.flag)
            *c.flag = 0;
        g_EdgeJob = EdgeJob::kNone;
    }
}

// Each insert command enters its mode and prompts. Picking ends on only for To Vertex. A redraw
// happens only when the picking flag changes: To Edge entered with picking at 1 turns it off and
// redraws once.
TEST_F(NoteCommandTest, InsertCommandsEnterTheirModeWithPickingOnlyForAVertex) {
    struct Case {
        int id, mode;
        const char* prompt;
        int picking;
    };
    for (const Case& c : {Case{ID_NOTE_TO_VERTEX, MODE_NOTE_TO_VERTEX, "Pick vertex", 1},
                          Case{ID_NOTE_TO_EDGE, MODE_NOTE_TO_EDGE, "Pick edge", 0},
                          Case{ID_NOTE_FREEHAND, MODE_NOTE_FREEHAND, "Arrow position", 0}}) {
        for (int before : {0, 1}) {
            g_bPickingActive = before;
            w_->pane.redraws = 0;
            w_->commands.ExecuteCommand(c.id);
            EXPECT_EQ(g_nInteractionMode, c.mode);
            EXPECT_EQ(w_->host.prompt, c.prompt);
            EXPECT_EQ(g_bPickingActive, c.picking);
            EXPECT_EQ(w_->pane.redraws, before == c.picking ? 0 : 1) << c.prompt;
        }
    }
}

// Visible starts checked. Each toggle sends one SetNoteVisibility for all notes, first hiding with
// 0 and then showing with 1, and redraws once. The command is greyed on an empty scene.
TEST_F(NoteCommandTest, MarkupsVisibleSwitchesEveryNoteInOneCall) {
    EXPECT_EQ(State(ID_MARKUP_VISIBLE).m_nCheck, 1);
    w_->commands.ExecuteCommand(ID_MARKUP_VISIBLE);
    EXPECT_EQ(State(ID_MARKUP_VISIBLE).m_nCheck, 0);
    w_->commands.ExecuteCommand(ID_MARKUP_VISIBLE);
    EXPECT_EQ(w_->sg.calls,
              (std::vector<std::string>{"SetNoteVisibility(-1,0)", "SetNoteVisibility(-1,1)"}));
    EXPECT_EQ(w_->pane.redraws, 2);
    w_->pane.sceneEmpty = true;
    EXPECT_FALSE(State(ID_MARKUP_VISIBLE).m_bEnabled);
}

// No shows the question and calls nothing. Yes deletes all notes with id -1 and clears the
// explorer rows. After that the command is greyed, because no note is left.
TEST_F(NoteCommandTest, DeleteAllNotesAsksFirst) {
    EXPECT_TRUE(State(ID_MARKUP_DELETE_ALL).m_bEnabled);
    answer_ = kx::IDNO;
    w_->commands.ExecuteCommand(ID_MARKUP_DELETE_ALL);
    EXPECT_EQ(boxes_, std::vector<std::string>{"Delete all notes?"});
    EXPECT_TRUE(w_->sg.calls.empty());
    answer_ = kx::IDYES;
    w_->commands.ExecuteCommand(ID_MARKUP_DELETE_ALL);
    EXPECT_EQ(w_->sg.calls, std::vector<std::string>{"DeleteNote(-1)"});
    EXPECT_EQ(w_->host.rows, std::vector<std::string>{"remove all"});
    EXPECT_FALSE(State(ID_MARKUP_DELETE_ALL).m_bEnabled);
}

// With the note chosen, two switches send 0 and then 1, starting from its stored clipped value of
// 1.
TEST_F(NoteCommandTest, TheCrossSectionSwitchFlipsTheNoteOrTheChosenObject) {
    w_->commands.ExecuteCommand(ID_NOTE_CROSS_SECTION);
    w_->commands.ExecuteCommand(ID_NOTE_CROSS_SECTION);
    EXPECT_EQ(w_->sg.calls, (std::vector<std::string>{"EnableNoteCrossSection(7,0)",
                                                      "EnableNoteCrossSection(7,1)"}));

    // The dimension is owned by the document's list, and the world's destructor deletes it there.
    // Choosing it makes the switch flip its clipping to 0.
    auto* held = new FKalvexDistanceDim;
    w_->doc.m_graphObjList.AddHead(held);
    FKalvexDistanceDim loose;
    w_->pane.ChooseObjectForPopup(held);
    w_->commands.ExecuteCommand(ID_NOTE_CROSS_SECTION);
    EXPECT_EQ(held->m_bClipByCrossSection, 0);
    w_->pane.SetPopupObject(&loose); // no longer the document's: left alone
    w_->commands.ExecuteCommand(ID_NOTE_CROSS_SECTION);
    EXPECT_EQ(loose.m_bClipByCrossSection, 1);
}

// The dialog opens on the stored colour and font. With no scripted answer it is cancelled and
// nothing is written. A chosen style writes both the font and the colour and redraws once.
TEST_F(NoteCommandTest, FontWritesTheChosenFontAndColour) {
    w_->sg.stored[7].color = 0x0000FF;
    w_->sg.stored[7].font.lfHeight = -13;
    w_->commands.ExecuteCommand(ID_NOTE_FONT);
    ASSERT_TRUE(w_->host.fontShown);
    EXPECT_EQ(w_->host.fontShown->color, 0x0000FFu);
    EXPECT_EQ(w_->host.fontShown->font.lfHeight, -13);
    EXPECT_EQ(w_->sg.writes, 0) << "Cancel changes nothing";

    NoteStyle chosen;
    chosen.font.lfHeight = -20;
    chosen.font.lfWeight = 700;
    chosen.color = 0x00FF00;
    w_->host.fontAnswer = chosen;
    w_->commands.ExecuteCommand(ID_NOTE_FONT);
    EXPECT_EQ(w_->Note().font.lfHeight, -20);
    EXPECT_EQ(w_->Note().font.lfWeight, 700);
    EXPECT_EQ(w_->Note().color, 0x00FF00u);
    EXPECT_EQ(w_->pane.redraws, 1);
}

} // namespace

namespace {

// Every note command that changes what a save writes leaves the document modified; a dialog
// cancelled or a question answered No leaves it as it was.
TEST_F(NoteCommandTest, ChangesToANoteMarkTheDocumentModified) {
    // Prepare scripts the host before the command runs. Answer is given to any message box the
    // command shows.
    struct Case {
        const char* name;
        std::function<void(NoteWorld&)> prepare;
        int command;
        int answer; // to the message box, if one asks
        bool modified;
    };
    NoteStyle style;
    style.color = 0x00FF00;
    // The cross-section switch asks nothing and still marks the document modified.
    const Case cases[] = {
        {"edit, OK", [](NoteWorld& w) { w.host.answer = std::optional<NoteEntry>{}; }, ID_NOTE_EDIT,
         kx::IDOK, true},
        {"edit, Cancel", [](NoteWorld& w) { w.host.answer = std::nullopt; }, ID_NOTE_EDIT, kx::IDOK,
         false},
        {"font chosen", [style](NoteWorld& w) { w.host.fontAnswer = style; }, ID_NOTE_FONT,
         kx::IDOK, true},
        {"font cancelled", [](NoteWorld&) {}, ID_NOTE_FONT, kx::IDOK, false},
        {"delete all, Yes", [](NoteWorld&) {}, ID_MARKUP_DELETE_ALL, kx::IDYES, true},
        {"delete all, No", [](NoteWorld&) {}, ID_MARKUP_DELETE_ALL, kx::IDNO, false},
        {"cross-section switch", [](NoteWorld&) {}, ID_NOTE_CROSS_SECTION, kx::IDOK, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        c.prepare(*w_);
        answer_ = c.answer;
        w_->commands.ExecuteCommand(c.command);
        EXPECT_EQ(w_->doc.IsModified(), c.modified);
    }
    // A move ends at the click that places the note.
    Fresh();
    w_->commands.ExecuteCommand(ID_NOTE_MOVE);
    // Starting the move alone leaves the document unmodified; only the placing click marks it.
    EXPECT_FALSE(w_->doc.IsModified());
    Click(w_->control, 400, 300);
    EXPECT_TRUE(w_->doc.IsModified());
}

} // namespace
