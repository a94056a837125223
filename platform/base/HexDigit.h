// The value of one hex digit, for every parser of hex text (GUIDs, hive files, escapes), and
// the two digits of a byte for every writer of it.
#pragma once

#include <string>

namespace kx {

// 0 to 15 for '0'-'9', 'a'-'f' and 'A'-'F'; -1 for any other character.
constexpr int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Appends b as two lower-case hex digits.
inline void AppendHexByte(std::string* out, unsigned char b) {
    constexpr char kDigits[] = "0123456789abcdef";
    out->push_back(kDigits[b >> 4]);
    out->push_back(kDigits[b & 0xf]);
}

} // namespace kx
