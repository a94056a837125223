// A mesh's triangle strips: the strip buffer built from the triangle list, the neighbour links
// and the corner normals, and its drawing. A large mesh builds its strips on a thread of its
// own while its first frames draw the triangles as they are, with the same corner normals.
#include "scenegraph/elements/ZelTriMesh.h"

#include "scenegraph/elements/ZelGlBuffers.h"
#include "scenegraph/elements/ZelGlHelpers.h"
#include "scenegraph/elements/ZelStripJob.h"
#include "scenegraph/elements/ZelStripWalk.h"
#include "scenegraph/elements/ZelTriMeshDetail.h"
#include "scenegraph/geometry/ZelGlobals.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

using namespace ZelTriMeshDetail;
using ZelStripWalk::kStripAngle;

namespace {

constexpr uint8_t kEdgeBits =
    ZelTriangle::kSmoothEdge0 | (ZelTriangle::kSmoothEdge0 << 1) | (ZelTriangle::kSmoothEdge0 << 2);

// The edge bits of every triangle by the angle in force, as EdgeFlags would set them, with the
// visited and link marks cleared; the bits found before go to `kept`. Each triangle decides its
// own edges, which gives what deciding each edge once for both sides gives as long as every
// link is answered by one link back; false, with nothing changed, when one is not.
bool ClassifyInSlices(ZelTriangleSpan triangles, std::vector<uint8_t>& kept) {
    std::vector<uint8_t> classified(triangles.size());
    std::atomic<bool> irregular{false};
    InSlices(triangles.size(), [&](size_t from, size_t to) {
        for (size_t i = from; i < to && !irregular.load(std::memory_order_relaxed); ++i) {
            const ZelTriangle* t = triangles[i];
            // An edge without a neighbour keeps its bit, as EdgeFlags leaves it.
            uint8_t bits = t->flags & kEdgeBits;
            for (int e = 0; e < 3; ++e) {
                const ZelTriangle* n = t->Neighbour(e);
                if (n == nullptr) {
                    continue;
                }
                const int smooth = t->SmoothAcross(e, n);
                if (smooth < 0 || t->NeighbourIndexOf(n) != e) {
                    irregular.store(true, std::memory_order_relaxed);
                    break;
                }
                const auto bit = static_cast<uint8_t>(ZelTriangle::kSmoothEdge0 << e);
                bits = static_cast<uint8_t>(smooth == 1 ? bits | bit : bits & ~bit);
            }
            classified[i] = bits;
        }
    });
    if (irregular) {
        return false;
    }
    InSlices(triangles.size(), [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            ZelTriangle* t = triangles[i];
            kept[i] = t->flags & kEdgeBits;
            t->flags = static_cast<uint8_t>(
                (t->flags & ~(kEdgeBits | ZelTriangle::kVisited | ZelTriangle::kLinkMark)) |
                classified[i]);
        }
    });
    return true;
}

// The mesh's own triangles as the strip walk reads them, their flag bits serving as its marks
// and their edge bits (classified by the strip angle) as its smoothness.
class TriangleGraph {
public:
    using Node = ZelTriangle*;
    static constexpr Node kNone = nullptr;

    explicit TriangleGraph(ZelTriangleSpan triangles) : m_triangles(triangles) {}
    Node At(size_t i) const { return m_triangles[i]; }
    static const ZelTriangle* Triangle(Node t) { return t; }
    static Node Neighbour(Node t, int m) { return t->Neighbour(m); }
    static bool Smooth(Node t, int m) { return t->IsSmoothEdge(m) != 0; }
    static int32_t Corner(Node t, int c) { return t->v[c]; }
    static int IndexOf(Node c, Node p) { return c->NeighbourIndexOf(p); }
    static bool Visited(Node t) { return t->IsVisited(); }
    static void Visit(Node t) { t->SetFlag(ZelTriangle::kVisited); }
    static bool Linked(Node t) { return (t->flags & ZelTriangle::kLinkMark) != 0; }
    static void Link(Node t) { t->SetFlag(ZelTriangle::kLinkMark); }
    static void Unlink(Node t) { t->ClearFlag(ZelTriangle::kLinkMark); }

private:
    ZelTriangleSpan m_triangles;
};

} // namespace

void ZelStripWalk::ToDrawArrays(const std::vector<float>& buffer, std::vector<float>& entries,
                                std::vector<int32_t>& first, std::vector<int32_t>& count) {
    const size_t n = ToStripList(buffer, first, count);
    entries.resize(6 * n);
    CopyEntries(buffer, n, entries.data());
}

