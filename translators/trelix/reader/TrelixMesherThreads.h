// What lets parts mesh side by side on many threads without waiting on each other inside
// Open CASCADE, which keeps a few process-wide objects every mesher touches:
//  - the common collection allocator, whose reference count every collection made without an
//    allocator of its own raises and drops (the triangulator does so for each point it adds):
//    this program gives each thread an allocator of its own instead, so the count's cache line
//    no longer moves between cores. The allocator holds no memory of its own (it hands each
//    request to the heap), so one thread's collections may outlive or be freed by another.
//  - the lock of the exception handlers' list, taken for every locking of a mutex: the mesher's
//    model allocator is made thread-safe for the parallel mesher, and locks for each block of
//    every edge and face. A part meshed by one thread alone (`SoleMesher`) keeps that
//    allocator unlocked; a part meshed in parallel keeps it locked.
// These replace Open CASCADE's own definitions in this program only (the dynamic linker takes
// the program's); the results are the same, only the waiting goes.
#pragma once

namespace trelix {

// While it lives, the meshers this thread starts use their model on this thread only.
class SoleMesher {
public:
    SoleMesher();
    ~SoleMesher();
    SoleMesher(const SoleMesher&) = delete;
    SoleMesher& operator=(const SoleMesher&) = delete;

private:
    bool m_outer;
};

// A part being meshed, counted while it lives (and timed, see TRELIX_REPORT_TIMES): a part asked to
// mesh its faces in parallel does so only while some cores have no part of their own; with every
// core busy its threads would only take turns with theirs.
class PartInFlight {
public:
    PartInFlight();
    ~PartInFlight();
    PartInFlight(const PartInFlight&) = delete;
    PartInFlight& operator=(const PartInFlight&) = delete;

    bool CoresToSpare() const { return m_coresToSpare; }

private:
    bool m_coresToSpare;
};

} // namespace trelix
