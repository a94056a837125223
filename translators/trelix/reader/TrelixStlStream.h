// A binary STL sent from the file to the stream as it is read, without a model in between:
// one part named by the file, one mesh of its triangles' corners in file order (the receiving
// side gives each triangle its face normal and the scene graph welds equal corners), and one
// instance of the part at the top. The facets' stored normals are not used: the other readers'
// STL parts take their face normals from the corners too.
//
// Binary STL is an 80-byte header, a u32 triangle count and 50 bytes per triangle (f32 normal,
// f32[9] corners, u16 attribute), little-endian. A file counts as binary when its size is
// exactly what its count gives, or when it is shorter and does not start as an ASCII STL does
// ("solid"): a binary file cut short, whose whole triangles are read. Anything else (ASCII,
// several solids one after another, bytes after the last triangle) is left to Open CASCADE's
// reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace trelix {

struct BinaryStlSize {
    uint32_t counted = 0; // the header's count
    uint32_t held = 0;    // whole triangles in the file, at most the count
};

// Whether the file is a binary STL as above, and its triangles.
bool ProbeBinaryStl(const std::string& path, BinaryStlSize& size);

enum class StlSent {
    whole,    // the part record and the node record
    nothing,  // the file could not be opened: nothing was written
    tooMany,  // more triangles than one record can carry: nothing was written
    cutShort, // the file ended early: the part record is incomplete and the stream must be
              // ended without its end record
};

// Writes the part record and the node record through `write`, a piece at a time, so the
// receiver reads while the rest is still being read from the file; `triangles` is what
// ProbeBinaryStl found held.
StlSent SendBinaryStl(const std::string& path, uint32_t triangles, const std::string& name,
                      const std::function<void(const char*, size_t)>& write);

} // namespace trelix
