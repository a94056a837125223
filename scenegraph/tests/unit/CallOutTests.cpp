// The note class: its record in the archive, its date text and its clip test.
#include "scenegraph/nodes/ZelCallOutGO.h"

#include "scenegraph/tests/unit/ByteBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds the bytes Store is expected to write for a note: classHeader then record together make
// the whole stream for the first object in an archive.
struct Bytes : ByteBuilder<Bytes> {
    Bytes& classHeader() {
        // The new-class tag 0xFFFF and schema 0, then a two-byte name length: 12 is the character
        // count of "ZelCallOutGO", whose characters follow without a terminator.
        u16(0xFFFF).u16(0).u16(12);
        for (char c : std::string("ZelCallOutGO"))
            u8(static_cast<uint8_t>(c));
        return *this;
    }
    // A note record with the given face name and the default values elsewhere.
    Bytes& record(const std::string& faceName, int32_t time, int32_t id) {
        // A default note starts with three empty short strings, so each is a single zero length
        // byte.
        str("").str("").str("");
        // Six floats, each 0.0 for a default note, written as four little-endian bytes.
        for (int i = 0; i < 6; ++i)
            f32(0.0f);
        i32(0).i32(1).i32(0);                // colour, visibility, section flag
        // The font's height defaults to 10; the width, escapement, orientation and weight that
        // follow are zero.
        i32(10).i32(0).i32(0).i32(0).i32(0); // height .. weight
        // italic .. pitch and family
        for (int i = 0; i < 8; ++i)
            u8(0);
        // The face name uses the short string form, so only names under 255 bytes can be built
        // here; the time and the id close the record.
        return str(faceName).str("").i32(time).i32(id);
    }
};

// WriteObject puts the class header before the record, which is why the expected bytes start with
// classHeader.
std::vector<uint8_t> Store(const ZelCallOutGO& note) {
    CMemoryStream stream;
    CArchive ar(&stream, CArchive::store);
    ar.WriteObject(&note);
    return stream.Bytes();
}

// The loaded note is owned by the unique_ptr; a stream that ends early throws CArchiveException,
// as the cut test checks.
std::unique_ptr<ZelCallOutGO> LoadNote(std::vector<uint8_t> bytes) {
    CMemoryStream stream(std::move(bytes));
    CArchive ar(&stream, CArchive::load);
    return std::unique_ptr<ZelCallOutGO>(ar.ReadObjectAs<ZelCallOutGO>());
}

TEST(CallOut, DefaultNoteHasItsExactRecord) {
    ZelCallOutGO note;
    note.lastModified = 1000;
    Bytes expected;
    // The time is pinned at 1000 so the record's time field is known, and the id stays at its
    // default of 0.
    expected.classHeader().record("MS Sans Serif", 1000, 0);
    EXPECT_EQ(Store(note), expected.b);
}

TEST(CallOut, RecordRoundTripsEveryStoredFieldAndDropsTheRest) {
    ZelCallOutGO note;
    note.SetMessage("Title");
    note.SetText("Long text \xE9");
    note.SetURL("http://example.invalid/a");
    note.SetUserName("mario");
    note.SetArrowPosition(1.5f, -2.0f, 3.25f);
    note.SetTextPosition(4.0f, 5.0f, -6.5f);
    note.textColor = 0x00C08040;
    note.visibility = 0;
    note.sectionFlag = 1;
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
    std::strcpy(f.lfFaceName, "Arial");
    note.SetFont(f);
    note.noteId = 42;
    note.lastModified = 917996709;
    note.labelWidth = 120;
    note.labelHeight = 20;
    note.SetPlane(ZelPoint(1, 2, 3), ZelUnitVector(0, 0, 1));

    const auto bytes = Store(note);
    auto loaded = LoadNote(bytes);
    ASSERT_TRUE(loaded);
    // Storing the loaded note again must give the same bytes, so a field that is read but not
    // written, or written but not read, shows up here.
    EXPECT_EQ(Store(*loaded), bytes);
    EXPECT_EQ(loaded->message, "Title");
    EXPECT_EQ(loaded->text, "Long text \xE9");
    EXPECT_EQ(loaded->url, "http://example.invalid/a");
    EXPECT_EQ(loaded->userName, "mario");
    EXPECT_EQ(loaded->arrow.z, 3.25f);
    EXPECT_EQ(loaded->textPosition.z, -6.5f);
    EXPECT_EQ(loaded->textColor, 0x00C08040u);
    EXPECT_EQ(loaded->visibility, 0);
    EXPECT_EQ(loaded->sectionFlag, 1);
    EXPECT_EQ(std::memcmp(&loaded->font, &f, sizeof f), 0);
    EXPECT_EQ(loaded->noteId, 42);
    EXPECT_EQ(loaded->lastModified, 917996709);
    // Label size and plane are not stored.
    EXPECT_EQ(loaded->labelWidth, 0);
    EXPECT_EQ(loaded->labelHeight, 0);
    EXPECT_EQ(loaded->planePoint.x, 0.0f);
    EXPECT_EQ(loaded->planeNormal.z, 0.0f);
}

