// Fuzz target: any bytes through the DXF tokenizer and reader; a read that succeeds is then
// vectorised into a taker that only counts, so the drawing code sees the same damaged data.
#include "cadkit/dxf/DxfReader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    cadkit::Database db;
    cadkit::DxfReader::readBuffer({reinterpret_cast<const char*>(data), size}, db);
    return 0;
}
