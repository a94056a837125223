// The generated drawing the conversion and first-picture benchmarks share: a wavy surface of
// quads in 3DFACEs, in runs of 50 on one layer and colour (eight layers), plus a line per row,
// until the file holds about the given size.
#pragma once

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

inline void WriteGeneratedDxf(const std::filesystem::path& path, double megabytes) {
    std::ofstream out(path, std::ios::binary);
    out << "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n";
    for (int l = 0; l < 8; ++l)
        out << "0\nLAYER\n2\nL" << l << "\n70\n0\n62\n" << (l + 1) << "\n";
    out << "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    const std::streamoff target = static_cast<std::streamoff>(megabytes * 1e6);
    char buffer[512];
    const int columns = 400;
    for (int row = 0; out.tellp() < target; ++row) {
        for (int c = 0; c < columns; ++c) {
            auto z = [](int x, int y) { return 5.0 * std::sin(x * 0.05) * std::cos(y * 0.05); };
            std::snprintf(
                buffer, sizeof buffer,
                "0\n3DFACE\n8\nL%d\n62\n%d\n10\n%d.0\n20\n%d.0\n30\n%.4f\n11\n%d.0\n21\n"
                "%d.0\n31\n%.4f\n12\n%d.0\n22\n%d.0\n32\n%.4f\n13\n%d.0\n23\n%d.0\n33\n%.4f\n",
                (c / 50) % 8, 1 + (row + c / 50) % 255, c, row, z(c, row), c + 1, row,
                z(c + 1, row), c + 1, row + 1, z(c + 1, row + 1), c, row + 1, z(c, row + 1));
            out << buffer;
        }
        std::snprintf(buffer, sizeof buffer,
                      "0\nLINE\n8\nL0\n10\n0.0\n20\n%d.0\n30\n0.0\n11\n%d.0\n21\n%d.0\n31\n0.0\n",
                      row, columns, row);
        out << buffer;
    }
    out << "0\nENDSEC\n0\nEOF\n";
}
