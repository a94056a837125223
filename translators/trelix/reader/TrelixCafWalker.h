// The XCAF document's tree to node records and the list of parts: an assembly becomes an
// assembly node with its placement; a simple shape becomes one part, however many components
// refer to it, and one instance node per use with its placement. Names are the labels' names
// (the products'); colours come from the colour tool or a visual material, on the part and on
// its sub-shapes (a face's own colour before its solid's); a glTF primitive's averaged vertex
// colours tint its face's base colour, as the format multiplies the two.
#pragma once

#include "translators/trelix/TrelixWire.h"
#include "translators/trelix/reader/TrelixGltfCheck.h"
#include "translators/trelix/reader/TrelixPartMesher.h"

#include <TDocStd_Document.hxx>

#include <vector>

namespace trelix {

struct WalkResult {
    WireWriter nodes; // node records, parents before children
    std::vector<PartInput> parts;
    int assemblies = 0;
    int instances = 0;
};

// `surfaces` false for the mesh formats, whose faces hold triangles only; `vertexColours` the
// glTF check's, or null.
void WalkDocument(const Handle(TDocStd_Document) & doc, bool surfaces, WalkResult& result,
                  const std::map<PositionsKey, std::array<float, 3>>* vertexColours = nullptr);

} // namespace trelix
