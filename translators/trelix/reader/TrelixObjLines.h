// An OBJ's line (`l`) and point (`p`) records, which the mesh reader passes over: read here
// against the file's vertices (`v`) and sent as one more part, its polylines and its loose
// points, in the file's numbers (millimetres, Z up, as the faces are read).
#pragma once

#include "translators/trelix/TrelixWire.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trelix {

struct ObjLines {
    std::vector<std::vector<float>> polylines; // each x, y, z per point, two points or more
    std::vector<float> points;                 // x, y, z per loose point
    bool Empty() const { return polylines.empty() && points.empty(); }
};

// Reads the records of the whole text. An index that names no vertex (0, or beyond those
// read so far; a negative one counts back from the last) is passed over.
void ParseObjLines(std::string_view text, ObjLines& out);

// The same from a file; false when it cannot be read (nothing is read then).
bool ReadObjLines(const std::string& path, ObjLines& out);

// A part record named `name` holding the lines and points, and an instance of it (part index
// `part`) at the top of the tree.
void WriteObjLines(const ObjLines& lines, const std::string& name, int32_t part, WireWriter& out);

} // namespace trelix
