// File names between bytes and UTF-16, escaping the bytes that are not UTF-8.
#include "platform/text/FileNames.h"
#include "platform/text/Encoding.h"

namespace kx {

namespace {

// Only bytes 0x80..0xFF are ever escaped, because DecodeAt always accepts a byte below 0x80.
// Escapes therefore lie in DC80..DCFF, the range FileNameFromUtf16 turns back into bytes.
constexpr char16_t kEscapeBase = 0xDC00;

// The code point of the valid UTF-8 sequence at name[i] and its length; 0 length when the
// bytes there are no valid sequence (overlong forms and encoded surrogates included).
size_t DecodeAt(std::string_view name, size_t i, char32_t* cp) {
    // The caller must keep i below name.size(). Later bytes are read only after the length check
    // below.
    const auto b = [&](size_t k) { return static_cast<unsigned char>(name[i + k]); };
    const unsigned char lead = b(0);
    size_t length = 0;
    char32_t value = 0, least = 0;
    if (lead < 0x80) {
        *cp = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the name fails as a whole. The caller escapes only its lead
    // byte and then tries to decode again at the next byte.
    if (i + length > name.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((b(k) & 0xC0) != 0x80)
            return 0;
        value = value << 6 | (b(k) & 0x3F);
    }
    // These checks run after decoding. E0 80 80 gives 0, below least 0x800, so it is overlong; ED
    // A0 80 gives 0xD800, a surrogate; F4 90 80 80 goes past 0x10FFFF.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *cp = value;
    return length;
}

void AppendUtf8(std::string* out, char32_t cp) {
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out->push_back(static_cast<char>(0xC0 | cp >> 6));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | cp >> 12));
        out->push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | cp >> 18));
        out->push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

std::u16string FileNameToUtf16(std::string_view name) {
    std::u16string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        char32_t cp = 0;
        const size_t length = DecodeAt(name, i, &cp);
        if (length == 0) {
            // For the name "a\xFFb": 'a' gives 0x0061, the invalid 0xFF gives the escape 0xDCFF,
            // and 'b' gives 0x0062.
            out.push_back(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(name[i])));
            ++i;
            continue;
        }
        // Points above the BMP become a high and a low surrogate, like any UTF-16 text.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += length;
    }
    return out;
}

std::string FileNameFromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // FileNameToUtf16 never writes a lone high surrogate, so any pair here stands for a 4-byte
        // sequence. An escape written right after the pair is still read on the next step.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            AppendUtf8(&out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
            out.push_back(static_cast<char>(unit - kEscapeBase));
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            // Lone surrogates that are not escapes, including DC00..DC7F, which no name produces,
            // become U+FFFD, written as EF BF BD.
            AppendUtf8(&out, kReplacement);
        } else {
            // Every other BMP unit is encoded as its own code point.
            AppendUtf8(&out, unit);
        }
    }
    return out;
}

} // namespace kx
