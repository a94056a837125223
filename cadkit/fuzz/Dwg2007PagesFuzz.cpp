// Fuzz target: the AC1021 container and its page decoding. The input is read four ways:
//  - as a whole file;
//  - as a compressed stream whose first two bytes give the size it must decompress to (when it
//    does not throw, it gives exactly that many bytes);
//  - as the data of Data Reed-Solomon words, one byte of each word then damaged where the input
//    says: the words must give the input back;
//  - as the contents of a container built around it with sound Reed-Solomon words, so the
//    pages map, the sections map and the pages themselves are what the input makes them: the
//    first byte gives the pages map's length in 16-byte entries, the next two the sections
//    map's length, the next one the sections map's page id; the maps follow, and the rest is
//    the page area after the two system pages.
#include "cadkit/dwg/Dwg2007Decompress.h"
#include "cadkit/dwg/Dwg2007Pages.h"
#include "cadkit/dwg/Dwg2007ReedSolomon.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace cadkit;

std::string encodeWords(std::string_view data, Dwg2007Code code, std::size_t words) {
    const std::size_t n = dwg2007DataBytes(code);
    std::string out(words * kDwg2007WordBytes, '\0');
    for (std::size_t i = 0; i < words; ++i) {
        std::uint8_t word[kDwg2007WordBytes] = {};
        for (std::size_t j = 0; j < n && i * n + j < data.size(); ++j) {
            word[j] = static_cast<std::uint8_t>(data[i * n + j]);
        }
        dwg2007EncodeWord(word, code);
        for (std::size_t j = 0; j < kDwg2007WordBytes; ++j) {
            out[i + j * words] = static_cast<char>(word[j]);
        }
    }
    return out;
}

std::size_t wordsFor(std::size_t bytes, Dwg2007Code code) {
    const std::size_t n = dwg2007DataBytes(code);
    return (((bytes + 7) & ~std::size_t{7}) + n - 1) / n;
}

void put64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}

void wholeFile(std::string_view raw) {
    try {
        readDwg2007Sections(raw);
    } catch (const DwgError&) {
    }
}

void stream(const std::uint8_t* data, std::size_t size) {
    const std::size_t want = data[0] | (data[1] << 8);
    try {
        const std::string out = dwg2007Decompress(
            std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2), want, "fuzz");
        if (out.size() != want) {
            std::abort();
        }
    } catch (const DwgError&) {
    }
}

void mendedWords(std::string_view raw) {
    const std::size_t words = wordsFor(raw.size(), Dwg2007Code::Data);
    std::string stretch = encodeWords(raw, Dwg2007Code::Data, words);
    for (std::size_t i = 0; i < words; ++i) {
        const std::size_t at = i + (static_cast<unsigned char>(raw[i % raw.size()]) % 255) * words;
        stretch[at] = static_cast<char>(stretch[at] ^ 0x3C);
    }
    const std::string back = dwg2007Deinterleave(
        reinterpret_cast<const std::uint8_t*>(stretch.data()), words, Dwg2007Code::Data, "fuzz");
    if (back.compare(0, raw.size(), raw) != 0) {
        std::abort();
    }
}

void builtContainer(const std::uint8_t* data, std::size_t size) {
    if (size < 4) {
        return;
    }
    std::size_t at = 4;
    const std::size_t pagesMapBytes = std::min<std::size_t>(data[0] * 16u, size - at);
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    const std::string_view pagesMap = raw.substr(at, pagesMapBytes);
    at += pagesMapBytes;
    const std::size_t sectionsMapBytes = std::min<std::size_t>(data[1] | (data[2] << 8), size - at);
    const std::string_view sectionsMap = raw.substr(at, sectionsMapBytes);
    at += sectionsMapBytes;
    if (pagesMap.empty() || sectionsMap.empty()) {
        return;
    }

    std::string fields;
    for (std::size_t i = 0; i < 34; ++i) {
        std::uint64_t v = 0;
        switch (i) {
        case 3:  // pages map correction
        case 27: // sections map correction
            v = 1;
            break;
        case 10: // pages map sizes
        case 11:
            v = pagesMap.size();
            break;
        case 22: // sections map sizes
        case 25:
            v = sectionsMap.size();
            break;
        case 24: // sections map id
            v = data[3];
            break;
        default:
            break;
        }
        put64(fields, v);
    }
    std::string block(0x18, '\0');
    const std::int32_t stored = -static_cast<std::int32_t>(fields.size());
    block.append(reinterpret_cast<const char*>(&stored), 4);
    block.append(4, '\0');
    block += fields;

    std::string file = "AC1021";
    file.resize(0x80, '\0');
    file += encodeWords(block, Dwg2007Code::System, 3);
    file.resize(kDwg2007PagesStart, '\0');
    file +=
        encodeWords(pagesMap, Dwg2007Code::System, wordsFor(pagesMap.size(), Dwg2007Code::System));
    file += encodeWords(sectionsMap, Dwg2007Code::System,
                        wordsFor(sectionsMap.size(), Dwg2007Code::System));
    file += raw.substr(at);
    wholeFile(file);
    try {
        parseDwg2007SectionsMap(sectionsMap);
    } catch (const DwgError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    wholeFile(raw);
    if (size < 2) {
        return 0;
    }
    stream(data, size);
    mendedWords(raw);
    builtContainer(data, size);
    return 0;
}
