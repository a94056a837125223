// The note methods of the scene graph, called on a fresh object per test.
#include "scenegraph/server/SceneGraph.h"
#include "scenegraph/nodes/ZelCallOutGO.h"

#include "platform/com/Bstr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

using kx::BstrHolder;

// Reaches the note objects behind the interface, for what the interface does not show.
class NoteSceneGraph : public SceneGraph {
public:
    // Walks m_notes from the head and returns the first entry whose noteId matches, or nullptr if
    // none does. The tests use it to read and set fields that GetNoteData does not return
    // (lastModified, text, labelWidth, the plane). They dereference the result without a check, so
    // pass only ids that exist.
    ZelCallOutGO* Note(LONG id) {
        // GetNext returns the entry at pos and moves pos on; pos becomes nullptr after the last
        // entry, which ends the loop.
        for (POSITION pos = m_notes.GetHeadPosition(); pos != nullptr;) {
            auto* n = static_cast<ZelCallOutGO*>(m_notes.GetNext(pos));
            // Ids are compared as they stand, so the first match in list order wins.
            if (n->noteId == id)
                return n;
        }
        // An unknown id, or an empty list, ends here.
        return nullptr;
    }
};

// A snapshot of every output of GetNoteData plus its HRESULT. Each field starts at an odd value
// (E_FAIL, -9, -7, 0xDEAD) so a test can tell whether a call wrote it. UnknownIdForTheOtherCalls
// compares against a fresh NoteData for exactly that reason.
struct NoteData {
    HRESULT hr = E_FAIL;
    LONG err = -9;
    float arrow[3] = {-7, -7, -7};
    float text[3] = {-7, -7, -7};
    std::string msg, note, url, user, date;
    ULONG color = 0xDEAD;
    tagZELLOGFONT font{};
    LONG xsect = -7, visibility = -7, sectioned = -7;

    // Positions and the font are compared byte for byte with memcmp, so the whole face name
    // counts, including any bytes after a terminator. Two floats that are equal in value but
    // differ in their bits (0.0 and -0.0) count as different.
    bool operator==(const NoteData& o) const {
        return hr == o.hr && err == o.err && std::memcmp(arrow, o.arrow, sizeof arrow) == 0 &&
               std::memcmp(text, o.text, sizeof text) == 0 && msg == o.msg && note == o.note &&
               url == o.url && user == o.user && date == o.date && color == o.color &&
               std::memcmp(&font, &o.font, sizeof font) == 0 && xsect == o.xsect &&
               visibility == o.visibility && sectioned == o.sectioned;
    }
};

// gtest picks this printer up for NoteData in failure messages. The face name is read as 32 bytes
// and then cut at the first NUL by c_str, so a name with no terminator prints at most 32
// characters.
void PrintTo(const NoteData& d, std::ostream* os) {
    *os << "{err " << d.err << " msg '" << d.msg << "' note '" << d.note << "' url '" << d.url
        << "' user '" << d.user << "' colour " << d.color << " vis " << d.visibility << " xsect "
        << d.xsect << " sectioned " << d.sectioned << " arrow " << d.arrow[0] << "," << d.arrow[1]
        << "," << d.arrow[2] << " text " << d.text[0] << "," << d.text[1] << "," << d.text[2]
        << " face '" << std::string(d.font.lfFaceName, 32).c_str() << "'}";
}

// Callers here wrap the returned BSTR in a BstrHolder, so it is freed when the holder goes out of
// scope.
BSTR Text(const char* utf8) {
    return kx::BstrFromUtf8(utf8);
}

