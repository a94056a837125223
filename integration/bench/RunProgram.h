// What the benchmarks that run the build's programs share: running a program and waiting for
// it, running one until it says on standard error when something happened (the viewer's
// first-frame clock line), then ending it, finding a peer program on the PATH and reading a
// process's memory figures.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// The program's path in one of the PATH's folders; empty when none holds it.
inline std::string FindOnPath(const char* name) {
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/bin";
    size_t from = 0;
    while (from <= folders.size()) {
        const size_t to = std::min(folders.find(':', from), folders.size());
        const std::filesystem::path candidate =
            std::filesystem::path(folders.substr(from, to - from)) / name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        from = to + 1;
    }
    return {};
}

// A field of a process's /proc status in kB (VmHWM, VmRSS); 0 when unknown.
inline long StatusKb(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::atol(line.c_str() + length + 1);
    return 0;
}

// Starts the program (args[0], a path) with the arguments and this process's environment; its
// process id, -1 when it could not be started.
inline pid_t SpawnProgram(std::vector<std::string> args,
                          posix_spawn_file_actions_t* actions = nullptr) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawn(&pid, argv[0], actions, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// Runs the program to its end: its exit code, -1 when it could not be started or did not
// exit. `usage`, when given, receives the child's resource use (its peak memory among it).
inline int RunProgram(std::vector<std::string> args, rusage* usage = nullptr) {
    const pid_t pid = SpawnProgram(std::move(args));
    if (pid < 0)
        return -1;
    int status = 0;
    wait4(pid, &status, 0, usage);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A program started with its standard error read by this process, ended (killed and reaped)
// when this goes. With KALVEX_FIRST_FRAME_CLOCK set the viewer prints lines such as "kalvex:
// first frame shown at S", S its monotonic clock in seconds, which is this process's steady
// clock too.
class ClockedProgram {
public:
    using Clock = std::chrono::steady_clock;

    explicit ClockedProgram(std::vector<std::string> args) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
        m_start = Clock::now();
        m_pid = SpawnProgram(std::move(args), &actions);
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        if (m_pid < 0)
            close(ends[0]);
        else
            m_stderr = ends[0];
    }
    ~ClockedProgram() { End(); }
    ClockedProgram(const ClockedProgram&) = delete;
    ClockedProgram& operator=(const ClockedProgram&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    Clock::time_point StartTime() const { return m_start; }
    // All it has written to standard error so far.
    const std::string& Said() const { return m_said; }

    // Reads its standard error until a whole line that starts with `marker` and goes on with a
    // clock reading has come: the seconds from the program's start to that reading. None when
    // the program ended first or `timeoutSeconds` passed.
    std::optional<double> WaitForClockLine(const char* marker, double timeoutSeconds) {
        const std::string wanted = marker;
        char buffer[4096];
        while (m_stderr >= 0 && Seconds() < timeoutSeconds) {
            const size_t at = m_said.find(wanted);
            if (at != std::string::npos && m_said.find('\n', at) != std::string::npos) {
                const double clock = std::atof(m_said.c_str() + at + wanted.size());
                return clock - std::chrono::duration<double>(m_start.time_since_epoch()).count();
            }
            pollfd p{m_stderr, POLLIN, 0};
            if (poll(&p, 1, 1000) <= 0)
                continue;
            const ssize_t n = read(m_stderr, buffer, sizeof buffer);
            if (n <= 0)
                break; // the program ended
            m_said.append(buffer, static_cast<size_t>(n));
        }
        return std::nullopt;
    }

    // Kills and reaps it now.
    void End() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
        if (m_stderr >= 0) {
            close(m_stderr);
            m_stderr = -1;
        }
    }

private:
    double Seconds() const { return std::chrono::duration<double>(Clock::now() - m_start).count(); }

    pid_t m_pid = -1;
    int m_stderr = -1;
    Clock::time_point m_start = Clock::now();
    std::string m_said;
};