size_t ZelStripWalk::ToStripList(const std::vector<float>& buffer, std::vector<int32_t>& first,
                                 std::vector<int32_t>& count) {
    first.clear();
    count.clear();
    size_t entries = 0;
    size_t p = 0;
    while (p < buffer.size()) {
        const float n = std::ceil(buffer[p]);
        const size_t size = n > 0.0f ? static_cast<size_t>(n) : 0;
        if (size == 0 || p + 1 + 6 * size > buffer.size()) {
            break;
        }
        first.push_back(static_cast<int32_t>(entries));
        count.push_back(static_cast<int32_t>(size));
        entries += size;
        p += 1 + 6 * size;
    }
    return entries;
}

void ZelStripWalk::CopyEntries(const std::vector<float>& buffer, size_t entries, float* out) {
    size_t p = 0;
    while (entries > 0 && p < buffer.size()) {
        const size_t size = std::min(static_cast<size_t>(std::ceil(buffer[p])), entries);
        std::memcpy(out, buffer.data() + p + 1, 6 * size * sizeof(float));
        out += 6 * size;
        entries -= size;
        p += 1 + 6 * size;
    }
}

void ZelTriMesh::BuildStrips() {
    if (m_stripJob) {
        // The build under way is of the mesh as it is now: it gives what building now would.
        TakeStrips();
        return;
    }
    m_drawCache.reset();
    BuildStripsOnTriangles();
}

void ZelTriMesh::BuildStripsOnTriangles() {
    ZelTriangleSpan triangles = TrianglesInOrder();
    if (triangles.empty()) {
        return;
    }
    // Messages of the build wait until the mesh is whole again.
    ZelDeferredMessages deferred;
    const bool normalsWereValid = normalsValid != 0;
    const bool anglesWereValid = m_anglesValid;
    ComputeSmoothNormals();

    // The build classifies the edges by its own 2 degrees; the mesh's edge bits are kept aside
    // and put back afterwards, so the build leaves them exactly as it found them.
    std::vector<uint8_t> edgeBits(triangles.size());
    {
        const ZelScopedTolerances stripAngle(zelPointTolerance, kStripAngle);
        if (!ClassifyInSlices(triangles, edgeBits)) {
            for (size_t i = 0; i < triangles.size(); ++i) {
                edgeBits[i] = triangles[i]->flags & kEdgeBits;
            }
            EdgeFlags(triangles);
            ClearFlags(triangles, ZelTriangle::kVisited | ZelTriangle::kLinkMark);
        }
    }

    TriangleGraph graph(triangles);
    ZelStripWalk::Writer out(stripBuffer, triangles.size(), vertexArray);
    const bool failed =
        ZelStripWalk::WalkStrips(out, graph, triangles.size(), [] { return false; });
    if (failed) {
        // Strips built over links that disagree cannot be trusted to keep every winding: such
        // a mesh is drawn one triangle at a time instead.
        ZelStripWalk::Writer lone(stripBuffer, triangles.size(), vertexArray);
        ZelStripWalk::WriteLoneStrips(lone, graph, triangles.size());
    }

    InSlices(triangles.size(), [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            ZelTriangle* t = triangles[i];
            t->flags = static_cast<uint8_t>(
                (t->flags & ~(kEdgeBits | ZelTriangle::kVisited | ZelTriangle::kLinkMark)) |
                edgeBits[i]);
        }
    });
    if (normalsWereValid && anglesWereValid) {
        // Neither the normals nor the edge bits changed.
        m_anglesValid = true;
    }
    stripsValid = 1;
    if (failed) {
        ReportStripError();
    }
}

void ZelTriMesh::ReportStripError() {
    if (!m_stripErrorReported) {
        m_stripErrorReported = true;
        ZelShowMessage("Error in building strips");
    }
}

void ZelTriMesh::StartStripBuild() {
    // The normals are smoothed here, as a build on the triangles smooths them: the triangles
    // drawn until the strips are ready show the same corner normals.
    const bool anglesWereValid = normalsValid != 0 && m_anglesValid;
    ComputeSmoothNormals();
    if (anglesWereValid) {
        m_anglesValid = true;
    }
    // What drawing kept was made from the mesh before the change that invalidated the strips.
    m_drawCache.reset();
    try {
        m_stripJob = std::make_unique<ZelStripJob>(*this);
    } catch (const std::system_error&) {
        // No thread to build on: built now.
        BuildStrips();
    }
}

