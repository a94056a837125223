// The look over a STEP file's text on arbitrary bytes: fed whole or cut in two anywhere, it
// finds the same entity past the same limit.
#include "translators/trelix/reader/TrelixStepScan.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    // The first byte chooses the limit and where the text is cut.
    const uint64_t most = data[0] % 32;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    const size_t cut = length * data[0] / 256;
    trelix::StepScanner whole(most), split(most);
    whole.Feed(text, length);
    split.Feed(text, cut);
    split.Feed(text + cut, length - cut);
    if (whole.Over() != split.Over() || (whole.Over() && whole.Entity() != split.Entity()))
        __builtin_trap();
    return 0;
}
