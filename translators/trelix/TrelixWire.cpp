// The reader's stream: writing records and reading them back with every length checked.
#include "translators/trelix/TrelixWire.h"

#include <cstring>
#include <limits>

namespace trelix {

// A placement counts as identity only when all nine rotation entries and the translation match
// exactly; any tiny rounding residue makes it a full placement.
bool Placement::IsIdentity() const {
    static const double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        if (r[i] != kIdentity[i])
            return false;
    return t[0] == 0 && t[1] == 0 && t[2] == 0;
}

void WireWriter::Raw(const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    m_bytes.insert(m_bytes.end(), p, p + n);
}

void WireWriter::Str(std::string_view s) {
    U32(static_cast<uint32_t>(s.size()));
    Raw(s.data(), s.size());
}

void WireWriter::Col(const Colour& c) {
    U8(c.set ? 1 : 0);
    Raw(c.rgb, sizeof c.rgb);
}

// Writes the tag and a zero length as a placeholder, and returns the tag byte's offset so that
// Close can patch the length that follows it.
size_t WireWriter::Open(Tag tag) {
    const size_t frame = m_bytes.size();
    U8(static_cast<uint8_t>(tag));
    U32(0);
    return frame;
}

void WireWriter::Close(size_t frame) {
    // The payload length is whatever was written after the five frame bytes. For example, with the
    // frame opened at 100 and the buffer now at 117, the length is 12, copied over the placeholder
    // at 101.
    const uint32_t size = static_cast<uint32_t>(m_bytes.size() - frame - kFrameBytes);
    std::memcpy(m_bytes.data() + frame + 1, &size, 4);
}

void WireWriter::Header() {
    Raw(kWireMagic, 4);
    U32(kWireVersion);
}

void WireWriter::Progress(int percent, std::string_view status) {
    const size_t f = Open(Tag::progress);
    // Out-of-range values are clamped rather than rejected: 150 is sent as 100 and -3 as 0.
    U8(static_cast<uint8_t>(percent < 0 ? 0 : percent > 100 ? 100 : percent));
    Str(status);
    Close(f);
}

void WireWriter::Message(std::string_view text) {
    const size_t f = Open(Tag::message);
    Str(text);
    Close(f);
}

void WireWriter::End() {
    // The end record has an empty payload, so its length field stays 0.
    Close(Open(Tag::end));
}

void WireWriter::Node(int32_t parent, NodeKind kind, std::string_view name,
                      const Placement& placement, int32_t part) {
    const size_t f = Open(Tag::node);
    Raw(&parent, 4);
    U8(static_cast<uint8_t>(kind));
    Str(name);
    Raw(placement.r, sizeof placement.r);
    Raw(placement.t, sizeof placement.t);
    Raw(&part, 4);
    Close(f);
}

void WireWriter::BeginPart(std::string_view name, uint32_t meshCount) {
    // Only one part is open at a time: FinishPart closes the frame offset saved here.
    m_partFrame = Open(Tag::part);
    Str(name);
    U32(meshCount);
}

bool WireWriter::BeginSentPart(std::string_view name, uint32_t meshCount, size_t restBytes) {
    // The length is known in advance, so it is written now instead of being patched later. A name
    // "A" with 100 rest bytes gives 4 + 1 + 4 + 100 = 109.
    const size_t payload = 4 + name.size() + 4 + restBytes;
    if (payload > std::numeric_limits<uint32_t>::max())
        return false;
    U8(static_cast<uint8_t>(Tag::part));
    U32(static_cast<uint32_t>(payload));
    Str(name);
    U32(meshCount);
    return true;
}

void WireWriter::MeshHead(const Colour& colour, uint32_t triangles, MeshNormals normals) {
    Col(colour);
    U32(triangles);
    U8(static_cast<uint8_t>(normals));
}

void WireWriter::Mesh(const Colour& colour, const std::vector<float>& corners,
                      const std::vector<float>& normals) {
    // The triangle count is the corner floats divided by nine, so 27 floats give 3 triangles. The
    // normals are written as given, right after the corners.
    MeshHead(colour, static_cast<uint32_t>(corners.size() / 9), MeshNormals::corners);
    Raw(corners.data(), corners.size() * sizeof(float));
    Raw(normals.data(), normals.size() * sizeof(float));
}

size_t WireWriter::MeshSpace(const Colour& colour, uint32_t triangles) {
    MeshHead(colour, triangles, MeshNormals::corners);
    const size_t at = m_bytes.size();
    // The room is zero-filled, and a triangle takes 18 floats, or 72 bytes, so 1000 triangles add
    // 72000 bytes. Growing may move the buffer, so only the returned offset stays valid.
    m_bytes.resize(at +
                   size_t{triangles} * FloatsPerTriangle(MeshNormals::corners) * sizeof(float));
    return at;
}

void WireWriter::Polylines(const std::vector<std::vector<float>>& lines) {
    U32(static_cast<uint32_t>(lines.size()));
    for (const std::vector<float>& line : lines) {
        // Each polyline's count is in points, three floats each.
        U32(static_cast<uint32_t>(line.size() / 3));
        Raw(line.data(), line.size() * sizeof(float));
    }
}

void WireWriter::PointSets(const std::vector<std::vector<float>>& sets) {
    Polylines(sets); // the same layout: a count, then each set's points
}

void WireWriter::FinishPart() {
    Close(m_partFrame);
}

bool WireCursor::U8(uint8_t& v) {
    if (Left() < 1)
        return false;
    v = static_cast<uint8_t>(*m_p++);
    return true;
}

bool WireCursor::U32(uint32_t& v) {
    if (Left() < 4)
        return false;
    std::memcpy(&v, m_p, 4);
    m_p += 4;
    return true;
}

bool WireCursor::I32(int32_t& v) {
    if (Left() < 4)
        return false;
    std::memcpy(&v, m_p, 4);
    m_p += 4;
    return true;
}

bool WireCursor::Str(std::string& s) {
    uint32_t n = 0;
    // On a short string the count has already been consumed, so the cursor is left past it.
    if (!U32(n) || Left() < n)
        return false;
    s.assign(m_p, n);
    m_p += n;
    return true;
}

bool WireCursor::Col(Colour& c) {
    uint8_t flag = 0;
    if (!U8(flag) || !F32s(c.rgb, 3))
        return false;
    // Any nonzero flag byte counts as set, and nothing is stored in `c` unless all three floats
    // were read.
    c.set = flag != 0;
    return true;
}

bool WireCursor::F64s(double* out, size_t n) {
    // Dividing what is left, instead of multiplying `n`, keeps a huge count from the stream from
    // overflowing. With 20 bytes left and n = 3, 20 / 8 = 2 < 3 fails.
    if (Left() / sizeof(double) < n)
        return false;
    std::memcpy(out, m_p, n * sizeof(double));
    m_p += n * sizeof(double);
    return true;
}

bool WireCursor::F32s(float* out, size_t n) {
    if (Left() / sizeof(float) < n)
        return false;
    std::memcpy(out, m_p, n * sizeof(float));
    m_p += n * sizeof(float);
    return true;
}

bool WireCursor::SkipF32s(size_t n) {
    if (Left() / sizeof(float) < n)
        return false;
    m_p += n * sizeof(float);
    return true;
}

bool NextFrame(const std::vector<char>& bytes, size_t offset, Frame& frame, size_t& next) {
    // The offset is checked first so that the subtraction cannot wrap.
    if (offset > bytes.size() || bytes.size() - offset < kFrameBytes)
        return false;
    uint32_t size = 0;
    std::memcpy(&size, bytes.data() + offset + 1, 4);
    // The length is compared against what remains rather than added to the offset, so a length
    // near 4 GiB cannot overflow. With 12 bytes, offset 0 and length 10, 7 < 10 fails until more
    // bytes arrive.
    if (bytes.size() - offset - kFrameBytes < size)
        return false;
    // The tag byte is not checked here, so unknown tags reach the caller as they are.
    frame.tag = static_cast<Tag>(static_cast<uint8_t>(bytes[offset]));
    frame.payload = bytes.data() + offset + kFrameBytes;
    frame.size = size;
    next = offset + kFrameBytes + size;
    return true;
}

bool HasHeader(const std::vector<char>& bytes) {
    if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kWireMagic, 4) != 0)
        return false;
    uint32_t version = 0;
    std::memcpy(&version, bytes.data() + 4, 4);
    // The version is read in host order, and any other version rejects the stream.
    return version == kWireVersion;
}

} // namespace trelix
