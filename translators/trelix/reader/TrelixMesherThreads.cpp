// The per-thread common allocator, the unlocked model allocator of a part meshed by one thread,
// and the count of parts in flight.
#include "translators/trelix/reader/TrelixMesherThreads.h"
#include "platform/base/UsableCores.h"

#include <NCollection_BaseAllocator.hxx>
#include <NCollection_IncAllocator.hxx>

#include <dlfcn.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

namespace trelix {
namespace {

thread_local bool t_sole = false;
std::atomic<unsigned> g_inFlight{0};

unsigned Cores() {
    static const unsigned cores = kx::UsableCores();
    return cores;
}

double ProcessSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// The process's processor time from the first part's start to the last part's end, every
// thread's (the parallel meshers' too), written to stderr at the end with TRELIX_REPORT_TIMES
// set: beside the meshing's wall time it shows how well the meshing scales whatever else the
// machine runs.
struct MeshingTimes {
    std::mutex guard;
    bool started = false;
    double first = 0, last = 0;

    ~MeshingTimes() {
        if (started && std::getenv("TRELIX_REPORT_TIMES") != nullptr)
            std::fprintf(stderr, "trelix-reader: meshing processor time %.3f\n", last - first);
    }
};
MeshingTimes g_times;

} // namespace

SoleMesher::SoleMesher() : m_outer(!t_sole) {
    t_sole = true;
}

SoleMesher::~SoleMesher() {
    if (m_outer)
        t_sole = false;
}

PartInFlight::PartInFlight() : m_coresToSpare(g_inFlight.fetch_add(1) + 1 < Cores()) {
    const std::lock_guard<std::mutex> lock(g_times.guard);
    if (!g_times.started) {
        g_times.started = true;
        g_times.first = g_times.last = ProcessSeconds();
    }
}

PartInFlight::~PartInFlight() {
    g_inFlight.fetch_sub(1);
    const double now = ProcessSeconds();
    const std::lock_guard<std::mutex> lock(g_times.guard);
    g_times.last = std::max(g_times.last, now);
}

} // namespace trelix

namespace {

// The library's allocator as it is, under a type whose constructor can be reached.
struct ThreadAllocator final : NCollection_BaseAllocator {};

} // namespace

// Each thread's own, made on its first call and kept to the end of the process: collections
// keep the handle they were given, and some are made while static objects are built or
// destroyed, outside any thread's lifetime, so the handles live in one list that is never
// freed and each thread keeps only a plain pointer into it.
const Handle(NCollection_BaseAllocator) & NCollection_BaseAllocator::CommonBaseAllocator() {
    thread_local const Handle(NCollection_BaseAllocator)* own = nullptr;
    if (own == nullptr) {
        static std::mutex* const guard = new std::mutex;
        static auto* const handles = new std::deque<Handle(NCollection_BaseAllocator)>;
        const std::lock_guard<std::mutex> lock(*guard);
        own = &handles->emplace_back(new ThreadAllocator);
    }
    return *own;
}

// The library's own definition does the locking; a model meshed by its thread alone goes
// without it.
void NCollection_IncAllocator::SetThreadSafe(bool threadSafe) {
    if (threadSafe && trelix::t_sole)
        return;
    using Definition = void (*)(NCollection_IncAllocator*, bool);
    static const Definition library = reinterpret_cast<Definition>(
        dlsym(RTLD_NEXT, "_ZN24NCollection_IncAllocator13SetThreadSafeEb"));
    if (library == nullptr) {
        // Without it a parallel mesher would share an unlocked allocator: stop rather than
        // corrupt memory. Open CASCADE exports it wherever its mesher calls it.
        std::fputs("trelix-reader: Open CASCADE's allocator cannot be made thread-safe\n", stderr);
        std::abort();
    }
    library(this, threadSafe);
}
