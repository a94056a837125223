// What the reader reads of a glTF (.gltf text or .glb container) itself, before Open CASCADE's
// mesh reader reads the rest:
// - every buffer and image it names must be embedded (the GLB's own chunk, a data: URI) or a
//   regular file inside the model's folder (percent escapes decoded, symlinks resolved);
//   anything else refuses the file, each refusal naming its URI;
// - the extensions it requires must be ones the reader can do without or decode; the others
//   refuse the file by name (a compressed mesh would otherwise come in empty);
// - each primitive's vertex colours (COLOR_0), averaged, since the scene takes one colour per
//   mesh; the mesh reader does not read them.
#pragma once

#include "translators/trelix/reader/TrelixFolderFile.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace trelix {

// Where a primitive's positions lie: their byte offset in the file that holds them (in a GLB,
// from the start of the .glb; in a data: URI, from the start of its decoded bytes) and their
// count, as the mesh reader reports them for the triangulation it makes of the primitive.
using PositionsKey = std::pair<int64_t, int64_t>;

struct GltfFacts {
    // Averaged COLOR_0 of the primitives that have one, linear RGB in 0..1. A key that two
    // primitives with different colours share is left out.
    std::map<PositionsKey, std::array<float, 3>> vertexColours;
    // Primitives the mesh reader will not read (points, lines, strips and fans), to say so.
    int primitivesLeftOut = 0;
};

// False, with a message for each refusal, when the file must not be read; true with `facts`
// filled in otherwise (a broken vertex colour accessor is left out, not refused).
bool CheckGltf(const std::string& path, GltfFacts& facts, std::vector<std::string>& messages);

// The same over the file's bytes, for the fuzzer: URIs of files are checked against `folder`
// (RealFolderOf of the model); `fileName` is what messages call the model.
bool CheckGltfBytes(const std::string& bytes, const std::string& folder,
                    const std::string& fileName, GltfFacts& facts,
                    std::vector<std::string>& messages);

} // namespace trelix
