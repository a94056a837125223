// The batch run's converters. Workers speak a small framed protocol over two pipes: a request
// is the drawing's path and its output name; an answer is the result, the error text, the
// messages and whether the worker takes another drawing. Every field is a 32-bit length (host
// order: both ends are one program on one machine) followed by its bytes; the result travels as
// its decimal text.
#include "viewer/document/BatchWorkers.h"

#include "platform/base/RetryInterrupted.h"
#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/core/ViewerState.h"
#include "interfaces/ISceneGraphReuse.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A field longer than this is a broken stream, not a message.
constexpr uint32_t kMaxField = 64u << 20;

// A worker whose resident memory passes this after a drawing ends instead of taking another:
// only drawings far above the usual mix take it there (a 50 MB drawing peaks near 270 MB).
constexpr long long kWorkerResidentBudget = 256ll << 20;

// The process's resident memory in bytes (0 where it cannot be read).
long long ResidentBytes() {
    long long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lld %lld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = kx::RetryInterrupted([&] { return write(fd, data, size); });
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = kx::RetryInterrupted([&] { return read(fd, data, size); });
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void PutField(std::string& frame, const std::string& field) {
    const auto size = static_cast<uint32_t>(field.size());
    frame.append(reinterpret_cast<const char*>(&size), sizeof size);
    frame += field;
}

std::optional<std::string> ReadField(int fd) {
    uint32_t size = 0;
    if (!ReadAll(fd, reinterpret_cast<char*>(&size), sizeof size) || size > kMaxField)
        return std::nullopt;
    std::string field(size, '\0');
    if (!ReadAll(fd, field.data(), size))
        return std::nullopt;
    return field;
}

// A worker's answer: the drawing's outcome and whether the worker takes another drawing.
struct Answer {
    BatchFileResult outcome;
    bool goesOn = false;
};

std::string AnswerFrame(const BatchFileResult& outcome, bool goesOn) {
    std::string frame;
    PutField(frame, std::to_string(outcome.result));
    PutField(frame, outcome.error);
    PutField(frame, std::to_string(outcome.messages.size()));
    for (const std::string& message : outcome.messages)
        PutField(frame, message);
    PutField(frame, goesOn ? "1" : "0");
    return frame;
}

std::optional<Answer> ReadAnswer(int fd) {
    Answer answer;
    BatchFileResult& outcome = answer.outcome;
    const auto result = ReadField(fd);
    const auto error = result ? ReadField(fd) : std::nullopt;
    const auto count = error ? ReadField(fd) : std::nullopt;
    if (!count)
        return std::nullopt;
    outcome.result = std::atoi(result->c_str());
    outcome.error = *error;
    for (long i = 0, n = std::atol(count->c_str()); i < n; ++i) {
        auto message = ReadField(fd);
        if (!message)
            return std::nullopt;
        outcome.messages.push_back(std::move(*message));
    }
    const auto goesOn = ReadField(fd);
    if (!goesOn)
        return std::nullopt;
    answer.goesOn = *goesOn == "1";
    return answer;
}

class InProcessConverter final : public BatchConverter {
public:
    explicit InProcessConverter(CMyKalvexDoc& doc) : doc_(doc) {}
    bool HasRoom() const override { return !done_; }
    size_t InFlight() const override { return done_ ? 1 : 0; }
    void Start(size_t index, const std::string& source, const std::string& outputName) override {
        done_.emplace(index, ConvertDrawing(doc_, source, outputName));
    }
    std::vector<BatchFinished> Wait() override {
        std::vector<BatchFinished> finished;
        if (done_)
            finished.push_back(std::move(*done_));
        done_.reset();
        return finished;
    }

private:
    CMyKalvexDoc& doc_;
    std::optional<BatchFinished> done_;
};

using Clock = std::chrono::steady_clock;

struct Worker {
    pid_t pid = -1;
    int toWorker = -1;
    int fromWorker = -1;
    bool busy = false;
    size_t index = 0;
    std::string source;
    std::string request; // the drawing's request frame, sent again to a fresh worker
    Clock::time_point deadline;
    size_t converted = 0; // drawings this process answered
};

// How a worker's end reads in the log.
std::string EndOfWorker(int status) {
    if (WIFSIGNALED(status))
        return std::string("signal ") + std::to_string(WTERMSIG(status)) + " (" +
               strsignal(WTERMSIG(status)) + ")";
    if (WIFEXITED(status))
        return "exit code " + std::to_string(WEXITSTATUS(status)) +
               (WEXITSTATUS(status) == 127 ? " (a library could not be loaded)" : "");
    return "an unknown end";
}

class WorkerConverter final : public BatchConverter {
public:
    WorkerConverter(std::string program, int workers, int budgetSeconds, int perWorker)
        : program_(std::move(program)), workers_(static_cast<size_t>(std::max(1, workers))),
          budget_(std::chrono::seconds(std::max(1, budgetSeconds))),
          perWorker_(static_cast<size_t>(std::max(0, perWorker))) {
        // A worker that ended takes its pipe with it: the write fails, no signal ends the run.
        std::signal(SIGPIPE, SIG_IGN);
    }
    ~WorkerConverter() override {
        for (Worker& w : pool_)
            Stop(w, false);
        Reap(true);
    }

    bool HasRoom() const override { return Busy() < workers_; }
    // A drawing that failed before its worker ran is in flight until Wait returns it.
    size_t InFlight() const override { return Busy() + finished_.size(); }

    void Start(size_t index, const std::string& source, const std::string& outputName) override {
        Worker* worker = nullptr;
        // An idle worker takes the drawing; a slot whose worker ended takes a fresh one, so the
        // pool stays as large as the jobs.
        for (Worker& w : pool_)
            if (!w.busy && (worker == nullptr || (worker->pid <= 0 && w.pid > 0)))
                worker = &w;
        if (worker == nullptr) {
            pool_.emplace_back();
            worker = &pool_.back();
        }
        worker->busy = true;
        worker->index = index;
        worker->source = source;
        worker->deadline = Clock::now() + budget_;
        worker->request.clear();
        PutField(worker->request, source);
        PutField(worker->request, outputName);
        // A worker that ended between two drawings is no drawing's loss: a fresh one takes it.
        if (worker->pid > 0 && Send(*worker))
            return;
        if (worker->pid > 0)
            Stop(*worker, false);
        if (!Spawn(*worker)) {
            Fail(*worker, "The converting process could not be started: " +
                              std::string(std::strerror(errno)) + ".");
            return;
        }
        if (!Send(*worker))
            Lost(*worker);
    }

    std::vector<BatchFinished> Wait() override {
        while (finished_.empty()) {
            std::vector<pollfd> fds;
            std::vector<Worker*> owners;
            Clock::time_point first = Clock::time_point::max();
            for (Worker& w : pool_)
                if (w.busy) {
                    fds.push_back({w.fromWorker, POLLIN, 0});
                    owners.push_back(&w);
                    first = std::min(first, w.deadline);
                }
            if (fds.empty())
                break;
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(first - Clock::now());
            const int timeout = static_cast<int>(std::clamp<long long>(wait.count() + 1, 0, 60000));
            const int ready = poll(fds.data(), fds.size(), timeout);
            if (ready < 0 && errno != EINTR)
                break;
            for (size_t i = 0; i < fds.size() && ready > 0; ++i) {
                if (fds[i].revents == 0)
                    continue;
                Worker& w = *owners[i];
                if (std::optional<Answer> answer = ReadAnswer(w.fromWorker)) {
                    w.busy = false;
                    ++w.converted;
                    // A worker that stops on its own, or has had its share, is let go; the
                    // next drawing of its slot starts a fresh one.
                    if (!answer->goesOn || (perWorker_ > 0 && w.converted >= perWorker_))
                        Release(w);
                    finished_.emplace_back(w.index, std::move(answer->outcome));
                } else {
                    Lost(w);
                }
            }
            const Clock::time_point now = Clock::now();
            for (Worker& w : pool_)
                if (w.busy && now >= w.deadline) {
                    Stop(w, true);
                    Fail(w, "The conversion of " + w.source + " took longer than " +
                                std::to_string(budget_.count()) + " s and was stopped.");
                }
        }
        return std::exchange(finished_, {});
    }

private:
    size_t Busy() const {
        size_t n = 0;
        for (const Worker& w : pool_)
            n += w.busy ? 1 : 0;
        return n;
    }

    bool Spawn(Worker& w) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0)
            return false;
        if (pipe2(out, O_CLOEXEC) != 0) {
            close(in[0]);
            close(in[1]);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const std::string command = "/CONVERT";
        const std::string role = "/WORKER";
        char* argv[] = {const_cast<char*>(program_.c_str()), const_cast<char*>(command.c_str()),
                        const_cast<char*>(role.c_str()), nullptr};
        const int err = posix_spawn(&w.pid, program_.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        if (err != 0) {
            close(in[1]);
            close(out[0]);
            w.pid = -1;
            errno = err;
            return false;
        }
        w.toWorker = in[1];
        w.fromWorker = out[0];
        w.converted = 0;
        return true;
    }

    bool Send(Worker& w) { return WriteAll(w.toWorker, w.request.data(), w.request.size()); }

    // Ends a worker's process and forgets it; returns how it ended.
    int Stop(Worker& w, bool kill) {
        int status = 0;
        if (w.toWorker >= 0)
            close(w.toWorker);
        if (w.fromWorker >= 0)
            close(w.fromWorker);
        w.toWorker = w.fromWorker = -1;
        if (w.pid > 0) {
            if (kill)
                ::kill(w.pid, SIGKILL);
            kx::RetryInterrupted([&] { return waitpid(w.pid, &status, 0); });
        }
        w.pid = -1;
        return status;
    }

    // A worker that answered ends on its own; it is reaped later so the run does not wait.
    void Release(Worker& w) {
        close(w.toWorker);
        close(w.fromWorker);
        w.toWorker = w.fromWorker = -1;
        exiting_.push_back(w.pid);
        w.pid = -1;
        Reap(false);
    }

    void Reap(bool block) {
        std::erase_if(exiting_, [block](pid_t pid) {
            int status = 0;
            const pid_t r =
                kx::RetryInterrupted([&] { return waitpid(pid, &status, block ? 0 : WNOHANG); });
            return r != 0;
        });
    }

    // The worker ended while converting: its drawing fails and a fresh worker takes the next.
    // A worker that converted other drawings before may have ended of what they left behind,
    // so the drawing first gets a fresh process of its own, whose end is then the drawing's.
    void Lost(Worker& w) {
        int status = Stop(w, false);
        if (w.converted > 0) {
            w.deadline = Clock::now() + budget_;
            if (!Spawn(w)) {
                Fail(w, "The converting process could not be started: " +
                            std::string(std::strerror(errno)) + ".");
                return;
            }
            if (Send(w))
                return;
            status = Stop(w, false);
        }
        Fail(w, "The conversion of " + w.source +
                    " ended before it was done: " + EndOfWorker(status) + ".");
    }

    void Fail(Worker& w, std::string why) {
        BatchFileResult outcome;
        outcome.result = kImportFailed;
        outcome.messages.push_back(std::move(why));
        w.busy = false;
        finished_.emplace_back(w.index, std::move(outcome));
    }

    std::string program_;
    size_t workers_;
    std::chrono::seconds budget_;
    size_t perWorker_; // drawings a worker converts before a fresh one follows it; 0: no limit
    std::vector<Worker> pool_;
    std::vector<BatchFinished> finished_;
    std::vector<pid_t> exiting_;
};

} // namespace

