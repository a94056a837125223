// Checking a glTF's references and extensions and averaging its vertex colours.
#include "translators/trelix/reader/TrelixGltfCheck.h"

#include "platform/base/RetryInterrupted.h"
#include "translators/trelix/reader/TrelixJson.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>

namespace trelix {
namespace {

// Required extensions that change only what the reader leaves out anyway (textures, lights,
// material effects beyond the base colour): the geometry and base colours read without them.
const std::set<std::string> kDoneWithout = {
    "KHR_texture_transform",
    "KHR_texture_basisu",
    "EXT_texture_webp",
    "KHR_materials_unlit",
    "KHR_materials_emissive_strength",
    "KHR_materials_ior",
    "KHR_materials_specular",
    "KHR_materials_transmission",
    "KHR_materials_volume",
    "KHR_materials_clearcoat",
    "KHR_materials_sheen",
    "KHR_materials_iridescence",
    "KHR_materials_anisotropy",
    "KHR_materials_dispersion",
    "KHR_lights_punctual",
    "KHR_materials_variants",
};

constexpr uint32_t kGlbMagic = 0x46546C67; // "glTF"
// Chunk type words that SplitGlb compares with the second word of a chunk header; the JSON chunk
// must come first.
constexpr uint32_t kChunkJson = 0x4E4F534A;
constexpr uint32_t kChunkBin = 0x004E4942;
// Number("mode", kTriangles) makes a primitive without a mode count as triangles.
constexpr int kTriangles = 4; // a primitive's mode that the mesh reader reads

// Bytes a buffer's data is read from: a span of an open file, or bytes in memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual int64_t Size() const = 0;
    // `n` bytes from `offset`; false when they are not all there.
    virtual bool Read(int64_t offset, size_t n, char* out) const = 0;
    // Where offset 0 lies in the file the mesh reader reports positions in.
    int64_t keyBase = 0;
};

class FileSource final : public ByteSource {
public:
    // Takes ownership of the descriptor. Offsets given to Read are relative to `start`, so a GLB's
    // binary chunk reads as a buffer beginning at 0.
    FileSource(FileHandle file, int64_t start, int64_t size)
        : m_file(std::move(file)), m_start(start), m_size(size) {}
    int64_t Size() const override { return m_size; }
    bool Read(int64_t offset, size_t n, char* out) const override {
        // The bound is written as n > size - offset rather than offset + n > size, so the sum
        // cannot overflow. offset == size with n == 0 is allowed.
        if (offset < 0 || offset > m_size || static_cast<int64_t>(n) > m_size - offset)
            return false;
        size_t done = 0;
        // pread may return fewer bytes than asked, so it is repeated from where it stopped. It
        // leaves the descriptor's shared file offset alone.
        while (done < n) {
            const ssize_t got = kx::RetryInterrupted([&] {
                return ::pread(m_file.Get(), out + done, n - done,
                               m_start + offset + static_cast<int64_t>(done));
            });
            // Zero means the file ended early, as when it shrank after being measured. Zero or an
            // error fails the whole read.
            if (got <= 0)
                return false;
            done += static_cast<size_t>(got);
        }
        return true;
    }

private:
    FileHandle m_file;
    int64_t m_start, m_size;
};

class MemorySource final : public ByteSource {
public:
    // The bytes are moved in, as with a decoded data URI or a GLB chunk copied out of memory.
    explicit MemorySource(std::string bytes) : m_bytes(std::move(bytes)) {}
    int64_t Size() const override { return static_cast<int64_t>(m_bytes.size()); }
    bool Read(int64_t offset, size_t n, char* out) const override {
        if (offset < 0 || offset > Size() || static_cast<int64_t>(n) > Size() - offset)
            return false;
        std::memcpy(out, m_bytes.data() + offset, n);
        return true;
    }

private:
    std::string m_bytes;
};

// The caller keeps at + 4 within `bytes`. The four bytes are copied rather than cast, so no
// unaligned read occurs.
uint32_t U32At(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v; // little-endian on every machine the reader is built for
}

// Both the standard and the URL alphabet are accepted. Decoding stops at the first '=', and any
// other stray character, whitespace included, fails. Four characters give 24 bits and three bytes;
// three characters give 18 bits, two bytes and two spare bits that are dropped.
bool DecodeBase64(std::string_view text, std::string& out) {
    static const auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+' || c == '-')
            return 62;
        if (c == '/' || c == '_')
            return 63;
        return -1;
    };
    out.clear();
    out.reserve(text.size() / 4 * 3);
    uint32_t bits = 0;
    int held = 0;
    for (const char c : text) {
        if (c == '=')
            break;
        const int v = value(c);
        if (v < 0)
            return false;
        // Only the low `held` bits are still unused. Older bits shift out of the 32-bit word
        // unread, whatever the input's length.
        bits = (bits << 6) | static_cast<uint32_t>(v);
        held += 6;
        if (held >= 8) {
            held -= 8;
            out += static_cast<char>((bits >> held) & 0xFF);
        }
    }
    return true;
}