// Each test gets a new NoteSceneGraph, so ids, the walk cursor and the note list start from
// scratch.
class Notes : public ::testing::Test {
protected:
    // The four strings are converted to BSTRs, and their holders free them after AddNote returns,
    // so the note must keep its own copies. The method expects S_OK and returns the id written by
    // the call.
    LONG Add(float ax, float ay, float az, float tx, float ty, float tz, const char* msg = "",
             const char* note = "", const char* url = "", const char* user = "") {
        float arrow[3] = {ax, ay, az};
        float text[3] = {tx, ty, tz};
        BstrHolder m(Text(msg)), n(Text(note)), u(Text(url)), us(Text(user));
        // If AddNote never writes the id, -1 comes back.
        LONG id = -1;
        EXPECT_EQ(sg.AddNote(arrow, text, m.get(), n.get(), u.get(), us.get(), &id), S_OK);
        return id;
    }
    // The shortest note: arrow at the origin, text at (1, 1, 1), all strings empty.
    LONG Add() { return Add(0, 0, 0, 1, 1, 1); }

    // Reads one note into a NoteData and converts the five returned BSTRs to UTF-8, freeing each
    // one. The BSTRs start as nullptr, so for an unknown id they stay null;
    // UnknownIdForTheOtherCalls expects those to read as empty.
    NoteData Get(LONG id) {
        NoteData d;
        BSTR msg = nullptr, note = nullptr, url = nullptr, user = nullptr, date = nullptr;
        d.hr = sg.GetNoteData(id, d.arrow, d.text, &msg, &note, &url, &d.color, &d.font, &user,
                              &date, &d.xsect, &d.visibility, &d.sectioned, &d.err);
        // Each pair holds a returned BSTR and the NoteData string it goes into.
        for (auto [b, s] : {std::pair{msg, &d.msg},
                            {note, &d.note},
                            {url, &d.url},
                            {user, &d.user},
                            {date, &d.date}}) {
            *s = kx::BstrToUtf8(b);
            // SysFreeString accepts nullptr, so strings the call never wrote need no special case.
            SysFreeString(b);
        }
        return d;
    }

    // Uses the graph's single note cursor: GetFirstNoteID, then GetNextNoteID until it fails. If
    // there are no notes, it returns an empty vector. Calling it moves that cursor, which later
    // steps of a test can see.
    std::vector<LONG> Walk() {
        std::vector<LONG> ids;
        LONG id = 0, err = 0;
        if (sg.GetFirstNoteID(&id, &err) != S_OK)
            return ids;
        do {
            ids.push_back(id);
        } while (sg.GetNextNoteID(&id, &err) == S_OK);
        // Running off the end of the list is not an error: errCode is 0.
        EXPECT_EQ(err, 0);
        return ids;
    }

    // The derived type, so tests can call Note().
    NoteSceneGraph sg;
};

// Notes take their ids from the same counter as assemblies, parts and instances, and
// ResetSceneGraph does not restart it. Traced: assembly 1, part 2, instance 3, notes 4 and 5, then
// a reset, note 6, assembly 7.
TEST_F(Notes, IdsContinueTheNodeCounter) {
    LONG a = 0, p = 0, i = 0;
    ASSERT_EQ(sg.CreateAssembly(&a), S_OK);
    ASSERT_EQ(sg.CreatePart(&p), S_OK);
    ASSERT_EQ(sg.CreatePartInstance(&i), S_OK);
    EXPECT_EQ(std::vector<LONG>({a, p, i}), std::vector<LONG>({1, 2, 3}));
    EXPECT_EQ(Add(), 4);
    EXPECT_EQ(Add(), 5);
    ASSERT_EQ(sg.ResetSceneGraph(), S_OK);
    EXPECT_EQ(Add(), 6);
    ASSERT_EQ(sg.CreateAssembly(&a), S_OK);
    EXPECT_EQ(a, 7);
}

