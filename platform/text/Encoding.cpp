/*
 * Converts text among Windows-1252, UTF-8 and UTF-16 by decoding each unit or sequence to a code
 * point and encoding that point into the output. Each public conversion is a loop that pairs one
 * decoder (Cp1252ToCodePoint, NextUtf8, NextUtf16) with one encoder (CodePointToCp1252,
 * AppendUtf8, AppendUtf16). The decoders advance the loop's index themselves, and the loop ends
 * once the decoder has consumed the whole input. kCp1252High is read both ways: indexed by byte
 * when decoding, searched linearly when encoding.
 */
#include "platform/text/Encoding.h"

#include <cstdint>

namespace kx {

namespace {

// Code points of Windows-1252 bytes 0x80..0x9F; the five bytes the code page leaves unassigned
// stand for the C1 controls of the same value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Bytes outside 0x80..0x9F equal their code point (ASCII, and Latin-1 from 0xA0), so only those 32
// bytes need the table; 0xE9, for example, stays U+00E9.
char32_t Cp1252ToCodePoint(unsigned char c) {
    if (c >= 0x80 && c <= 0x9F)
        return kCp1252High[c - 0x80];
    return c;
}

// The inverse runs the same way: points below 0x80 and from 0xA0 to 0xFF map straight back, the
// rest are searched for in the table, and anything not found, U+FFFD included, becomes '?'.
char CodePointToCp1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<char>(cp);
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == cp)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

// Decoders return the next code point and advance `i`; malformed input gives U+FFFD and
// consumes the longest prefix that could have started a valid sequence (at least one unit).

char32_t NextUtf8(const std::string& s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i++);
    if (b0 < 0x80)
        return b0;
    int extra;
    char32_t cp;
    // lo and hi narrow only the second byte. That way overlong forms, surrogates and points above
    // U+10FFFF fail at the first byte that proves it; E0 9F fails at 0x9F, having consumed only
    // E0.
    unsigned char lo = 0x80, hi = 0xBF; // range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0)
            lo = 0xA0; // overlong
        else if (b0 == 0xED)
            hi = 0x9F; // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90; // overlong
        else if (b0 == 0xF4)
            hi = 0x8F; // beyond U+10FFFF
    } else {
        // Continuation bytes, 0xC0, 0xC1 and 0xF5..0xFF start no valid sequence, so only this one
        // byte is consumed.
        return kReplacement;
    }
    for (int k = 0; k < extra; ++k) {
        // On truncation or a bad byte, i is left on the offending byte. The lead and its valid
        // continuations become one U+FFFD, and the next call starts at that byte: E2 82 41 reads
        // as U+FFFD, then 'A'.
        if (i >= s.size())
            return kReplacement;
        unsigned char b = byte(i);
        if (k == 0 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF))
            return kReplacement;
        // For E2 82 AC: cp starts at 2, becomes (2<<6)|0x02 = 0x82, then (0x82<<6)|0x2C = 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
        ++i;
    }
    return cp;
}

char32_t NextUtf16(const std::u16string& s, size_t& i) {
    char16_t u = s[i++];
    if (u < 0xD800 || u > 0xDFFF)
        return u;
    // A low surrogate first, a high surrogate at the end of the input, or a high surrogate
    // followed by anything but a low one reads as U+FFFD and consumes just that unit.
    if (u >= 0xDC00 || i >= s.size() || s[i] < 0xDC00 || s[i] > 0xDFFF)
        return kReplacement;
    char16_t low = s[i++];
    // For D83D DE00: (0x3D<<10) = 0xF400, plus 0x200 is 0xF600, plus 0x10000 is U+1F600.
    return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00);
}

// Points at or above 0x10000 are split into a high and a low surrogate, reversing the arithmetic
// in NextUtf16.
void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

} // namespace

// The byte count is chosen by range: U+20AC gives 0xE0|2 = E2, then 0x80|0x02 = 82, then 0x80|0x2C
// = AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::u16string Cp1252ToUtf16(const std::string& s) {
    std::u16string out;
    // One unit per byte is exact here, because every Windows-1252 byte decodes to a point below
    // 0x10000.
    out.reserve(s.size());
    for (char c : s)
        out += static_cast<char16_t>(Cp1252ToCodePoint(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf16ToCp1252(const std::u16string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();)
        out += CodePointToCp1252(NextUtf16(s, i));
    return out;
}

std::string Cp1252ToUtf8(const std::string& s) {
    std::string out;
    // This reserve is only a lower bound: each byte from 0x80 up grows to two or three bytes.
    out.reserve(s.size());
    for (char c : s)
        AppendUtf8(out, Cp1252ToCodePoint(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf8ToCp1252(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    // Each decoded point gives exactly one output byte, so each malformed sequence comes out as a
    // single '?'.
    for (size_t i = 0; i < s.size();)
        out += CodePointToCp1252(NextUtf8(s, i));
    return out;
}

std::u16string Utf8ToUtf16(const std::string& s) {
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();)
        AppendUtf16(out, NextUtf8(s, i));
    return out;
}

std::string Utf16ToUtf8(const std::u16string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();)
        AppendUtf8(out, NextUtf16(s, i));
    return out;
}

} // namespace kx