// Checks one glTF's JSON in three parts: required extensions, buffer references and image
// references. If all pass, it averages vertex colours from the buffers it opened. It reports into
// the caller's facts and messages, which it holds by reference.
class Checker {
public:
    Checker(const std::string& folder, const std::string& fileName, GltfFacts& facts,
            std::vector<std::string>& messages)
        : m_folder(folder), m_fileName(fileName), m_facts(facts), m_messages(messages) {}

    // `bin` is the GLB's binary chunk, or null.
    bool Run(const std::string& json, std::unique_ptr<ByteSource> bin) {
        JsonValue root;
        std::string error;
        if (!ParseJson(json, root, error) || !root.IsObject()) {
            m_messages.push_back("\"" + m_fileName + "\" is not a readable glTF file (" +
                                 (error.empty() ? "no JSON object" : error) + ")");
            return false;
        }
        // Each check runs whatever the previous one found, written `ok = check && ok` so the call
        // comes first. One read therefore reports every refused reference and extension.
        bool ok = Extensions(root);
        ok = Buffers(root, std::move(bin)) && ok;
        ok = Images(root) && ok;
        // Primitives needs m_buffers, which Buffers fills. It never fails the file; it only yields
        // fewer colours.
        if (ok)
            Primitives(root);
        return ok;
    }

private:
    // Null both when the key is missing and when it holds no array, so callers treat a wrong type
    // as absence.
    static const JsonValue* ArrayOf(const JsonValue& v, std::string_view key) {
        const JsonValue* a = v.Find(key);
        return a != nullptr && a->IsArray() ? a : nullptr;
    }

    bool Extensions(const JsonValue& root) {
        const JsonValue* required = ArrayOf(root, "extensionsRequired");
        if (required == nullptr)
            return true;
        std::string missing;
        int count = 0;
        // Names that are not strings or are in kDoneWithout are skipped. The rest are listed, so
        // two unknown names give "needs the extensions A, B".
        for (const JsonValue& name : required->items) {
            if (!name.IsString() || kDoneWithout.count(name.text) != 0)
                continue;
            missing += (count++ == 0 ? "" : ", ") + name.text;
        }
        if (count == 0)
            return true;
        m_messages.push_back("\"" + m_fileName + "\" needs the extension" +
                             (count > 1 ? "s " : " ") + missing + ", which the reader cannot " +
                             "decode; the file was not read");
        return false;
    }

    // A reference by URI: true when embedded or a file the reader may open; the file's
    // source in `source` when asked for.
    bool Reference(const char* what, const std::string& uri, std::unique_ptr<ByteSource>* source) {
        // A data URI is accepted without opening anything. Its bytes become a source only when
        // ";base64" appears before the first comma and the text decodes; otherwise the buffer has
        // no source and its accessors give no colours.
        static const std::string kData = "data:";
        if (uri.compare(0, kData.size(), kData) == 0) {
            if (source != nullptr) {
                const size_t comma = uri.find(',');
                std::string bytes;
                if (comma != std::string::npos &&
                    uri.rfind(";base64", comma) != std::string::npos &&
                    DecodeBase64(std::string_view(uri).substr(comma + 1), bytes))
                    *source = std::make_unique<MemorySource>(std::move(bytes));
            }
            return true;
        }
        std::string why;
        // OpenBeside refuses schemes, absolute paths and anything outside the folder, and such a
        // refusal fails the file.
        FileHandle file = OpenBeside(m_folder, uri, why);
        if (!file.IsOpen()) {
            m_messages.push_back(std::string("The ") + what + " \"" + uri + "\" of \"" +
                                 m_fileName + "\" was refused: it " + why);
            return false;
        }
        struct stat st {};
        // A buffer keeps the open file as its source, from offset 0 and as long as fstat reports.
        // Images are only checked, and their handle closes on return.
        if (source != nullptr && ::fstat(file.Get(), &st) == 0) {
            const int64_t size = static_cast<int64_t>(st.st_size);
            *source = std::make_unique<FileSource>(std::move(file), 0, size);
        }
        return true;
    }

