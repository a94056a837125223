// A mesh's triangle strips: the strip buffer built from the triangle list, the neighbour links
// and the corner normals, and its drawing. Strips run only across edges whose corner normals
// agree within 2 degrees, so one normal per strip entry serves both triangles of such an edge;
// every triangle of a strip keeps the winding it has in the mesh.
#include "elements/ZelTriMesh.h"

#include "elements/ZelGlHelpers.h"
#include "elements/ZelTriMeshDetail.h"
#include "geometry/ZelGlobals.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstddef>

using namespace ZelTriMeshDetail;

namespace {

// Edges whose averaged corner normals differ by less than this are smooth while strips are
// built.
constexpr float kStripAngle = 2.0f;
constexpr uint8_t kEdgeBits =
    ZelTriangle::kSmoothEdge0 | (ZelTriangle::kSmoothEdge0 << 1) | (ZelTriangle::kSmoothEdge0 << 2);
constexpr float kEndOfStrips = -1.2f;

// The count field of a strip of n entries: n - 0.2, never a whole number, so a reader takes the
// ceiling; worked out in extended precision and stored as a float.
float CountField(int n) {
    return static_cast<float>(static_cast<long double>(n) - static_cast<long double>(0.2f));
}

bool IsLinked(const ZelTriangle* t) {
    return (t->flags & ZelTriangle::kLinkMark) != 0;
}

// Edge m of t joins corners m and m + 1: whether vertex v is one of its ends.
bool EdgeHas(const ZelTriangle* t, int m, int32_t v) {
    return t->v[m] == v || t->v[(m + 1) % 3] == v;
}

// The strip buffer being written: a count field, then the entries of its strip.
class StripWriter {
public:
    StripWriter(std::vector<float>& buffer, size_t triangles) : m_buffer(buffer) {
        m_buffer.clear();
        // The worst case, every triangle a strip of its own, so nothing grows while writing.
        m_buffer.reserve(19 * triangles + 1);
    }
    void Open() {
        m_countAt = m_buffer.size();
        m_buffer.push_back(0.0f);
        m_entries = 0;
    }
    void Entry(const ZelTriangle* t, int corner) {
        const ZelUnitVector& n = t->cn[corner];
        const ZelPoint p = t->GetVertex(t->v[corner]);
        m_buffer.insert(m_buffer.end(), {n.x, n.y, n.z, p.x, p.y, p.z});
        ++m_entries;
    }
    void Close() { m_buffer[m_countAt] = CountField(m_entries); }
    void Lone(const ZelTriangle* t) {
        Open();
        Entry(t, 0);
        Entry(t, 1);
        Entry(t, 2);
        Close();
    }
    void End() {
        m_buffer.push_back(kEndOfStrips);
        m_buffer.shrink_to_fit();
    }

private:
    std::vector<float>& m_buffer;
    size_t m_countAt = 0;
    int m_entries = 0;
};

// A neighbour a walk may step to across edge m of t.
bool CanStep(const ZelTriangle* t, int m) {
    const ZelTriangle* n = t->nb[m];
    return n != nullptr && !n->IsVisited() && t->IsSmoothEdge(m) != 0;
}

// Writes the strip through start triangle q, which has a smooth unvisited neighbour across edge
// l; false when the strip came out without q (links that disagree between the two sides of an
// edge), which leaves q unvisited.
bool WriteStrip(StripWriter& out, ZelTriangle* q, int l) {
    // Backward walk: each step crosses the edge through e, whose far end then becomes e.
    int32_t e = q->v[(l + 1) % 3];
    q->SetFlag(ZelTriangle::kLinkMark);
    ZelTriangle* previous = q;
    ZelTriangle* c = q->nb[l];
    for (;;) {
        c->SetFlag(ZelTriangle::kLinkMark);
        int m = 0;
        while (m < 3 && !(CanStep(c, m) && !IsLinked(c->nb[m]) && EdgeHas(c, m, e))) {
            ++m;
        }
        if (m == 3) {
            break;
        }
        e = c->v[m] == e ? c->v[(m + 1) % 3] : c->v[m];
        previous = c;
        c = c->nb[m];
    }
    c->ClearFlag(ZelTriangle::kLinkMark);

    // The first triangle opens the strip when it keeps its winding there; otherwise only its
    // two corners on the shared edge open it and the strip starts with the next triangle.
    const int k = c->NeighbourIndexOf(previous);
    if (k < 0) {
        return false;
    }
    bool hasStart = false;
    bool sound = true;
    const ZelTriangle* excluded = nullptr;
    int32_t end; // the last vertex written, where the next triangle continues
    out.Open();
    if (c->v[k] == e) {
        c->SetFlag(ZelTriangle::kVisited);
        out.Entry(c, (k + 2) % 3);
        out.Entry(c, k);
        out.Entry(c, (k + 1) % 3);
        end = c->v[(k + 1) % 3];
        hasStart = c == q;
    } else {
        excluded = c;
        out.Entry(c, (k + 1) % 3);
        out.Entry(c, k);
        end = c->v[k];
    }

    // Forward walk: back along the same path, then on beyond q.
    ZelTriangle* g = previous;
    const ZelTriangle* from = c;
    for (;;) {
        g->ClearFlag(ZelTriangle::kLinkMark);
        hasStart = hasStart || g == q;
        int m = 0;
        while (m < 3 && !(CanStep(g, m) && g->nb[m] != excluded && EdgeHas(g, m, end))) {
            ++m;
        }
        g->SetFlag(ZelTriangle::kVisited);
        if (m == 3) {
            // The corner opposite the edge the walk arrived by.
            const int j = g->NeighbourIndexOf(from);
            sound = j >= 0;
            out.Entry(g, sound ? (j + 2) % 3 : 0);
            break;
        }
        const int x = g->v[m] == end ? (m + 1) % 3 : m;
        out.Entry(g, x);
        end = g->v[x];
        from = g;
        g = g->nb[m];
    }
    out.Close();
    return hasStart && sound;
}

} // namespace

