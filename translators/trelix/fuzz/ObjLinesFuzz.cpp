// An OBJ's lines and points read from arbitrary text and written as a part record, which must
// then hold together as the stream's receiver checks it.
#include "translators/trelix/TrelixWire.h"
#include "translators/trelix/reader/TrelixObjLines.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    trelix::ObjLines lines;
    trelix::ParseObjLines(std::string_view(reinterpret_cast<const char*>(data), size), lines);
    for (const auto& line : lines.polylines)
        if (line.size() < 6 || line.size() % 3 != 0)
            __builtin_trap();
    if (lines.points.size() % 3 != 0)
        __builtin_trap();
    trelix::WireWriter writer;
    trelix::WriteObjLines(lines, "fuzz", 0, writer);
    trelix::Frame frame;
    size_t next = 0;
    if (!trelix::NextFrame(writer.Bytes(), 0, frame, next) || frame.tag != trelix::Tag::part)
        __builtin_trap();
    return 0;
}
