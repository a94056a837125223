// Running the reader program for one file: started on a leash (TrelixWorkerSpawn.h) with an
// argument vector (never a shell), its standard output read through a pipe into memory while
// progress records are passed on, and its whole process group ended when it runs past its time,
// the user cancels, it sends more than its limit, or its output closes. Whatever it does, this
// process only reads bytes from it, and no process of the reader's is left behind.
#pragma once

#include "translators/trelix/TrelixWorkerStream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace trelix {

// exited, signalled: the reader ended by itself (`code` its exit code or signal).
// outputClosed: it closed its output and was ended then; the stream says how far it came.
// overLimit: it sent more than its limit allows and was ended; `bytes` holds what came before.
enum class ReaderEnd {
    exited,
    signalled,
    timedOut,
    cancelled,
    notStarted,
    outputClosed,
    overLimit
};

struct ReaderRun {
    ReaderEnd end = ReaderEnd::notStarted;
    int code = 0; // the exit code or the signal
    std::vector<char> bytes;
    double seconds = 0;
};

// argv[0] is the program; `timeLimit` in seconds (0: none); `streamLimit` in bytes (0: none).
// `watcher` may be null. Returns once the reader is reaped and its group ended.
ReaderRun RunReader(const std::vector<std::string>& argv, double timeLimit, ReaderWatcher* watcher,
                    uint64_t streamLimit = 0);

// The reader beside the plug-in: <folder of the plug-in>/../trelix-reader.
std::string ReaderProgramPath(const std::string& pluginPath);

} // namespace trelix
