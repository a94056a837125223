// Parsing JSON text into values.
#include "translators/trelix/reader/TrelixJson.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace trelix {
namespace {

// A glTF's own text holds a few thousand values; this many would take gigabytes as a tree.
constexpr size_t kMaxValues = size_t{4} << 20;

// Recursive-descent parser over one text: `m_at` is the only cursor, each member function starts
// at the byte it needs and leaves `m_at` past what it consumed, and a false return means the parse
// is over, with `m_error` saying why. The text is held as a view, so it must outlive the parser.
class Parser {
public:
    explicit Parser(std::string_view text) : m_text(text) {}

    // Every container check assumes `m_at` sits on its opening character, which `Value` guarantees
    // by dispatching on that character.
    bool Document(JsonValue& out) {
        SkipSpace();
        if (!Value(out, 0))
            return false;
        SkipSpace();
        // A whole value followed by anything but white space, such as "{} {}", is refused rather
        // than read as the first value alone.
        return m_at == m_text.size() || Fail("text after the value");
    }

    const std::string& Error() const { return m_error; }

private:
    bool Fail(const char* what) {
        // Only the first failure is kept, so a caller that fails after a nested call has already
        // failed cannot overwrite the innermost, most exact message.
        if (m_error.empty())
            m_error = std::string(what) + " at byte " + std::to_string(m_at);
        return false;
    }

