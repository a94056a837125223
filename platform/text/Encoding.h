// Conversions between Windows-1252 (the 8-bit text held inside the libraries and in archives),
// UTF-16 (BSTR) and UTF-8 (files, the registry, the terminal).
//
// Windows-1252 to Unicode is total: the five unassigned bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// map to the C1 controls of the same value, as the system's code page does. Unicode to
// Windows-1252 writes '?' for characters the code page lacks. Malformed UTF-8 or UTF-16
// (truncated sequences, lone surrogates) reads as U+FFFD, which becomes '?' in Windows-1252.
#pragma once

#include <string>

namespace kx {

// What malformed text reads as.
inline constexpr char32_t kReplacement = 0xFFFD;

std::u16string Cp1252ToUtf16(const std::string& s);
std::string Utf16ToCp1252(const std::u16string& s);
std::string Cp1252ToUtf8(const std::string& s);
std::string Utf8ToCp1252(const std::string& s);
std::u16string Utf8ToUtf16(const std::string& s);
std::string Utf16ToUtf8(const std::u16string& s);

// Appends the UTF-8 bytes of one code point (at most U+10FFFF) to out.
void AppendUtf8(std::string& out, char32_t cp);

} // namespace kx
