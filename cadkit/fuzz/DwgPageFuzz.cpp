// Fuzz target: the page decompressor of the R2004-style containers. The first two bytes give
// the page's size (at most 0x7400, what writers use), the rest is the compressed page; the
// result must have exactly that size, whatever the opcodes ask for.
#include "cadkit/dwg/DwgSectionPages.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::size_t pageSize = (data[0] | (data[1] << 8)) % 0x7401;
    std::string_view page(reinterpret_cast<const char*>(data) + 2, size - 2);
    try {
        if (cadkit::decompressDwgPage(page, pageSize).size() != pageSize) {
            std::abort();
        }
    } catch (const cadkit::DwgError&) {
    }
    return 0;
}