TEST_F(Notes, WalkGoesNewestFirstWithOneCursor) {
    const LONG n1 = Add(), n2 = Add(), n3 = Add();
    LONG id = 0, err = 0;
    // AddNote leaves the cursor on the new note.
    EXPECT_EQ(sg.GetNextNoteID(&id, &err), S_OK);
    // The first GetNextNoteID after AddNote returns the new note itself, not the one after it.
    EXPECT_EQ(id, n3);
    EXPECT_EQ(Walk(), std::vector<LONG>({n3, n2, n1}));

    // The end of the list: errCode 0, E_FAIL, the id left alone.
    id = 77;
    // The previous Walk left the cursor past the last note, so one more step fails and leaves id
    // as it was.
    EXPECT_EQ(sg.GetNextNoteID(&id, &err), E_FAIL);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(id, 77);

    // DeleteNote clears the cursor; GetFirstNoteID starts again.
    ASSERT_EQ(sg.GetFirstNoteID(&id, &err), S_OK);
    // The cursor sits on n3 and a different note is deleted, yet the next step still fails even
    // though two notes remain.
    ASSERT_EQ(sg.DeleteNote(n2, &err), S_OK);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(sg.GetNextNoteID(&id, &err), E_FAIL);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(Walk(), std::vector<LONG>({n3, n1}));
}

// errCode is set to 9 beforehand to show that both calls write it, as 0, when the list is empty.
TEST_F(Notes, EmptyListWalkFails) {
    LONG id = 77, err = 9;
    EXPECT_EQ(sg.GetFirstNoteID(&id, &err), E_FAIL);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(id, 77);
    err = 9;
    EXPECT_EQ(sg.GetNextNoteID(&id, &err), E_FAIL);
    EXPECT_EQ(err, 0);
}

TEST_F(Notes, GetNoteDataCopiesEverythingOut) {
    // The note text is the UTF-8 encoding of e-acute, so the test can check the conversion on the
    // way in and on the way out.
    const LONG id =
        Add(1, 2, 3, 4, 5, 6, "Title", "Long text \xC3\xA9", "http://a.invalid", "mario");
    // Every font field gets its own distinct non-zero value, so a field copied to the wrong place
    // would fail the memcmp below.
    tagZELLOGFONT f{};
    f.lfHeight = -13;
    f.lfWidth = 7;
    f.lfEscapement = 900;
    f.lfOrientation = 450;
    f.lfWeight = 700;
    f.lfItalic = 1;
    f.lfUnderline = 2;
    f.lfStrikeOut = 3;
    f.lfCharSet = 4;
    f.lfOutPrecision = 5;
    f.lfClipPrecision = 6;
    f.lfQuality = 7;
    f.lfPitchAndFamily = 8;
    std::strcpy(f.lfFaceName, "Courier New");
    LONG err = 0;
    ASSERT_EQ(sg.SetNoteFont(id, f, &err), S_OK);
    ASSERT_EQ(sg.SetNoteTextColor(id, 0x00FF8040, &err), S_OK);
    // A fixed time, so the date text does not depend on when the test runs.
    sg.Note(id)->lastModified = 1000;

    const NoteData d = Get(id);
    EXPECT_EQ(d.hr, S_OK);
    EXPECT_EQ(d.err, 1);
    EXPECT_EQ(std::vector<float>(d.arrow, d.arrow + 3), std::vector<float>({1, 2, 3}));
    EXPECT_EQ(std::vector<float>(d.text, d.text + 3), std::vector<float>({4, 5, 6}));
    EXPECT_EQ(d.msg, "Title");
    EXPECT_EQ(d.note, "Long text \xC3\xA9"); // held as Windows-1252 inside, UTF-16 outside
    // Inside, the same character is one byte, 0xE9.
    EXPECT_EQ(sg.Note(id)->text, "Long text \xE9");
    EXPECT_EQ(d.url, "http://a.invalid");
    EXPECT_EQ(d.user, "mario");
    // The date is checked only against the note's own formatting; its exact format is not fixed
    // here.
    EXPECT_EQ(d.date, sg.Note(id)->GetDateText());
    EXPECT_EQ(d.color, 0x00FF8040u);
    EXPECT_EQ(std::memcmp(&d.font, &f, sizeof f), 0);
    // A new note starts with no cross-section, visible and not sectioned.
    EXPECT_EQ(d.xsect, 0);
    EXPECT_EQ(d.visibility, 1);
    EXPECT_EQ(d.sectioned, 0);
}

