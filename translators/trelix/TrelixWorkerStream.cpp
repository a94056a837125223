// Taking in the reader's stream, and the ceiling on it.
#include "translators/trelix/TrelixWorkerStream.h"

#include "translators/trelix/TrelixWire.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>

namespace trelix {

bool StreamIntake::Add(const char* data, size_t size) {
    if (m_limit > 0 && size > m_limit - std::min<uint64_t>(m_limit, m_bytes.size()))
        return false;
    m_bytes.insert(m_bytes.end(), data, data + size);
    PassProgress();
    MakeRoom();
    return true;
}

// Progress records that have arrived whole, passed on; the offset moves past them.
void StreamIntake::PassProgress() {
    if (m_offset == 0) {
        if (m_bytes.size() < kHeaderBytes)
            return;
        m_offset = kHeaderBytes;
    }
    Frame frame;
    size_t next = 0;
    while (NextFrame(m_bytes, m_offset, frame, next)) {
        m_offset = next;
        if (frame.tag != Tag::progress || m_watcher == nullptr)
            continue;
        WireCursor c(frame.payload, frame.size);
        uint8_t percent = 0;
        std::string status;
        if (c.U8(percent) && c.Str(status))
            m_watcher->Progress(percent, status);
    }
}

// Room for the whole of a large record now arriving, once its length is known: a mesh then
// lands in place instead of being copied at every doubling of the buffer (and the doubling's
// spare half never takes memory). The length is the reader's word only, so the room is asked,
// not relied on, and never more than the limit allows; untouched room costs no memory.
void StreamIntake::MakeRoom() {
    constexpr size_t kMaxRoom = size_t{1} << 31;
    constexpr size_t kLarge = size_t{1} << 20;
    if (m_offset == 0 || m_bytes.size() < m_offset + kFrameBytes)
        return;
    uint32_t length = 0;
    std::memcpy(&length, m_bytes.data() + m_offset + 1, 4);
    const size_t whole = m_offset + kFrameBytes + length;
    if (length < kLarge || length > kMaxRoom || whole <= m_bytes.capacity() ||
        (m_limit > 0 && whole > m_limit))
        return;
    // An eighth more for the small records that follow (the tree, the end).
    size_t room = whole + whole / 8;
    if (m_limit > 0)
        room = static_cast<size_t>(std::min<uint64_t>(room, m_limit));
    try {
        m_bytes.reserve(room);
    } catch (const std::bad_alloc&) {
        // The buffer grows as it comes instead.
    }
}

namespace {

namespace fs = std::filesystem;

// Records whose number does not grow with the file: the header, progress, the tree's nodes and
// names and the messages of a file of any size.
constexpr uint64_t kFixedRoom = uint64_t{64} << 20;
// Stream bytes per byte of file. A mesh file's triangle takes three bytes at the least (a glTF
// triangle of one-byte indices, an OBJ polygon's further corner) and at most 72 in the stream;
// a solid's surface of a few hundred bytes meshes into thousands of triangles and its edges
// into polylines.
constexpr uint64_t kMeshFileFactor = 64;
constexpr uint64_t kSolidFileFactor = 1024;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

uint64_t SizeOf(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return 0;
    const uintmax_t size = fs::file_size(path, error);
    return error ? 0 : static_cast<uint64_t>(size);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The JSON string that starts at `at` (its opening quote), unescaped; `at` moves past it.
// Escapes of characters beyond ASCII are kept as they are: a name that holds one is not
// found, which only makes the ceiling lower by that file.
std::string JsonString(const std::string& text, size_t& at) {
    std::string out;
    for (++at; at < text.size() && text[at] != '"'; ++at) {
        if (text[at] == '\\' && at + 1 < text.size()) {
            const char e = text[++at];
            out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else {
            out += text[at];
        }
    }
    ++at;
    return out;
}

std::string PercentDecoded(const std::string& uri) {
    std::string out;
    for (size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size() && HexValue(uri[i + 1]) >= 0 &&
            HexValue(uri[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(uri[i + 1]) * 16 + HexValue(uri[i + 2]));
            i += 2;
        } else {
            out += uri[i];
        }
    }
    return out;
}

// The sizes of the files the "uri" values of a glTF document's JSON name, relative to `folder`
// (embedded data and other schemes are in the JSON already or not read).
uint64_t UriFileBytes(const std::string& json, const fs::path& folder) {
    uint64_t total = 0;
    for (size_t at = json.find("\"uri\""); at != std::string::npos; at = json.find("\"uri\"", at)) {
        at += 5;
        while (at < json.size() && std::isspace(static_cast<unsigned char>(json[at])))
            ++at;
        if (at >= json.size() || json[at] != ':')
            continue;
        ++at;
        while (at < json.size() && std::isspace(static_cast<unsigned char>(json[at])))
            ++at;
        if (at >= json.size() || json[at] != '"')
            continue;
        const std::string uri = JsonString(json, at);
        if (uri.rfind("data:", 0) == 0 || uri.find("://") != std::string::npos)
            continue;
        total += SizeOf(folder / PercentDecoded(uri));
    }
    return total;
}

// A .glb's JSON chunk (the first, right after the 12-byte header), empty when there is none.
std::string GlbJson(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    char head[20];
    if (!in.read(head, sizeof head) || std::memcmp(head, "glTF", 4) != 0 ||
        std::memcmp(head + 16, "JSON", 4) != 0)
        return {};
    uint32_t length = 0;
    std::memcpy(&length, head + 12, 4);
    if (length > SizeOf(path))
        return {};
    std::string json(length, '\0');
    in.read(json.data(), length);
    json.resize(static_cast<size_t>(in.gcount()));
    return json;
}

} // namespace

uint64_t StreamLimit(const std::string& path, long long triangleBudget) {
    const fs::path file(path);
    const std::string extension = Lower(file.extension().string());
    uint64_t held = SizeOf(file);
    if (extension == ".gltf") {
        std::ifstream in(file, std::ios::binary);
        const std::string json{std::istreambuf_iterator<char>(in), {}};
        held += UriFileBytes(json, file.parent_path());
    } else if (extension == ".glb") {
        held += UriFileBytes(GlbJson(file), file.parent_path());
    }
    const bool solid =
        extension == ".step" || extension == ".stp" || extension == ".iges" || extension == ".igs";
    const uint64_t factor = solid ? kSolidFileFactor : kMeshFileFactor;
    const uint64_t budget = triangleBudget > 0 ? static_cast<uint64_t>(triangleBudget) : 0;
    constexpr uint64_t kMost = UINT64_MAX / 4;
    return std::min(kMost,
                    kFixedRoom + std::min(kMost / factor, held) * factor +
                        std::min(kMost / kMostBytesPerTriangle, budget) * kMostBytesPerTriangle);
}

} // namespace trelix
