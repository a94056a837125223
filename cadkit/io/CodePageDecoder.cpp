// Code page conversion through the C library's iconv, and the \U+XXXX escapes.
#include "cadkit/io/CodePageDecoder.h"

#include "cadkit/db/Database.h"
#include "platform/base/HexDigit.h"
#include "platform/text/Encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace cadkit {

namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;

// Copies valid UTF-8 and replaces each malformed byte with U+FFFD.
std::string sanitizeUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        bool ok = len > 0 && i + len <= s.size();
        std::uint32_t cp = len == 1   ? b
                           : len == 2 ? (b & 0x1F)
                           : len == 3 ? (b & 0x0F)
                                      : (b & 0x07);
        for (int k = 1; ok && k < len; ++k) {
            auto c = static_cast<unsigned char>(s[i + k]);
            ok = (c >> 6) == 2;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms and surrogates are malformed too.
        ok = ok && !(len == 2 && cp < 0x80) && !(len == 3 && cp < 0x800) &&
             !(len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (ok) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            kx::AppendUtf8(out, kReplacement);
            ++i;
        }
    }
    return out;
}

// Replaces every "\U+XXXX" (four hex digits) of valid UTF-8 text with its character.
std::string expandEscapes(std::string s) {
    std::size_t at = s.find("\\U+");
    if (at == std::string::npos) {
        return s;
    }
    std::string out;
    std::size_t from = 0;
    while (at != std::string::npos) {
        std::uint32_t cp = 0;
        bool ok = at + 7 <= s.size();
        for (std::size_t k = 0; ok && k < 4; ++k) {
            int d = kx::HexDigitValue(s[at + 3 + k]);
            ok = d >= 0;
            cp = cp * 16 + static_cast<std::uint32_t>(d < 0 ? 0 : d);
        }
        if (ok && (cp < 0xD800 || cp > 0xDFFF)) {
            out.append(s, from, at - from);
            kx::AppendUtf8(out, cp);
            from = at + 7;
        } else {
            out.append(s, from, at + 3 - from);
            from = at + 3;
        }
        at = s.find("\\U+", from);
    }
    out.append(s, from, std::string::npos);
    return out;
}

bool allDigits(std::string_view s) {
    if (s.empty()) {
        return false;
    }
    for (char c : s) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

} // namespace

CodePageDecoder::CodePageDecoder() = default;

CodePageDecoder::~CodePageDecoder() {
    if (cd_) {
        iconv_close(static_cast<iconv_t>(cd_));
    }
}

std::string CodePageDecoder::iconvName(std::string_view dwgCodePage) {
    std::string u = asciiUpper(dwgCodePage);
    if (u.rfind("ANSI_", 0) == 0 && allDigits(u.substr(5))) {
        return "CP" + u.substr(5);
    }
    if (u.rfind("DOS", 0) == 0 && allDigits(u.substr(3))) {
        return "CP" + u.substr(3);
    }
    if (u.rfind("ISO8859-", 0) == 0 && allDigits(u.substr(8))) {
        return "ISO-8859-" + u.substr(8);
    }
    if (u == "MAC-ROMAN") {
        return "MACINTOSH";
    }
    if (u == "BIG5" || u == "GB2312" || u == "JOHAB") {
        return u;
    }
    if (u == "KSC5601") {
        return "EUC-KR";
    }
    return "CP1252";
}

void* CodePageDecoder::converter() const {
    if (!opened_) {
        opened_ = true;
        iconv_t cd = iconv_open("UTF-8", iconvName_.c_str());
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            // A code page this system's C library lacks reads as Windows-1252.
            cd = iconv_open("UTF-8", "CP1252");
        }
        cd_ = cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd;
    }
    return cd_;
}

void CodePageDecoder::setCodePage(std::string_view dwgCodePage) {
    std::string name = iconvName(dwgCodePage);
    if (name == iconvName_) {
        return;
    }
    if (cd_) {
        iconv_close(static_cast<iconv_t>(cd_));
        cd_ = nullptr;
    }
    opened_ = false;
    iconvName_ = std::move(name);
}

std::string CodePageDecoder::convert8bit(std::string_view raw) const {
    std::string out;
    if (!converter()) {
        return sanitizeUtf8(raw);
    }
    auto cd = static_cast<iconv_t>(cd_);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char buffer[256];
    char* in = const_cast<char*>(raw.data());
    std::size_t inLeft = raw.size();
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        std::size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, outPtr - buffer);
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) {
                continue;
            }
            // An unmapped or incomplete byte: one replacement character, then go on.
            kx::AppendUtf8(out, kReplacement);
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

std::string CodePageDecoder::decode(std::string_view raw) const {
    bool ascii = true;
    for (char c : raw) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    std::string text = ascii ? std::string(raw) : utf8_ ? sanitizeUtf8(raw) : convert8bit(raw);
    return expandEscapes(std::move(text));
}

} // namespace cadkit
