// Fuzz target: our implode encoder over arbitrary bytes, judged by the library's explode. The
// first two bytes choose the dictionary, the size of the pieces the bytes arrive in, and the
// size of the runs encoded apart and their threads, so that runs join at every bit position;
// the stream must explode back to exactly the bytes given.
#include "scenegraph/nodes/ImplodeEncoder.h"
#include "scenegraph/nodes/ZelGeometryBlock.h"

#include "scenegraph/fuzz/QuietMessageBoxes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietMessageBoxes();
    if (size < 2) {
        return 0;
    }
    const uint8_t choice = data[0];
    const unsigned dictionary = 1024u << (choice % 3);
    const size_t piece = size_t{1} << ((choice >> 2) % 13);
    const unsigned threads = (choice & 0x80) != 0 ? 3 : 1;
    // Runs from 125 bytes to the whole input.
    const size_t run = data[1] == 0 ? ImplodeEncoder::kRunSize : 64 + size_t{data[1]} * 61;
    const std::vector<uint8_t> input(data + 2, data + size);
    std::vector<uint8_t> stored;
    {
        ImplodeEncoder encoder(dictionary, stored, threads, run);
        for (size_t at = 0; at < input.size();) {
            const size_t n = std::min(piece, input.size() - at);
            encoder.Write(input.data() + at, n);
            at += n;
        }
        encoder.Finish();
    }
    std::vector<uint8_t> back;
    if (!GeometryBlockExplode(stored.data(), stored.size(), input.size() + 1, back) ||
        back != input) {
        std::abort();
    }
    return 0;
}
