#include "HiveFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kx::reg {

namespace {

constexpr const char* kHeader = "Windows Registry Editor Version 5.00";

char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Parses 1 to 8 hex digits making up the whole of `text`.
bool ParseHex32(const std::string& text, DWORD* out) {
    if (text.empty() || text.size() > 8)
        return false;
    DWORD v = 0;
    for (char c : text) {
        int d = HexDigit(c);
        if (d < 0)
            return false;
        v = (v << 4) | static_cast<DWORD>(d);
    }
    *out = v;
    return true;
}

std::string TrimRight(const std::string& s) {
    size_t end = s.size();
    while (end > 0 && (s[end - 1] == ' ' || s[end - 1] == '\t'))
        --end;
    return s.substr(0, end);
}

std::string TrimLeft(const std::string& s) {
    size_t begin = 0;
    while (begin < s.size() && (s[begin] == ' ' || s[begin] == '\t'))
        ++begin;
    return s.substr(begin);
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        size_t end = nl == std::string::npos ? text.size() : nl;
        size_t len = end - pos;
        if (len > 0 && text[pos + len - 1] == '\r')
            --len;
        lines.push_back(text.substr(pos, len));
        if (nl == std::string::npos)
            break;
        pos = nl + 1;
    }
    return lines;
}

// Reads a quoted string starting at text[pos] == '"'; `pos` ends just past the closing quote.
bool ParseQuoted(const std::string& text, size_t* pos, std::string* out, std::string* cause) {
    size_t i = *pos + 1;
    out->clear();
    while (i < text.size()) {
        char c = text[i];
        if (c == '"') {
            *pos = i + 1;
            return true;
        }
        if (c == '\\') {
            if (i + 1 >= text.size())
                break;
            char next = text[i + 1];
            if (next != '\\' && next != '"') {
                *cause = "unknown escape sequence";
                return false;
            }
            out->push_back(next);
            i += 2;
            continue;
        }
        out->push_back(c);
        ++i;
    }
    *cause = "unterminated string";
    return false;
}

bool ParseByteList(const std::string& text, std::vector<BYTE>* out) {
    out->clear();
    std::string rest = TrimRight(TrimLeft(text));
    if (rest.empty())
        return true;
    size_t pos = 0;
    while (true) {
        size_t comma = rest.find(',', pos);
        std::string token = TrimRight(TrimLeft(
            rest.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos)));
        DWORD v = 0;
        if (token.size() > 2 || !ParseHex32(token, &v))
            return false;
        out->push_back(static_cast<BYTE>(v));
        if (comma == std::string::npos)
            return true;
        pos = comma + 1;
    }
}

void AppendEscaped(std::string* out, const std::string& s) {
    out->push_back('"');
    for (char c : s) {
        if (c == '\\' || c == '"')
            out->push_back('\\');
        out->push_back(c);
    }
    out->push_back('"');
}

// Whether REG_SZ data can be written as a quoted string and read back to the same bytes:
// exactly one NUL, at the end, and no line break inside.
bool IsPlainString(const std::vector<BYTE>& data) {
    if (data.empty() || data.back() != 0)
        return false;
    for (size_t i = 0; i + 1 < data.size(); ++i) {
        if (data[i] == 0 || data[i] == '\n' || data[i] == '\r')
            return false;
    }
    return true;
}

void AppendValue(std::string* out, const HiveValue& v) {
    std::string line;
    if (v.name.empty())
        line = "@";
    else
        AppendEscaped(&line, v.name);
    line += '=';
    if (v.type == 1 /* REG_SZ */ && IsPlainString(v.data)) {
        AppendEscaped(&line,
                      std::string(reinterpret_cast<const char*>(v.data.data()), v.data.size() - 1));
        *out += line + "\n";
        return;
    }
    if (v.type == 4 /* REG_DWORD */ && v.data.size() == 4) {
        DWORD d = static_cast<DWORD>(v.data[0]) | static_cast<DWORD>(v.data[1]) << 8 |
                  static_cast<DWORD>(v.data[2]) << 16 | static_cast<DWORD>(v.data[3]) << 24;
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", d);
        *out += line + buf + "\n";
        return;
    }
    if (v.type == 3 /* REG_BINARY */) {
        line += "hex:";
    } else {
        char buf[24];
        std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(v.type));
        line += buf;
    }
    // Long data is wrapped the way the export format does it: ",\" then an indented line.
    for (size_t i = 0; i < v.data.size(); ++i) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02x", v.data[i]);
        line += buf;
        if (i + 1 < v.data.size()) {
            line += ',';
            if (line.size() >= 77) {
                *out += line + "\\\n";
                line = "  ";
            }
        }
    }
    *out += line + "\n";
}

void AppendKey(std::string* out, const HiveKey& key, const std::string& path) {
    *out += "[" + path + "]\n";
    for (const HiveValue& v : key.values)
        AppendValue(out, v);
    *out += "\n";
    for (const auto& child : key.children)
        AppendKey(out, *child, path + "\\" + child->name);
}

} // namespace

bool NamesEqual(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    }
    return true;
}

HiveKey* HiveKey::FindChild(const std::string& childName) const {
    for (const auto& child : children) {
        if (NamesEqual(child->name, childName))
            return child.get();
    }
    return nullptr;
}

HiveKey* HiveKey::AddChild(const std::string& childName) {
    children.push_back(std::make_unique<HiveKey>());
    children.back()->name = childName;
    return children.back().get();
}

bool HiveKey::RemoveChild(const std::string& childName) {
    auto it = std::find_if(children.begin(), children.end(),
                           [&](const auto& child) { return NamesEqual(child->name, childName); });
    if (it == children.end())
        return false;
    children.erase(it);
    return true;
}

