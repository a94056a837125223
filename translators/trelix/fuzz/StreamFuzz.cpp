// The worker's side of the reader's stream on arbitrary bytes: taken in a piece at a time under a
// limit, as the pipe delivers it (progress passed on, room made for what records announce), then
// checked, and when whole, built into a scene that records what it is given.
//
// Input: one byte for the piece size, two for the limit (in 64-byte steps), then the stream.
#include "translators/trelix/TrelixSceneBuilder.h"
#include "translators/trelix/TrelixWorkerStream.h"
#include "translators/trelix/tests/TrelixRecordingScene.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

class CheckedWatcher final : public trelix::ReaderWatcher {
public:
    void Progress(int percent, const std::string&) override {
        if (percent < 0 || percent > 255)
            __builtin_trap();
    }
    bool Cancelled() override { return false; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const size_t piece = 1 + data[0] * 17u;
    const uint64_t limit = (uint64_t{data[1]} | uint64_t{data[2]} << 8) * 64 + 64;
    const char* stream = reinterpret_cast<const char*>(data + 3);
    const size_t length = size - 3;
    CheckedWatcher watcher;
    trelix::StreamIntake intake(limit, &watcher);
    for (size_t at = 0; at < length; at += piece) {
        const size_t n = std::min(piece, length - at);
        const size_t before = intake.Bytes().size();
        if (!intake.Add(stream + at, n)) {
            // Refused whole: nothing of the piece is kept.
            if (intake.Bytes().size() != before)
                __builtin_trap();
            break;
        }
    }
    if (intake.Bytes().size() > limit)
        __builtin_trap();
    const trelix::StreamSummary summary = trelix::CheckStream(intake.Bytes());
    if (summary.complete) {
        TrelixRecordingScene scene;
        trelix::BuildScene(intake.Bytes(), "fuzz", &scene);
    }
    return 0;
}
