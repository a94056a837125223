// The Reed-Solomon coding of AC1021 files. Every protected stretch of such a file is a run of
// 255-byte code words stored interleaved: with n words, byte j of word i lies at i + j * n.
// A word holds its data bytes first and its parity bytes last; read as the polynomial whose
// coefficient of x^k is byte k, it vanishes at alpha^1 .. alpha^(parity bytes).
//
// Two codes are used:
//  - System: 239 data and 16 parity bytes over GF(256) with the field polynomial 0x169; the
//    file header at 0x80 and the system pages (pages map, sections map) use it.
//  - Data: 251 data and 4 parity bytes over GF(256) with the field polynomial 0x11D; the data
//    pages of sections whose encoding is 4 use it.
//
// Reading checks each word's parity and mends up to 8 damaged bytes a word for System and 1 for
// Data (which keeps every damage of up to 3 bytes seen); a word beyond that is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cadkit {

enum class Dwg2007Code : std::uint8_t { System, Data };

constexpr std::size_t kDwg2007WordBytes = 255;

// Data bytes in one word of the code.
std::size_t dwg2007DataBytes(Dwg2007Code code);

// Takes `words` interleaved code words from src (words * 255 bytes, which the caller has
// checked lie inside its buffer), corrects and checks each, and returns their data bytes word
// after word. Throws DwgError naming `what` and the word when a word cannot be corrected.
std::string dwg2007Deinterleave(const std::uint8_t* src, std::size_t words, Dwg2007Code code,
                                std::string_view what);
// The same into out, which has room for words * dwg2007DataBytes(code) bytes.
void dwg2007DeinterleaveInto(const std::uint8_t* src, std::size_t words, Dwg2007Code code,
                             std::string_view what, char* out);

// Fills the parity bytes of one word from its data bytes (how a writer makes a word; tests
// build files with it).
void dwg2007EncodeWord(std::uint8_t* word, Dwg2007Code code);

} // namespace cadkit
