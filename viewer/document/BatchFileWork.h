// One drawing of a batch run converted in the process that calls: the quiet import, the plain
// .qmx output, and the messages the translator raised meanwhile. The batch run's workers and
// its in-process path share it, so both write the same outputs and the same entries.
#pragma once

#include <string>
#include <vector>

class CMyKalvexDoc;

// What converting one drawing came to. `result` is the quiet import's (kImportDone and the
// failures), or kBatchCannotWrite when the import succeeded and the output could not be
// written; `error` says why then. `messages` are the translator's, in the order raised.
struct BatchFileResult {
    int result = 0;
    std::string error;
    std::vector<std::string> messages;
};

// The import succeeded but the output could not be written.
constexpr int kBatchCannotWrite = 100;

// What becomes of the scene once the drawing is saved: reset, so nothing of this drawing reaches
// the next one, or left as it is by a process that ends next (freeing a large scene triangle by
// triangle only delays its end).
enum class BatchSceneAfter { reset, left };

// Imports `source` quietly into `doc` and saves the scene as `outputName`. Messages are
// collected, not shown.
BatchFileResult ConvertDrawing(CMyKalvexDoc& doc, const std::string& source,
                               const std::string& outputName,
                               BatchSceneAfter after = BatchSceneAfter::reset);

// The log text that completes a drawing's "Converting %s..." entry: the outcome, then each
// message on a line of its own.
std::string OutcomeEntry(const BatchFileResult& outcome, const std::string& outputName);

// Whether the drawing was converted.
inline bool Converted(const BatchFileResult& outcome) {
    return outcome.result == 0;
}