void ZelTriMesh::StopStripBuild() {
    m_stripJob.reset();
}

void ZelTriMesh::TakeStrips() {
    const std::unique_ptr<ZelStripJob> job = std::move(m_stripJob);
    job->Wait();
    m_drawCache.reset();
    if (!job->built) {
        // Links the build beside drawing cannot follow: the build on the triangles takes them
        // as they are, with its messages.
        BuildStripsOnTriangles();
        return;
    }
    // The scratch marks are clear after every build, as the build on the triangles leaves them
    // (the mesh's linking leaves its mark on every triangle).
    ZelTriangleSpan triangles = TrianglesInOrder();
    InSlices(triangles.size(), [&triangles](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            triangles[i]->ClearFlag(ZelTriangle::kVisited | ZelTriangle::kLinkMark);
        }
    });
    stripBuffer.swap(job->buffer);
    stripsValid = 1;
    if (job->failed) {
        ReportStripError();
    }
}

void ZelTriMesh::TakeStripsWhenBuilt() {
    if (m_stripJob && m_stripJob->Done()) {
        TakeStrips();
    }
}

void ZelTriMesh::DrawStrips() {
    if (m_stripJob) {
        // The strips are still being built: the same surface from the triangles.
        DrawCorners();
        return;
    }
    // The buffer as one vertex array and a list of strips, so that a frame sends every strip in
    // one call. The vertex array lives in the share group's buffer where there is one, made
    // straight from the strip buffer; only a context without one needs it in client memory.
    DrawCache& draw = Drawing();
    if (!draw.stripsReady) {
        draw.stripEntries =
            ZelStripWalk::ToStripList(stripBuffer, draw.stripFirst, draw.stripCount);
        draw.stripsReady = true;
    }
    if (draw.stripFirst.empty()) {
        return;
    }
    auto send = [&draw] {
        glMultiDrawArrays(GL_TRIANGLE_STRIP, draw.stripFirst.data(), draw.stripCount.data(),
                          static_cast<GLsizei>(draw.stripFirst.size()));
    };
    const uint32_t group = BufferGroup();
    const ZelGlBuffers::Set* set = draw.stripBuffers.Find(group);
    if (set == nullptr && group != 0) {
        const size_t entries = draw.stripEntries;
        set = draw.stripBuffers.Upload(
            group, entries * 6 * sizeof(float), 0, [this, entries](void* out, void*) {
                ZelStripWalk::CopyEntries(stripBuffer, entries, static_cast<float*>(out));
            });
    }
    if (set != nullptr) {
        std::vector<float>().swap(draw.strips);
        const ZelGlBufferBinding bound(*set);
        ZelWithNormalVertexBuffer(send);
        return;
    }
    if (draw.strips.empty()) {
        ZelStripWalk::ToDrawArrays(stripBuffer, draw.strips, draw.stripFirst, draw.stripCount);
    }
    ZelWithNormalVertexArray(draw.strips.data(), send);
}

uint32_t ZelTriMesh::BufferGroup() const {
    return triangleCount >= buffersFrom ? ZelGlShareGroup::Current() : 0;
}

int64_t ZelTriMesh::DrawingBytes() const {
    if (!m_drawCache) {
        return 0;
    }
    const DrawCache& draw = *m_drawCache;
    size_t bytes = draw.strips.capacity() * sizeof(float) +
                   (draw.stripFirst.capacity() + draw.stripCount.capacity()) * sizeof(int32_t) +
                   draw.flat.capacity() * sizeof(float);
    if (draw.cornersReady) {
        bytes += draw.cornerEntries * 6 * sizeof(float) + draw.cornerCount * sizeof(uint32_t);
    }
    return static_cast<int64_t>(bytes);
}

namespace {

// Bit for bit, so that a normal is shared only where it is exactly the corner's own.
bool SameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameNormal(const float* entry, const ZelUnitNormal& n) {
    return SameBits(entry[0], n.x) && SameBits(entry[1], n.y) && SameBits(entry[2], n.z);
}

bool SameNormal(const ZelUnitNormal& a, const ZelUnitNormal& b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}

// The three corner normals of t are one and the same.
bool IsFaceted(const ZelTriangle& t) {
    return SameNormal(t.cn[0], t.cn[1]) && SameNormal(t.cn[0], t.cn[2]);
}

} // namespace

