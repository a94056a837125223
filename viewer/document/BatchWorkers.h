// The converters a batch run hands its drawings to: the run's own process, one drawing at a
// time, or worker processes of the program, each converting many drawings in turn, so a drawing
// that crashes or hangs its translator costs that drawing and its worker alone. The run keeps
// the list of drawings and the entries not yet logged; each worker holds one drawing's scene at
// most.
#pragma once

#include "viewer/document/BatchFileWork.h"

#include <memory>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

class CMyKalvexDoc;

// One drawing finished: its place in the run's list and what it came to.
using BatchFinished = std::pair<size_t, BatchFileResult>;

class BatchConverter {
public:
    virtual ~BatchConverter() = default;
    // Whether another drawing can start now.
    virtual bool HasRoom() const = 0;
    // How many drawings are started and not yet returned by Wait.
    virtual size_t InFlight() const = 0;
    virtual void Start(size_t index, const std::string& source, const std::string& outputName) = 0;
    // Blocks until at least one started drawing is finished and returns those finished.
    virtual std::vector<BatchFinished> Wait() = 0;
};

// Converts in the calling process with `doc`, one drawing at a time.
std::unique_ptr<BatchConverter> MakeInProcessConverter(CMyKalvexDoc& doc);

// Converts in up to `workers` processes of `program` (started as `program /CONVERT /WORKER`),
// each converting drawing after drawing; a drawing that takes longer than `budgetSeconds` has
// its worker killed and fails, as does a drawing whose worker ends (a crash, a translator that
// cannot be loaded) in a fresh process. A worker ends after `perWorker` drawings (0: when the
// run or its own budget ends it) and a fresh one takes its place.
std::unique_ptr<BatchConverter> MakeWorkerConverter(const std::string& program, int workers,
                                                    int budgetSeconds, int perWorker = 0);

// The worker's side: reads drawing after drawing from standard input, converts each and answers
// on standard output, the scene graph and the viewer's values put back between two drawings so
// that each drawing's output is the bytes a fresh process writes. Ends when its input does, when
// a drawing leaves it past its memory budget, or when its scene graph cannot start afresh.
int RunBatchWorker();
