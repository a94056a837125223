// Starting a reader on a leash: the process lives no longer than the thread that started it
// (the kernel kills it when that thread, its process or anything that kills them ends it), it
// leads a process group of its own so that whatever it starts can be ended with it, and it keeps
// none of this process's files open beyond the pipe it writes to.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace trelix {

// Starts argv[0] (a path; no search, no shell) with `argv`, its standard output on `out` and
// its standard input and error as this process's. The returned process (-1 when it could not be
// started) leads the group of its own number. The calling thread must wait for it: the reader
// is killed when that thread ends.
pid_t StartLeashed(const std::vector<std::string>& argv, int out);

// Kills every process of the reader's group, the reader first; the reader is left to be reaped.
void EndGroup(pid_t reader);

} // namespace trelix
