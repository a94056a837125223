// One part's geometry to the stream: its faces meshed (unless they carry a mesh already, as the
// mesh formats' faces do), the triangles gathered into one mesh per colour and the B-rep edges
// as polylines, written as a part record.
//
// Density: no triangle strays further from its surface than `relative` times the part's
// bounding-box diagonal (or `absolute` millimetres when that is set), and no triangle edge
// turns by more than `angle` radians. Budget: a part whose mesh comes out with more than
// `triangleBudget` triangles is meshed again four times coarser, twice at most; one still over
// it is shown by its edges alone, and a message says so.
#pragma once

#include "translators/trelix/TrelixWire.h"

#include <TopoDS_Shape.hxx>

#include <string>
#include <unordered_map>
#include <vector>

namespace trelix {

struct MeshSettings {
    double relative = 0.002;
    double absolute = 0; // millimetres; 0: relative to the part's size
    double angle = 0.5;
    long long triangleBudget = 4000000;
    bool parallel = true; // faces of one part on several threads, while some cores have no part
};

// A face's colour by its TShape (and a solid's, for the faces it holds); faces not found take
// the part's colour.
using FaceColours = std::unordered_map<const void*, Colour>;

struct PartInput {
    std::string name;
    TopoDS_Shape shape;
    Colour colour;
    FaceColours faceColours;
    bool hasSurfaces = true; // false: faces hold triangles only, nothing to mesh or outline
};

struct PartOutput {
    std::vector<char> record; // the framed part record
    std::vector<std::string> messages;
    long long triangles = 0;
};

void MeshPart(const PartInput& input, const MeshSettings& settings, PartOutput& output);

// A rough measure of the work of meshing the part, to start long parts first: its faces, or the
// triangles the faces carry when there is nothing to mesh.
size_t PartWeight(const PartInput& input);

} // namespace trelix
