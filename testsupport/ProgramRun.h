// The program folder as tests reach it: its path, the scene graph's library in it, a program
// run to its end (kalvex-regsvr registering a library in the test's registry) and a file read
// whole. KX_BIN_DIR is the program folder of the build.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

inline const std::string kBin = KX_BIN_DIR;
inline const std::string kNodara = kBin + "/libnodara.so";

// The exit code of the program args[0] run with args, in this process's environment; -1 when
// it cannot be started or does not exit normally.
inline int RunProgram(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
