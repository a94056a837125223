// What the conversion benchmarks share: running a program of the build and waiting for it.
#pragma once

#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

// Runs the program (args[0], a path) with the arguments and this process's environment; its
// exit code, -1 when it could not be started or did not exit. `usage`, when given, receives
// the child's resource use (its peak memory among it).
inline int RunProgram(std::vector<std::string> args, rusage* usage = nullptr) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    wait4(pid, &status, 0, usage);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
