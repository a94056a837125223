// A binary STL's probe and its sending on arbitrary bytes, read from a memory file as the
// reader reads its model: what is sent never runs past what the probe found held.
#include "translators/trelix/reader/TrelixStlStream.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = ::memfd_create("stl", 0);
    if (fd < 0)
        return 0;
    if (::write(fd, data, size) != static_cast<ssize_t>(size)) {
        ::close(fd);
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    trelix::BinaryStlSize held;
    if (trelix::ProbeBinaryStl(path, held) && held.held > 0) {
        if (held.held > held.counted || 84 + uint64_t{held.held} * 50 > size)
            __builtin_trap();
        size_t sent = 0;
        trelix::SendBinaryStl(path, held.held, "fuzz",
                              [&sent](const char*, size_t n) { sent += n; });
        // A part record of 9 corner floats a triangle, with its heads, and a node record.
        if (sent > 512 + uint64_t{held.held} * 36)
            __builtin_trap();
    }
    ::close(fd);
    return 0;
}
