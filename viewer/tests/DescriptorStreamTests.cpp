// The document's stream into a file descriptor: going back over what it wrote gives the file a
// plain buffer would hold, whether the bytes are still in its buffer or already in the file, and
// a descriptor that refuses is reported as the write's failure.
#include "viewer/document/DescriptorStream.h"
#include "testsupport/RewritingStreamCheck.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A stream over a file of its own, which goes with it.
class FileBackedStream final : public CArchiveStream {
public:
    FileBackedStream() {
        std::string name = (std::filesystem::temp_directory_path() / "kxdescXXXXXX").string();
        m_fd = mkstemp(name.data());
        EXPECT_GE(m_fd, 0);
        unlink(name.c_str());
        m_stream = std::make_unique<DescriptorStream>(m_fd);
    }
    ~FileBackedStream() override { close(m_fd); }
    size_t Read(void* dst, size_t n) override { return m_stream->Read(dst, n); }
    void Write(const void* src, size_t n) override { m_stream->Write(src, n); }
    uint64_t Remaining() const override { return 0; }
    void Flush() override { m_stream->Flush(); }
    bool CanRewrite() const override { return m_stream->CanRewrite(); }
    uint64_t Position() const override { return m_stream->Position(); }
    void Rewrite(uint64_t at, const void* src, size_t n) override { m_stream->Rewrite(at, src, n); }
    void CutBack(uint64_t at) override { m_stream->CutBack(at); }

    // The file as it stands once the buffer is flushed.
    std::vector<uint8_t> FileBytes() {
        m_stream->Flush();
        struct stat st {};
        EXPECT_EQ(fstat(m_fd, &st), 0);
        std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
        EXPECT_EQ(pread(m_fd, bytes.data(), bytes.size(), 0), st.st_size);
        return bytes;
    }

private:
    int m_fd = -1;
    std::unique_ptr<DescriptorStream> m_stream;
};

TEST(DescriptorStream, RewritesAndCutsBackAsAPlainBuffer) {
    kxtest::ExpectRewritesAsAPlainBuffer(
        [] { return std::make_unique<FileBackedStream>(); },
        [](CArchiveStream& stream) { return static_cast<FileBackedStream&>(stream).FileBytes(); });
}

// A pipe takes writes but cannot be written at an offset nor cut: going back over bytes that
// have left the buffer fails with the descriptor's errno, kept for the save to report.
TEST(DescriptorStream, GoingBackOnADescriptorThatCannotIsItsFailure) {
    const std::vector<uint8_t> bytes(100, 7);
    struct Case {
        const char* what;
        void (*goBack)(DescriptorStream&);
        int error;
    } cases[] = {
        {"rewrite", [](DescriptorStream& s) { s.Rewrite(10, "abcd", 4); }, ESPIPE},
        {"cut back", [](DescriptorStream& s) { s.CutBack(10); }, EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        {
            DescriptorStream stream(ends[1]);
            stream.Write(bytes.data(), bytes.size());
            stream.Flush();
            EXPECT_THROW(c.goBack(stream), CArchiveException);
            EXPECT_EQ(stream.Failure(), c.error);
            // Nothing more reaches the descriptor once it has failed.
            stream.Write(bytes.data(), bytes.size());
            EXPECT_THROW(stream.Flush(), CArchiveException);
        }
        std::vector<uint8_t> arrived(2 * bytes.size());
        close(ends[1]);
        EXPECT_EQ(read(ends[0], arrived.data(), arrived.size()), 100);
        close(ends[0]);
    }
}

} // namespace
