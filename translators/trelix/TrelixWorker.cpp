// Watching the reader and ending it.
#include "translators/trelix/TrelixWorker.h"

#include "platform/base/RetryInterrupted.h"
#include "translators/trelix/TrelixWorkerSpawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>

namespace trelix {
namespace {

// The longest wait for the reader's output between looks at the time and the watcher.
constexpr int kPollMillis = 100;

// Reads the reader's output until something ends the run; returns how it ended, `outputClosed`
// standing for the reader's own end too until its status is known.
ReaderEnd Drain(int from, const std::chrono::steady_clock::time_point start, double timeLimit,
                ReaderWatcher* watcher, StreamIntake& intake) {
    char chunk[1 << 16];
    for (;;) {
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (timeLimit > 0 && elapsed >= timeLimit)
            return ReaderEnd::timedOut;
        if (watcher != nullptr && watcher->Cancelled())
            return ReaderEnd::cancelled;
        int wait = kPollMillis;
        if (timeLimit > 0)
            wait = std::min(wait, static_cast<int>(std::ceil((timeLimit - elapsed) * 1000)));
        pollfd p{from, POLLIN, 0};
        const int ready = ::poll(&p, 1, wait);
        if (ready < 0 && errno != EINTR)
            return ReaderEnd::outputClosed; // the pipe cannot be watched: ended as if closed
        if (ready <= 0)
            continue;
        const ssize_t n = ::read(from, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return ReaderEnd::outputClosed;
        if (!intake.Add(chunk, static_cast<size_t>(n)))
            return ReaderEnd::overLimit;
    }
}

} // namespace

std::string ReaderProgramPath(const std::string& pluginPath) {
    const size_t slash = pluginPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : pluginPath.substr(0, slash);
    return folder + "/../trelix-reader";
}

ReaderRun RunReader(const std::vector<std::string>& argv, double timeLimit, ReaderWatcher* watcher,
                    uint64_t streamLimit) {
    ReaderRun run;
    const auto start = std::chrono::steady_clock::now();
    int fds[2];
    if (argv.empty() || ::pipe2(fds, O_CLOEXEC) != 0)
        return run;
    const pid_t pid = StartLeashed(argv, fds[1]);
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return run;
    }
    StreamIntake intake(streamLimit, watcher);
    run.end = Drain(fds[0], start, timeLimit, watcher, intake);
    // Whatever ended the run, nothing of the reader's outlives it: a reader whose output has
    // closed is not waited for, and one that has already exited keeps its status, which a kill
    // no longer changes.
    EndGroup(pid);
    ::close(fds[0]);
    int status = 0;
    kx::RetryInterrupted([&] { return ::waitpid(pid, &status, 0); });
    if (run.end == ReaderEnd::outputClosed) {
        if (WIFEXITED(status)) {
            run.end = ReaderEnd::exited;
            run.code = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL) {
            run.end = ReaderEnd::signalled;
            run.code = WTERMSIG(status);
        }
    }
    run.bytes = std::move(intake.Bytes());
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

} // namespace trelix
