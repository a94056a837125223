// ASCII case folding: only the letters A-Z and a-z change; every other byte or code unit (an
// accented Windows-1252 letter, a UTF-16 unit) stays as it is, whatever the locale. Names that
// Windows matches without regard to case (registry keys, automation names, file extensions)
// are matched this way. Header only, so a kit that does not link the platform can use it.
#pragma once

#include <concepts>
#include <string>
#include <string_view>

namespace kx {

template <std::integral Char> constexpr Char AsciiLower(Char c) {
    return (c >= Char('A') && c <= Char('Z')) ? static_cast<Char>(c - 'A' + 'a') : c;
}

template <std::integral Char> constexpr Char AsciiUpper(Char c) {
    return (c >= Char('a') && c <= Char('z')) ? static_cast<Char>(c - 'a' + 'A') : c;
}

inline std::string AsciiLower(std::string_view text) {
    std::string folded(text);
    for (char& c : folded)
        c = AsciiLower(c);
    return folded;
}

inline std::string AsciiUpper(std::string_view text) {
    std::string folded(text);
    for (char& c : folded)
        c = AsciiUpper(c);
    return folded;
}

inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

} // namespace kx
