// The .qmx container: compound file (libgsf) or plain archive.
#include "document/QmxFile.h"

#include "document/CMyKalvexDoc.h"
#include "platform/files/FileReplace.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string_view>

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

// Puts the finished bytes on disk; the file stays as it was when that fails.
bool WriteFile(const std::string& path, std::string_view bytes, std::string* error) {
    std::string why;
    if (kx::ReplaceFile(path, bytes, &why))
        return true;
    *error = "Error! Cannot write " + path + ": " + why.substr(why.rfind(": ") + 2) + ".";
    return false;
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
    const std::vector<uint8_t>& data = bytes.Bytes();
    return WriteFile(path, {reinterpret_cast<const char*>(data.data()), data.size()}, error);
}

bool SaveQmxCompoundFile(CMyKalvexDoc& doc, const std::string& path, std::string* error) {
    CMemoryStream bytes;
    if (!ArchiveBytes(doc, &bytes, error))
        return false;
    InitGsf();
    // The compound file is made in memory too, then written the one safe way.
    GsfOutput* sink = gsf_output_memory_new();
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
    if (ok) {
        const auto* compound =
            reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink)));
        const auto size = static_cast<size_t>(gsf_output_size(sink));
        ok = WriteFile(path, {compound, size}, error);
    } else {
        *error = "Error! Cannot write " + path + ".";
    }
    g_object_unref(sink);
    return ok;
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
