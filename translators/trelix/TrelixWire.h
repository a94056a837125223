// The stream the reader program writes to the plug-in over a pipe: a header, then framed
// records, each a one-byte tag, a 32-bit payload length and the payload. Numbers are in the
// host's byte order (both ends are the same build on the same machine).
//
//   header   "TRLX", u32 version
//   progress u8 percent (0 to 100), string status
//   part     string name, u32 meshes { colour, u32 triangles, u8 normals, f32[9 x triangles]
//            corners, and with normals 1, f32[9 x triangles] normals (with 0 each triangle
//            takes its face normal at its corners) }, u32 polylines { u32 points,
//            f32[3 x points] }, and optionally (the record may end before it) u32 point sets
//            { u32 points, f32[3 x points] }
//   node     i32 parent (an earlier node; -1: the top), u8 kind (0 assembly, 1 instance),
//            string name, f64[12] placement (rows of the 3x3 rotation, then the translation,
//            millimetres; a point p goes to R p + t), i32 part (an earlier part; instances only)
//   message  string: something the reader could not read or left out
//   end      nothing: the reader finished; a stream without it is incomplete
//
// A string is a u32 byte count and UTF-8 bytes; a colour is a u8 flag (0: none) and f32 r, g, b
// in 0..1. Corners run counter-clockwise seen from outside; a triangle's normals are per corner.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trelix {

constexpr char kWireMagic[4] = {'T', 'R', 'L', 'X'};
constexpr uint32_t kWireVersion = 2;
constexpr size_t kHeaderBytes = 8;
constexpr size_t kFrameBytes = 5;

enum class Tag : uint8_t { progress = 1, part = 2, node = 3, message = 4, end = 5 };
enum class NodeKind : uint8_t { assembly = 0, instance = 1 };
// Where a mesh's corner normals come from: its record (after the corners) or each triangle's
// face, worked out by the receiver (a mesh without normals of its own, half the bytes).
enum class MeshNormals : uint8_t { face = 0, corners = 1 };
// Floats a triangle takes in a mesh of each kind.
constexpr size_t FloatsPerTriangle(MeshNormals normals) {
    return normals == MeshNormals::corners ? 18 : 9;
}

struct Colour {
    bool set = false;
    float rgb[3] = {0, 0, 0};
};

// A placement as the node record holds it: r row by row, then t.
struct Placement {
    double r[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double t[3] = {0, 0, 0};
    bool IsIdentity() const;
};

// Appends records to a byte buffer.
class WireWriter {
public:
    void Header();
    void Progress(int percent, std::string_view status);
    void Message(std::string_view text);
    void End();
    void Node(int32_t parent, NodeKind kind, std::string_view name, const Placement& placement,
              int32_t part);
    // A part record is written in pieces: Begin, its meshes, its polylines, its point sets (when
    // it has any), Finish.
    void BeginPart(std::string_view name, uint32_t meshCount);
    // A part record whose meshes and polylines (`restBytes` of them) are sent after these
    // bytes, without FinishPart; false, writing nothing, when the frame cannot carry them.
    bool BeginSentPart(std::string_view name, uint32_t meshCount, size_t restBytes);
    // A mesh's head alone; its corners (and normals) follow.
    void MeshHead(const Colour& colour, uint32_t triangles, MeshNormals normals);
    static constexpr size_t kMeshHeadBytes = 18;
    void Mesh(const Colour& colour, const std::vector<float>& corners,
              const std::vector<float>& normals);
    // A mesh of `triangles` whose corners and normals are filled in afterwards, in place: the
    // offset of its corners in Bytes() (the normals follow them). Reserve the room first when
    // several are laid out, so filling them in moves nothing.
    size_t MeshSpace(const Colour& colour, uint32_t triangles);
    void Reserve(size_t moreBytes) { m_bytes.reserve(m_bytes.size() + moreBytes); }
    void Polylines(const std::vector<std::vector<float>>& lines);
    // Loose points, after the polylines; a part without them may leave them out.
    void PointSets(const std::vector<std::vector<float>>& sets);
    void FinishPart();

    std::vector<char>& Bytes() { return m_bytes; }

private:
    size_t Open(Tag tag);
    void Close(size_t frame);
    void U8(uint8_t v) { m_bytes.push_back(static_cast<char>(v)); }
    void Raw(const void* data, size_t n);
    void U32(uint32_t v) { Raw(&v, 4); }
    void Str(std::string_view s);
    void Col(const Colour& c);

    std::vector<char> m_bytes;
    size_t m_partFrame = 0;
};

// Reads the fields of one record's payload, each checked against what remains.
class WireCursor {
public:
    WireCursor(const char* data, size_t size) : m_p(data), m_end(data + size) {}
    bool U8(uint8_t& v);
    bool U32(uint32_t& v);
    bool I32(int32_t& v);
    bool Str(std::string& s);
    bool Col(Colour& c);
    bool F64s(double* out, size_t n);
    bool F32s(float* out, size_t n);
    // Steps over n floats; false when fewer remain.
    bool SkipF32s(size_t n);
    bool AtEnd() const { return m_p == m_end; }
    // Where the next value starts.
    const char* Here() const { return m_p; }
    size_t Left() const { return static_cast<size_t>(m_end - m_p); }

private:
    const char* m_p;
    const char* m_end;
};

// One framed record inside a buffer.
struct Frame {
    Tag tag = Tag::end;
    const char* payload = nullptr;
    size_t size = 0;
};

// The frame that starts at `offset`: false when the buffer holds less than the whole frame
// (more bytes may come).
bool NextFrame(const std::vector<char>& bytes, size_t offset, Frame& frame, size_t& next);

// Whether the buffer starts with this version's header.
bool HasHeader(const std::vector<char>& bytes);

} // namespace trelix
