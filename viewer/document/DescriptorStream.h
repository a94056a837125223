// The archive written straight into a new file's descriptor through a buffer, so that a large
// document never lies in memory whole beside its scene.
#pragma once

#include "platform/archive/ArchiveStream.h"

#include <cstdint>
#include <vector>

#include <sys/types.h>

// Written pages are handed to the disk as the archive goes on, so the flush before the file
// takes its name has little left to wait for. The stream can go back over what it wrote (within
// its buffer, or in the file once the bytes have left it). A failed write throws the archive's
// error and keeps its errno. The descriptor stays the caller's.
class DescriptorStream final : public CArchiveStream {
public:
    explicit DescriptorStream(int fd);
    size_t Read(void*, size_t) override { return 0; }
    uint64_t Remaining() const override { return 0; }
    void Write(const void* src, size_t n) override;
    void Flush() override;
    bool CanRewrite() const override { return true; }
    uint64_t Position() const override {
        return static_cast<uint64_t>(m_written) + m_buffer.size();
    }
    void Rewrite(uint64_t at, const void* src, size_t n) override;
    void CutBack(uint64_t at) override;
    // 0, or the errno of the write that failed.
    int Failure() const { return m_failure; }

private:
    static constexpr size_t kBufferSize = size_t{1} << 20;
    static constexpr off_t kWriteBehind = off_t{8} << 20;

    void Put(const void* src, size_t n);
    // Throws the archive's error for `err` (kept as the failure when it is the first).
    [[noreturn]] void Fail(int err);

    int m_fd;
    // The bytes after the first m_written of the file.
    std::vector<uint8_t> m_buffer;
    int m_failure = 0;
    off_t m_written = 0;
    off_t m_handedToDisk = 0;
};
