// Reading and writing a hive's text: one pass over the lines in, one walk over the tree with an
// explicit stack out.
#include "platform/registry/HiveFile.h"

#include "platform/base/HexDigit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kx::reg {

namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr DWORD kRegSz = 1;
constexpr DWORD kRegBinary = 3;
constexpr DWORD kRegDword = 4;
// A hex line is broken after the comma that takes it to this many characters.
constexpr size_t kWrapColumn = 77;

// The longest value line the writer makes, counted as the reader counts it: the quoted name
// (every character escaped at worst), "=hex(ffffffff):", three characters a byte, and ",\"
// plus two spaces of indent for each wrapped line, which holds at least 25 bytes.
static_assert(2 * kMaxNameLength + 2 + 16 + 3 * kMaxValueSize + 3 * (kMaxValueSize / 25 + 1) <=
                  kMaxLineLength,
              "every value within the limits is written in one line the reader accepts");

// Parses 1 to 8 hex digits making up the whole of `text`.
bool ParseHex32(std::string_view text, DWORD* out) {
    // Zero digits, or more than 8, are refused rather than truncated. Leading zeros count too, so
    // "000000001" fails although its value is small.
    if (text.empty() || text.size() > 8)
        return false;
    DWORD v = 0;
    for (char c : text) {
        int d = HexDigitValue(c);
        if (d < 0)
            return false;
        // Each digit shifts in four bits. For "1a": 0x1, then (0x1 << 4) | 0xa = 0x1a.
        v = (v << 4) | static_cast<DWORD>(d);
    }
    *out = v;
    return true;
}

std::string_view TrimRight(std::string_view s) {
    size_t end = s.size();
    // Only spaces and tabs are trimmed; any other byte, such as a '\r' left inside the line,
    // stays.
    while (end > 0 && (s[end - 1] == ' ' || s[end - 1] == '\t'))
        --end;
    return s.substr(0, end);
}

std::string_view TrimLeft(std::string_view s) {
    size_t begin = 0;
    while (begin < s.size() && (s[begin] == ' ' || s[begin] == '\t'))
        ++begin;
    return s.substr(begin);
}

std::string TooLong(const char* what, size_t limit) {
    return std::string(what) + " longer than " + std::to_string(limit) + " bytes";
}

// The physical lines of a text in order, without copying; a '\r' before the '\n' is dropped.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}

    // False past the last line; a final line break starts no further line.
    bool Next(std::string_view* line) {
        // A text "a\n" gives one line, "a", and then false, because pos_ already equals the size
        // after the first call.
        if (pos_ >= text_.size())
            return false;
        size_t nl = text_.find('\n', pos_);
        size_t end = nl == std::string_view::npos ? text_.size() : nl;
        size_t len = end - pos_;
        // The '\r' is dropped only when it is the line's last byte, so "x\r\r\n" gives "x\r".
        if (len > 0 && text_[pos_ + len - 1] == '\r')
            --len;
        *line = text_.substr(pos_, len);
        // pos_ jumps past the newline; with none left, it goes to the end so that the next call
        // returns false.
        pos_ = nl == std::string_view::npos ? text_.size() : nl + 1;
        ++number_;
        return true;
    }
    // 1-based number of the line Next gave last.
    size_t Number() const { return number_; }

private:
    std::string_view text_;
    size_t pos_ = 0;
    size_t number_ = 0;
};

// Reads a quoted string starting at text[*pos] == '"'; `pos` ends just past the closing quote.
bool ParseQuoted(std::string_view text, size_t* pos, std::string* out, std::string* cause) {
    // The caller has checked that text[*pos] is the opening quote. On failure *pos is left
    // untouched, and the caller reports only `cause`.
    size_t i = *pos + 1;
    out->clear();
    while (i < text.size()) {
        // Each plain run up to the next backslash or quote is copied in one append, so a string is
        // read in time linear in its length.
        size_t special = text.find_first_of("\\\"", i);
        if (special == std::string_view::npos)
            break;
        out->append(text.data() + i, special - i);
        if (text[special] == '"') {
            *pos = special + 1;
            return true;
        }
        // A backslash as the very last byte has nothing to escape, and the string has no closing
        // quote.
        if (special + 1 >= text.size())
            break;
        char next = text[special + 1];
        if (next != '\\' && next != '"') {
            *cause = "unknown escape sequence";
            return false;
        }
        out->push_back(next);
        i = special + 2;
    }
    *cause = "unterminated string";
    return false;
}

