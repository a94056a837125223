// OLE compound files (structured storage), through libgsf: a file made whole in memory from its
// streams, and a file read back stream by stream. A stream is named by its path of storages,
// '/' between the names ("Contents", "Obj1/Contents"); storages are made as the paths need them.
#pragma once

#include "platform/archive/ArchiveStream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

// Whether the file at `path` starts with the compound-file signature.
bool HasCompoundSignature(const std::string& path);

struct CompoundStream {
    std::string path;
    std::string_view bytes;
};

// The bytes of a compound file holding `streams`, in their order. False with the reason when
// a path is empty or names a storage and a stream at once.
bool MakeCompoundFile(const std::vector<CompoundStream>& streams, std::string* file,
                      std::string* error);

// A stream whose `size` bytes are handed over a run at a time: `read` fills `dst` with the
// next `n` and answers false when they cannot be had.
struct CompoundSource {
    std::string path;
    uint64_t size = 0;
    std::function<bool(void* dst, size_t n)> read;
};

// The same file written straight into the descriptor `fd` from its current position, so that
// neither a stream nor the file lies in memory whole: a large document's contents are written
// as they are read. 0, or the errno of the failed write (EIO when the file cannot be made for
// another reason, or a stream's bytes could not be had), with the reason in `error`.
int WriteCompoundFile(int fd, const std::vector<CompoundSource>& streams, std::string* error);

class CompoundFileReader {
public:
    CompoundFileReader() = default;
    ~CompoundFileReader();
    CompoundFileReader(const CompoundFileReader&) = delete;
    CompoundFileReader& operator=(const CompoundFileReader&) = delete;

    // False with the reason when the file cannot be read or is no compound file.
    bool Open(const std::string& path, std::string* error);
    // The names directly inside `storage` ("" for the root), in the file's order; empty when
    // there is no such storage.
    std::vector<std::string> Children(const std::string& storage = "") const;
    // The stream at `path` to read as an archive; null when there is none.
    std::unique_ptr<CArchiveStream> OpenStream(const std::string& path) const;
    // The whole stream at `path`; false with the reason when there is none or it is larger than
    // `limit` bytes (nothing is read then).
    bool ReadStream(const std::string& path, size_t limit, std::string* bytes,
                    std::string* error) const;

private:
    void* m_root = nullptr; // the GsfInfile of the file
};

} // namespace kx
