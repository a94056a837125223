// A reader that misbehaves on purpose, started by the tests in place of trelix-reader.
//
// Usage: trelix-standin-reader MODE PIDFILE [N]. Each mode first writes its process number and
// its process group's to PIDFILE (whole, by a rename), before the worker can see it misbehave:
//   waits       waits without sending anything (a reader that ignores its budget)
//   lingers     starts a child, then both wait as `waits` does (a process of its own in its
//               group)
//   closes      sends the header, closes its output and waits
//   endless     sends a progress record, then a part record without end
//   long        sends one message of N bytes, then the end record, and exits 0
//   many        sends N messages of 1,000 bytes, then the end record, and exits 0
// Nothing waits past kLongestSeconds, so a run the worker fails to end still ends.
#include "translators/trelix/TrelixWire.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

constexpr int kLongestSeconds = 30;

void Send(const std::vector<char>& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::write(1, bytes.data() + at, bytes.size() - at);
        if (n <= 0)
            std::_Exit(4);
        at += static_cast<size_t>(n);
    }
}

void WritePid(const std::string& path) {
    const std::string partial = path + ".partial";
    if (std::FILE* f = std::fopen(partial.c_str(), "w")) {
        std::fprintf(f, "%d %d\n", static_cast<int>(::getpid()), static_cast<int>(::getpgrp()));
        std::fclose(f);
        std::rename(partial.c_str(), path.c_str());
    }
}

// Waits as a hung reader does, for kLongestSeconds at most.
[[noreturn]] void Linger() {
    std::this_thread::sleep_for(std::chrono::seconds(kLongestSeconds));
    std::_Exit(0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 3;
    const std::string mode = argv[1];
    const std::string pidFile = argv[2];
    const long n = argc > 3 ? std::atol(argv[3]) : 0;
    trelix::WireWriter w;
    w.Header();
    if (mode == "waits" || mode == "lingers") {
        if (mode == "lingers" && ::fork() == 0)
            Linger();
        WritePid(pidFile);
        Linger();
    }
    if (mode == "closes") {
        Send(w.Bytes());
        WritePid(pidFile);
        ::close(1);
        Linger();
    }
    if (mode == "endless") {
        ::signal(SIGPIPE, SIG_DFL);
        WritePid(pidFile);
        w.Progress(0, "Reading without end...");
        // A part record of the longest length a frame can give, its bytes never ending.
        const char frame[5] = {static_cast<char>(trelix::Tag::part), '\xff', '\xff', '\xff',
                               '\xff'};
        w.Bytes().insert(w.Bytes().end(), frame, frame + sizeof frame);
        Send(w.Bytes());
        const std::vector<char> zeros(size_t{1} << 16, '\0');
        for (;;)
            Send(zeros);
    }
    if (mode == "long" || mode == "many") {
        WritePid(pidFile);
        if (mode == "long")
            w.Message(std::string(static_cast<size_t>(n), 'x'));
        else
            for (long i = 0; i < n; ++i)
                w.Message(std::to_string(i) + std::string(1000 - std::to_string(i).size(), '.'));
        w.End();
        Send(w.Bytes());
        return 0;
    }
    return 3;
}