bool ParseByteList(std::string_view text, std::vector<BYTE>* out, std::string* cause) {
    out->clear();
    // An empty or blank list reads as no bytes, so "hex:" is a value with empty data.
    std::string_view rest = TrimRight(TrimLeft(text));
    if (rest.empty())
        return true;
    size_t pos = 0;
    while (true) {
        size_t comma = rest.find(',', pos);
        size_t end = comma == std::string_view::npos ? rest.size() : comma;
        std::string_view token = TrimRight(TrimLeft(rest.substr(pos, end - pos)));
        DWORD v = 0;
        // An empty token fails inside ParseHex32, so "01,,02" and a trailing comma in "01," are
        // both refused. A token like "100" is refused by its size before it could be truncated to
        // a byte.
        if (token.size() > 2 || !ParseHex32(token, &v)) {
            *cause = "bad hex byte list";
            return false;
        }
        // The check runs before the push, so at most kMaxValueSize bytes are ever stored.
        if (out->size() == kMaxValueSize) {
            *cause = TooLong("value data", kMaxValueSize);
            return false;
        }
        out->push_back(static_cast<BYTE>(v));
        if (comma == std::string_view::npos)
            return true;
        pos = comma + 1;
    }
}

// The key a key line's text (between the brackets) names, made with every missing level; null
// with `cause` set when the line is at fault.
HiveKey* OpenKeyLine(HiveKey* root, std::string_view inner, const std::string& hiveName,
                     std::string* cause) {
    // When there is no '\', substr(0, npos) compares the whole text. NamesEqual folds ASCII case,
    // so "[hkey_current_user\a]" is accepted for a hiveName of "HKEY_CURRENT_USER". "[]" fails
    // here as a key outside the hive.
    size_t sep = inner.find('\\');
    if (!NamesEqual(inner.substr(0, sep), hiveName)) {
        *cause = "key outside " + hiveName;
        return nullptr;
    }
    // A key line naming the hive alone, such as "[HKEY_CURRENT_USER]", is the root itself.
    if (sep == std::string_view::npos)
        return root;
    std::string_view path = inner.substr(sep + 1);
    // "[HKEY_CURRENT_USER\]" is refused. A single trailing '\' after a level ("H\a\") is accepted,
    // because the loop ends once pos reaches the end.
    if (path.empty()) {
        *cause = "empty key name";
        return nullptr;
    }
    HiveKey* current = root;
    size_t depth = 0;
    size_t pos = 0;
    while (pos < path.size()) {
        size_t next = path.find('\\', pos);
        size_t end = next == std::string_view::npos ? path.size() : next;
        std::string_view level = path.substr(pos, end - pos);
        if (level.empty()) {
            *cause = "empty key name";
            return nullptr;
        }
        if (level.size() > kMaxNameLength) {
            *cause = TooLong("key name", kMaxNameLength);
            return nullptr;
        }
        // depth counts the levels below the hive, so the level at kMaxKeyDepth + 1 is refused.
        if (++depth > kMaxKeyDepth) {
            *cause = "key deeper than " + std::to_string(kMaxKeyDepth) + " levels";
            return nullptr;
        }
        HiveKey* child = current->FindChild(level);
        // FindChild folds case, so "[H\Foo]" followed by "[H\foo]" reaches the same key, which
        // keeps the spelling "Foo". A child is added only after FindChild found none, as AddChild
        // requires.
        current = child ? child : current->AddChild(level);
        if (next == std::string_view::npos)
            break;
        pos = next + 1;
    }
    return current;
}

