// The glTF checks on arbitrary bytes, as .gltf text or as a GLB container: the JSON parser, the
// container's chunks, the URIs (checked against no folder, so no file is opened) and the
// vertex colour averaging over GLB chunks and data: URIs.
#include "translators/trelix/reader/TrelixGltfCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    trelix::GltfFacts facts;
    std::vector<std::string> messages;
    const bool ok = trelix::CheckGltfBytes(bytes, "", "fuzz.glb", facts, messages);
    if (!ok && messages.empty())
        __builtin_trap(); // a refusal always says why
    for (const auto& [key, rgb] : facts.vertexColours)
        for (const float c : rgb)
            if (!(c >= 0 && c <= 1))
                __builtin_trap();
    return 0;
}
