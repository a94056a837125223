// Compound files through libgsf.
#include "platform/archive/CompoundFile.h"

#include "platform/archive/ArchiveException.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>

#include <unistd.h>

namespace kx {

namespace {

constexpr unsigned char kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

void InitGsf() {
    static const bool initialised = (gsf_init(), true);
    (void)initialised;
}

// Hands back the GError's message, or `fallback` when there is none, and frees the error, so
// callers pass a GError they will not touch again.
std::string TakeError(GError* error, const char* fallback) {
    std::string text = error && error->message ? error->message : fallback;
    if (error)
        g_error_free(error);
    return text;
}

// Splits at every '/', keeping empty parts: "Obj1/Contents" gives {"Obj1", "Contents"}, "a//b"
// gives {"a", "", "b"}, and "" gives {""}. The loop ends on the part after the last slash, where
// find answers npos and substr takes the rest.
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash - start));
        if (slash == std::string::npos)
            return parts;
        start = slash + 1;
    }
}

// A GsfInput read as an archive stream; holds its own reference.
class GsfInputStream : public CArchiveStream {
public:
    explicit GsfInputStream(GsfInput* input) : input_(input) {}
    ~GsfInputStream() override { g_object_unref(input_); }
    GsfInputStream(const GsfInputStream&) = delete;
    GsfInputStream& operator=(const GsfInputStream&) = delete;
    // Clamps `n` to what is left in the input, so a read past the end returns only what remains,
    // and 0 at the end or on a failed read.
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

// The child at `path` below `root`, with a reference the caller drops; null when none.
GsfInput* ChildAt(GsfInfile* root, const std::string& path) {
    if (!root)
        return nullptr;
    // Takes a reference on the root as well, so each step can drop `current` the same way
    // whichever node it is.
    GsfInput* current = GSF_INPUT(g_object_ref(root));
    if (path.empty())
        return current;
    for (const std::string& name : SplitPath(path)) {
        // An empty part ("a//b") or a step below a node that is not an infile ends the walk with
        // null.
        GsfInput* next = GSF_IS_INFILE(current) && !name.empty()
                             ? gsf_infile_child_by_name(GSF_INFILE(current), name.c_str())
                             : nullptr;
        g_object_unref(current);
        if (!next)
            return nullptr;
        current = next;
    }
    return current;
}

} // namespace

// A missing or unreadable file, or one shorter than eight bytes, leaves gcount below eight and
// answers false.
bool HasCompoundSignature(const std::string& path) {
    unsigned char head[8] = {};
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(head), sizeof head);
    return in.gcount() == sizeof head && std::memcmp(head, kCompoundSignature, sizeof head) == 0;
}

