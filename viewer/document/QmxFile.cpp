// The .qmx container: compound file or plain archive.
#include "viewer/document/QmxFile.h"

#include "viewer/document/CMyKalvexDoc.h"
#include "viewer/document/DescriptorStream.h"
#include "platform/archive/CompoundFile.h"
#include "platform/files/FileReplace.h"

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr char kContentsStream[] = "Contents";

// The document's archive written into `bytes`.
bool ArchiveBytes(CMyKalvexDoc& doc, CArchiveStream* bytes, std::string* error) {
    try {
        CArchive ar(bytes, CArchive::store);
        doc.Serialize(ar);
        ar.Flush();
        return true;
    } catch (const std::exception& e) {
        *error = std::string("Error! Cannot save the document: ") + e.what();
        return false;
    }
}

// The document's archive written into the descriptor: 0, the errno of a failed write, or
// ECANCELED with `archiveFailed` set when the archive itself failed (its reason in `error`).
int ArchiveInto(CMyKalvexDoc& doc, int fd, std::string* error, bool* archiveFailed) {
    DescriptorStream file(fd);
    if (ArchiveBytes(doc, &file, error))
        return 0;
    // A failed write is told as the file's failure, anything else as the archive's.
    if (file.Failure() != 0)
        return file.Failure();
    *archiveFailed = true;
    return ECANCELED;
}

std::string WriteError(const std::string& path, const std::string& why) {
    return "Error! Cannot write " + path + ": " + why.substr(why.rfind(": ") + 2) + ".";
}

// Puts the finished bytes on disk; the file stays as it was when that fails.
bool WriteFile(const std::string& path, std::string_view bytes, std::string* error) {
    std::string why;
    if (kx::ReplaceFile(path, bytes, &why))
        return true;
    *error = WriteError(path, why);
    return false;
}

bool ReadArchive(CMyKalvexDoc& doc, CArchiveStream* stream, const std::string& path,
                 std::string* error) {
    try {
        CArchive ar(stream, CArchive::load);
        doc.Serialize(ar);
        return true;
    } catch (const std::exception& e) {
        *error = "Error! Cannot open file " + path + ": " + e.what();
        return false;
    }
}

} // namespace

bool SaveQmxPlainFile(CMyKalvexDoc& doc, const std::string& path, std::string* error) {
    std::string archiveError, why;
    bool archiveFailed = false;
    const bool written = kx::ReplaceFileBy(
        path, [&](int fd) { return ArchiveInto(doc, fd, &archiveError, &archiveFailed); }, &why);
    if (!written)
        *error = archiveFailed ? archiveError : WriteError(path, why);
    return written;
}

namespace {

// The archive written into an unnamed file beside the target (gone with its descriptor), then
// copied into the compound file a run at a time: neither lies in memory whole. -1 when no such
// file can be made there, and the document is then saved through memory.
int SaveThroughUnnamedFile(CMyKalvexDoc& doc, const std::string& path, std::string* error) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    const int archiveFd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (archiveFd < 0)
        return -1;
    std::string archiveError, why;
    bool archiveFailed = false;
    const bool written = kx::ReplaceFileBy(
        path,
        [&](int fd) {
            if (const int failure = ArchiveInto(doc, archiveFd, &archiveError, &archiveFailed))
                return failure;
            const off_t size = lseek(archiveFd, 0, SEEK_END);
            if (size < 0)
                return errno;
            uint64_t at = 0;
            int readFailure = 0;
            const kx::CompoundSource contents{
                kContentsStream, static_cast<uint64_t>(size), [&](void* dst, size_t n) {
                    for (size_t got = 0; got < n;) {
                        const ssize_t r = pread(archiveFd, static_cast<char*>(dst) + got, n - got,
                                                static_cast<off_t>(at + got));
                        if (r <= 0) {
                            if (r < 0 && errno == EINTR)
                                continue;
                            readFailure = r < 0 ? errno : EIO;
                            return false;
                        }
                        got += static_cast<size_t>(r);
                    }
                    at += n;
                    return true;
                }};
            std::string compoundWhy;
            const int failure = kx::WriteCompoundFile(fd, {contents}, &compoundWhy);
            return readFailure != 0 ? readFailure : failure;
        },
        &why);
    close(archiveFd);
    if (!written)
        *error = archiveFailed ? archiveError : WriteError(path, why);
    return written ? 1 : 0;
}

} // namespace

bool SaveQmxCompoundFile(CMyKalvexDoc& doc, const std::string& path, std::string* error) {
    const int streamed = SaveThroughUnnamedFile(doc, path, error);
    if (streamed >= 0)
        return streamed == 1;
    CMemoryStream bytes;
    if (!ArchiveBytes(doc, &bytes, error))
        return false;
    // The compound file is made in memory too, then written the one safe way.
    const auto& data = bytes.Bytes();
    std::string compound;
    std::string why;
    if (!kx::MakeCompoundFile(
            {{kContentsStream,
              std::string_view(reinterpret_cast<const char*>(data.data()), data.size())}},
            &compound, &why)) {
        *error = "Error! Cannot write " + path + ".";
        return false;
    }
    return WriteFile(path, compound, error);
}

bool OpenQmxFile(CMyKalvexDoc& doc, const std::string& path, std::string* error) {
    if (!kx::HasCompoundSignature(path)) {
        try {
            CFileStream file(path, CFileStream::modeRead);
            return ReadArchive(doc, &file, path, error);
        } catch (const std::exception& e) {
            *error = "Error! Cannot open file " + path + ": " + e.what();
            return false;
        }
    }
    kx::CompoundFileReader storage;
    std::string why;
    if (!storage.Open(path, &why)) {
        *error = "Error! Cannot open file " + path + ": " + why;
        return false;
    }
    const std::unique_ptr<CArchiveStream> contents = storage.OpenStream(kContentsStream);
    if (!contents) {
        *error = "Error! Cannot open file " + path + ": it holds no document stream.";
        return false;
    }
    return ReadArchive(doc, contents.get(), path, error);
}