    bool Buffers(const JsonValue& root, std::unique_ptr<ByteSource> bin) {
        const JsonValue* buffers = ArrayOf(root, "buffers");
        if (buffers == nullptr)
            return true;
        bool ok = true;
        // One slot per buffer, so an accessor's buffer index picks its source directly; a slot
        // left empty gives no colours.
        m_buffers.resize(buffers->items.size());
        for (size_t i = 0; i < buffers->items.size(); ++i) {
            const JsonValue* uri = buffers->items[i].Find("uri");
            if (uri == nullptr || !uri->IsString()) {
                // Only buffer 0 without a URI is the GLB's binary chunk; any other buffer without
                // one stays empty.
                if (i == 0 && bin)
                    m_buffers[0] = std::move(bin); // the GLB's own chunk
                continue;
            }
            ok = Reference("buffer", uri->text, &m_buffers[i]) && ok;
        }
        return ok;
    }

    bool Images(const JsonValue& root) {
        const JsonValue* images = ArrayOf(root, "images");
        if (images == nullptr)
            return true;
        bool ok = true;
        for (const JsonValue& image : images->items) {
            const JsonValue* uri = image.Find("uri");
            if (uri != nullptr && uri->IsString())
                ok = Reference("image", uri->text, nullptr) && ok;
        }
        return ok;
    }

    // An accessor's elements as the buffer holds them.
    struct Span {
        const ByteSource* source = nullptr;
        int64_t offset = 0; // of the first element in the source
        int64_t stride = 0;
        int64_t count = 0;
        int components = 0;
        int componentType = 0;
    };

    // Bytes of one component for each component type value. Any other value gives 0, which SpanOf
    // then refuses.
    static int ComponentBytes(int type) {
        switch (type) {
        case 5120:
        case 5121:
            return 1;
        case 5122:
        case 5123:
            return 2;
        case 5125:
        case 5126:
            return 4;
        default:
            return 0;
        }
    }

    // Components per element; matrix and unknown types give 0 and are refused alike.
    static int Components(const std::string& type) {
        if (type == "SCALAR")
            return 1;
        if (type == "VEC2")
            return 2;
        if (type == "VEC3")
            return 3;
        if (type == "VEC4")
            return 4;
        return 0;
    }