void ZelTriMesh::WriteLoneStrips(const std::vector<ZelTriangle*>& triangles) {
    StripWriter out(stripBuffer, triangles.size());
    for (const ZelTriangle* t : triangles) {
        out.Lone(t);
    }
    out.End();
}

void ZelTriMesh::BuildStrips() {
    const std::vector<ZelTriangle*> triangles = TriangleArray();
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
    for (size_t i = 0; i < triangles.size(); ++i) {
        edgeBits[i] = triangles[i]->flags & kEdgeBits;
    }
    {
        const ZelScopedTolerances stripAngle(zelPointTolerance, kStripAngle);
        EdgeFlags(triangles);
    }
    ClearFlags(triangles, ZelTriangle::kVisited | ZelTriangle::kLinkMark);

    bool failed = false;
    {
        StripWriter out(stripBuffer, triangles.size());
        for (ZelTriangle* q : triangles) {
            if (q->IsVisited()) {
                continue;
            }
            int l = 0;
            while (l < 3 && !CanStep(q, l)) {
                ++l;
            }
            if (l == 3) {
                out.Lone(q);
                q->SetFlag(ZelTriangle::kVisited);
                continue;
            }
            failed = !WriteStrip(out, q, l) || failed;
        }
        for (ZelTriangle* t : triangles) {
            if (!t->IsVisited()) {
                out.Lone(t);
            }
        }
        out.End();
    }
    // Strips built over links that disagree cannot be trusted to keep every winding: such a
    // mesh is drawn one triangle at a time instead.
    if (failed) {
        WriteLoneStrips(triangles);
    }

    for (size_t i = 0; i < triangles.size(); ++i) {
        ZelTriangle* t = triangles[i];
        t->flags = static_cast<uint8_t>(
            (t->flags & ~(kEdgeBits | ZelTriangle::kVisited | ZelTriangle::kLinkMark)) |
            edgeBits[i]);
    }
    if (normalsWereValid && anglesWereValid) {
        // Neither the normals nor the edge bits changed.
        m_anglesValid = true;
    }
    m_draw = DrawCache();
    stripsValid = 1;
    if (failed && !m_stripErrorReported) {
        m_stripErrorReported = true;
        ZelShowMessage("Error in building strips");
    }
}

void ZelTriMesh::DrawStrips() {
    // The buffer once as one vertex array and a list of strips, so that a frame sends every
    // strip in one call.
    if (!m_draw.stripsReady) {
        m_draw.strips.clear();
        m_draw.stripFirst.clear();
        m_draw.stripCount.clear();
        size_t p = 0;
        while (p < stripBuffer.size()) {
            const float n = std::ceil(stripBuffer[p]);
            const size_t entries = n > 0.0f ? static_cast<size_t>(n) : 0;
            if (entries == 0 || p + 1 + 6 * entries > stripBuffer.size()) {
                break;
            }
            m_draw.stripFirst.push_back(static_cast<int32_t>(m_draw.strips.size() / 6));
            m_draw.stripCount.push_back(static_cast<int32_t>(entries));
            m_draw.strips.insert(m_draw.strips.end(),
                                 stripBuffer.begin() + static_cast<ptrdiff_t>(p + 1),
                                 stripBuffer.begin() + static_cast<ptrdiff_t>(p + 1 + 6 * entries));
            p += 1 + 6 * entries;
        }
        m_draw.stripsReady = true;
    }
    if (m_draw.stripFirst.empty()) {
        return;
    }
    ZelWithNormalVertexArray(m_draw.strips.data(), [this] {
        glMultiDrawArrays(GL_TRIANGLE_STRIP, m_draw.stripFirst.data(), m_draw.stripCount.data(),
                          static_cast<GLsizei>(m_draw.stripFirst.size()));
    });
}
