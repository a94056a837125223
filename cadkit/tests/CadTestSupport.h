// Helpers shared by the kit's tests: where the fixture corpus is, running python3 (with
// python3-ezdxf) to make small drawings, and counting a block's records by type.
#pragma once

#include "cadkit/db/Database.h"
#include "cadkit/draw/VectorTaker.h"

#include <algorithm>
#include <map>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace cadkit::test {

// The folder of the real drawings, part of the checkout.
std::string fixtureDir();

// The bytes of the file at `path`, empty when it cannot be read.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keeps the polylines a drawing is drawn as, point by point.
struct LineTaker : VectorTaker {
    void entityBegins(const EntityNotice&) override {}
    void colorChanges(int) override {}
    void polyline(const PolylineRecord& r) override {
        lines.emplace_back(r.points, r.points + r.count);
    }
    void face(const FaceRecord&) override {}
    std::vector<std::vector<Point3>> lines;
};

// The distance from q to the nearest point of the polyline through `line` (at least one point).
inline double distanceToPolyline(Point3 q, const std::vector<Point3>& line) {
    double best = length(q - line.front());
    for (std::size_t i = 1; i < line.size(); ++i) {
        const Point3 a = line[i - 1];
        const Point3 ab = line[i] - a;
        const double ll = dot(ab, ab);
        const double t = ll > 0.0 ? std::clamp(dot(q - a, ab) / ll, 0.0, 1.0) : 0.0;
        best = std::min(best, length(q - (a + ab * t)));
    }
    return best;
}

// Runs python3 with the script text and returns its standard output; sets ok to false when
// python3 or the script failed.
std::string runPython(const std::string& script, bool& ok);

// The tab-separated fields of a line of a python3 script's output.
std::vector<std::string> splitTabs(const std::string& line);

// A fresh folder for the test's files, removed with the process's other temp files by the OS.
std::string tempDir();

// A DXF file as ASCII text from its tags, each line ended by eol.
using Tags = std::vector<std::pair<int, std::string>>;
std::string asciiDxf(const Tags& tags, const std::string& eol = "\n");
// The same tags as a binary DXF with 2-byte group codes (R13 and later) or 1-byte ones (R12);
// each value is written in its code's type, parsed from the text.
std::string binaryDxf(const Tags& tags, bool wideCodes);
// A whole drawing: an ENTITIES section holding the tags, with optional sections before it.
Tags withEntities(const Tags& entities, const Tags& before = {});

// Record counts of one block by type name, VERTEX, ATTRIB and SEQEND records included, as a
// plain scan of the file would count them.
void addRecordCounts(const Database& db, const BlockRecord& block, std::map<std::string, long>& to);

// Whether one of the faces (corner lists, each a fan from its first corner) covers the point:
// the point lies in the face's plane and inside one of the fan's triangles. Sampling points so
// is the kit's own raster.
bool facesCover(const std::vector<std::vector<Point3>>& faces, Point3 q);

} // namespace cadkit::test