    // Only JSON's four white-space characters are skipped; a form feed or a non-breaking space
    // ends up in `Number` and fails there.
    void SkipSpace() {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' ||
                                        m_text[m_at] == '\n' || m_text[m_at] == '\r'))
            ++m_at;
    }

    bool Literal(std::string_view word) {
        if (m_text.substr(m_at, word.size()) != word)
            return Fail("an unknown word");
        m_at += word.size();
        return true;
    }

    // `depth` is 0 for the document's value and one more inside each container, so a value inside
    // 65 nested arrays is refused. `m_values` counts every value in the document, so 4 << 20
    // (4,194,304) of them at any depth is the limit.
    bool Value(JsonValue& out, int depth) {
        if (depth > kJsonMaxDepth)
            return Fail("nesting too deep");
        if (++m_values > kMaxValues)
            return Fail("too many values");
        if (m_at >= m_text.size())
            return Fail("the text ends where a value should be");
        switch (m_text[m_at]) {
        case '{':
            return Object(out, depth);
        case '[':
            return Array(out, depth);
        case '"':
            out.kind = JsonValue::Kind::string;
            return String(out.text);
        case 't':
            // `true` sets the flag here; `false` and `null` set nothing beyond the kind, relying
            // on `out` being a fresh value (`ParseJson` resets the root, and containers emplace
            // default items).
            out.kind = JsonValue::Kind::boolean;
            out.boolean = true;
            return Literal("true");
        case 'f':
            out.kind = JsonValue::Kind::boolean;
            return Literal("false");
        case 'n':
            return Literal("null");
        default:
            // Any other first character goes to `Number`, which reports a stray character such as
            // ']' or 'x' as unexpected.
            return Number(out);
        }
    }

    bool Object(JsonValue& out, int depth) {
        out.kind = JsonValue::Kind::object;
        ++m_at;
        SkipSpace();
        if (m_at < m_text.size() && m_text[m_at] == '}') {
            ++m_at;
            return true;
        }
        for (;;) {
            SkipSpace();
            if (m_at >= m_text.size() || m_text[m_at] != '"')
                return Fail("a member without a quoted name");
            // Name and item are added together before either is parsed, so `names` and `items`
            // stay the same length even when parsing stops half way. Duplicate names are both
            // kept; `Find` returns the first.
            out.names.emplace_back();
            out.items.emplace_back();
            if (!String(out.names.back()))
                return false;
            SkipSpace();
            if (m_at >= m_text.size() || m_text[m_at] != ':')
                return Fail("a member name without a colon");
            ++m_at;
            SkipSpace();
            if (!Value(out.items.back(), depth + 1))
                return false;
            SkipSpace();
            // After a comma the loop expects another member, so a trailing comma as in {"a":1,}
            // fails on the missing quoted name.
            if (m_at < m_text.size() && m_text[m_at] == ',') {
                ++m_at;
                continue;
            }
            if (m_at < m_text.size() && m_text[m_at] == '}') {
                ++m_at;
                return true;
            }
            return Fail("an object not closed");
        }
    }

    bool Array(JsonValue& out, int depth) {
        out.kind = JsonValue::Kind::array;
        ++m_at;
        SkipSpace();
        if (m_at < m_text.size() && m_text[m_at] == ']') {
            ++m_at;
            return true;
        }
        for (;;) {
            SkipSpace();
            out.items.emplace_back();
            // After a comma another value is required, so [1,] fails when `Value` meets ']'.
            if (!Value(out.items.back(), depth + 1))
                return false;
            SkipSpace();
            if (m_at < m_text.size() && m_text[m_at] == ',') {
                ++m_at;
                continue;
            }
            if (m_at < m_text.size() && m_text[m_at] == ']') {
                ++m_at;
                return true;
            }
            return Fail("an array not closed");
        }
    }

    bool Hex4(uint32_t& unit) {
        // The escape needs four characters still in the text; `m_at` never passes the end, so the
        // subtraction cannot wrap.
        if (m_text.size() - m_at < 4)
            return Fail("a short \\u escape");
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_at++];
            unit <<= 4;
            if (c >= '0' && c <= '9')
                unit |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                unit |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                unit |= static_cast<uint32_t>(c - 'A' + 10);
            else
                return Fail("a bad \\u escape");
        }
        return true;
    }

    // Encodes one code point as one to four UTF-8 bytes; 0xE9 becomes 0xC3 0xA9, since 0xE9 >> 6
    // is 3 and 0xE9 & 0x3F is 0x29.
    static void AppendUtf8(std::string& out, uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    bool Escape(std::string& out) {
        if (m_at >= m_text.size())
            return Fail("a string not closed");
        const char c = m_text[m_at++];
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out += c;
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'u':
            break;
        default:
            return Fail("an unknown escape");
        }
        uint32_t unit = 0;
        if (!Hex4(unit))
            return false;
        // A high surrogate followed by a low one is one code point; a lone one stands for
        // the replacement character rather than failing the whole file.
        if (unit >= 0xD800 && unit < 0xDC00 && m_text.substr(m_at, 2) == "\\u") {
            const size_t back = m_at;
            m_at += 2;
            uint32_t low = 0;
            if (!Hex4(low))
                return false;
            if (low >= 0xDC00 && low < 0xE000) {
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                return true;
            }
            // The second escape is not a low surrogate, so the cursor goes back to its backslash;
            // the high one becomes U+FFFD, and the second escape is read again as a code of its
            // own.
            m_at = back;
        }
        AppendUtf8(out, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
        return true;
    }

    bool String(std::string& out) {
        ++m_at; // the opening quote
        for (;;) {
            if (m_at >= m_text.size())
                return Fail("a string not closed");
            const char c = m_text[m_at++];
            if (c == '"')
                return true;
            if (c == '\\') {
                if (!Escape(out))
                    return false;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                return Fail("a control character in a string");
            } else {
                out += c;
            }
        }
    }

    bool Number(JsonValue& out) {
        const size_t start = m_at;
        if (m_at < m_text.size() && m_text[m_at] == '-')
            ++m_at;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            // The scan takes any run of number characters in any order; `from_chars` then has to
            // accept the whole run, so "1-2" or "1e" fail as bad numbers.
            if ((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')
                ++m_at;
            else
                break;
        }
        const char* first = m_text.data() + start;
        const char* last = m_text.data() + m_at;
        // An empty run means the value started with no number character at all. A leading plus,
        // which JSON does not allow, gets the same message.
        if (first == last || *first == '+')
            return Fail("an unexpected character");
        double v = 0;
        const auto [end, ec] = std::from_chars(first, last, v);
        // An exponent too large for a double, such as 1e999, is refused, so every stored number is
        // finite.
        if (ec != std::errc() || end != last || !std::isfinite(v))
            return Fail("a bad number");
        out.kind = JsonValue::Kind::number;
        out.number = v;
        return true;
    }

    std::string_view m_text;
    size_t m_at = 0;
    size_t m_values = 0;
    std::string m_error;
};

} // namespace

const JsonValue* JsonValue::Find(std::string_view key) const {
    if (kind != Kind::object)
        return nullptr;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == key)
            return &items[i];
    return nullptr;
}

// The value has to be a whole number in [0, limit); 3.5, -1, or 4 with a limit of 4 all give -1. A
// missing member or one of another kind gives -1 as well.
long long JsonValue::Index(std::string_view key, long long limit) const {
    const JsonValue* v = Find(key);
    if (v == nullptr || v->kind != Kind::number || v->number < 0 ||
        v->number >= static_cast<double>(limit) || v->number != std::floor(v->number))
        return -1;
    return static_cast<long long>(v->number);
}

double JsonValue::Number(std::string_view key, double fallback) const {
    const JsonValue* v = Find(key);
    return v != nullptr && v->kind == Kind::number ? v->number : fallback;
}

bool ParseJson(std::string_view text, JsonValue& out, std::string& error) {
    // The output is reset first, so a reused value keeps nothing of an earlier parse, and the
    // parser's reliance on fresh defaults holds at the root.
    out = JsonValue();
    Parser parser(text);
    if (parser.Document(out))
        return true;
    error = parser.Error();
    return false;
}

} // namespace trelix
