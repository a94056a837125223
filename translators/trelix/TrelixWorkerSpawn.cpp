// The reader's start: a child that shares this process's memory until it runs the reader (as
// posix_spawn does, so a viewer holding a large model pays no copy of its page tables), which
// ties its life to the starting thread, takes a process group of its own and puts its standard
// output on the pipe before it runs the reader.
#include "translators/trelix/TrelixWorkerSpawn.h"

#include "platform/base/RetryInterrupted.h"

#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace trelix {
namespace {

// What the child is given, and the one thing it hands back: why it could not run the reader.
// The child writes into this process's memory while this thread is held, so nothing else races.
struct ChildWork {
    char* const* argv = nullptr;
    char* const* envp = nullptr;
    int out = -1;
    pid_t parent = 0;
    sigset_t mask; // this thread's own signal mask, which the reader gets
    volatile int error = 0;
};

constexpr size_t kChildStack = size_t{64} << 10;

// Runs on a stack of its own, in this process's memory: system calls only, nothing that takes
// a lock or allocates. Unchecked by the address sanitizer, whose bookkeeping of this frame
// would outlive the stack it lies on.
__attribute__((no_sanitize_address)) int ChildMain(void* arg) {
    ChildWork& work = *static_cast<ChildWork*>(arg);
    // Killed with the starting thread. Had this process already ended before the signal was
    // set, the child has been adopted by another, whose number getppid now gives.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
        work.error = errno;
        ::_exit(127);
    }
    if (::getppid() != work.parent) {
        work.error = ESRCH;
        ::_exit(127);
    }
    if (::setpgid(0, 0) != 0 || ::dup2(work.out, 1) < 0) {
        work.error = errno;
        ::_exit(127);
    }
    // The reader keeps standard input, output and error only; a kernel without the call leaves
    // the others as their close-on-exec flags say.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    // A handler of this process must not run in the child before the reader starts: every
    // signal is blocked until here, and caught ones go back to their default first.
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction action;
        if (::sigaction(sig, nullptr, &action) != 0 || action.sa_handler == SIG_IGN ||
            action.sa_handler == SIG_DFL)
            continue;
        action.sa_handler = SIG_DFL;
        action.sa_flags = 0;
        ::sigemptyset(&action.sa_mask);
        ::sigaction(sig, &action, nullptr);
    }
    ::sigprocmask(SIG_SETMASK, &work.mask, nullptr);
    ::execve(work.argv[0], work.argv, work.envp);
    work.error = errno;
    ::_exit(127);
}

} // namespace

pid_t StartLeashed(const std::vector<std::string>& argv, int out) {
    if (argv.empty())
        return -1;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    void* stack = ::mmap(nullptr, kChildStack, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED)
        return -1;
    ChildWork work;
    work.argv = args.data();
    work.envp = environ;
    work.out = out;
    work.parent = ::getpid();
    sigset_t all;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &work.mask);
    // This thread is held until the child runs the reader or gives up.
    const pid_t pid = ::clone(ChildMain, static_cast<char*>(stack) + kChildStack,
                              CLONE_VM | CLONE_VFORK | SIGCHLD, &work);
    ::pthread_sigmask(SIG_SETMASK, &work.mask, nullptr);
    ::munmap(stack, kChildStack);
    if (pid > 0 && work.error != 0) {
        kx::RetryInterrupted([&] { return ::waitpid(pid, nullptr, 0); });
        return -1;
    }
    return pid > 0 ? pid : -1;
}

void EndGroup(pid_t reader) {
    if (reader <= 0)
        return;
    // The reader first, in case its group could not be made.
    ::kill(reader, SIGKILL);
    ::kill(-reader, SIGKILL);
}

} // namespace trelix
