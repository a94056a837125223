// Opening files only where and what the model allows.
#include "translators/trelix/reader/TrelixFolderFile.h"

#include "platform/base/HexDigit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace trelix {
namespace {

// realpath with a null buffer allocates its result, which is freed after copying. The result is
// empty on any failure, such as a missing file or an unreadable folder on the way.
std::string RealPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return {};
    std::string out(real);
    std::free(real);
    return out;
}

// True when `path` lies strictly below `folder`: the prefix must match and end at a slash. With
// folder "/a/b", "/a/b/x" is inside, while "/a/bc" and "/a/b" itself are not. A folder ending in a
// slash, such as "/", needs no further slash.
bool PathInside(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.size() <= folder.size() ||
        path.compare(0, folder.size(), folder) != 0)
        return false;
    return folder.back() == '/' || path[folder.size()] == '/';
}

// A URI scheme before the first slash ("file:", "http:", "C:"): RFC 3986's letters, digits,
// '+', '-' and '.', starting with a letter.
bool HasScheme(std::string_view uri) {
    // For example, "C:x" and "file:x" have a scheme, while "a/b:c" (slash first), ":x" (empty
    // scheme) and "1a:x" (digit first) do not.
    const size_t colon = uri.find(':');
    if (colon == std::string_view::npos || colon == 0 || uri.find('/') < colon)
        return false;
    for (size_t i = 0; i < colon; ++i) {
        const char c = uri[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))
            return false;
    }
    return true;
}

} // namespace

// The self-move guard matters: without it the descriptor would be closed and then taken back. The
// old descriptor is closed before the other's is taken over.
FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.Release();
    }
    return *this;
}

FileHandle::~FileHandle() {
    if (m_fd >= 0)
        ::close(m_fd);
}

// Hands the descriptor to the caller, who closes it from then on; the handle is left closed (-1).
int FileHandle::Release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

FileHandle OpenRegularFile(const std::string& path, std::string& why) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    FileHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.IsOpen()) {
        why = std::strerror(errno);
        return {};
    }
    // fstat runs on the open descriptor, not stat on the path, so the check covers the very file
    // that was opened.
    struct stat st {};
    if (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "is no regular file";
        return {};
    }
    // Reads from a regular file never block; the flag only mattered for the open.
    const int flags = ::fcntl(file.Get(), F_GETFL);
    // If F_GETFL fails, the descriptor is kept as it is.
    if (flags >= 0)
        ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK);
    return file;
}

// "dir/m.gltf" resolves "dir", "/m.gltf" resolves "/", and a bare "m.gltf" resolves the working
// directory.
std::string RealFolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return RealPath(".");
    return RealPath(slash == 0 ? "/" : path.substr(0, slash));
}

// Each "%XY" with two hex digits becomes one byte, so "%2E%2E" gives "..", which the folder check
// later catches. A '%' without two digits after it, "%00" and a raw NUL are all refused.
bool DecodeUri(std::string_view uri, std::string& out) {
    out.clear();
    out.reserve(uri.size());
    for (size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] != '%') {
            if (uri[i] == '\0')
                return false;
            out += uri[i];
            continue;
        }
        // "%4" at the end fails here, since both digits must lie inside the text.
        if (i + 2 >= uri.size())
            return false;
        const int high = kx::HexDigitValue(uri[i + 1]), low = kx::HexDigitValue(uri[i + 2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

FileHandle OpenBeside(const std::string& folder, std::string_view uri, std::string& why) {
    std::string name;
    if (uri.empty()) {
        why = "is empty";
        return {};
    }
    if (HasScheme(uri)) {
        why = "is no file name beside the model";
        return {};
    }
    if (!DecodeUri(uri, name)) {
        why = "is not a well-formed URI";
        return {};
    }
    // Decoding a non-empty URI yields at least one byte, so front() has an element to read.
    if (name.front() == '/') {
        why = "is an absolute path";
        return {};
    }
    if (folder.empty()) {
        why = "cannot be placed: the model's folder is unknown";
        return {};
    }
    // realpath resolves ".." and every symlink, so the comparison below sees where the name really
    // leads. It also fails for a missing file.
    const std::string real = RealPath(folder + "/" + name);
    if (real.empty()) {
        why = "cannot be found";
        return {};
    }
    if (!PathInside(real, folder)) {
        why = "lies outside the model's folder";
        return {};
    }
    std::string reason;
    FileHandle file = OpenRegularFile(real, reason);
    if (!file.IsOpen()) {
        why = reason == "is no regular file" ? reason : "cannot be opened (" + reason + ")";
        return {};
    }
    // The path may change between realpath and open; checking the opened descriptor's own path
    // covers that gap.
    if (!OpenedInside(file.Get(), folder)) {
        why = "lies outside the model's folder";
        return {};
    }
    return file;
}

// The /proc/self/fd link gives the path the descriptor refers to. readlink does not end it with a
// NUL, so its length `n` is used. A missing /proc or an unreadable link counts as outside.
bool OpenedInside(int fd, const std::string& folder) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX + 1];
    const ssize_t n = ::readlink(link, target, PATH_MAX);
    if (n <= 0)
        return false;
    return PathInside(std::string(target, static_cast<size_t>(n)), folder);
}

} // namespace trelix