// Reads one value line (with its continuation lines, taken from `lines`) into `value`.
bool ParseValueLine(std::string_view line, LineReader* lines, HiveValue* value,
                    std::string* cause) {
    size_t pos = 0;
    // ParseHive skips empty lines and has checked that line[0] is '@' or '"', so line[0] exists.
    // '@' leaves the name empty, which is the key's default value.
    if (line[0] == '@') {
        pos = 1;
    } else if (!ParseQuoted(line, &pos, &value->name, cause)) {
        return false;
    }
    // The limit is applied to the unescaped name, the form in which it is stored.
    if (value->name.size() > kMaxNameLength) {
        *cause = TooLong("value name", kMaxNameLength);
        return false;
    }
    // No space is allowed before '=': the line `"a" ="b"` fails here, because pos points at the
    // space.
    if (pos >= line.size() || line[pos] != '=') {
        *cause = "missing '=' after the value name";
        return false;
    }
    std::string_view data = line.substr(pos + 1);
    // Trailing blanks were trimmed from the line by ParseHive. For that reason the closing quote
    // must be the last byte, and the check below can demand end == data.size().
    if (!data.empty() && data[0] == '"') {
        size_t end = 0;
        std::string s;
        if (!ParseQuoted(data, &end, &s, cause))
            return false;
        if (end != data.size()) {
            *cause = "text after the closing quote";
            return false;
        }
        // The stored data gains a terminating 0, so a string of kMaxValueSize - 1 bytes is the
        // longest that fits within the limit.
        if (s.size() >= kMaxValueSize) {
            *cause = TooLong("value data", kMaxValueSize);
            return false;
        }
        value->type = kRegSz;
        value->data.assign(s.begin(), s.end());
        // REG_SZ data always ends in one 0 here. AppendValue's IsPlainString expects exactly that
        // shape before it writes the value back as a quoted string.
        value->data.push_back(0);
        return true;
    }
    // The bytes are stored lowest first: "dword:12345678" gives 78 56 34 12, which AppendValue
    // prints back in reverse.
    if (data.substr(0, 6) == "dword:") {
        DWORD d = 0;
        if (!ParseHex32(data.substr(6), &d)) {
            *cause = "bad dword";
            return false;
        }
        value->type = kRegDword;
        value->data = {static_cast<BYTE>(d), static_cast<BYTE>(d >> 8), static_cast<BYTE>(d >> 16),
                       static_cast<BYTE>(d >> 24)};
        return true;
    }
    if (data.substr(0, 3) != "hex") {
        *cause = "unknown value data";
        return false;
    }
    // The first ':' splits the kind from the bytes. "hex:" has an empty kind and means binary;
    // "hex(7):" has the kind "(7)" and gives type 7. Any DWORD is accepted as a type, including 1
    // (REG_SZ) for strings that cannot be quoted.
    size_t colon = data.find(':');
    if (colon == std::string_view::npos) {
        *cause = "bad hex value";
        return false;
    }
    std::string_view kind = data.substr(3, colon - 3);
    if (kind.empty()) {
        value->type = kRegBinary;
    } else if (kind.size() < 3 || kind.front() != '(' || kind.back() != ')' ||
               !ParseHex32(kind.substr(1, kind.size() - 2), &value->type)) {
        *cause = "bad hex value type";
        return false;
    }
    std::string_view bytes = data.substr(colon + 1);
    // Without a trailing backslash the whole list lies on this one line.
    if (bytes.empty() || bytes.back() != '\\')
        return ParseByteList(bytes, &value->data, cause);
    // Continuation lines are joined, the line's own length counted with theirs.
    std::string joined;
    // The limit covers the joined value: the first line counts in full, and each continuation adds
    // its untrimmed length. The same physical-line check then also holds for the logical line.
    size_t logical = line.size();
    while (!bytes.empty() && bytes.back() == '\\') {
        // The backslash is dropped and the comma before it kept. "01,02,\" followed by "  03"
        // joins to "01,02," + "03".
        joined.append(bytes.data(), bytes.size() - 1);
        std::string_view next;
        // The error is reported at lines.Number(), the last line read, which is the file's final
        // line.
        if (!lines->Next(&next)) {
            *cause = "continuation line missing at the end of the file";
            return false;
        }
        logical += next.size();
        if (logical > kMaxLineLength) {
            *cause = TooLong("line", kMaxLineLength);
            return false;
        }
        // Continuations are trimmed on both sides, so the writer's two-space indent never reaches
        // ParseByteList.
        bytes = TrimLeft(TrimRight(next));
    }
    joined.append(bytes.data(), bytes.size());
    return ParseByteList(joined, &value->data, cause);
}