    // Resolves accessor `index` through its buffer view to a byte range of a loaded buffer. It
    // refuses sparse accessors, unknown types and any range not inside both the view and the
    // buffer.
    bool SpanOf(const JsonValue& root, long long index, Span& span) const {
        const JsonValue* accessors = ArrayOf(root, "accessors");
        const JsonValue* views = ArrayOf(root, "bufferViews");
        if (accessors == nullptr || views == nullptr || index < 0 ||
            index >= static_cast<long long>(accessors->items.size()))
            return false;
        const JsonValue& a = accessors->items[static_cast<size_t>(index)];
        const JsonValue* type = a.Find("type");
        const long long view = a.Index("bufferView", static_cast<long long>(views->items.size()));
        if (type == nullptr || !type->IsString() || view < 0 || a.Find("sparse") != nullptr)
            return false;
        const JsonValue& v = views->items[static_cast<size_t>(view)];
        const long long buffer = v.Index("buffer", static_cast<long long>(m_buffers.size()));
        if (buffer < 0 || !m_buffers[static_cast<size_t>(buffer)])
            return false;
        span.source = m_buffers[static_cast<size_t>(buffer)].get();
        span.components = Components(type->text);
        span.componentType = static_cast<int>(a.Number("componentType", 0));
        const int bytes = ComponentBytes(span.componentType) * span.components;
        const double count = a.Number("count", -1);
        const double accessorOffset = a.Number("byteOffset", 0);
        const double viewOffset = v.Number("byteOffset", 0);
        const double viewLength = v.Number("byteLength", -1);
        // Without byteStride the elements lie packed, one element's size apart.
        const double stride = v.Number("byteStride", bytes);
        constexpr double kMost = 1e15; // well inside int64_t, far past any file
        // Bounding every number before the casts keeps the arithmetic below inside int64_t: at
        // most 252 times 1e15, plus offsets.
        if (bytes == 0 || count < 1 || count > kMost || accessorOffset < 0 ||
            accessorOffset > kMost || viewOffset < 0 || viewOffset > kMost || viewLength < 0 ||
            viewLength > kMost || stride < bytes || stride > 252)
            return false;
        span.count = static_cast<int64_t>(count);
        span.stride = static_cast<int64_t>(stride);
        // One past the last element's last byte, measured from the view's start. A VEC3 of 4-byte
        // components (12 bytes) with count 100, stride 12 and offset 0 ends at 12 * 99 + 12 =
        // 1200, which must not exceed byteLength.
        const int64_t last =
            static_cast<int64_t>(accessorOffset) + span.stride * (span.count - 1) + bytes;
        if (last > static_cast<int64_t>(viewLength) ||
            static_cast<int64_t>(viewOffset) + static_cast<int64_t>(viewLength) >
                span.source->Size())
            return false;
        // Where the first element lies in the buffer: the view's offset plus the accessor's.
        span.offset = static_cast<int64_t>(viewOffset) + static_cast<int64_t>(accessorOffset);
        return true;
    }

    // The mean of a colour accessor's RGB; false when it cannot be read.
    static bool MeanColour(const Span& s, std::array<float, 3>& rgb) {
        // Needs at least three components; a fourth is ignored. Only three component types are
        // read: one as 4-byte floats, one as bytes scaled by 255 and one as 16-bit values scaled
        // by 65535.
        if (s.components < 3 ||
            (s.componentType != 5126 && s.componentType != 5121 && s.componentType != 5123))
            return false;
        const int bytes = ComponentBytes(s.componentType);
        double sum[3] = {0, 0, 0};
        // Reading in blocks means a large accessor never needs all its bytes in memory at once.
        constexpr int64_t kBlock = 4096; // elements read at a time
        std::vector<char> block;
        for (int64_t first = 0; first < s.count; first += kBlock) {
            const int64_t n = std::min(kBlock, s.count - first);
            // A block runs from its first element to the end of its last element, not to the last
            // stride, so no padding after the final element has to exist. 4096 elements of 4 bytes
            // at stride 16 span 4095 * 16 + 4 = 65524 bytes.
            const size_t span = static_cast<size_t>((n - 1) * s.stride + bytes * s.components);
            block.resize(span);
            if (!s.source->Read(s.offset + first * s.stride, span, block.data()))
                return false;
            for (int64_t e = 0; e < n; ++e) {
                const char* p = block.data() + e * s.stride;
                for (int c = 0; c < 3; ++c) {
                    double value = 0;
                    if (s.componentType == 5126) {
                        float f = 0;
                        std::memcpy(&f, p + c * 4, 4);
                        value = f;
                    } else if (s.componentType == 5121) {
                        value = static_cast<unsigned char>(p[c]) / 255.0;
                    } else {
                        uint16_t u = 0;
                        std::memcpy(&u, p + c * 2, 2);
                        value = u / 65535.0;
                    }
                    // NaN and out-of-range floats count as their nearest colour.
                    sum[c] += value >= 0 ? std::min(value, 1.0) : 0.0;
                }
            }
        }
        // SpanOf guarantees count >= 1, so the division is defined.
        for (int c = 0; c < 3; ++c)
            rgb[static_cast<size_t>(c)] = static_cast<float>(sum[c] / static_cast<double>(s.count));
        return true;
    }

