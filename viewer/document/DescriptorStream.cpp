// The archive's stream into a file descriptor.
#include "viewer/document/DescriptorStream.h"

#include "platform/archive/ArchiveException.h"
#include "platform/files/FileReplace.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

// Write never lets the buffer grow past kBufferSize, so this one reserve means later inserts do
// not reallocate.
DescriptorStream::DescriptorStream(int fd) : m_fd(fd) {
    m_buffer.reserve(kBufferSize);
}

void DescriptorStream::Write(const void* src, size_t n) {
    // The buffer is flushed before anything larger is written past it, so bytes reach the file in
    // call order. For example, with 900 KiB buffered and n = 200 KiB, the 900 KiB are flushed and
    // the 200 KiB then start a fresh buffer.
    if (m_buffer.size() + n > kBufferSize)
        Flush();
    // A block of a whole buffer or more goes straight to the file, after the flush above, so it is
    // not copied.
    if (n >= kBufferSize) {
        Put(src, n);
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(src);
    m_buffer.insert(m_buffer.end(), bytes, bytes + n);
}

void DescriptorStream::Flush() {
    Put(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
}

void DescriptorStream::Rewrite(uint64_t at, const void* src, size_t n) {
    // The bound is checked as n > Position() - at rather than at + n > Position(), so a huge n
    // cannot wrap the sum and slip past the test.
    if (at > Position() || n > Position() - at)
        throw CArchiveException(CArchiveException::generic, "rewrite past the end of the file");
    const auto* bytes = static_cast<const uint8_t*>(src);
    const uint64_t written = static_cast<uint64_t>(m_written);
    // What still lies in the buffer is changed there; the rest in the file.
    if (at + n > written) {
        // Example: with 100 bytes written and 50 buffered, a rewrite at 90 of 20 bytes gives from
        // = 0 and skip = 10. Bytes 10..20 go to buffer[0..10), and the first 10 go to the file at
        // 90. A rewrite at 120 of 5 bytes gives skip = 0, so it is wholly buffered and returns
        // below.
        const size_t from = static_cast<size_t>(std::max(at, written) - written);
        const size_t skip = static_cast<size_t>(written + from - at);
        std::memcpy(m_buffer.data() + from, bytes + skip, n - skip);
        n = skip;
    }
    if (n == 0)
        return;
    // After a failed write the file is not touched again; the first error is thrown again instead.
    if (m_failure != 0)
        Fail(m_failure);
    if (const int err = kx::WriteAllAt(m_fd, {reinterpret_cast<const char*>(bytes), n}, at))
        Fail(err);
}

void DescriptorStream::CutBack(uint64_t at) {
    if (at > Position())
        throw CArchiveException(CArchiveException::generic, "cut past the end of the file");
    const uint64_t written = static_cast<uint64_t>(m_written);
    // A cut inside the buffer only shortens it; written=100, at=120 leaves 20 buffered bytes.
    if (at >= written) {
        m_buffer.resize(static_cast<size_t>(at - written));
        return;
    }
    m_buffer.clear();
    if (m_failure != 0)
        Fail(m_failure);
    // The offset is moved back too, so the next Put appends at `at` and not at the old end.
    if (ftruncate(m_fd, static_cast<off_t>(at)) != 0 ||
        lseek(m_fd, static_cast<off_t>(at), SEEK_SET) < 0)
        Fail(errno);
    m_written = static_cast<off_t>(at);
    // The write-behind mark is kept within the shortened file, so the next hint range starts
    // inside it.
    m_handedToDisk = std::min(m_handedToDisk, m_written);
}

void DescriptorStream::Put(const void* src, size_t n) {
    if (n == 0)
        return;
    // m_written grows only after a successful write, so Position never counts bytes that did not
    // land.
    if (m_failure == 0)
        m_failure = kx::WriteAll(m_fd, {static_cast<const char*>(src), n});
    if (m_failure != 0)
        Fail(m_failure);
    m_written += static_cast<off_t>(n);
    // The hint is sent once 8 MiB have gathered since the last one, and covers just those bytes.
    if (m_written - m_handedToDisk >= kWriteBehind) {
        // Only a hint: the flush before the rename makes the file safe either way.
        sync_file_range(m_fd, m_handedToDisk, m_written - m_handedToDisk, SYNC_FILE_RANGE_WRITE);
        m_handedToDisk = m_written;
    }
}

void DescriptorStream::Fail(int err) {
    if (m_failure == 0)
        m_failure = err;
    throw CArchiveException(CArchiveException::generic, std::strerror(err));
}
