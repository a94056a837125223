// Sending a binary STL's triangles as they are read.
#include "translators/trelix/reader/TrelixStlStream.h"

#include "translators/trelix/TrelixWire.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace trelix {
namespace {

// Eighty header bytes and then the u32 triangle count, which ProbeBinaryStl reads at offset 80.
constexpr size_t kHeadBytes = 84;
// Twelve bytes of normal, 36 of corners and a 2-byte attribute; only the 36 corner bytes are sent.
constexpr size_t kFacetBytes = 50;
constexpr size_t kCornerOffset = 12; // the facet's stored normal comes first
constexpr size_t kCornerBytes = 36;
// Triangles read and sent at a time: small enough that the receiver starts at once and the
// pieces stay in the caches, large enough that the calls cost nothing.
constexpr size_t kBatch = 16384;

// Closes the file on every return path of both functions, the early failures included.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Built from single bytes, so the result is the same on any host's byte order; for example the
// bytes 10 00 00 00 give 16.
uint32_t LittleU32(const unsigned char* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

} // namespace

bool ProbeBinaryStl(const std::string& path, BinaryStlSize& out) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return false;
    unsigned char head[kHeadBytes];
    if (std::fread(head, 1, kHeadBytes, file.get()) != kHeadBytes ||
        std::fseek(file.get(), 0, SEEK_END) != 0)
        return false;
    const long size = std::ftell(file.get());
    const uint32_t count = LittleU32(head + 80);
    const unsigned long long whole =
        kHeadBytes + static_cast<unsigned long long>(count) * kFacetBytes;
    // A file longer than its count allows is refused, so trailing bytes and several solids go
    // elsewhere; for example, count 2 gives 184 bytes, so a 200-byte file is refused.
    if (size < 0 || static_cast<unsigned long long>(size) > whole)
        return false;
    if (static_cast<unsigned long long>(size) < whole && std::memcmp(head, "solid", 5) == 0)
        return false;
    out.counted = count;
    // Floors away a partly held facet: 84 + 100*50 + 17 bytes gives 100.
    out.held =
        static_cast<uint32_t>((static_cast<unsigned long long>(size) - kHeadBytes) / kFacetBytes);
    return true;
}

StlSent SendBinaryStl(const std::string& path, uint32_t triangles, const std::string& name,
                      const std::function<void(const char*, size_t)>& write) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file || std::fseek(file.get(), kHeadBytes, SEEK_SET) != 0)
        return StlSent::nothing;
    const size_t cornerBytes = size_t{triangles} * kCornerBytes;
    WireWriter head;
    // The mesh, then no polylines.
    if (!head.BeginSentPart(name, 1, WireWriter::kMeshHeadBytes + cornerBytes + 4))
        return StlSent::tooMany;
    head.MeshHead(Colour{}, triangles, MeshNormals::face);
    write(head.Bytes().data(), head.Bytes().size());

    std::vector<unsigned char> facets(kBatch * kFacetBytes);
    std::vector<char> corners(kBatch * kCornerBytes);
    static_assert(sizeof(float) == 4, "the file's and the stream's floats are 32-bit");
    // Batches of at most kBatch: 40000 triangles go as 16384, 16384 and 7232.
    for (uint32_t done = 0; done < triangles;) {
        const size_t n = std::min<size_t>(kBatch, triangles - done);
        // Earlier batches have already gone through `write`, so the receiver holds an unfinished
        // part record.
        if (std::fread(facets.data(), kFacetBytes, n, file.get()) != n)
            return StlSent::cutShort;
        // Packs each facet's corners back to back, leaving out the normal and the attribute.
        for (size_t i = 0; i < n; ++i)
            std::memcpy(corners.data() + i * kCornerBytes,
                        facets.data() + i * kFacetBytes + kCornerOffset, kCornerBytes);
        // The file is little-endian, the stream in the host's order.
        if constexpr (std::endian::native == std::endian::big)
            for (size_t at = 0; at < n * kCornerBytes; at += 4)
                std::reverse(corners.data() + at, corners.data() + at + 4);
        write(corners.data(), n * kCornerBytes);
        done += static_cast<uint32_t>(n);
    }
    WireWriter tail;
    tail.Polylines({});
    tail.Node(-1, NodeKind::instance, name, Placement{}, 0);
    write(tail.Bytes().data(), tail.Bytes().size());
    return StlSent::whole;
}

} // namespace trelix
