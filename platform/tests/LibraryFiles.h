// Damaged copies of a good shared library, made for tests of loading libraries.
#pragma once

#include <elf.h>
#include <link.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The bytes of `path`.
inline std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Where the last loaded segment of the library in `bytes` ends: what lies beyond (symbols and
// debugging sections) the loader never maps.
inline uint64_t LoadedEnd(const std::string& bytes) {
    ElfW(Ehdr) header{};
    if (bytes.size() < sizeof header)
        return 0;
    std::copy_n(bytes.data(), sizeof header, reinterpret_cast<char*>(&header));
    uint64_t end = 0;
    for (size_t i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        size_t at = header.e_phoff + i * sizeof segment;
        if (at + sizeof segment > bytes.size())
            return 0;
        std::copy_n(bytes.data() + at, sizeof segment, reinterpret_cast<char*>(&segment));
        if (segment.p_type == PT_LOAD)
            end = std::max<uint64_t>(end, segment.p_offset + segment.p_filesz);
    }
    return end;
}

// Writes to `out` the library at `good` cut off halfway through its loaded segments, as a copy
// interrupted in mid-file leaves it.
inline void WriteTruncatedLibrary(const std::string& good, const std::string& out) {
    std::string bytes = FileBytes(good);
    bytes.resize(LoadedEnd(bytes) / 2);
    std::ofstream(out, std::ios::binary) << bytes;
}