TEST(CallOut, EveryCutOfTheRecordEndsInTheArchivesError) {
    ZelCallOutGO note;
    note.SetMessage("m");
    note.SetText("t");
    note.SetURL("u");
    note.SetUserName("n");
    const auto bytes = Store(note);
    // Every prefix is tried, from the empty stream up to one byte short of the whole record.
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
        EXPECT_THROW(LoadNote(cut), CArchiveException) << "cut at " << n;
    }
}

TEST(CallOut, FaceNameWithoutTerminatorIsStoredAsItsThirtyTwoCharacters) {
    ZelCallOutGO note;
    note.lastModified = 1000;
    tagZELLOGFONT f = note.font;
    // All 32 bytes of the face name are filled with 'A', so there is no terminator anywhere in the
    // array.
    std::memset(f.lfFaceName, 'A', sizeof f.lfFaceName);
    note.SetFont(f);
    // Printable bytes right after the font: a read past the name would take them in.
    note.labelWidth = 0x41414141;

    Bytes expected;
    // The stored name is exactly 32 'A's, which shows the store stops at the end of the array.
    expected.classHeader().record(std::string(32, 'A'), 1000, 0);
    EXPECT_EQ(Store(note), expected.b);

    // Read back it keeps room for its terminator.
    auto loaded = LoadNote(expected.b);
    // Only 31 'A's come back because the last byte of the array holds the terminator.
    EXPECT_EQ(std::string(loaded->font.lfFaceName), std::string(31, 'A'));
}

TEST(CallOut, LongFaceNameLoadsCutToThirtyOneCharacters) {
    const std::string name40 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
    Bytes bytes;
    bytes.classHeader().record(name40, 1000, 3);
    auto loaded = LoadNote(bytes.b);
    ASSERT_TRUE(loaded);
    // A 40-character name keeps its first 31 characters and ends in a zero; noteId 3 still loads,
    // so the reader skipped the cut characters rather than stopping after 31.
    EXPECT_EQ(std::string(loaded->font.lfFaceName), name40.substr(0, 31));
    EXPECT_EQ(loaded->font.lfFaceName[31], '\0');
    EXPECT_EQ(loaded->noteId, 3);
}

TEST(CallOut, DateTextIsLocalTimeWithEnglishMonth) {
    std::tm t{};
    t.tm_year = 99;
    t.tm_mon = 2;
    t.tm_mday = 3;
    t.tm_hour = 14;
    t.tm_min = 5;
    t.tm_sec = 9;
    // With tm_isdst at -1, mktime decides on daylight saving itself, so the local time comes back
    // as 14:05:09 in any zone; tm_year 99 with tm_mon 2 is March 1999.
    t.tm_isdst = -1;
    ZelCallOutGO note;
    note.lastModified = static_cast<int64_t>(std::mktime(&t));
    EXPECT_EQ(note.GetDateText(), "March 03, 1999 - 14:05:09");
}

// The field clipped holds the value IsClipped is expected to return for the case.
struct ClipCase {
    const char* name;
    int32_t sectionFlag;
    bool planeGiven;
    float arrowZ, textZ;
    int clipped;
};

class CallOutClip : public ::testing::TestWithParam<ClipCase> {};

TEST_P(CallOutClip, HidesWhatIsNotStrictlyOnTheKeptSide) {
    const ClipCase& c = GetParam();
    ZelCallOutGO note;
    note.sectionFlag = c.sectionFlag;
    note.SetArrowPosition(1.0f, 1.0f, c.arrowZ);
    note.SetTextPosition(2.0f, 2.0f, c.textZ);
    if (c.planeGiven) {
        note.SetPlane(ZelPoint(0, 0, 0), ZelUnitVector(0, 0, 1));
    }
    EXPECT_EQ(note.IsClipped(), c.clipped);
}

// The plane passes through the origin with normal +z. A note with its section flag off is kept
// even below the plane. With the flag on but no plane set, it is clipped. A text point at z 0 is
// clipped because it lies on the plane, not strictly above it. Each instance is named after its
// case.
INSTANTIATE_TEST_SUITE_P(Cases, CallOutClip,
                         ::testing::Values(ClipCase{"SectionOff", 0, true, -5, -6, 0},
                                           ClipCase{"NoPlaneYet", 1, false, 5, 6, 1},
                                           ClipCase{"BothAbove", 1, true, 5, 6, 0},
                                           ClipCase{"TextOnPlane", 1, true, 5, 0, 1},
                                           ClipCase{"ArrowBelow", 1, true, -1, 6, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
