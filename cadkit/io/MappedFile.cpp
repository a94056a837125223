#include "cadkit/io/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cadkit {

MappedFile::MappedFile(const std::string& path, std::size_t maxSize) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error_ = "cannot open " + path;
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error_ = "cannot read " + path + ": not a regular file";
        return;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size > maxSize) {
        ::close(fd);
        error_ = path + " is too large to read";
        return;
    }
    if (size == 0) {
        ::close(fd); // nothing to map: the reader refuses an empty file by its own rule
        return;
    }
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) {
        error_ = "cannot read " + path;
        return;
    }
    data_ = static_cast<const char*>(map);
    size_ = size;
}

MappedFile::~MappedFile() {
    if (data_) {
        ::munmap(const_cast<char*>(data_), size_);
    }
}

} // namespace cadkit
