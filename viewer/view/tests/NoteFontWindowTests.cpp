// The note font record and Qt fonts, with the fonts installed here (Liberation stands in for
// the Windows faces): records read as fonts and written back, and fonts written as records and
// read back.
#include "viewer/view/feedback/NoteFont.h"
#include "viewer/document/FKalvexDimension.h"

#include <QFontInfo>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

tagZELLOGFONT Record(LONG height, LONG weight, bool italic, bool underline, bool strikeOut,
                     const std::string& face) {
    tagZELLOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = 0;
    lf.lfQuality = 2;
    lf.lfPitchAndFamily = 34;
    std::strncpy(lf.lfFaceName, face.c_str(), sizeof lf.lfFaceName - 1);
    return lf;
}

bool SameBytes(const tagZELLOGFONT& a, const tagZELLOGFONT& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(NoteFont, RecordsReadAsFontsAndWrittenBackKeepTheirFields) {
    struct Case {
        const char* name;
        tagZELLOGFONT record;
        int pixels;                    // the font's pixel size
        LONG freshHeight, freshWeight; // the record of the font alone
    };
    const std::string longFace(31, 'F');
    const Case cases[] = {
        {"plain Arial", Record(-13, 400, false, false, false, "Arial"), 13, -13, 400},
        {"bold italic underlined struck serif",
         Record(-24, 700, true, true, true, "Liberation Serif"), 24, -24, 700},
        {"light mono", Record(-9, 300, false, false, false, "Liberation Mono"), 9, -9, 300},
        {"heavy", Record(-40, 900, true, false, false, "Liberation Sans"), 40, -40, 900},
        {"weight 0 is normal", Record(-16, 0, false, false, false, "Arial"), 16, -16, 400},
        {"cell height", Record(10, 400, false, false, false, "Liberation Sans"), 9, -9, 400},
        {"31-character face", Record(-12, 400, false, false, false, longFace), 12, -12, 400},
        {"Windows-1252 face", Record(-12, 400, false, false, false, "Caf\xE9 Sans"), 12, -12, 400},
        // A new note's record reads at the dimension labels' size; a size chosen in it as given.
        {"a new note's font", Record(10, 0, false, false, false, "MS Sans Serif"), 13, -13, 400},
        {"a small size chosen", Record(-9, 0, false, false, false, "MS Sans Serif"), 9, -9, 400},
        {"a cell of 10 in another face", Record(10, 400, false, false, false, "Liberation Sans"), 9,
         -9, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QFont font = FontFromLogFont(c.record);
        EXPECT_EQ(font.pixelSize(), c.pixels);
        EXPECT_EQ(font.italic(), c.record.lfItalic != 0);
        EXPECT_EQ(font.underline(), c.record.lfUnderline != 0);
        EXPECT_EQ(font.strikeOut(), c.record.lfStrikeOut != 0);

        EXPECT_TRUE(SameBytes(LogFontFromFont(font, c.record), c.record));

        const tagZELLOGFONT fresh = LogFontFromFont(font);
        EXPECT_EQ(fresh.lfHeight, c.freshHeight);
        EXPECT_EQ(fresh.lfWeight, c.freshWeight);
        EXPECT_EQ(fresh.lfItalic, c.record.lfItalic);
        EXPECT_EQ(fresh.lfUnderline, c.record.lfUnderline);
        EXPECT_EQ(fresh.lfStrikeOut, c.record.lfStrikeOut);
        EXPECT_STREQ(fresh.lfFaceName, c.record.lfFaceName);
    }
}

// The record the scene graph gives every new note (all 0 but a 10-pixel cell and the face)
// draws its label no smaller than the dimension labels beside it.
TEST(NoteFont, ANewNotesLabelIsAsLargeAsTheDimensionLabels) {
    tagZELLOGFONT fresh{};
    fresh.lfHeight = 10;
    std::strcpy(fresh.lfFaceName, "MS Sans Serif");
    EXPECT_TRUE(IsNewNoteFont(fresh));
    const QFont font = FontFromLogFont(fresh);
    EXPECT_GE(FontPixelHeight(font), kReadableNotePixelHeight);
    EXPECT_GE(kReadableNotePixelHeight, LabelFont().pixelSize());
    // Its stand-in face is drawn at that size, not at the 8 pixels a 10-pixel cell gives.
    EXPECT_GE(QFontInfo(font).pixelSize(), LabelFont().pixelSize());
}

TEST(NoteFont, FontsWrittenAsRecordsReadBackTheSame) {
    QFont points("Liberation Sans");
    points.setPointSize(12); // 16 pixels at the record's 96 to the inch
    QFont pixels("Liberation Serif");
    pixels.setPixelSize(20);
    pixels.setWeight(QFont::DemiBold);
    pixels.setItalic(true);
    pixels.setStrikeOut(true);
    QFont mono("Liberation Mono");
    mono.setPixelSize(11);
    mono.setUnderline(true);
    for (const QFont& font : {points, pixels, mono}) {
        SCOPED_TRACE(font.toString().toStdString());
        const QFont back = FontFromLogFont(LogFontFromFont(font));
        EXPECT_EQ(back.pixelSize(), FontPixelHeight(font));
        EXPECT_EQ(back.weight(), font.weight());
        EXPECT_EQ(back.italic(), font.italic());
        EXPECT_EQ(back.underline(), font.underline());
        EXPECT_EQ(back.strikeOut(), font.strikeOut());
        EXPECT_EQ(back.family(), font.family());
        EXPECT_EQ(QFontInfo(back).family(), QFontInfo(font).family()) << "the same face is drawn";
    }
    EXPECT_EQ(FontPixelHeight(points), 16);
}

TEST(NoteFont, HeightsFromADocumentStayDrawable) {
    const LONG heights[] = {INT32_MIN, -100000, 100000, INT32_MAX};
    for (LONG height : heights) {
        const QFont font = FontFromLogFont(Record(height, 5000, false, false, false, ""));
        EXPECT_GE(font.pixelSize(), 1) << height;
        EXPECT_LE(font.pixelSize(), 2048) << height;
        EXPECT_EQ(font.weight(), QFont::Normal) << height;
    }
}

} // namespace