// Two reads return a separate, non-null BSTR for each of the five strings. Because they are
// separate, the caller can free both sets without freeing any string twice.
TEST_F(Notes, EveryReturnedStringIsNew) {
    const LONG id = Add(0, 0, 0, 1, 1, 1, "m", "n", "u", "x");
    BSTR first[5] = {}, second[5] = {};
    NoteData d;
    // s points first at the first array and then at the second.
    for (BSTR* s : {first, second}) {
        ASSERT_EQ(sg.GetNoteData(id, d.arrow, d.text, &s[0], &s[1], &s[2], &d.color, &d.font, &s[3],
                                 &s[4], &d.xsect, &d.visibility, &d.sectioned, &d.err),
                  S_OK);
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_NE(first[i], nullptr);
        EXPECT_NE(first[i], second[i]);
        SysFreeString(first[i]);
        SysFreeString(second[i]);
    }
}

// The face name is filled to its full size with no terminator. The test expects every byte back,
// neither cut short nor replaced.
TEST_F(Notes, FontWithoutTerminatorRoundTripsWhole) {
    const LONG id = Add();
    tagZELLOGFONT f{};
    f.lfHeight = 12;
    std::memset(f.lfFaceName, 'Z', sizeof f.lfFaceName);
    LONG err = 0;
    ASSERT_EQ(sg.SetNoteFont(id, f, &err), S_OK);
    EXPECT_EQ(err, 1);
    const NoteData d = Get(id);
    EXPECT_EQ(std::memcmp(&d.font, &f, sizeof f), 0);
}

TEST_F(Notes, NullStringsReadAsEmpty) {
    float arrow[3] = {1, 2, 3}, text[3] = {4, 5, 6};
    LONG id = 0, err = 0;
    // AddNote accepts a null BSTR for each of the four strings.
    ASSERT_EQ(sg.AddNote(arrow, text, nullptr, nullptr, nullptr, nullptr, &id), S_OK);
    NoteData d = Get(id);
    EXPECT_EQ(d.err, 1);
    EXPECT_EQ(d.msg + d.note + d.url + d.user, "");

    BstrHolder x(Text("x"));
    // The four string setters share a signature, so one pointer-to-member loop covers them all.
    for (auto set : {&SceneGraph::SetNoteMessage, &SceneGraph::SetNoteText, &SceneGraph::SetNoteURL,
                     &SceneGraph::SetNoteUsername}) {
        ASSERT_EQ((sg.*set)(id, x.get(), &err), S_OK);
    }
    // Each Get frees its own strings, so the four reads do not leak.
    ASSERT_EQ(Get(id).msg + Get(id).note + Get(id).url + Get(id).user, "xxxx");
    for (auto set : {&SceneGraph::SetNoteMessage, &SceneGraph::SetNoteText, &SceneGraph::SetNoteURL,
                     &SceneGraph::SetNoteUsername}) {
        err = 0;
        // Setting a string to nullptr succeeds with errCode 1 and empties it.
        ASSERT_EQ((sg.*set)(id, nullptr, &err), S_OK);
        EXPECT_EQ(err, 1);
    }
    d = Get(id);
    EXPECT_EQ(d.msg + d.note + d.url + d.user, "");
}

// One call on one note id, and what it changes in what GetNoteData shows.
struct OneNoteCall {
    // Also used as the name suffix of each generated test.
    const char* name;
    // Calls one setter on the given id and passes errCode through.
    std::function<HRESULT(SceneGraph&, LONG id, LONG* err)> call;
    // Makes, on a snapshot taken before the call, the one change the call should cause.
    std::function<void(NoteData&)> change;
};

