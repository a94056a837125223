// A drawing file mapped read-only into memory for the length of one read, so a reader works on
// the file's own pages instead of a copy: the DXF and the DWG reader open their files through it.
// The mapping is populated at once (a reader jumps about the whole file) and released when the
// object goes.
//
// Failures, in the readers' words: "cannot open PATH", "cannot read PATH: not a regular file",
// "PATH is too large to read" (above the size the reader gives), "cannot read PATH". An empty
// file maps to no bytes and is the reader's to refuse.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cadkit {

class MappedFile {
public:
    MappedFile(const std::string& path, std::size_t maxSize);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool ok() const { return error_.empty(); }
    // Why the file could not be mapped; empty when it was.
    const std::string& error() const { return error_; }
    std::string_view bytes() const { return {data_, size_}; }

private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    std::string error_;
};

} // namespace cadkit