std::unique_ptr<BatchConverter> MakeInProcessConverter(CMyKalvexDoc& doc) {
    return std::make_unique<InProcessConverter>(doc);
}

std::unique_ptr<BatchConverter> MakeWorkerConverter(const std::string& program, int workers,
                                                    int budgetSeconds, int perWorker) {
    return std::make_unique<WorkerConverter>(program, workers, budgetSeconds, perWorker);
}

int RunBatchWorker() {
    // A worker does not outlive its run: a run that is killed takes its drawings' work along,
    // and a rerun converts them afresh.
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        return 1;
    // The protocol owns the two descriptors; anything a library prints goes to standard error.
    const int requests = dup(0);
    const int answers = dup(1);
    dup2(2, 1);
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing >= 0)
        dup2(nothing, 0);
    // The viewer's values as the run's start set them, put back after each drawing.
    const ViewerStateCopy startValues;
    for (;;) {
        std::optional<std::string> source = ReadField(requests);
        std::optional<std::string> outputName = source ? ReadField(requests) : std::nullopt;
        // The run has no more for this worker. Tearing the libraries down would only keep a
        // core from the run.
        if (!outputName) {
            std::fflush(stderr);
            _exit(0);
        }
        // A document of its own for each drawing, as a fresh process has; it binds the scene
        // graph, so a worker that cannot have one charges the drawing with it.
        std::optional<CMyKalvexDoc> doc(std::in_place);
        BatchFileResult outcome;
        ISceneGraphReuse* reuse = nullptr;
        if (doc->GetSceneGraph() == nullptr) {
            outcome.result = kImportFailed;
            outcome.messages.push_back("The scene graph could not be created.");
        } else {
            outcome = ConvertDrawing(*doc, *source, *outputName, BatchSceneAfter::left);
            if (doc->GetSceneGraph()->QueryInterface(IID_ISceneGraphReuse,
                                                     reinterpret_cast<void**>(&reuse)) != S_OK)
                reuse = nullptr;
        }
        // A scene graph that cannot start afresh would carry this drawing's ids into the next
        // one's bytes; a large scene is let go faster by ending than by freeing it, and the heap
        // it leaves would stay with every later drawing.
        const bool goesOn = reuse != nullptr && ResidentBytes() <= kWorkerResidentBudget;
        const std::string frame = AnswerFrame(outcome, goesOn);
        const bool answered = WriteAll(answers, frame.data(), frame.size());
        if (!answered || !goesOn) {
            std::fflush(stderr);
            _exit(answered ? 0 : 1);
        }
        // Ready for the next drawing while the run logs this one. A scene graph that could not
        // start afresh ends the worker: its next drawing goes to a fresh one.
        const bool fresh = reuse->StartAfresh() == S_OK;
        reuse->Release();
        doc.reset();
        startValues.Restore();
        if (!fresh) {
            std::fflush(stderr);
            _exit(1);
        }
    }
}