class NoteSetter : public Notes, public ::testing::WithParamInterface<OneNoteCall> {};

// A second note checks that only the target changes. lastModified is fixed at 1000 beforehand, and
// it must still be 1000 after every setter; only SetNoteLastModifiedToNow stamps the time.
TEST_P(NoteSetter, ChangesItsOneFieldWithoutStampingTheTime) {
    const LONG other = Add(9, 9, 9, 8, 8, 8, "o", "o", "o", "o");
    const LONG id = Add(1, 2, 3, 4, 5, 6, "m", "n", "u", "x");
    sg.Note(id)->lastModified = 1000;
    const NoteData otherBefore = Get(other);
    NoteData expected = Get(id);
    // The expected data starts from the note as it really is, so every field the change leaves
    // alone must come back exactly.
    GetParam().change(expected);

    LONG err = 9;
    EXPECT_EQ(GetParam().call(sg, id, &err), S_OK);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(Get(id), expected);
    EXPECT_EQ(Get(other), otherBefore);
    EXPECT_EQ(sg.Note(id)->lastModified, 1000);
}

// An unknown id is not reported through the HRESULT: the call returns S_OK and only errCode drops
// to 0.
TEST_P(NoteSetter, UnknownIdAnswersZeroWithSOkAndChangesNothing) {
    const LONG id = Add(1, 2, 3, 4, 5, 6, "m", "n", "u", "x");
    const NoteData before = Get(id);
    LONG err = 9;
    EXPECT_EQ(GetParam().call(sg, id + 100, &err), S_OK);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(Get(id), before);
}

// Shared by the position setters and their expected changes, so both use the same three values.
float g_point[3] = {-1.5f, 2.5f, 30.0f};

INSTANTIATE_TEST_SUITE_P(
    Calls, NoteSetter,
    ::testing::Values(
        OneNoteCall{"Message",
                    [](SceneGraph& s, LONG id, LONG* e) {
                        // The holder frees this BSTR when the lambda returns, so a later Get that
                        // reads "new" is reading the note's own copy. The same holds for the other
                        // three string setters.
                        BstrHolder t(Text("new"));
                        return s.SetNoteMessage(id, t.get(), e);
                    },
                    [](NoteData& d) { d.msg = "new"; }},
        OneNoteCall{"Text",
                    [](SceneGraph& s, LONG id, LONG* e) {
                        BstrHolder t(Text("new"));
                        return s.SetNoteText(id, t.get(), e);
                    },
                    [](NoteData& d) { d.note = "new"; }},
        OneNoteCall{"URL",
                    [](SceneGraph& s, LONG id, LONG* e) {
                        BstrHolder t(Text("new"));
                        return s.SetNoteURL(id, t.get(), e);
                    },
                    [](NoteData& d) { d.url = "new"; }},
        OneNoteCall{"Username",
                    [](SceneGraph& s, LONG id, LONG* e) {
                        BstrHolder t(Text("new"));
                        return s.SetNoteUsername(id, t.get(), e);
                    },
                    [](NoteData& d) { d.user = "new"; }},
        OneNoteCall{
            "ArrowPosition",
            [](SceneGraph& s, LONG id, LONG* e) { return s.SetNoteArrowPosition(id, g_point, e); },
            [](NoteData& d) { std::memcpy(d.arrow, g_point, sizeof d.arrow); }},
        OneNoteCall{
            "TextPosition",
            [](SceneGraph& s, LONG id, LONG* e) { return s.SetNoteTextPosition(id, g_point, e); },
            [](NoteData& d) { std::memcpy(d.text, g_point, sizeof d.text); }},
        OneNoteCall{
            "TextColor",
            [](SceneGraph& s, LONG id, LONG* e) { return s.SetNoteTextColor(id, 0x123456, e); },
            [](NoteData& d) { d.color = 0x123456; }},
        OneNoteCall{"Font",
                    [](SceneGraph& s, LONG id, LONG* e) {
                        // Built the same way as the expected font at 662, zeroed first, so memcmp
                        // compares equal.
                        tagZELLOGFONT f{};
                        f.lfWeight = 400;
                        std::strcpy(f.lfFaceName, "Arial");
                        return s.SetNoteFont(id, f, e);
                    },
                    [](NoteData& d) {
                        std::memset(&d.font, 0, sizeof d.font);
                        d.font.lfWeight = 400;
                        std::strcpy(d.font.lfFaceName, "Arial");
                    }},
        OneNoteCall{"Visibility",
                    [](SceneGraph& s, LONG id, LONG* e) { return s.SetNoteVisibility(id, 0, e); },
                    [](NoteData& d) { d.visibility = 0; }},
        OneNoteCall{
            "CrossSection",
            [](SceneGraph& s, LONG id, LONG* e) { return s.EnableNoteCrossSection(id, 1, e); },
            // No plane handed over yet: the note is hidden at once.
            [](NoteData& d) {
                d.xsect = 1;
                d.sectioned = 1;
            }},
        OneNoteCall{
            "DimXDimY",
            [](SceneGraph& s, LONG id, LONG* e) { return s.SetNoteDimXDimY(id, 120, 20, e); },
            [](NoteData&) {}}),
    [](const auto& info) { return std::string(info.param.name); });

