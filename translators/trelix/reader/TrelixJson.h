// A small JSON reader for what the reader checks itself in a glTF (its buffers, images,
// required extensions and vertex colours): the whole text into a tree of values. Nesting is
// limited, so a hostile file cannot run the parser out of stack.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trelix {

class JsonValue {
public:
    enum class Kind { null, boolean, number, string, array, object };

    Kind kind = Kind::null;
    bool boolean = false;
    double number = 0;
    std::string text;               // a string's UTF-8 bytes
    std::vector<JsonValue> items;   // an array's values, or an object's, in file order
    std::vector<std::string> names; // an object's member names, one per item

    bool IsObject() const { return kind == Kind::object; }
    bool IsArray() const { return kind == Kind::array; }
    bool IsString() const { return kind == Kind::string; }
    // The member named `key` (the first of that name); null when this is no object or has none.
    const JsonValue* Find(std::string_view key) const;
    // A member that is a whole number in [0, limit): its value, else -1.
    long long Index(std::string_view key, long long limit) const;
    // A member that is a number: its value, else `fallback`.
    double Number(std::string_view key, double fallback) const;
};

// Nesting deeper than this is refused: no glTF needs a tenth of it.
constexpr int kJsonMaxDepth = 64;

// Parses the whole text (surrounding white space allowed); false, with `error` saying where and
// what, when it is not one JSON value.
bool ParseJson(std::string_view text, JsonValue& out, std::string& error);

} // namespace trelix
