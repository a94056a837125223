// A reader started before its import: it runs on a thread of its own, which drains the reader's
// pipe into memory so the reader never waits on a full pipe while the viewer builds its window.
// The module keeps one at a time; the import of the same command takes it over, with the
// reader's progress passed on and the user's cancel passed back from then on. The time limit
// counts from the reader's start; the stream limit is the import's own (TrelixWorkerStream.h).
#pragma once

#include "translators/trelix/TrelixWorker.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace trelix {

class ReadAhead {
public:
    ReadAhead(std::vector<std::string> argv, double timeLimit, uint64_t streamLimit = 0);
    // Stops the reader if it still runs and waits for the thread.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    const std::vector<std::string>& Argv() const { return m_argv; }
    // Waits for the run to end, passing its progress to `watcher` (may be null) and stopping
    // the reader when the watcher says it is cancelled.
    ReaderRun Collect(ReaderWatcher* watcher);

private:
    // What the reading thread's watcher saw and is told, under m_mutex.
    class Relay;
    void Run(double timeLimit, uint64_t streamLimit);

    std::vector<std::string> m_argv;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    int m_percent = -1;
    std::string m_status;
    bool m_news = false;
    std::atomic<bool> m_cancel{false};
    ReaderRun m_run;
    std::thread m_thread;
};

// The module's one read ahead. Put stops any earlier one; `owner` is the object that started
// it. Take hands over the one started with exactly `argv` (null when none; a read of another
// command is stopped). Drop stops the one `owner` started, when it was not taken.
void PutReadAhead(const void* owner, std::unique_ptr<ReadAhead> ahead);
std::unique_ptr<ReadAhead> TakeReadAhead(const std::vector<std::string>& argv);
void DropReadAhead(const void* owner);

} // namespace trelix
