// Binary STL files that tests write for themselves: large meshes without a fixture on disk.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

// A binary STL of `count` small right triangles in rows of 1000, each one unit across: one mesh
// as large as the test needs.
inline void WriteStlRowsOfTriangles(const std::string& path, uint32_t count) {
    std::ofstream out(path, std::ios::binary);
    const std::string header(80, ' ');
    out.write(header.data(), 80);
    out.write(reinterpret_cast<const char*>(&count), 4);
    for (uint32_t i = 0; i < count; ++i) {
        const float x = static_cast<float>(i % 1000), y = static_cast<float>(i / 1000);
        const float facet[12] = {0, 0, 1, x, y, 0, x + 1, y, 0, x, y + 1, 0};
        const uint16_t attribute = 0;
        out.write(reinterpret_cast<const char*>(facet), sizeof facet);
        out.write(reinterpret_cast<const char*>(&attribute), 2);
    }
}
