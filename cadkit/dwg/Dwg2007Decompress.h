// The LZ-style compression of AC1021 files (the file header's data, the system pages and the
// data pages of compressed sections).
//
// The stream alternates runs of literal bytes and copies from earlier output. An opcode byte
// starts each step; a run of literals is stored with its bytes shuffled in groups (the last
// 8 of every 32 first, and so on), which the reader puts back in order. A copy names how far
// back (1 or more bytes) and how many bytes; a copy may overlap its own output.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cadkit {

// Decompresses src into exactly `size` bytes. Throws DwgError naming `what` when the stream
// ends early, reaches before the start of the output, or would give more or fewer bytes.
// The caller bounds size: the output is made whole before the stream is read.
std::string dwg2007Decompress(std::string_view src, std::size_t size, std::string_view what);
// The same into out, which has room for size bytes; nothing is written past them.
void dwg2007DecompressInto(std::string_view src, char* out, std::size_t size,
                           std::string_view what);

} // namespace cadkit