namespace {

// A stream of the file to make: its path and what writes its bytes into the child made for it.
struct StreamWriter {
    std::string path;
    std::function<bool(GsfOutput* out)> write;
};

// The compound file of `streams`, in their order, written into `sink` and closed; false with
// the reason when a path is empty or names a storage and a stream at once, or a write fails.
bool WriteCompound(GsfOutput* sink, const std::vector<StreamWriter>& streams, std::string* error) {
    // Storages by path, so each is made once; a stream's name may not be a storage's too.
    std::map<std::string, bool> isStorage;
    // Checks every path before anything is written, so bad input makes no output at all. For
    // "Obj1/A" and "Obj1/B", "Obj1" is recorded as a storage twice, which is allowed. "Obj1"
    // alongside "Obj1/A" fails because the kinds differ, and "A" given twice fails because a
    // stream may not repeat.
    for (const StreamWriter& stream : streams) {
        const std::vector<std::string> parts = SplitPath(stream.path);
        std::string prefix;
        for (size_t i = 0; i < parts.size(); ++i) {
            if (parts[i].empty()) {
                *error = "the stream name \"" + stream.path + "\" has an empty part";
                return false;
            }
            prefix += (i ? "/" : "") + parts[i];
            const bool storage = i + 1 < parts.size();
            const auto [it, added] = isStorage.emplace(prefix, storage);
            if (!added && (it->second != storage || !storage)) {
                *error = "\"" + prefix + "\" is named twice in the compound file";
                return false;
            }
        }
    }
    GsfOutfile* root = gsf_outfile_msole_new(sink);
    // Maps each storage path to its outfile, with "" as the root. A stream's parent is found by
    // the path of its storages.
    std::map<std::string, GsfOutfile*> storages{{"", root}};
    bool ok = true;
    for (const StreamWriter& stream : streams) {
        const std::vector<std::string> parts = SplitPath(stream.path);
        std::string parentPath;
        // Walks each storage part of the path and makes any storage not yet in the map inside its
        // parent. `parentPath` then names the storage that will hold the stream.
        for (size_t i = 0; ok && i + 1 < parts.size(); ++i) {
            const std::string path = parentPath + (i ? "/" : "") + parts[i];
            if (!storages.count(path)) {
                GsfOutput* child =
                    gsf_outfile_new_child(storages[parentPath], parts[i].c_str(), TRUE);
                ok = child != nullptr;
                if (ok)
                    storages[path] = GSF_OUTFILE(child);
            }
            parentPath = path;
        }
        GsfOutput* out =
            ok ? gsf_outfile_new_child(storages[parentPath], parts.back().c_str(), FALSE) : nullptr;
        ok = out != nullptr;
        if (ok) {
            ok = stream.write(out);
            // Closes the child even after a failed write, so each made child is closed and
            // released.
            ok = gsf_output_close(out) && ok;
            g_object_unref(out);
        }
        // On the first failure, the remaining streams are skipped, but the closing below still
        // runs for every storage made so far.
        if (!ok)
            break;
    }
    // Inner storages close before the ones holding them (longer paths first), the root last.
    for (auto it = storages.rbegin(); it != storages.rend(); ++it) {
        if (it->first.empty())
            continue;
        ok = gsf_output_close(GSF_OUTPUT(it->second)) && ok;
        g_object_unref(it->second);
    }
    ok = gsf_output_close(GSF_OUTPUT(root)) && ok;
    g_object_unref(root);
    // Closes the sink here unless it is already closed, so a sink closed earlier is not closed a
    // second time.
    ok = (gsf_output_is_closed(sink) || gsf_output_close(sink)) && ok;
    // Any failure above ends in this one message.
    if (!ok)
        *error = "the compound file cannot be made";
    return ok;
}

} // namespace

bool MakeCompoundFile(const std::vector<CompoundStream>& streams, std::string* file,
                      std::string* error) {
    InitGsf();
    std::vector<StreamWriter> writers;
    for (const CompoundStream& stream : streams) {
        // The lambda holds the caller's string_view, so the bytes must stay valid only for the
        // span of this call. An empty stream writes nothing and counts as written.
        writers.push_back({stream.path, [bytes = stream.bytes](GsfOutput* out) {
                               return bytes.empty() ||
                                      gsf_output_write(
                                          out, bytes.size(),
                                          reinterpret_cast<const guint8*>(bytes.data()));
                           }});
    }
    GsfOutput* sink = gsf_output_memory_new();
    const bool ok = WriteCompound(sink, writers, error);
    if (ok) {
        const auto* bytes =
            reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink)));
        // The bytes are copied out before the memory output is released below.
        file->assign(bytes, static_cast<size_t>(gsf_output_size(sink)));
    }
    g_object_unref(sink);
    return ok;
}

int WriteCompoundFile(int fd, const std::vector<CompoundSource>& streams, std::string* error) {
    InitGsf();
    // Works on a duplicate of `fd`, so closing the FILE later leaves the caller's descriptor open
    // at its new position.
    const int own = dup(fd);
    FILE* file = own < 0 ? nullptr : fdopen(own, "wb");
    if (file == nullptr) {
        // Reads errno at once, before close() can change it.
        const int err = errno;
        if (own >= 0)
            close(own);
        *error = std::strerror(err);
        return err;
    }
    // A failed write of the file is told by its errno, kept as it happens.
    int failure = 0;
    std::vector<StreamWriter> writers;
    for (const CompoundSource& stream : streams) {
        // The lambda refers to `stream` and `failure`, which outlive it because the writers are
        // used only within this call.
        writers.push_back({stream.path, [&stream, &failure, file](GsfOutput* out) {
                               constexpr size_t kRun = size_t{1} << 20;
                               // The buffer holds at most one run of 1 MiB. A 2.5 MiB stream is
                               // read and written as 1, 1 and 0.5 MiB, and a stream of size 0
                               // takes no buffer and no loop.
                               std::vector<guint8> run(std::min<uint64_t>(stream.size, kRun));
                               for (uint64_t done = 0; done < stream.size;) {
                                   const size_t n = static_cast<size_t>(
                                       std::min<uint64_t>(kRun, stream.size - done));
                                   // A source that cannot hand over its bytes leaves `failure` at
                                   // 0, which ends as EIO.
                                   if (!stream.read(run.data(), n))
                                       return false;
                                   if (!gsf_output_write(out, n, run.data())) {
                                       // Keeps errno only when the FILE records an error, and
                                       // otherwise falls back to EIO.
                                       failure = ferror(file) && errno != 0 ? errno : EIO;
                                       return false;
                                   }
                                   done += n;
                               }
                               return true;
                           }});
    }
    // The FILE goes to the sink, which is told not to keep it open.
    GsfOutput* sink = gsf_output_stdio_new_FILE("compound file", file, FALSE);
    if (sink == nullptr) {
        // With no sink, the FILE is closed here, and the duplicate descriptor closes with it.
        fclose(file);
        *error = "the compound file cannot be made";
        return EIO;
    }
    const bool ok = WriteCompound(sink, writers, error);
    g_object_unref(sink);
    if (ok)
        return 0;
    return failure != 0 ? failure : EIO;
}

