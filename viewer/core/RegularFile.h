// Reading a file the program asked for by name (the tips, a drawing named on the command line)
// without ever blocking on it: only a regular file is read, and only up to a bound. A FIFO would
// block the open until some writer came, a device may never end, and a directory holds no text;
// each is refused with its reason instead.
#pragma once

#include <cstddef>
#include <string>

enum class RegularFileStatus {
    kOk,
    kMissing,    // cannot be opened (no such file, no permission)
    kNotRegular, // a directory, FIFO, socket or device
    kTooLarge,   // longer than the bound given
    kUnreadable, // a read failed
};

struct RegularFileRead {
    RegularFileStatus status = RegularFileStatus::kMissing;
    std::string bytes; // the whole file when ok
};

// The whole of `path` when it is a regular file of at most `maxBytes` bytes.
RegularFileRead ReadRegularFile(const std::string& path, size_t maxBytes);

// Whether `path` opens, without blocking, as a regular file that can be read. When it is no
// regular file, `kind` (when given) says what it is: "a folder", "a FIFO", "a socket", "a
// device".
RegularFileStatus ProbeRegularFile(const std::string& path, std::string* kind = nullptr);