// This escapes exactly what ParseQuoted unescapes, backslash and quote, so a name or string
// survives a round trip byte for byte.
void AppendEscaped(std::string* out, std::string_view s) {
    out->push_back('"');
    size_t pos = 0;
    while (pos < s.size()) {
        size_t special = s.find_first_of("\\\"", pos);
        size_t end = special == std::string_view::npos ? s.size() : special;
        out->append(s.data() + pos, end - pos);
        if (special == std::string_view::npos)
            break;
        out->push_back('\\');
        out->push_back(s[special]);
        pos = special + 1;
    }
    out->push_back('"');
}

// Whether REG_SZ data can be written as a quoted string and read back to the same bytes:
// exactly one NUL, at the end, and no line break inside.
bool IsPlainString(const std::vector<BYTE>& data) {
    if (data.empty() || data.back() != 0)
        return false;
    const void* text = data.data();
    size_t n = data.size() - 1;
    // Such bytes are excluded: a NUL would make the reader refuse the whole text, and a line break
    // would split the value's line or lose a '\r'. These strings go out as hex(1) instead.
    return !std::memchr(text, 0, n) && !std::memchr(text, '\n', n) && !std::memchr(text, '\r', n);
}

void AppendValue(std::string* out, const HiveValue& v) {
    // lineStart lets the first wrap measure the name and the "hex...:" prefix as part of the line.
    const size_t lineStart = out->size();
    if (v.name.empty())
        out->push_back('@');
    else
        AppendEscaped(out, v.name);
    out->push_back('=');
    // REG_SZ data that fails IsPlainString falls through to the hex form, which keeps its exact
    // bytes.
    if (v.type == kRegSz && IsPlainString(v.data)) {
        AppendEscaped(
            out, std::string_view(reinterpret_cast<const char*>(v.data.data()), v.data.size() - 1));
        out->push_back('\n');
        return;
    }
    // A dword of any other size than 4 also falls through to hex(4), since "dword:" can hold only
    // four bytes.
    if (v.type == kRegDword && v.data.size() == 4) {
        *out += "dword:";
        // The highest byte is printed first, the inverse of the little-endian store in
        // ParseValueLine.
        for (int i = 3; i >= 0; --i)
            AppendHexByte(out, v.data[static_cast<size_t>(i)]);
        out->push_back('\n');
        return;
    }
    if (v.type == kRegBinary) {
        *out += "hex:";
    } else {
        // "hex(ffffffff):" is 14 characters, so 24 bytes hold the longest kind with its NUL. %x
        // prints lowercase without leading zeros, such as "hex(1b):".
        char buf[24];
        std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(v.type));
        *out += buf;
    }
    // Long data is wrapped the way the export format does it: ",\" then an indented line.
    size_t wrapStart = lineStart;
    for (size_t i = 0; i < v.data.size(); ++i) {
        AppendHexByte(out, v.data[i]);
        // Commas go only between bytes, because a trailing comma would read back as an empty token
        // and fail. Empty data gives a bare "hex:".
        if (i + 1 < v.data.size()) {
            out->push_back(',');
            // A break comes only after a comma, never inside a byte, so the joined continuations
            // parse as one list again. wrapStart is set before the two-space indent, which
            // therefore counts toward the next line's width.
            if (out->size() - wrapStart >= kWrapColumn) {
                *out += "\\\n";
                wrapStart = out->size();
                *out += "  ";
            }
        }
    }
    out->push_back('\n');
}

void AppendKey(std::string* out, std::string_view path, const HiveKey& key) {
    out->push_back('[');
    out->append(path.data(), path.size());
    *out += "]\n";
    for (const HiveValue& v : key.Values())
        AppendValue(out, v);
    // Each key ends with a blank line, as the header does.
    out->push_back('\n');
}

} // namespace

// "a\b" gives {"a", "b"}; "a\" gives {"a"}, because the loop stops when pos reaches the end. "\a"
// and "a\\b" fail on the empty level, and "" gives no levels.
bool SplitKeyPath(const std::string& path, std::vector<std::string>* levels) {
    levels->clear();
    size_t pos = 0;
    while (pos < path.size()) {
        size_t sep = path.find('\\', pos);
        size_t end = sep == std::string::npos ? path.size() : sep;
        if (end == pos)
            return false;
        levels->push_back(path.substr(pos, end - pos));
        if (sep == std::string::npos)
            break;
        pos = sep + 1;
    }
    return true;
}