    // Maps each coloured triangle primitive's positions, keyed by where they lie in the file and
    // how many there are, to the mean of its COLOR_0. The walker uses this to tint the face built
    // from those positions.
    void Primitives(const JsonValue& root) {
        const JsonValue* meshes = ArrayOf(root, "meshes");
        if (meshes == nullptr)
            return;
        std::set<PositionsKey> clashing;
        for (const JsonValue& mesh : meshes->items) {
            const JsonValue* primitives = ArrayOf(mesh, "primitives");
            if (primitives == nullptr)
                continue;
            for (const JsonValue& primitive : primitives->items) {
                // Other modes are counted as left out, since the mesh reader does not read them.
                if (primitive.Number("mode", kTriangles) != kTriangles) {
                    ++m_facts.primitivesLeftOut;
                    continue;
                }
                const JsonValue* attributes = primitive.Find("attributes");
                if (attributes == nullptr || attributes->Find("COLOR_0") == nullptr)
                    continue;
                // A limit passed to Index far above any real accessor count; SpanOf checks the
                // index against the accessors itself.
                constexpr long long kAny = 1LL << 40;
                Span positions, colours;
                std::array<float, 3> rgb{};
                if (!SpanOf(root, attributes->Index("POSITION", kAny), positions) ||
                    !SpanOf(root, attributes->Index("COLOR_0", kAny), colours) ||
                    !MeanColour(colours, rgb))
                    continue;
                // keyBase turns a buffer offset into a file offset. For a GLB chunk starting at
                // byte 128, a view at buffer offset 0 is keyed at 128.
                const PositionsKey key{positions.source->keyBase + positions.offset,
                                       positions.count};
                // Primitives sharing the same positions with equal colours keep one entry; with
                // different colours the key is marked.
                const auto [at, added] = m_facts.vertexColours.emplace(key, rgb);
                if (!added && at->second != rgb)
                    clashing.insert(key);
            }
        }
        // Clashing keys are erased only after all primitives, so a later primitive with that key
        // cannot add it back. Such positions get no vertex colour.
        for (const PositionsKey& key : clashing)
            m_facts.vertexColours.erase(key);
    }

    // Held by reference, so the Checker must not outlive the strings, facts and messages it was
    // built with.
    const std::string& m_folder;
    const std::string& m_fileName;
    GltfFacts& m_facts;
    std::vector<std::string>& m_messages;
    std::vector<std::unique_ptr<ByteSource>> m_buffers;
};

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A GLB's JSON and where its binary chunk lies; false when the container does not hold
// together.
bool SplitGlb(const std::string& head, int64_t fileSize, std::string& json, int64_t& binStart,
              int64_t& binSize) {
    // A 12-byte file header and an 8-byte chunk header come before the JSON, so the JSON starts at
    // byte 20 and its length is the word at byte 12.
    if (head.size() < 20 || U32At(head, 0) != kGlbMagic || U32At(head, 16) != kChunkJson)
        return false;
    const int64_t jsonSize = U32At(head, 12); // the first chunk's length
    // The JSON must lie within both the file and the bytes given. jsonSize is at most 2^32 - 1, so
    // these int64_t sums cannot overflow.
    if (20 + jsonSize > fileSize || 20 + jsonSize > static_cast<int64_t>(head.size()))
        return false;
    json = head.substr(20, static_cast<size_t>(jsonSize));
    binStart = 0;
    binSize = 0;
    // The next chunk header sits right after the JSON: with a 100-byte JSON it is at 120, and the
    // binary data starts at 128.
    const int64_t next = 20 + jsonSize;
    if (next + 8 <= static_cast<int64_t>(head.size()) &&
        U32At(head, static_cast<size_t>(next) + 4) == kChunkBin) {
        binStart = next + 8;
        // The chunk's stated length is cut to what the file holds past its start.
        binSize = std::min<int64_t>(U32At(head, static_cast<size_t>(next)), fileSize - binStart);
    }
    return true;
}

} // namespace