HiveValue* HiveKey::FindValue(const std::string& valueName) {
    for (HiveValue& v : values) {
        if (NamesEqual(v.name, valueName))
            return &v;
    }
    return nullptr;
}

bool HiveKey::RemoveValue(const std::string& valueName) {
    auto it = std::find_if(values.begin(), values.end(),
                           [&](const HiveValue& v) { return NamesEqual(v.name, valueName); });
    if (it == values.end())
        return false;
    values.erase(it);
    return true;
}

bool SplitKeyPath(const std::string& path, std::vector<std::string>* levels) {
    levels->clear();
    if (path.empty())
        return true;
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

bool ParseHive(const std::string& text, const std::string& hiveName, HiveKey* root,
               ParseError* error) {
    root->values.clear();
    root->children.clear();
    if (text.empty())
        return true;
    auto fail = [&](int line, const std::string& cause) {
        error->line = line;
        error->cause = cause;
        return false;
    };
    if (text.find('\0') != std::string::npos) {
        int line =
            1 + static_cast<int>(std::count(text.begin(), text.begin() + text.find('\0'), '\n'));
        return fail(line, "NUL byte in the text");
    }
    std::vector<std::string> lines = SplitLines(text);
    std::string first = lines[0];
    if (first.compare(0, 3, "\xEF\xBB\xBF") == 0)
        first.erase(0, 3);
    if (TrimRight(first) != kHeader)
        return fail(1, "missing header \"" + std::string(kHeader) + "\"");

    HiveKey* current = nullptr;
    for (size_t i = 1; i < lines.size(); ++i) {
        const int lineNo = static_cast<int>(i) + 1;
        std::string line = TrimRight(lines[i]);
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            if (line.back() != ']')
                return fail(lineNo, "key line without closing ']'");
            std::string inner = line.substr(1, line.size() - 2);
            size_t sep = inner.find('\\');
            std::string head = inner.substr(0, sep);
            if (!NamesEqual(head, hiveName))
                return fail(lineNo, "key outside " + hiveName);
            std::vector<std::string> levels;
            if (sep != std::string::npos &&
                (!SplitKeyPath(inner.substr(sep + 1), &levels) || levels.empty()))
                return fail(lineNo, "empty key name");
            current = root;
            for (const std::string& level : levels) {
                HiveKey* child = current->FindChild(level);
                current = child ? child : current->AddChild(level);
            }
            continue;
        }
        if (line[0] != '@' && line[0] != '"')
            return fail(lineNo, "unexpected text");
        if (!current)
            return fail(lineNo, "value before any key");

        HiveValue value;
        size_t pos = 0;
        std::string cause;
        if (line[0] == '@') {
            pos = 1;
        } else if (!ParseQuoted(line, &pos, &value.name, &cause)) {
            return fail(lineNo, cause);
        }
        if (pos >= line.size() || line[pos] != '=')
            return fail(lineNo, "missing '=' after the value name");
        ++pos;
        std::string data = line.substr(pos);
        if (!data.empty() && data[0] == '"') {
            size_t end = 0;
            std::string s;
            if (!ParseQuoted(data, &end, &s, &cause))
                return fail(lineNo, cause);
            if (end != data.size())
                return fail(lineNo, "text after the closing quote");
            value.type = 1;
            value.data.assign(s.begin(), s.end());
            value.data.push_back(0);
        } else if (data.compare(0, 6, "dword:") == 0) {
            DWORD d = 0;
            if (!ParseHex32(data.substr(6), &d))
                return fail(lineNo, "bad dword");
            value.type = 4;
            value.data = {static_cast<BYTE>(d), static_cast<BYTE>(d >> 8),
                          static_cast<BYTE>(d >> 16), static_cast<BYTE>(d >> 24)};
        } else if (data.compare(0, 3, "hex") == 0) {
            size_t colon = data.find(':');
            if (colon == std::string::npos)
                return fail(lineNo, "bad hex value");
            std::string kind = data.substr(3, colon - 3);
            if (kind.empty()) {
                value.type = 3;
            } else if (kind.size() >= 3 && kind.front() == '(' && kind.back() == ')' &&
                       ParseHex32(kind.substr(1, kind.size() - 2), &value.type)) {
            } else {
                return fail(lineNo, "bad hex value type");
            }
            std::string bytes = data.substr(colon + 1);
            while (!bytes.empty() && bytes.back() == '\\') {
                bytes.pop_back();
                if (i + 1 >= lines.size())
                    return fail(lineNo, "continuation line missing at the end of the file");
                ++i;
                bytes += TrimLeft(TrimRight(lines[i]));
            }
            if (!ParseByteList(bytes, &value.data))
                return fail(static_cast<int>(i) + 1, "bad hex byte list");
        } else {
            return fail(lineNo, "unknown value data");
        }
        if (HiveValue* existing = current->FindValue(value.name)) {
            existing->type = value.type;
            existing->data = std::move(value.data);
        } else {
            current->values.push_back(std::move(value));
        }
    }
    return true;
}

std::string FormatHive(const HiveKey& root, const std::string& hiveName) {
    std::string out = std::string(kHeader) + "\n\n";
    if (!root.values.empty()) {
        out += "[" + hiveName + "]\n";
        for (const HiveValue& v : root.values)
            AppendValue(&out, v);
        out += "\n";
    }
    for (const auto& child : root.children)
        AppendKey(&out, *child, hiveName + "\\" + child->name);
    return out;
}

} // namespace kx::reg