bool ParseHive(std::string_view text, const std::string& hiveName, HiveKey* root,
               ParseError* error) {
    // On failure, root keeps whatever keys and values were read before the faulty line.
    root->Clear();
    // Zero bytes return here, before the header is required; a text holding only the header also
    // reads as empty.
    if (text.empty())
        return true;
    LineReader lines(text);
    auto fail = [&](size_t line, std::string cause) {
        error->line = line;
        error->cause = std::move(cause);
        return false;
    };
    if (size_t nul = text.find('\0'); nul != std::string_view::npos) {
        auto newlines =
            std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n');
        return fail(1 + static_cast<size_t>(newlines), "NUL byte in the text");
    }
    std::string_view line;
    // The text is not empty, so this first call yields a line.
    lines.Next(&line);
    if (line.size() > kMaxLineLength)
        return fail(1, TooLong("line", kMaxLineLength));
    if (line.substr(0, kBom.size()) == kBom)
        line.remove_prefix(kBom.size());
    // Trailing blanks after the header are allowed, but leading ones are not.
    if (TrimRight(line) != kHeader)
        return fail(1, "missing header \"" + std::string(kHeader) + "\"");

    // current stays null until the first key line, which is how a value before any key is caught.
    HiveKey* current = nullptr;
    std::string cause;
    while (lines.Next(&line)) {
        const size_t lineNo = lines.Number();
        // The length is checked before trimming, on the line as stored.
        if (line.size() > kMaxLineLength)
            return fail(lineNo, TooLong("line", kMaxLineLength));
        line = TrimRight(line);
        // A comment starts only in the first column: "  ;x" is not left-trimmed and fails as
        // unexpected text.
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            // line is not empty here, so back() is valid. "[" alone fails this check, while "[]"
            // passes it and fails in OpenKeyLine.
            if (line.back() != ']')
                return fail(lineNo, "key line without closing ']'");
            current = OpenKeyLine(root, line.substr(1, line.size() - 2), hiveName, &cause);
            if (!current)
                return fail(lineNo, cause);
            continue;
        }
        if (line[0] != '@' && line[0] != '"')
            return fail(lineNo, "unexpected text");
        if (!current)
            return fail(lineNo, "value before any key");
        HiveValue value;
        if (!ParseValueLine(line, &lines, &value, &cause))
            return fail(lines.Number(), cause);
        // A repeated value name replaces the earlier data in place, and the value keeps the first
        // spelling of its name.
        current->SetValue(value.name, value.type, std::move(value.data));
    }
    return true;
}

std::string FormatHive(const HiveKey& root, const std::string& hiveName) {
    std::string out(kHeader);
    out += "\n\n";
    // A key is printed only when it is the root with values or is reached below. Every subkey,
    // even one without values, is written, so empty keys survive a round trip.
    if (!root.Values().empty())
        AppendKey(&out, hiveName, root);
    // Depth first with an explicit stack; `path` holds the current key's full name and each
    // frame the length it had before the frame's key was appended.
    struct Frame {
        const HiveKey* key;
        size_t nextChild;
        size_t parentPathLength;
    };
    std::string path = hiveName;
    // The root frame records hiveName's length, so popping it leaves path as the bare hive name.
    std::vector<Frame> stack{{&root, 0, path.size()}};
    while (!stack.empty()) {
        // top refers into the stack and must not be used after the push_back below, which can move
        // the vector's storage.
        Frame& top = stack.back();
        if (top.nextChild == top.key->Children().size()) {
            // Once a key has no more children, the path is cut back to its parent's name before
            // the frame goes.
            path.resize(top.parentPathLength);
            stack.pop_back();
            continue;
        }
        // nextChild is advanced before the push, so when the child's frame is popped the walk
        // resumes with the next sibling.
        const HiveKey& child = *top.key->Children()[top.nextChild++];
        const size_t parentLength = path.size();
        path.push_back('\\');
        path += child.Name();
        // A key is written before it is pushed, so every parent precedes its subkeys, each in the
        // order of Children().
        AppendKey(&out, path, child);
        stack.push_back({&child, 0, parentLength});
    }
    return out;
}

} // namespace kx::reg
