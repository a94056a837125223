// Test helpers: fixture folder, python3 runs, temp folders, record counts.
#include "cadkit/tests/CadTestSupport.h"

#include "cadkit/dxf/DxfTokenizer.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace cadkit::test {

std::string fixtureDir() {
    return KX_CAD_FIXTURES;
}

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t')) {
        fields.push_back(field);
    }
    return fields;
}

std::string tempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cadkit-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string("/tmp");
}

std::string runPython(const std::string& script, bool& ok) {
    std::string dir = tempDir();
    std::string path = dir + "/script.py";
    std::ofstream(path) << script;
    std::string command = std::string(KX_PYTHON[0] ? KX_PYTHON : "python3") + " " + path;
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    if (!pipe) {
        ok = false;
        return out;
    }
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        out.append(buffer.data(), n);
    }
    ok = pclose(pipe) == 0;
    std::filesystem::remove_all(dir);
    return out;
}

std::string asciiDxf(const Tags& tags, const std::string& eol) {
    std::string out;
    for (const auto& [code, value] : tags) {
        out += std::to_string(code) + eol + value + eol;
    }
    return out;
}

std::string binaryDxf(const Tags& tags, bool wideCodes) {
    std::string out(DxfTokenizer::kBinarySentinel);
    auto put = [&](std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) {
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
        }
    };
    for (const auto& [code, value] : tags) {
        if (wideCodes) {
            put(static_cast<std::uint16_t>(code), 2);
        } else if (code < 255) {
            put(static_cast<std::uint8_t>(code), 1);
        } else {
            put(255, 1);
            put(static_cast<std::uint16_t>(code), 2);
        }
        switch (dxfValueType(code)) {
        case DxfValueType::Text:
            out += value;
            out += '\0';
            break;
        case DxfValueType::Binary:
            put(value.size(), 1);
            out += value;
            break;
        case DxfValueType::Real: {
            double d = std::stod(value);
            std::uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            put(bits, 8);
            break;
        }
        case DxfValueType::Int16:
            put(static_cast<std::uint64_t>(std::stoll(value)), 2);
            break;
        case DxfValueType::Int32:
            put(static_cast<std::uint64_t>(std::stoll(value)), 4);
            break;
        case DxfValueType::Int64:
            put(static_cast<std::uint64_t>(std::stoll(value)), 8);
            break;
        case DxfValueType::Bool:
            put(static_cast<std::uint64_t>(std::stoll(value)), 1);
            break;
        }
    }
    return out;
}

Tags withEntities(const Tags& entities, const Tags& before) {
    Tags all = before;
    all.insert(all.end(), {{0, "SECTION"}, {2, "ENTITIES"}});
    all.insert(all.end(), entities.begin(), entities.end());
    all.insert(all.end(), {{0, "ENDSEC"}, {0, "EOF"}});
    return all;
}

void addRecordCounts(const Database& db, const BlockRecord& block,
                     std::map<std::string, long>& to) {
    for (const Entity& e : block.entities) {
        ++to[db.typeNames()[e.typeIndex]];
        if (e.vertexRecords) {
            to["VERTEX"] += e.vertexRecords;
        }
        if (e.attribRecords) {
            to["ATTRIB"] += e.attribRecords;
        }
        if (e.seqEnd) {
            ++to["SEQEND"];
        }
    }
}

bool facesCover(const std::vector<std::vector<Point3>>& faces, Point3 q) {
    for (const std::vector<Point3>& c : faces) {
        for (std::size_t i = 1; i + 1 < c.size(); ++i) {
            const Point3 a = c[0], b = c[i], d = c[i + 1];
            const Point3 n = cross(b - a, d - a);
            const double area = length(n);
            if (area < 1e-12 || std::fabs(dot(q - a, n)) / area > 1e-9) {
                continue;
            }
            const double u = dot(cross(d - b, q - b), n);
            const double v = dot(cross(a - d, q - d), n);
            const double w = dot(cross(b - a, q - a), n);
            if (u >= 0 && v >= 0 && w >= 0) {
                return true;
            }
        }
    }
    return false;
}

} // namespace cadkit::test
