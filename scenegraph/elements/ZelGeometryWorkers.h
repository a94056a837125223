// Threads that read a geometry block's elements beside the thread walking the tree: each mesh
// reads its share of the block on one of them, and a large mesh hands runs of its triangles to
// the others. A task that fails keeps its failure for the walking thread, which raises it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class ZelGeometryWorkers {
public:
    // Up to `count` threads; fewer, or none, when they cannot start.
    explicit ZelGeometryWorkers(unsigned count);
    // Tasks not yet started are dropped; those running are waited for.
    ~ZelGeometryWorkers();
    ZelGeometryWorkers(const ZelGeometryWorkers&) = delete;
    ZelGeometryWorkers& operator=(const ZelGeometryWorkers&) = delete;

    // The threads a reading may count on beside the one walking the tree.
    unsigned Count() const { return static_cast<unsigned>(m_threads.size()); }
    // `order` places a failure: of several, the one with the lowest order is raised.
    void Submit(uint64_t order, std::function<void()> task);
    // Work for the walking thread once every task has ended (work that may show a message),
    // run in order unless a task failed.
    void Afterwards(uint64_t order, std::function<void()> work);
    // Runs queued tasks on the calling thread as well until every task has ended, then the
    // work left for it, and answers the failure to raise (null when none failed).
    std::exception_ptr Finish();

    // The number of threads suited to this machine: one core explodes and one walks the tree;
    // never fewer than two, so that a large mesh always shares out its runs.
    static unsigned Suited();

private:
    struct Task {
        uint64_t order;
        std::function<void()> run;
    };
    void Serve();
    // Runs one task taken off the queue, with the lock released; false when none is queued.
    bool RunOne(std::unique_lock<std::mutex>& lock);

    std::mutex m_mutex;
    std::condition_variable m_wake; // a task queued, or stopping
    std::condition_variable m_idle; // a task ended
    std::deque<Task> m_tasks;
    std::vector<Task> m_afterwards;
    unsigned m_running = 0;
    bool m_stopping = false;
    std::exception_ptr m_failure;
    uint64_t m_failureOrder = UINT64_MAX;
    std::vector<std::thread> m_threads;
};