// SetNoteLastModifiedToNow and DeleteNote also answer an unknown id with S_OK and errCode 0, and
// the list keeps its one note.
TEST_F(Notes, UnknownIdForTheOtherCalls) {
    const LONG id = Add();
    LONG err = 9;
    EXPECT_EQ(sg.SetNoteLastModifiedToNow(id + 1, &err), S_OK);
    EXPECT_EQ(err, 0);
    err = 9;
    EXPECT_EQ(sg.DeleteNote(id + 1, &err), S_OK);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(Walk(), std::vector<LONG>({id}));

    // GetNoteData writes nothing but errCode.
    const NoteData d = Get(id + 1);
    // Only hr and err differ from a fresh NoteData, so equality shows that GetNoteData wrote no
    // other output.
    NoteData untouched;
    untouched.hr = S_OK;
    untouched.err = 0;
    EXPECT_EQ(d, untouched);
}

// time() counts whole seconds, so the stamp can equal either bound.
TEST_F(Notes, LastModifiedToNowStampsTheCurrentTime) {
    const LONG id = Add();
    sg.Note(id)->lastModified = 1000;
    const auto before = static_cast<int64_t>(std::time(nullptr));
    LONG err = 0;
    ASSERT_EQ(sg.SetNoteLastModifiedToNow(id, &err), S_OK);
    EXPECT_EQ(err, 1);
    const auto after = static_cast<int64_t>(std::time(nullptr));
    EXPECT_GE(sg.Note(id)->lastModified, before);
    EXPECT_LE(sg.Note(id)->lastModified, after);
}

// A negative side keeps its previous value, while 0 is stored. The cases run in order on one note:
// (120, -1) gives 120 x 0, (-1, 30) gives 120 x 30, (-5, -5) keeps 120 x 30, (0, 0) gives 0 x 0.
TEST_F(Notes, LabelSizeNegativeLeavesItsSide) {
    struct Case {
        LONG dimX, dimY;
        int32_t width, height;
    };
    const LONG id = Add();
    for (const Case& c :
         {Case{120, -1, 120, 0}, Case{-1, 30, 120, 30}, Case{-5, -5, 120, 30}, Case{0, 0, 0, 0}}) {
        LONG err = 0;
        ASSERT_EQ(sg.SetNoteDimXDimY(id, c.dimX, c.dimY, &err), S_OK);
        EXPECT_EQ(err, 1);
        EXPECT_EQ(sg.Note(id)->labelWidth, c.width) << c.dimX << "," << c.dimY;
        EXPECT_EQ(sg.Note(id)->labelHeight, c.height) << c.dimX << "," << c.dimY;
    }
}