// For a glTF already in memory, a GLB's binary chunk is copied into a memory source; the same
// Checker then runs for both kinds.
bool CheckGltfBytes(const std::string& bytes, const std::string& folder,
                    const std::string& fileName, GltfFacts& facts,
                    std::vector<std::string>& messages) {
    Checker checker(folder, fileName, facts, messages);
    if (bytes.size() >= 4 && U32At(bytes, 0) == kGlbMagic) {
        std::string json;
        int64_t binStart = 0, binSize = 0;
        if (!SplitGlb(bytes, static_cast<int64_t>(bytes.size()), json, binStart, binSize)) {
            messages.push_back("\"" + fileName + "\" is not a readable GLB file");
            return false;
        }
        std::unique_ptr<ByteSource> bin;
        if (binSize > 0) {
            bin = std::make_unique<MemorySource>(
                bytes.substr(static_cast<size_t>(binStart), static_cast<size_t>(binSize)));
            // Keys from this chunk use file offsets, matching those the mesh reader reports.
            bin->keyBase = binStart;
        }
        return checker.Run(json, std::move(bin));
    }
    return checker.Run(bytes, nullptr);
}

// Reads from disk only what is needed. For a GLB that is the 20 header bytes, the JSON chunk and
// the next chunk's header; the binary chunk stays on disk and is read per colour accessor. A text
// glTF is read whole.
bool CheckGltf(const std::string& path, GltfFacts& facts, std::vector<std::string>& messages) {
    const std::string name = FileNameOf(path);
    std::string why;
    FileHandle file = OpenRegularFile(path, why);
    struct stat st {};
    if (!file.IsOpen() || ::fstat(file.Get(), &st) != 0) {
        messages.push_back("\"" + name + "\" cannot be opened" + (why.empty() ? "" : ": " + why));
        return false;
    }
    const int64_t size = static_cast<int64_t>(st.st_size);
    const std::string folder = RealFolderOf(path);
    Checker checker(folder, name, facts, messages);
    // A GLB's JSON chunk is read alone; its binary chunk is read where a colour lies.
    std::string head(static_cast<size_t>(std::min<int64_t>(size, 20)), '\0');
    // `whole` owns the descriptor from here on.
    FileSource whole(std::move(file), 0, size);
    if (!whole.Read(0, head.size(), head.data())) {
        messages.push_back("\"" + name + "\" cannot be read");
        return false;
    }
    if (head.size() >= 20 && U32At(head, 0) == kGlbMagic) {
        const int64_t jsonSize = U32At(head, 12);
        // Checked before the resize below, so a stated JSON length larger than the file allocates
        // nothing.
        if (20 + jsonSize > size) {
            messages.push_back("\"" + name + "\" is not a readable GLB file");
            return false;
        }
        // Room for the JSON and the 8-byte chunk header after it, which SplitGlb looks for.
        head.resize(static_cast<size_t>(20 + jsonSize + 8));
        if (!whole.Read(20, static_cast<size_t>(jsonSize), head.data() + 20))
            return false;
        // A file that ends right after its JSON has no second chunk. The header room is then
        // dropped so SplitGlb finds none.
        const bool withBin = whole.Read(20 + jsonSize, 8, head.data() + 20 + jsonSize);
        if (!withBin)
            head.resize(static_cast<size_t>(20 + jsonSize));
        std::string json;
        int64_t binStart = 0, binSize = 0;
        if (!SplitGlb(head, size, json, binStart, binSize)) {
            messages.push_back("\"" + name + "\" is not a readable GLB file");
            return false;
        }
        std::unique_ptr<ByteSource> bin;
        if (binSize > 0) {
            std::string reason;
            // Opened again because `whole` keeps the first descriptor. If this fails, the GLB's
            // own buffer has no source and its colours are skipped, while the check still runs.
            FileHandle again = OpenRegularFile(path, reason);
            if (again.IsOpen()) {
                bin = std::make_unique<FileSource>(std::move(again), binStart, binSize);
                bin->keyBase = binStart;
            }
        }
        return checker.Run(json, std::move(bin));
    }
    // Anything not starting with the GLB magic, including files under 20 bytes, is taken as JSON
    // text and read whole.
    std::string text(static_cast<size_t>(size), '\0');
    if (!whole.Read(0, text.size(), text.data())) {
        messages.push_back("\"" + name + "\" cannot be read");
        return false;
    }
    return checker.Run(text, nullptr);
}

} // namespace trelix
