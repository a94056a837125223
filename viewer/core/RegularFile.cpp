// Opening with O_NONBLOCK and judging the open descriptor: the check and the read are of the
// same file, and an open of a FIFO returns at once instead of waiting for a writer.
#include "viewer/core/RegularFile.h"

#include "platform/base/RetryInterrupted.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0)
            close(fd);
    }
};

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    return "a device";
}

RegularFileStatus OpenRegular(const std::string& path, Descriptor& file, off_t* size,
                              std::string* kind) {
    struct stat info;
    file.fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file.fd < 0) {
        // A socket cannot be opened at all (ENXIO): it is there, but is no file to read.
        const int openError = errno;
        if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            if (kind)
                *kind = KindOf(info.st_mode);
            return RegularFileStatus::kNotRegular;
        }
        return openError == EISDIR ? RegularFileStatus::kNotRegular : RegularFileStatus::kMissing;
    }
    if (fstat(file.fd, &info) != 0)
        return RegularFileStatus::kUnreadable;
    if (!S_ISREG(info.st_mode)) {
        if (kind)
            *kind = KindOf(info.st_mode);
        return RegularFileStatus::kNotRegular;
    }
    *size = info.st_size;
    return RegularFileStatus::kOk;
}

} // namespace

RegularFileStatus ProbeRegularFile(const std::string& path, std::string* kind) {
    Descriptor file;
    off_t size = 0;
    return OpenRegular(path, file, &size, kind);
}

RegularFileRead ReadRegularFile(const std::string& path, size_t maxBytes) {
    RegularFileRead read;
    Descriptor file;
    off_t size = 0;
    read.status = OpenRegular(path, file, &size, nullptr);
    if (read.status != RegularFileStatus::kOk)
        return read;
    if (size < 0 || static_cast<unsigned long long>(size) > maxBytes) {
        read.status = RegularFileStatus::kTooLarge;
        return read;
    }
    read.bytes.resize(static_cast<size_t>(size));
    size_t done = 0;
    // A file that grows while it is read is read up to the size it had; one that shrinks ends
    // where it ends.
    while (done < read.bytes.size()) {
        const ssize_t n = kx::RetryInterrupted(
            [&] { return ::read(file.fd, read.bytes.data() + done, read.bytes.size() - done); });
        if (n < 0) {
            read.status = RegularFileStatus::kUnreadable;
            read.bytes.clear();
            return read;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    read.bytes.resize(done);
    return read;
}
