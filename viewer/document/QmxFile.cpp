// The .qmx container: compound file (libgsf) or plain archive.
#include "document/QmxFile.h"

#include "document/CMyKalvexDoc.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

constexpr char kContentsStream[] = "Contents";
constexpr unsigned char kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

void InitGsf() {
    static const bool initialised = (gsf_init(), true);
    (void)initialised;
}

std::string TakeError(GError* error, const char* fallback) {
    std::string text = error && error->message ? error->message : fallback;
    if (error)
        g_error_free(error);
    return text;
}

// A GsfInput read as an archive stream.
class GsfInputStream : public CArchiveStream {
public:
    explicit GsfInputStream(GsfInput* input) : input_(input) {}
    size_t Read(void* dst, size_t n) override {
        const gsf_off_t left = gsf_input_remaining(input_);
        if (left <= 0)
            return 0;
        if (static_cast<uint64_t>(left) < n)
            n = static_cast<size_t>(left);
        if (n && !gsf_input_read(input_, n, static_cast<guint8*>(dst)))
            return 0;
        return n;
    }
    void Write(const void*, size_t) override {
        throw CArchiveException(CArchiveException::readOnly);
    }
    uint64_t Remaining() const override {
        const gsf_off_t left = gsf_input_remaining(input_);
        return left > 0 ? static_cast<uint64_t>(left) : 0;
    }

private:
    GsfInput* input_;
};

// The document's archive in memory (writing never touches the file until it is complete).
bool ArchiveBytes(CMyKalvexDoc& doc, CMemoryStream* bytes, std::string* error) {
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

// A temporary file beside `path`, renamed over it once complete.
std::string TemporaryBeside(const std::string& path) {
    return path + ".kx-" + std::to_string(getpid()) + ".tmp";
}

bool RenameInto(const std::string& temporary, const std::string& path, std::string* error) {
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        *error = "Error! Cannot write " + path + ".";
        return false;
    }
    return true;
}

bool HasCompoundSignature(const std::string& path) {
    unsigned char head[8] = {};
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(head), sizeof head);
    return in.gcount() == sizeof head && std::memcmp(head, kCompoundSignature, sizeof head) == 0;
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
    CMemoryStream bytes;
    if (!ArchiveBytes(doc, &bytes, error))
        return false;
    const std::string temporary = TemporaryBeside(path);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.Bytes().data()),
                  static_cast<std::streamsize>(bytes.Bytes().size()));
        out.close();
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(temporary, ec);
            *error = "Error! Cannot write " + path + ".";
            return false;
        }
    }
    return RenameInto(temporary, path, error);
}

bool SaveQmxCompoundFile(CMyKalvexDoc& doc, const std::string& path, std::string* error) {
    CMemoryStream bytes;
    if (!ArchiveBytes(doc, &bytes, error))
        return false;
    InitGsf();
    const std::string temporary = TemporaryBeside(path);
    GError* gerror = nullptr;
    GsfOutput* sink = gsf_output_stdio_new(temporary.c_str(), &gerror);
    if (!sink) {
        *error = "Error! Cannot write " + path + ": " + TakeError(gerror, "cannot create");
        return false;
    }
    GsfOutfile* storage = gsf_outfile_msole_new(sink);
    GsfOutput* contents = gsf_outfile_new_child(storage, kContentsStream, FALSE);
    bool ok = contents != nullptr;
    if (ok) {
        const auto& data = bytes.Bytes();
        ok = data.empty() || gsf_output_write(contents, data.size(), data.data());
        ok = gsf_output_close(contents) && ok;
        g_object_unref(contents);
    }
    ok = gsf_output_close(GSF_OUTPUT(storage)) && ok;
    g_object_unref(storage);
    ok = (gsf_output_is_closed(sink) || gsf_output_close(sink)) && ok;
    g_object_unref(sink);
    if (!ok) {
        std::error_code ec;
        std::filesystem::remove(temporary, ec);
        *error = "Error! Cannot write " + path + ".";
        return false;
    }
    return RenameInto(temporary, path, error);
}

bool OpenQmxFile(CMyKalvexDoc& doc, const std::string& path, std::string* error) {
    if (!HasCompoundSignature(path)) {
        try {
            CFileStream file(path, CFileStream::modeRead);
            return ReadArchive(doc, &file, path, error);
        } catch (const std::exception& e) {
            *error = "Error! Cannot open file " + path + ": " + e.what();
            return false;
        }
    }
    InitGsf();
    GError* gerror = nullptr;
    GsfInput* input = gsf_input_stdio_new(path.c_str(), &gerror);
    if (!input) {
        *error = "Error! Cannot open file " + path + ": " + TakeError(gerror, "cannot read");
        return false;
    }
    GsfInfile* storage = gsf_infile_msole_new(input, &gerror);
    g_object_unref(input);
    if (!storage) {
        *error = "Error! Cannot open file " + path + ": " +
                 TakeError(gerror, "not a valid compound file");
        return false;
    }
    GsfInput* contents = gsf_infile_child_by_name(storage, kContentsStream);
    bool ok = false;
    if (!contents) {
        *error = "Error! Cannot open file " + path + ": it holds no document stream.";
    } else {
        GsfInputStream stream(contents);
        ok = ReadArchive(doc, &stream, path, error);
        g_object_unref(contents);
    }
    g_object_unref(storage);
    return ok;
}
