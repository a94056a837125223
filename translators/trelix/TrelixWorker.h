// Running the reader program for one file: started with an argument vector (never a shell),
// its standard output read through a pipe into memory while progress records are passed on,
// stopped when it runs past its time or the user cancels. Whatever it does, this process
// only reads bytes from it.
#pragma once

#include <string>
#include <vector>

namespace trelix {

class ReaderWatcher {
public:
    virtual ~ReaderWatcher() = default;
    virtual void Progress(int percent, const std::string& status) = 0;
    // Asked between reads (about ten times a second); true stops the reader.
    virtual bool Cancelled() = 0;
};

enum class ReaderEnd { exited, signalled, timedOut, cancelled, notStarted };

struct ReaderRun {
    ReaderEnd end = ReaderEnd::notStarted;
    int code = 0; // the exit code or the signal
    std::vector<char> bytes;
    double seconds = 0;
};

// argv[0] is the program; `timeLimit` in seconds (0: none). `watcher` may be null.
ReaderRun RunReader(const std::vector<std::string>& argv, double timeLimit, ReaderWatcher* watcher);

// The reader beside the plug-in: <folder of the plug-in>/../trelix-reader.
std::string ReaderProgramPath(const std::string& pluginPath);

} // namespace trelix
