/*
 * Checks the conversions between code page 1252, UTF-8 and UTF-16. Each of the 256 code page bytes
 * must map to one code point and back again. Characters the code page lacks must come out as "?".
 * Malformed UTF-8 and unpaired UTF-16 surrogates must read as U+FFFD. Most cases run through both
 * the direct UTF-8 functions and the ones that go by way of UTF-16, so the two paths have to
 * agree.
 */
#include "platform/text/Encoding.h"

#include <gtest/gtest.h>

namespace {

using namespace kx;

TEST(Encoding, Windows1252HighBytesMapToTheirCodePoints) {
    // 0x80..0x9F; the unassigned bytes stand for the C1 controls of the same value.
    const char16_t expected[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    for (int i = 0; i < 32; ++i) {
        // The byte's value goes into every failure message, so a wrong entry among the 32 can be
        // told apart from the others.
        SCOPED_TRACE(0x80 + i);
        std::string byte(1, static_cast<char>(0x80 + i));
        // Each byte is converted on its own, so a failure cannot come from a neighbouring byte.
        EXPECT_EQ(Cp1252ToUtf16(byte), std::u16string(1, expected[i]));
    }
    // From 0xA0 up, a byte becomes the code point of the same value, for example 0xE9 becomes
    // U+00E9.
    EXPECT_EQ(Cp1252ToUtf16("\xA0\xE9\xFF"), u"\u00A0\u00E9\u00FF");
    EXPECT_EQ(Cp1252ToUtf8("\x80\xE9"), "\xE2\x82\xAC\xC3\xA9");
}

TEST(Encoding, EveryByteRoundTrips) {
    std::string all;
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    // The string starts with byte 0, so the round trip only matches if the conversions carry an
    // embedded NUL through as data rather than stopping at it.
    EXPECT_EQ(Utf16ToCp1252(Cp1252ToUtf16(all)), all);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

struct Case {
    const char* name;
    std::u16string utf16;
    std::string utf8;
    std::string cp1252;
};

TEST(Encoding, CharactersOutsideTheCodePage) {
    // The cp1252 column gives one "?" per character, not per UTF-16 unit: in "mixed", U+10000 is a
    // surrogate pair but becomes a single "?".
    const std::vector<Case> cases = {
        {"C1 control without a glyph", u"\u0080", "\xC2\x80", "?"},
        {"CJK", u"\u4E2D", "\xE4\xB8\xAD", "?"},
        {"beyond the BMP", u"\U0001F600", "\xF0\x9F\x98\x80", "?"},
        {"mixed", u"a\u20AC\U00010000b",
         "a\xE2\x82\xAC\xF0\x90\x80\x80"
         "b",
         "a\x80?b"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        EXPECT_EQ(Utf8ToUtf16(tc.utf8), tc.utf16);
        EXPECT_EQ(Utf16ToUtf8(tc.utf16), tc.utf8);
        EXPECT_EQ(Utf16ToCp1252(tc.utf16), tc.cp1252);
        EXPECT_EQ(Utf8ToCp1252(tc.utf8), tc.cp1252);
    }
}

TEST(Encoding, MalformedUtf8ReadsAsReplacement) {
    // One U+FFFD per maximal invalid subpart; what follows is read normally.
    const std::vector<std::pair<std::string, std::u16string>> cases = {
        {"\xC3", u"\uFFFD"}, // truncated at the end
        {"\xC3"
         "A",
         u"\uFFFDA"}, // truncated before ASCII
        {"\xE2\x82"
         "A",
         u"\uFFFDA"}, // truncated three-byte form
        {"\x80"
         "A",
         u"\uFFFDA"},                                      // lone continuation
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                     // overlong
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},           // overlong three-byte
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // beyond U+10FFFF
        {"\xF0\x9F\x98", u"\uFFFD"},                       // truncated four-byte form
        {"\xFF\xFE", u"\uFFFD\uFFFD"},                     // never valid
    };
    // The code page result of the direct UTF-8 path must equal that of the expected UTF-16. The
    // two paths must therefore split malformed input into the same replacements: a cut-short
    // prefix counts once, while the overlong and out-of-range forms count once per byte.
    for (const auto& [utf8, utf16] : cases) {
        SCOPED_TRACE(testing::PrintToString(utf8));
        EXPECT_EQ(Utf8ToUtf16(utf8), utf16);
        std::string cp(Utf8ToCp1252(utf8));
        EXPECT_EQ(cp, Utf16ToCp1252(utf16));
    }
}

TEST(Encoding, LoneSurrogatesReadAsReplacement) {
    const std::vector<Case> cases = {
        {"high alone", std::u16string(1, char16_t(0xD800)), "\xEF\xBF\xBD", "?"},
        {"low first", std::u16string{char16_t(0xDC00), u'a'},
         "\xEF\xBF\xBD"
         "a",
         "?a"},
        {"high before ASCII", std::u16string{char16_t(0xD83D), u'a'},
         "\xEF\xBF\xBD"
         "a",
         "?a"},
        {"high before a pair", std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)},
         "\xEF\xBF\xBD\xF0\x9F\x98\x80", "??"},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        EXPECT_EQ(Utf16ToUtf8(tc.utf16), tc.utf8);
        EXPECT_EQ(Utf16ToCp1252(tc.utf16), tc.cp1252);
    }
}

} // namespace