// The corners as one vertex array drawn by index: an entry per vertex with the normal of one of
// its corners, which every corner with that same normal shares (on a smooth surface, all of
// them), and an entry of its own for each other corner. Each triangle is sent with exactly its
// own corner normals and vertices, and the renderer shades a shared entry once.
//
// A faceted mesh (each triangle's three corner normals alike, as a mesh read without normals
// has them) would need an entry of its own for nearly every corner, three times the vertices,
// which the renderer then copies and shades each frame. It is drawn with flat shading instead:
// the lights are directional and the viewer at infinity, so a triangle lit by the normal of its
// last corner alone looks as it does lit by three equal normals. Each triangle then needs an
// entry of its own only where no corner's shared entry carries its normal, and its corners are
// turned (keeping its winding) to end at the one that does.
//
// The entries are laid out in two passes over the triangles: the first decides how many entries
// of its own each triangle needs, the second writes them where the sums put them, so the arrays
// are made at their exact size (straight in a buffer object's memory) and a triangle's entries
// follow the list order.
namespace {

// Triangles a block of the layout: each block's first own entry is summed once, so the slices of
// the writing pass find where theirs start.
constexpr size_t kLayoutBlock = 1024;

} // namespace

void ZelTriMesh::PlanCorners(CornerLayout& layout) const {
    ZelTriangleSpan triangles = TrianglesInOrder();
    layout.vertices = std::min(UsedVertexCount(), vertexTriangles.size());
    std::atomic<bool> faceted{true};
    InSlices(triangles.size(), [&](size_t from, size_t to) {
        for (size_t i = from; i < to && faceted.load(std::memory_order_relaxed); ++i) {
            if (!IsFaceted(*triangles[i])) {
                faceted.store(false, std::memory_order_relaxed);
            }
        }
    });
    layout.flat = faceted.load();
    // The normal of each vertex's shared entry: the first triangle around it gives it; a vertex
    // no corner shares an entry with gets a normal no corner matches.
    layout.normals.assign(3 * layout.vertices, 0.0f);
    InSlices(layout.vertices, [&](size_t from, size_t to) {
        for (size_t k = from; k < to; ++k) {
            const ZelVertexTrianglesView around = vertexTriangles[k];
            float* n = &layout.normals[3 * k];
            n[0] = std::nanf("");
            if (!around.IsEmpty()) {
                const ZelTriangle* u = around.At(0);
                for (int c = 0; c < 3; ++c) {
                    if (u->v[c] == static_cast<int32_t>(k)) {
                        n[0] = u->cn[c].x;
                        n[1] = u->cn[c].y;
                        n[2] = u->cn[c].z;
                        break;
                    }
                }
            }
        }
    });
    layout.own.resize(triangles.size());
    InSlices(triangles.size(), [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const CornerOrder order = OrderCorners(*triangles[i], layout);
            layout.own[i] =
                static_cast<uint8_t>(!order.shared[0] + !order.shared[1] + !order.shared[2]);
        }
    });
    layout.blockFirst.assign(triangles.size() / kLayoutBlock + 1, 0);
    size_t next = layout.vertices;
    for (size_t i = 0; i < triangles.size(); ++i) {
        if (i % kLayoutBlock == 0) {
            layout.blockFirst[i / kLayoutBlock] = next;
        }
        next += layout.own[i];
    }
    layout.entries = next;
}

ZelTriMesh::CornerOrder ZelTriMesh::OrderCorners(const ZelTriangle& t,
                                                 const CornerLayout& layout) const {
    // Corner c may use its vertex's shared entry for its place (and, with `normal`, for its
    // normal too).
    auto shared = [&](int c, bool normal) {
        const size_t k = static_cast<size_t>(t.v[c]);
        if (t.v[c] < 0 || k >= layout.vertices) {
            return false;
        }
        return !normal || SameNormal(&layout.normals[3 * k], t.cn[c]);
    };
    CornerOrder order;
    if (!layout.flat) {
        for (int c = 0; c < 3; ++c) {
            order.corner[c] = c;
            order.shared[c] = shared(c, true);
        }
        return order;
    }
    // The last corner gives the triangle its light: one whose shared entry has the triangle's
    // normal, the triangle's own last corner when none has.
    int last = 2;
    bool lastShared = shared(2, true);
    for (int c = 0; c < 2 && !lastShared; ++c) {
        if ((lastShared = shared(c, true))) {
            last = c;
        }
    }
    order.corner[0] = (last + 1) % 3;
    order.corner[1] = (last + 2) % 3;
    order.corner[2] = last;
    order.shared[0] = shared(order.corner[0], false);
    order.shared[1] = shared(order.corner[1], false);
    order.shared[2] = lastShared;
    return order;
}

