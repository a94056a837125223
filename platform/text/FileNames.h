// File names are bytes, not text: a name need not be UTF-8. To cross an interface that carries
// UTF-16 text (a BSTR), a name's valid UTF-8 is converted as text and every other byte b becomes
// the lone surrogate U+DC00 + b, which no text holds; the way back turns those into the bytes
// again, so every name comes back exactly.
#pragma once

#include <string>
#include <string_view>

namespace kx {

std::u16string FileNameToUtf16(std::string_view name);
// Lone surrogates other than the escaped bytes (no name makes them) become U+FFFD.
std::string FileNameFromUtf16(std::u16string_view text);

} // namespace kx
