// Where an archive's bytes go or come from: the stream interface, a growable memory buffer and a
// file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Where the bytes go or come from.
class CArchiveStream {
public:
    virtual ~CArchiveStream() = default;
    // Reads up to n bytes; returns how many were read.
    virtual size_t Read(void* dst, size_t n) = 0;
    // Writes n bytes or throws CArchiveException(generic).
    virtual void Write(const void* src, size_t n) = 0;
    // Bytes left to read from the current position.
    virtual uint64_t Remaining() const = 0;
    virtual void Flush() {}

    // Whether the stream can go back over what it wrote: say where it is, write over bytes it
    // already holds and cut itself back. A block whose size comes before its bytes is then
    // written as its bytes come, with the size put in afterwards. A stream that cannot throws
    // CArchiveException(generic) from the three below.
    virtual bool CanRewrite() const { return false; }
    // Bytes written so far: where the next Write puts its bytes.
    virtual uint64_t Position() const;
    // Writes n bytes over those from `at` on, all of which must have been written.
    virtual void Rewrite(uint64_t at, const void* src, size_t n);
    // Drops every byte from `at` (at most Position()) on; the next Write goes there.
    virtual void CutBack(uint64_t at);
};

// A growable memory buffer (CMemFile's role). Final: an archive reads it in place through
// TakeBytes, which a derived stream could not see.
class CMemoryStream final : public CArchiveStream {
public:
    CMemoryStream() = default;
    explicit CMemoryStream(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    size_t Read(void* dst, size_t n) override;
    // Copies the next n bytes when that many remain; otherwise reads nothing and returns false.
    bool TakeBytes(void* dst, size_t n) {
        if (n > m_bytes.size() - m_pos)
            return false;
        if (n)
            std::memcpy(dst, m_bytes.data() + m_pos, n);
        m_pos += n;
        return true;
    }
    void Write(const void* src, size_t n) override;
    uint64_t Remaining() const override { return m_bytes.size() - m_pos; }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    void Rewind() { m_pos = 0; }
    bool CanRewrite() const override { return true; }
    uint64_t Position() const override { return m_pos; }
    void Rewrite(uint64_t at, const void* src, size_t n) override;
    void CutBack(uint64_t at) override;

private:
    void Grow(size_t needed);

    std::vector<uint8_t> m_bytes;
    size_t m_pos = 0;
};

// A file opened for reading or writing; throws CArchiveException(generic) naming the file when
// it cannot be opened.
class CFileStream : public CArchiveStream {
public:
    enum Mode { modeRead, modeWrite };
    CFileStream(const std::string& path, Mode mode);
    ~CFileStream() override;
    size_t Read(void* dst, size_t n) override;
    void Write(const void* src, size_t n) override;
    uint64_t Remaining() const override;
    void Flush() override;
    void Close();

private:
    std::FILE* m_file = nullptr;
    std::string m_path;
    uint64_t m_size = 0;
    uint64_t m_pos = 0;
};
