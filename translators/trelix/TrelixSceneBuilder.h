// The reader's stream to the scene graph. The whole stream is checked first (every length,
// every index to an earlier part or node, the end record), so a damaged one adds nothing; then
// a top assembly named by the file is made below the root, with an assembly per assembly node
// and a part instance per instance node, each with its placement; a part is made at its first
// use and shared by the later ones; a part's meshes keep their colours, its polylines (the
// model's edges, an OBJ's lines) take the edge colour, its point sets become point sets.
#pragma once

#include "interfaces/ISceneGraph.h"

#include <functional>
#include <string>
#include <vector>

namespace trelix {

struct StreamSummary {
    bool complete = false; // header, well-formed records and the end record
    std::string fault;     // why not, when not
    int parts = 0;
    int assemblies = 0;
    int instances = 0;
    long long triangles = 0;
    std::vector<std::string> messages;
};

// Checks the stream; on success `summary.complete` is true.
StreamSummary CheckStream(const std::vector<char>& bytes);

// Asked between parts, between meshes and between slices of a large mesh's triangles, with the
// triangles built so far; false stops the build.
using BuildWatch = std::function<bool(long long built)>;

// Builds a checked stream below a new top assembly named `title`; returns the top assembly, or
// -1 when `watch` stopped the build: the top assembly is removed again with all that was built
// below it (an open mesh included), so the scene is as it was.
LONG BuildScene(const std::vector<char>& bytes, const std::string& title, ISceneGraph* scene,
                const BuildWatch& watch = {});

// A placement as the scene graph's operations on a node, in the order applied: rotations about
// X, Y and Z (the scene graph turns by minus its argument), a mirror in YZ first when the
// rotation part turns the space inside out, then the translation.
struct NodeMoves {
    bool mirror = false;
    double angles[3] = {0, 0, 0}; // arguments of RotateX, RotateY, RotateZ
    double t[3] = {0, 0, 0};
};
NodeMoves MovesOf(const double r[9], const double t[3]);

} // namespace trelix