void ZelTriMesh::MakeCorners(DrawCache& draw, const CornerLayout& layout, float* entries,
                             uint32_t* cornerIndex) const {
    ZelTriangleSpan triangles = TrianglesInOrder();
    auto put = [entries](size_t at, const float n[3], const auto& p) {
        float* e = entries + 6 * at;
        e[0] = n[0];
        e[1] = n[1];
        e[2] = n[2];
        e[3] = p.x;
        e[4] = p.y;
        e[5] = p.z;
    };
    InSlices(layout.vertices, [&](size_t from, size_t to) {
        for (size_t k = from; k < to; ++k) {
            put(k, &layout.normals[3 * k], vertexArray[k]);
        }
    });
    InSlices(triangles.size(), [&](size_t from, size_t to) {
        size_t next = layout.blockFirst[from / kLayoutBlock];
        for (size_t i = from - from % kLayoutBlock; i < from; ++i) {
            next += layout.own[i];
        }
        uint32_t* index = cornerIndex + 3 * from;
        for (size_t i = from; i < to; ++i) {
            const ZelTriangle* t = triangles[i];
            const CornerOrder order = OrderCorners(*t, layout);
            for (int j = 0; j < 3; ++j) {
                const int c = order.corner[j];
                if (order.shared[j]) {
                    *index++ = static_cast<uint32_t>(t->v[c]);
                    continue;
                }
                const float n[3] = {t->cn[c].x, t->cn[c].y, t->cn[c].z};
                put(next, n, CornerOf(t, c));
                *index++ = static_cast<uint32_t>(next++);
            }
        }
    });
    draw.cornerEntries = layout.entries;
    draw.cornerCount = 3 * triangles.size();
    draw.cornersFaceted = layout.flat;
}

void ZelTriMesh::DrawCorners() {
    DrawCache& draw = Drawing();
    const uint32_t group = BufferGroup();
    const ZelGlBuffers::Set* set = draw.cornerBuffers.Find(group);
    if (set == nullptr && !draw.cornersReady) {
        CornerLayout layout;
        PlanCorners(layout);
        const size_t corners = 3 * TrianglesInOrder().size();
        if (group != 0 && layout.entries != 0) {
            // Made straight in the buffers' memory: no client copy exists even while uploading.
            set = draw.cornerBuffers.Upload(
                group, layout.entries * 6 * sizeof(float), corners * sizeof(uint32_t),
                [this, &draw, &layout](void* entries, void* index) {
                    MakeCorners(draw, layout, static_cast<float*>(entries),
                                static_cast<uint32_t*>(index));
                });
        }
        if (set == nullptr) {
            draw.corners = std::make_unique_for_overwrite<float[]>(6 * layout.entries);
            draw.cornerIndex = std::make_unique_for_overwrite<uint32_t[]>(corners);
            MakeCorners(draw, layout, draw.corners.get(), draw.cornerIndex.get());
            draw.cornersReady = true;
        }
    }
    if (draw.cornerCount == 0) {
        return;
    }
    if (set == nullptr && group != 0) {
        set = draw.cornerBuffers.Upload(
            group, draw.corners.get(), draw.cornerEntries * 6 * sizeof(float),
            draw.cornerIndex.get(), draw.cornerCount * sizeof(uint32_t));
    }
    if (set != nullptr && draw.cornersReady) {
        // The group's buffers hold them now.
        draw.corners.reset();
        draw.cornerIndex.reset();
        draw.cornersReady = false;
    }
    GLint shading = GL_SMOOTH;
    if (draw.cornersFaceted) {
        glGetIntegerv(GL_SHADE_MODEL, &shading);
        glShadeModel(GL_FLAT);
    }
    const auto last = static_cast<GLuint>(draw.cornerEntries - 1);
    const auto count = static_cast<GLsizei>(draw.cornerCount);
    if (set != nullptr) {
        const ZelGlBufferBinding bound(*set);
        ZelWithNormalVertexBuffer([last, count] {
            glDrawRangeElements(GL_TRIANGLES, 0, last, count, GL_UNSIGNED_INT, nullptr);
        });
    } else {
        ZelWithNormalVertexArray(draw.corners.get(), [&draw, last, count] {
            glDrawRangeElements(GL_TRIANGLES, 0, last, count, GL_UNSIGNED_INT,
                                draw.cornerIndex.get());
        });
    }
    if (draw.cornersFaceted) {
        glShadeModel(static_cast<GLenum>(shading));
    }
}
