// The archive's streams: the memory buffer and the file.
#include "platform/archive/ArchiveStream.h"

#include "platform/archive/ArchiveException.h"
#include "platform/base/LargePages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace {

[[noreturn]] void CannotRewrite() {
    throw CArchiveException(CArchiveException::generic, "the stream cannot go back");
}

} // namespace

uint64_t CArchiveStream::Position() const {
    CannotRewrite();
}

void CArchiveStream::Rewrite(uint64_t, const void*, size_t) {
    CannotRewrite();
}

void CArchiveStream::CutBack(uint64_t) {
    CannotRewrite();
}

size_t CMemoryStream::Read(void* dst, size_t n) {
    size_t count = std::min<size_t>(n, m_bytes.size() - m_pos);
    if (count)
        std::memcpy(dst, m_bytes.data() + m_pos, count);
    m_pos += count;
    return count;
}

// Room for half as much again as is needed, or twice the room: a large write otherwise leaves
// the room ending where it ends, and the next few bytes copy everything to a buffer twice the
// size. Room not yet written costs no memory. A large room asks for large pages before the old
// bytes are copied in: fresh memory otherwise takes a page fault per 4 KB as it is written.
void CMemoryStream::Grow(size_t needed) {
    size_t room =
        std::min(m_bytes.max_size(), std::max(2 * m_bytes.capacity(), needed + needed / 2));
    std::vector<uint8_t> bigger;
    try {
        bigger.reserve(room);
    } catch (const std::bad_alloc&) {
        // No room to spare: what is needed, as a plain append would take.
        room = needed;
        bigger.reserve(room);
    }
    kx::AdviseLargePages(bigger.data(), room);
    bigger.insert(bigger.end(), m_bytes.begin(), m_bytes.end());
    m_bytes.swap(bigger);
}

void CMemoryStream::Write(const void* src, size_t n) {
    if (!n)
        return;
    if (n > m_bytes.max_size() - m_pos)
        throw CArchiveException(CArchiveException::generic, "memory buffer too large");
    const auto* bytes = static_cast<const uint8_t*>(src);
    const size_t end = std::max(m_bytes.size(), m_pos + n);
    if (end > m_bytes.capacity())
        Grow(end);
    if (m_pos == m_bytes.size()) {
        // Appended without zeroing the new room first: a large archive is written this way.
        m_bytes.insert(m_bytes.end(), bytes, bytes + n);
    } else {
        if (m_pos + n > m_bytes.size())
            m_bytes.resize(m_pos + n);
        std::memcpy(m_bytes.data() + m_pos, bytes, n);
    }
    m_pos += n;
}

void CMemoryStream::Rewrite(uint64_t at, const void* src, size_t n) {
    if (at > m_bytes.size() || n > m_bytes.size() - at)
        throw CArchiveException(CArchiveException::generic, "rewrite past the end of the buffer");
    if (n)
        std::memcpy(m_bytes.data() + at, src, n);
}

void CMemoryStream::CutBack(uint64_t at) {
    if (at > m_bytes.size())
        throw CArchiveException(CArchiveException::generic, "cut past the end of the buffer");
    m_bytes.resize(static_cast<size_t>(at));
    m_pos = static_cast<size_t>(at);
}

CFileStream::CFileStream(const std::string& path, Mode mode) : m_path(path) {
    m_file = std::fopen(path.c_str(), mode == modeRead ? "rb" : "wb");
    if (!m_file)
        throw CArchiveException(CArchiveException::generic,
                                "cannot open \"" + path + "\": " + std::strerror(errno));
    if (mode == modeRead) {
        // The size bounds every count and length read from the file.
        off_t size = -1;
        if (fseeko(m_file, 0, SEEK_END) == 0)
            size = ftello(m_file);
        if (size < 0 || fseeko(m_file, 0, SEEK_SET) != 0) {
            std::fclose(m_file);
            m_file = nullptr;
            throw CArchiveException(CArchiveException::generic, "cannot read \"" + path + "\"");
        }
        m_size = static_cast<uint64_t>(size);
    }
}

CFileStream::~CFileStream() {
    if (m_file)
        std::fclose(m_file);
}

size_t CFileStream::Read(void* dst, size_t n) {
    if (!m_file || !n)
        return 0;
    size_t count = std::fread(dst, 1, n, m_file);
    m_pos += count;
    return count;
}

void CFileStream::Write(const void* src, size_t n) {
    if (!m_file)
        throw CArchiveException(CArchiveException::generic, "\"" + m_path + "\" is closed");
    if (n && std::fwrite(src, 1, n, m_file) != n)
        throw CArchiveException(CArchiveException::generic,
                                "cannot write \"" + m_path + "\": " + std::strerror(errno));
    m_pos += n;
    if (m_pos > m_size)
        m_size = m_pos;
}

uint64_t CFileStream::Remaining() const {
    return m_pos < m_size ? m_size - m_pos : 0;
}

void CFileStream::Flush() {
    if (m_file && std::fflush(m_file) != 0)
        throw CArchiveException(CArchiveException::generic,
                                "cannot write \"" + m_path + "\": " + std::strerror(errno));
}

void CFileStream::Close() {
    if (!m_file)
        return;
    std::FILE* file = m_file;
    m_file = nullptr;
    if (std::fclose(file) != 0)
        throw CArchiveException(CArchiveException::generic,
                                "cannot write \"" + m_path + "\": " + std::strerror(errno));
}
