// Opening the model file and the files it names (a glTF's buffers and images) so that the
// reader reads only regular files, and only inside the model's own folder: a name that climbs
// out of the folder (`../`, a symlink pointing away), an absolute path, a URI with a scheme, a
// FIFO or a device is refused with a reason, and nothing waits on a FIFO's writer.
#pragma once

#include <string>
#include <string_view>

namespace trelix {

// A file descriptor, closed with its holder.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : m_fd(fd) {}
    FileHandle(FileHandle&& other) noexcept : m_fd(other.Release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();

    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    int Release();

private:
    int m_fd = -1;
};

// Opens `path` for reading if it is a regular file: opened without blocking, then checked, so a
// FIFO or a device is refused at once. Not open, with `why` set, otherwise.
FileHandle OpenRegularFile(const std::string& path, std::string& why);

// The folder `path` lies in, every symlink resolved; empty when it cannot be resolved.
std::string RealFolderOf(const std::string& path);

// A URI's percent escapes decoded; false when an escape is broken or gives a NUL byte.
bool DecodeUri(std::string_view uri, std::string& out);

// Opens the file a model names by a relative `uri` (percent-encoded) from its real `folder`
// (as RealFolderOf gives it): only a regular file whose real path lies inside that folder.
// Not open, with `why` saying what is wrong, otherwise.
FileHandle OpenBeside(const std::string& folder, std::string_view uri, std::string& why);

// Whether an open file's real path lies inside the real `folder` (the check made again on
// what was opened, so a name swapped after the first check gains nothing).
bool OpenedInside(int fd, const std::string& folder);

} // namespace trelix
