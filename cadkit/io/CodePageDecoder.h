// Text of a drawing file to UTF-8, for the DXF and the DWG reader alike: 8-bit text through the
// code page that $DWGCODEPAGE names (DXF files before AC1021, DWG files), UTF-8 as it stands (DXF
// AC1021 and later), and in both the "\U+XXXX" escapes the formats write for characters outside
// the code page.
//
// Code page names: "ANSI_n" is Windows code page n, "DOSn" the DOS code page n, "ISO8859-n" the
// ISO set, "MAC-ROMAN" the Macintosh set, "BIG5", "GB2312", "JOHAB", "KSC5601" the East Asian
// sets; anything else, and no name at all, reads as Windows-1252. Bytes the code page does not
// map, and malformed UTF-8, become U+FFFD, so the database only ever holds valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace cadkit {

class CodePageDecoder {
public:
    CodePageDecoder();
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;

    void setCodePage(std::string_view dwgCodePage);
    void setUtf8(bool utf8) { utf8_ = utf8; }

    std::string decode(std::string_view raw) const;

    // The iconv name that a $DWGCODEPAGE value maps to ("CP1252" when unknown).
    static std::string iconvName(std::string_view dwgCodePage);

private:
    std::string convert8bit(std::string_view raw) const;
    // Opens the converter on first use: most drawings hold only ASCII names.
    void* converter() const;

    std::string iconvName_ = "CP1252";
    mutable void* cd_ = nullptr; // iconv descriptor from the code page to UTF-8
    mutable bool opened_ = false;
    bool utf8_ = false;
};

} // namespace cadkit