// With AllNotesID, each note receives the change and errCode is 1.
TEST_F(Notes, AllNotesIdReachesEveryNote) {
    const LONG a = Add(), b = Add();
    LONG err = 0;
    ASSERT_EQ(sg.SetNoteVisibility(AllNotesID, 0, &err), S_OK);
    EXPECT_EQ(err, 1);
    ASSERT_EQ(sg.EnableNoteCrossSection(AllNotesID, 1, &err), S_OK);
    EXPECT_EQ(err, 1);
    for (LONG id : {a, b}) {
        const NoteData d = Get(id);
        EXPECT_EQ(d.visibility, 0);
        EXPECT_EQ(d.xsect, 1);
        EXPECT_EQ(d.sectioned, 1);
    }
}

// After the middle note is deleted, the walk still goes newest first and Get on the removed id
// answers errCode 0.
TEST_F(Notes, DeleteOneAndAll) {
    const LONG a = Add(), b = Add(), c = Add();
    LONG err = 0;
    ASSERT_EQ(sg.DeleteNote(b, &err), S_OK);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(Walk(), std::vector<LONG>({c, a}));
    EXPECT_EQ(Get(b).err, 0);

    ASSERT_EQ(sg.DeleteNote(AllNotesID, &err), S_OK);
    EXPECT_EQ(err, 1);
    EXPECT_EQ(Walk(), std::vector<LONG>());
    LONG empty = 0;
    ASSERT_EQ(sg.IsEmpty(&empty), S_OK);
    EXPECT_EQ(empty, 1);

    // On an empty list too.
    err = 0;
    // Deleting all on an empty list still answers errCode 1, unlike an unknown single id, which
    // answers 0.
    EXPECT_EQ(sg.DeleteNote(AllNotesID, &err), S_OK);
    EXPECT_EQ(err, 1);
}

// ResetSceneGraph and DeleteNote(AllNotesID) leave the notes in the same state.
TEST_F(Notes, ResetEmptiesTheNotesAsDeleteAllDoes) {
    // The same body runs twice on one graph, so the reset pass starts from a graph whose earlier
    // notes were deleted with AllNotesID.
    for (bool reset : {false, true}) {
        Add();
        Add();
        LONG err = 0, id = 0;
        if (reset) {
            ASSERT_EQ(sg.ResetSceneGraph(), S_OK);
        } else {
            ASSERT_EQ(sg.DeleteNote(AllNotesID, &err), S_OK);
        }
        // Both paths leave no cursor, so stepping fails at once.
        EXPECT_EQ(sg.GetNextNoteID(&id, &err), E_FAIL) << reset;
        EXPECT_EQ(Walk(), std::vector<LONG>()) << reset;
        LONG empty = 0;
        ASSERT_EQ(sg.IsEmpty(&empty), S_OK);
        EXPECT_EQ(empty, 1) << reset;
    }
}

