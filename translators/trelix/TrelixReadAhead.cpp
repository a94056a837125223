// The reader run on a thread of its own, and the module's slot for it.
#include "translators/trelix/TrelixReadAhead.h"

#include <chrono>

namespace trelix {

// Runs the reader on a thread of its own and hands its result to the import that collects it.
// Relay, called on that thread, copies progress into fields guarded by m_mutex and answers cancel
// from an atomic flag. Collect waits on the condition variable, forwards the latest progress to
// the import's watcher and sets the flag when the watcher cancels. A module-wide slot under
// g_slotMutex holds at most one read ahead with its owner, and one removed from it is stopped only
// after that lock is released.
class ReadAhead::Relay final : public ReaderWatcher {
public:
    explicit Relay(ReadAhead& owner) : m_owner(owner) {}
    void Progress(int percent, const std::string& status) override {
        {
            std::lock_guard<std::mutex> lock(m_owner.m_mutex);
            m_owner.m_percent = percent;
            m_owner.m_status = status;
            // Only the latest update is kept; Collect forwards one per wake, so quicker updates in
            // between are lost.
            m_owner.m_news = true;
        }
        m_owner.m_changed.notify_all();
    }
    bool Cancelled() override { return m_owner.m_cancel.load(); }

private:
    ReadAhead& m_owner;
};

ReadAhead::ReadAhead(std::vector<std::string> argv, double timeLimit, uint64_t streamLimit)
    : m_argv(std::move(argv)) {
    // The reader is tied to this thread's life, which ends only after the reader is reaped.
    m_thread = std::thread([this, timeLimit, streamLimit] { Run(timeLimit, streamLimit); });
}

ReadAhead::~ReadAhead() {
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
}

void ReadAhead::Run(double timeLimit, uint64_t streamLimit) {
    Relay relay(*this);
    ReaderRun run = RunReader(m_argv, timeLimit, &relay, streamLimit);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_run = std::move(run);
        m_done = true;
    }
    m_changed.notify_all();
}

ReaderRun ReadAhead::Collect(ReaderWatcher* watcher) {
    // As often as the reader's own watch asks, so a cancel stops it as soon.
    constexpr auto kTick = std::chrono::milliseconds(100);
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_done) {
        // Wakes at least every 100 ms even without news, so the watcher's cancel is polled while
        // the reader is silent.
        m_changed.wait_for(lock, kTick, [this] { return m_done || m_news; });
        if (m_news) {
            m_news = false;
            if (watcher != nullptr) {
                const int percent = m_percent;
                const std::string status = m_status;
                // Unlocked around the watcher's call, so the reading thread's Relay never waits on
                // a slow progress window.
                lock.unlock();
                watcher->Progress(percent, status);
                lock.lock();
            }
        }
        if (!m_done && watcher != nullptr) {
            lock.unlock();
            if (watcher->Cancelled())
                m_cancel = true;
            lock.lock();
        }
    }
    lock.unlock();
    m_thread.join();
    return std::move(m_run);
}

namespace {

std::mutex g_slotMutex;
const void* g_owner = nullptr;
std::unique_ptr<ReadAhead> g_ahead;

} // namespace

void PutReadAhead(const void* owner, std::unique_ptr<ReadAhead> ahead) {
    std::unique_ptr<ReadAhead> earlier;
    {
        std::lock_guard<std::mutex> lock(g_slotMutex);
        earlier = std::move(g_ahead);
        g_ahead = std::move(ahead);
        g_owner = owner;
    }
    // Stopped outside the lock: stopping waits for the reader's thread.
}

std::unique_ptr<ReadAhead> TakeReadAhead(const std::vector<std::string>& argv) {
    std::unique_ptr<ReadAhead> taken;
    {
        std::lock_guard<std::mutex> lock(g_slotMutex);
        taken = std::move(g_ahead);
        g_owner = nullptr;
    }
    // The slot is emptied either way; a read of another command is stopped here by the reset.
    if (taken && taken->Argv() != argv)
        taken.reset();
    return taken;
}

void DropReadAhead(const void* owner) {
    std::unique_ptr<ReadAhead> dropped;
    {
        std::lock_guard<std::mutex> lock(g_slotMutex);
        // A null owner never matches, and a read that another object started, or that was already
        // taken, stays.
        if (g_owner != owner || owner == nullptr)
            return;
        dropped = std::move(g_ahead);
        g_owner = nullptr;
    }
}

} // namespace trelix