CompoundFileReader::~CompoundFileReader() {
    if (m_root)
        g_object_unref(m_root);
}

// Drops any file already open first, so a failed Open leaves the reader with no file.
bool CompoundFileReader::Open(const std::string& path, std::string* error) {
    InitGsf();
    if (m_root) {
        g_object_unref(m_root);
        m_root = nullptr;
    }
    GError* gerror = nullptr;
    GsfInput* input = gsf_input_stdio_new(path.c_str(), &gerror);
    if (!input) {
        *error = TakeError(gerror, "cannot read");
        return false;
    }
    GsfInfile* root = gsf_infile_msole_new(input, &gerror);
    // The reference from gsf_input_stdio_new is dropped here on either outcome, and only `root` is
    // kept.
    g_object_unref(input);
    if (!root) {
        *error = TakeError(gerror, "not a valid compound file");
        return false;
    }
    m_root = root;
    return true;
}

std::vector<std::string> CompoundFileReader::Children(const std::string& storage) const {
    std::vector<std::string> names;
    // With no file open, ChildAt answers null and the list is empty. A path naming a stream also
    // gives an empty list, because only infiles are asked for children.
    GsfInput* node = ChildAt(static_cast<GsfInfile*>(m_root), storage);
    if (!node)
        return names;
    if (GSF_IS_INFILE(node)) {
        const int count = gsf_infile_num_children(GSF_INFILE(node));
        for (int i = 0; i < count; ++i)
            if (const char* name = gsf_infile_name_by_index(GSF_INFILE(node), i))
                names.emplace_back(name);
    }
    g_object_unref(node);
    return names;
}

std::unique_ptr<CArchiveStream> CompoundFileReader::OpenStream(const std::string& path) const {
    // An empty path is refused, since ChildAt would answer the root itself.
    GsfInput* node = path.empty() ? nullptr : ChildAt(static_cast<GsfInfile*>(m_root), path);
    if (!node)
        return nullptr;
    // A storage is no stream.
    if (GSF_IS_INFILE(node) && gsf_infile_num_children(GSF_INFILE(node)) >= 0) {
        g_object_unref(node);
        return nullptr;
    }
    // The node's reference passes to the stream, which releases it when destroyed.
    return std::make_unique<GsfInputStream>(node);
}

bool CompoundFileReader::ReadStream(const std::string& path, size_t limit, std::string* bytes,
                                    std::string* error) const {
    const std::unique_ptr<CArchiveStream> stream = OpenStream(path);
    if (!stream) {
        *error = "the file holds no stream \"" + path + "\"";
        return false;
    }
    const uint64_t size = stream->Remaining();
    // The size is checked before anything is allocated: a 5000-byte stream with a limit of 4096
    // fails here, and `bytes` is left as it was.
    if (size > limit) {
        *error = "the stream \"" + path + "\" holds " + std::to_string(size) +
                 " bytes, more than " + std::to_string(limit);
        return false;
    }
    bytes->assign(static_cast<size_t>(size), '\0');
    // An empty stream skips the read and answers an empty string.
    if (size && stream->Read(bytes->data(), bytes->size()) != bytes->size()) {
        *error = "the stream \"" + path + "\" cannot be read";
        return false;
    }
    return true;
}

} // namespace kx
