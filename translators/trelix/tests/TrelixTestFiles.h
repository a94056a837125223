// What the exchange translator's tests share: the reader program of the build, the model
// fixtures, and files read and written whole.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace trelix_test {

inline const std::string kReader = std::string(KX_BIN_DIR) + "/trelix-reader";
inline const std::filesystem::path kFixtures = KX_CAD3D_FIXTURES;

inline std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteAll(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

} // namespace trelix_test
