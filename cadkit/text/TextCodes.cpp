#include "cadkit/text/TextCodes.h"

#include <cctype>

namespace cadkit {

namespace {

constexpr char32_t kDiameter = 0x2300;
constexpr char32_t kDegreeSign = 0x00B0;
constexpr char32_t kPlusMinus = 0x00B1;
constexpr char32_t kReplacement = 0xFFFD;

// The UTF-8 of the text as code points; a byte that starts no valid sequence stands for itself
// (text read from older files may still hold single-byte characters).
std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const int extra = b < 0x80         ? 0
                          : (b >> 5) == 6  ? 1
                          : (b >> 4) == 14 ? 2
                          : (b >> 3) == 30 ? 3
                                           : -1;
        char32_t c = extra == 0   ? b
                     : extra == 1 ? (b & 0x1F)
                     : extra == 2 ? (b & 0x0F)
                                  : (b & 0x07);
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto n = static_cast<unsigned char>(s[i + k]);
            ok = (n >> 6) == 2;
            c = (c << 6) | (n & 0x3F);
        }
        if (!ok) {
            out += b;
            ++i;
            continue;
        }
        out += c;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

int hexValue(char32_t c) {
    if (c >= '0' && c <= '9') {
        return static_cast<int>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<int>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<int>(c - 'A' + 10);
    }
    return -1;
}

// \U+XXXX at i (pointing at the backslash): the code point and the characters it takes.
bool unicodeEscape(const std::u32string& s, std::size_t i, char32_t& c, std::size_t& taken) {
    if (i + 2 >= s.size() || s[i + 1] != 'U' || s[i + 2] != '+') {
        return false;
    }
    char32_t value = 0;
    std::size_t k = i + 3;
    for (; k < s.size() && k < i + 3 + 6 && hexValue(s[k]) >= 0; ++k) {
        value = value * 16 + static_cast<char32_t>(hexValue(s[k]));
    }
    if (k - (i + 3) < 4) {
        return false;
    }
    c = value <= 0x10FFFF ? value : kReplacement;
    taken = k - i;
    return true;
}

// %% codes at i (pointing at the first %): appends what they stand for; the characters taken.
std::size_t percentCode(const std::u32string& s, std::size_t i, std::u32string& out) {
    if (i + 2 >= s.size() || s[i + 1] != '%') {
        out += s[i];
        return 1;
    }
    const char32_t code = s[i + 2] < 0x80
                              ? static_cast<char32_t>(std::tolower(static_cast<int>(s[i + 2])))
                              : s[i + 2];
    switch (code) {
    case 'c':
        out += kDiameter;
        return 3;
    case 'd':
        out += kDegreeSign;
        return 3;
    case 'p':
        out += kPlusMinus;
        return 3;
    case '%':
        out += '%';
        return 3;
    case 'u':
    case 'o':
    case 'k':
        return 3;
    default:
        break;
    }
    std::size_t k = i + 2;
    char32_t value = 0;
    while (k < s.size() && k < i + 5 && s[k] >= '0' && s[k] <= '9') {
        value = value * 10 + (s[k] - '0');
        ++k;
    }
    if (k == i + 2) {
        out += s[i];
        return 1;
    }
    out += value;
    return k - i;
}

} // namespace

std::u32string textCharacters(std::string_view utf8) {
    const std::u32string s = decodeUtf8(utf8);
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = 0;
        std::size_t taken = 0;
        if (s[i] == '\\' && unicodeEscape(s, i, c, taken)) {
            out += c;
            i += taken;
        } else if (s[i] == '%') {
            i += percentCode(s, i, out);
        } else {
            out += s[i++];
        }
    }
    return out;
}

std::vector<std::u32string> mtextLines(std::string_view utf8) {
    const std::u32string s = decodeUtf8(utf8);
    std::vector<std::u32string> lines(1);
    auto skipTo = [&](std::size_t from, char32_t end) {
        std::size_t k = from;
        while (k < s.size() && s[k] != end) {
            ++k;
        }
        return k < s.size() ? k + 1 : k;
    };
    for (std::size_t i = 0; i < s.size();) {
        const char32_t c = s[i];
        if (c == '{' || c == '}') {
            ++i;
            continue;
        }
        if (c == '\n') {
            lines.emplace_back();
            ++i;
            continue;
        }
        if (c == '%') {
            i += percentCode(s, i, lines.back());
            continue;
        }
        if (c != '\\' || i + 1 >= s.size()) {
            lines.back() += c;
            ++i;
            continue;
        }
        char32_t u = 0;
        std::size_t taken = 0;
        if (unicodeEscape(s, i, u, taken)) {
            lines.back() += u;
            i += taken;
            continue;
        }
        const char32_t code = s[i + 1];
        switch (code) {
        case 'P':
            lines.emplace_back();
            i += 2;
            break;
        case '~':
            lines.back() += ' ';
            i += 2;
            break;
        case '\\':
        case '{':
        case '}':
            lines.back() += code;
            i += 2;
            break;
        case 'L':
        case 'l':
        case 'O':
        case 'o':
        case 'K':
        case 'k':
            i += 2;
            break;
        case 'S': {
            // A stack: the upper and the lower part with a slash between.
            const std::size_t end = skipTo(i + 2, ';');
            for (std::size_t k = i + 2; k < end && s[k] != ';'; ++k) {
                lines.back() += (s[k] == '^' || s[k] == '#') ? U'/' : s[k];
            }
            i = end;
            break;
        }
        case 'A':
        case 'C':
        case 'c':
        case 'f':
        case 'F':
        case 'H':
        case 'Q':
        case 'T':
        case 'W':
        case 'p':
            i = skipTo(i + 2, ';');
            break;
        default:
            lines.back() += code;
            i += 2;
            break;
        }
    }
    return lines;
}

} // namespace cadkit