// Each call has one required pointer set to null and must answer E_POINTER. Afterwards, the test
// checks that no string was handed out, the note kept its visibility and cross-section, the list
// is unchanged and the id counter did not move.
TEST_F(Notes, NullPointersAnswerEPointer) {
    const LONG id = Add();
    float p[3] = {0, 0, 0};
    double m[16] = {};
    NoteData d;
    BSTR s = nullptr;
    LONG l = 0;
    const std::vector<std::pair<const char*, std::function<HRESULT()>>> calls = {
        {"AddNote arrow",
         [&] { return sg.AddNote(nullptr, p, nullptr, nullptr, nullptr, nullptr, &l); }},
        {"AddNote textPos",
         [&] { return sg.AddNote(p, nullptr, nullptr, nullptr, nullptr, nullptr, &l); }},
        {"AddNote noteID",
         [&] { return sg.AddNote(p, p, nullptr, nullptr, nullptr, nullptr, nullptr); }},
        {"GetNoteData font",
         [&] {
             return sg.GetNoteData(id, p, p, &s, &s, &s, &d.color, nullptr, &s, &s, &l, &l, &l, &l);
         }},
        {"GetNoteData errCode",
         [&] {
             return sg.GetNoteData(id, p, p, &s, &s, &s, &d.color, &d.font, &s, &s, &l, &l, &l,
                                   nullptr);
         }},
        {"GetFirstNoteID", [&] { return sg.GetFirstNoteID(nullptr, &l); }},
        {"GetNextNoteID", [&] { return sg.GetNextNoteID(&l, nullptr); }},
        {"DeleteNote", [&] { return sg.DeleteNote(id, nullptr); }},
        {"SetNoteVisibility all", [&] { return sg.SetNoteVisibility(AllNotesID, 0, nullptr); }},
        {"EnableNoteCrossSection all",
         [&] { return sg.EnableNoteCrossSection(AllNotesID, 1, nullptr); }},
        {"SetNoteArrowPosition", [&] { return sg.SetNoteArrowPosition(id, nullptr, &l); }},
        {"SetNoteTextPosition", [&] { return sg.SetNoteTextPosition(id, p, nullptr); }},
        {"SetNoteMessage", [&] { return sg.SetNoteMessage(id, nullptr, nullptr); }},
        {"PickNote eye",
         [&] { return sg.PickNote(nullptr, m, 0, 0, 1, 1, 0, 0, &l, p, &l, &l, &l); }},
        {"PickNote matrix",
         [&] { return sg.PickNote(p, nullptr, 0, 0, 1, 1, 0, 0, &l, p, &l, &l, &l); }},
        {"PickNote pPicked",
         [&] { return sg.PickNote(p, m, 0, 0, 1, 1, 0, 0, &l, nullptr, &l, &l, &l); }},
    };
    // Every call is made even after one fails; name labels any failure.
    for (const auto& [name, call] : calls) {
        EXPECT_EQ(call(), E_POINTER) << name;
    }
    EXPECT_EQ(s, nullptr); // nothing handed out
    // The AllNotesID calls above were refused, so the note must still be visible and not
    // sectioned.
    const NoteData after = Get(id);
    EXPECT_EQ(after.visibility, 1);
    EXPECT_EQ(after.xsect, 0);
    EXPECT_EQ(Walk(), std::vector<LONG>({id}));
    // A refused AddNote used no id.
    EXPECT_EQ(Add(), id + 1);
}

// An unknown node answers E_FAIL. A part instance under the root answers S_OK and gives each note
// the plane: its point is copied, and its normal is scaled to unit length, so (0, 0, 2) becomes
// (0, 0, 1).
TEST_F(Notes, SectionPlaneOfANodeAlsoReachesEveryNoteAsAUnitNormal) {
    const LONG a = Add(), b = Add();
    LONG inst = 0, err = 0;
    // Its HRESULT is not checked; SetParent's is.
    sg.CreatePartInstance(&inst);
    ASSERT_EQ(sg.SetParent(inst, RootNodeID, &err), S_OK);
    float point[3] = {1, 2, 3}, normal[3] = {0, 0, 2};
    EXPECT_EQ(sg.SetCrossSectionPlane(999, point, normal, &err), E_FAIL);
    // Before any plane arrives, a note's normal z is 0.
    EXPECT_EQ(sg.Note(a)->planeNormal.z, 0.0f); // an unknown node changes nothing
    EXPECT_EQ(sg.SetCrossSectionPlane(inst, point, normal, &err), S_OK);
    for (LONG id : {a, b}) {
        EXPECT_EQ(sg.Note(id)->planePoint.z, 3.0f);
        EXPECT_EQ(sg.Note(id)->planeNormal.z, 1.0f);
    }
}

} // namespace
