// The ELF sanity check made before a library is handed to the system loader.
#include "platform/com/LibraryFile.h"

#include "platform/base/RetryInterrupted.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A 64-bit process can map only ELFCLASS64 objects and a 32-bit one only ELFCLASS32, so the
// pointer size picks the class byte a library must carry.
constexpr unsigned char kNativeClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
// The byte order the compiler builds for picks the EI_DATA value required; a library of the other
// order is refused.
constexpr unsigned char kNativeData =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

// Reads exactly `size` bytes at `offset`; false on a short read.
bool ReadAt(int fd, void* out, size_t size, off_t offset) {
    auto* p = static_cast<char*>(out);
    // Positioned reads leave the descriptor's file offset alone; a zero return means end of file,
    // so a file shorter than offset + size fails instead of looping forever.
    while (size > 0) {
        ssize_t n = kx::RetryInterrupted([&] { return pread(fd, p, size, offset); });
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

// Whether [offset, offset + length) lies inside a file of `fileSize` bytes, without overflow.
bool Inside(uint64_t offset, uint64_t length, uint64_t fileSize) {
    // Testing offset first keeps fileSize - offset from wrapping, where a sum would not: offset
    // 100, length 2^64 - 50 and fileSize 200 wrap offset + length to 50 and would pass, while 200
    // - 100 = 100 is below length and fails.
    return offset <= fileSize && length <= fileSize - offset;
}

std::string CheckHeaders(int fd, uint64_t fileSize) {
    if (fileSize == 0)
        return "the file is empty";
    ElfW(Ehdr) header{};
    // Only e_ident is read first: its class and byte order must match before the rest is read as
    // this machine's ElfW(Ehdr), whose size and field layout depend on them.
    if (fileSize < EI_NIDENT || !ReadAt(fd, header.e_ident, EI_NIDENT, 0) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return "not an ELF file";
    if (header.e_ident[EI_CLASS] != kNativeClass || header.e_ident[EI_DATA] != kNativeData)
        return "an ELF file of another machine's word size or byte order";
    if (fileSize < sizeof header || !ReadAt(fd, &header, sizeof header, 0))
        return "the ELF header is cut short: the file is truncated";
    if (header.e_type != ET_DYN)
        return "not a shared library";
    // The table is read straight into native Phdr structs, so its entry size must match exactly;
    // PN_XNUM means the real count is stored elsewhere, and that is not followed.
    if (header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0 ||
        header.e_phnum == PN_XNUM)
        return "the ELF header describes no usable program header table";
    // e_phnum is at most 0xFFFF, so the 64-bit product cannot overflow.
    const uint64_t tableSize = uint64_t{header.e_phnum} * sizeof(ElfW(Phdr));
    if (!Inside(header.e_phoff, tableSize, fileSize))
        return "the program header table lies past the end of the file: the file is truncated";
    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    if (!ReadAt(fd, segments.data(), tableSize, static_cast<off_t>(header.e_phoff)))
        return "the program header table cannot be read";
    for (size_t i = 0; i < segments.size(); ++i) {
        const ElfW(Phdr)& s = segments[i];
        if (s.p_type == PT_LOAD && s.p_filesz > s.p_memsz)
            return "segment " + std::to_string(i) + " holds more file bytes than memory";
        // A segment with no file bytes needs no check against the file size; any other, loaded or
        // not, must end inside the file.
        if (s.p_filesz > 0 && !Inside(s.p_offset, s.p_filesz, fileSize))
            return "segment " + std::to_string(i) +
                   " lies past the end of the file: the file is truncated";
    }
    return std::string();
}

} // namespace

std::string CheckLibraryFile(const std::string& path) {
    // Never blocks on a named pipe or a device standing at the name.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return path + ": " + std::strerror(errno);
    struct stat st {};
    std::string why;
    if (fstat(fd, &st) != 0)
        why = path + ": " + std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        why = path + " is a folder, not a library";
    else if (!S_ISREG(st.st_mode))
        why = path + " is not a regular file";
    else if (std::string cause = CheckHeaders(fd, static_cast<uint64_t>(st.st_size));
             !cause.empty())
        why = path + ": " + cause;
    close(fd);
    return why;
}

void* LoadLibraryFile(const std::string& path, std::string* why) {
    if (path.find('/') != std::string::npos) {
        *why = CheckLibraryFile(path);
        if (!why->empty())
            return nullptr;
    }
    // Clears any earlier loader error so that the message read after a failed dlopen is this
    // call's own.
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* loader = dlerror();
        *why = loader ? loader : "unknown error";
    }
    return handle;
}
