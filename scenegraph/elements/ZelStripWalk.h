// The strip walk over a mesh's triangles, in one place for the two builds that run it: the build
// on the triangles themselves (their flags as marks) and the build of a large mesh beside its
// drawing, which works on arrays of its own and leaves the triangles untouched. Strips run only
// across edges whose corner normals agree within 2 degrees; every triangle of a strip keeps the
// winding it has in the mesh.
#pragma once

#include "scenegraph/elements/ZelTriangle.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZelStripWalk {

// Edges whose averaged corner normals differ by less than this are smooth while strips are
// built.
constexpr float kStripAngle = 2.0f;
constexpr float kEndOfStrips = -1.2f;

// The count field of a strip of n entries: n - 0.2, never a whole number, so a reader takes the
// ceiling; worked out in extended precision and stored as a float.
inline float CountField(int n) {
    return static_cast<float>(static_cast<long double>(n) - static_cast<long double>(0.2f));
}

// The strip buffer being written: a count field, then the entries of its strip. The corners'
// positions are read from `vertices`, the mesh's vertex array, which must outlive the writer.
class Writer {
public:
    Writer(std::vector<float>& buffer, size_t triangles, const std::vector<ZelVertex>& vertices)
        : m_buffer(buffer), m_vertices(vertices) {
        // The worst case, every triangle a strip of its own, so nothing grows while writing.
        // Large room is taken afresh: only what is written of it is ever backed by memory.
        if (m_buffer.capacity() * sizeof(float) >= kKeepRoomFrom) {
            std::vector<float>().swap(m_buffer);
        }
        m_buffer.clear();
        m_buffer.reserve(19 * triangles + 1);
    }
    void Open() {
        m_countAt = m_buffer.size();
        m_buffer.push_back(0.0f);
        m_entries = 0;
    }
    void Entry(const ZelTriangle* t, int corner) {
        const ZelUnitNormal& n = t->cn[corner];
        const ZelPoint p = ZelTriangle::GetVertex(m_vertices, t->v[corner]);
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
        // Room this large is a mapping of its own, whose unwritten part takes no memory: copying
        // the written part to fit would hold it twice for a while.
        if (m_buffer.capacity() * sizeof(float) < kKeepRoomFrom) {
            m_buffer.shrink_to_fit();
        }
    }

private:
    // Far above the C library's largest threshold for giving a block a mapping of its own.
    static constexpr size_t kKeepRoomFrom = size_t{64} << 20;
    std::vector<float>& m_buffer;
    const std::vector<ZelVertex>& m_vertices;
    size_t m_countAt = 0;
    int m_entries = 0;
};

// The walk reads the mesh through a graph G of nodes (a triangle or its number):
//   G::Node, G::kNone                 a triangle, and none
//   At(i)                             the i-th triangle of the list
//   Triangle(t)                       the triangle itself, for its corners
//   Neighbour(t, m)                   the neighbour across edge m, or kNone
//   Smooth(t, m)                      edge m has a neighbour and is smooth by the strip angle
//   Corner(t, c)                      the vertex index of corner c
//   IndexOf(c, p)                     the edge of c whose neighbour is p, or -1
//   Visited, Visit                    the mark of a triangle written into a strip
//   Linked, Link, Unlink              the mark of the backward walk
// Both marks are clear on every triangle when the walk starts.

// A neighbour a walk may step to across edge m of t.
template <class G> bool CanStep(const G& g, typename G::Node t, int m) {
    const typename G::Node n = g.Neighbour(t, m);
    return n != G::kNone && !g.Visited(n) && g.Smooth(t, m);
}

// Edge m of t joins corners m and m + 1: whether vertex v is one of its ends.
template <class G> bool EdgeHas(const G& g, typename G::Node t, int m, int32_t v) {
    return g.Corner(t, m) == v || g.Corner(t, (m + 1) % 3) == v;
}

// Writes the strip through start triangle q, which has a smooth unvisited neighbour across edge
// l; false when the strip came out without q (links that disagree between the two sides of an
// edge), which leaves q unvisited.
template <class G> bool WriteStrip(Writer& out, G& g, typename G::Node q, int l) {
    using Node = typename G::Node;
    // Backward walk: each step crosses the edge through e, whose far end then becomes e.
    int32_t e = g.Corner(q, (l + 1) % 3);
    g.Link(q);
    Node previous = q;
    Node c = g.Neighbour(q, l);
    for (;;) {
        g.Link(c);
        int m = 0;
        while (m < 3 &&
               !(CanStep(g, c, m) && !g.Linked(g.Neighbour(c, m)) && EdgeHas(g, c, m, e))) {
            ++m;
        }
        if (m == 3) {
            break;
        }
        e = g.Corner(c, m) == e ? g.Corner(c, (m + 1) % 3) : g.Corner(c, m);
        previous = c;
        c = g.Neighbour(c, m);
    }
    g.Unlink(c);

    // The first triangle opens the strip when it keeps its winding there; otherwise only its
    // two corners on the shared edge open it and the strip starts with the next triangle.
    const int k = g.IndexOf(c, previous);
    if (k < 0) {
        return false;
    }
    bool hasStart = false;
    bool sound = true;
    Node excluded = G::kNone;
    int32_t end; // the last vertex written, where the next triangle continues
    out.Open();
    if (g.Corner(c, k) == e) {
        g.Visit(c);
        out.Entry(g.Triangle(c), (k + 2) % 3);
        out.Entry(g.Triangle(c), k);
        out.Entry(g.Triangle(c), (k + 1) % 3);
        end = g.Corner(c, (k + 1) % 3);
        hasStart = c == q;
    } else {
        excluded = c;
        out.Entry(g.Triangle(c), (k + 1) % 3);
        out.Entry(g.Triangle(c), k);
        end = g.Corner(c, k);
    }

    // Forward walk: back along the same path, then on beyond q.
    Node t = previous;
    Node from = c;
    for (;;) {
        g.Unlink(t);
        hasStart = hasStart || t == q;
        int m = 0;
        while (m < 3 &&
               !(CanStep(g, t, m) && g.Neighbour(t, m) != excluded && EdgeHas(g, t, m, end))) {
            ++m;
        }
        g.Visit(t);
        if (m == 3) {
            // The corner opposite the edge the walk arrived by.
            const int j = g.IndexOf(t, from);
            sound = j >= 0;
            out.Entry(g.Triangle(t), sound ? (j + 2) % 3 : 0);
            break;
        }
        const int x = g.Corner(t, m) == end ? (m + 1) % 3 : m;
        out.Entry(g.Triangle(t), x);
        end = g.Corner(t, x);
        from = t;
        t = g.Neighbour(t, m);
    }
    out.Close();
    return hasStart && sound;
}

// The strips of the `count` triangles of the list, started from each unvisited one in list
// order, then every triangle still unvisited alone, then the end mark. True when a strip came
// out without its start triangle. `stopped()` is asked now and then; when it says so the walk
// ends at once and the buffer is left unfinished.
template <class G, class Stopped>
bool WalkStrips(Writer& out, G& g, size_t count, const Stopped& stopped) {
    constexpr size_t kAskEvery = 4096;
    bool failed = false;
    for (size_t i = 0; i < count; ++i) {
        if (i % kAskEvery == 0 && stopped()) {
            return failed;
        }
        const typename G::Node q = g.At(i);
        if (g.Visited(q)) {
            continue;
        }
        int l = 0;
        while (l < 3 && !CanStep(g, q, l)) {
            ++l;
        }
        if (l == 3) {
            out.Lone(g.Triangle(q));
            g.Visit(q);
        } else if (!WriteStrip(out, g, q, l)) {
            failed = true;
        }
    }
    for (size_t i = 0; i < count; ++i) {
        if (!g.Visited(g.At(i))) {
            out.Lone(g.Triangle(g.At(i)));
        }
    }
    out.End();
    return failed;
}

// Every triangle as a strip of its own, in list order.
template <class G> void WriteLoneStrips(Writer& out, const G& g, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        out.Lone(g.Triangle(g.At(i)));
    }
    out.End();
}

// The strip buffer as one vertex array and a list of strips, so that a frame sends every strip
// in one call: the entries without their count fields, each strip's first entry and its count.
void ToDrawArrays(const std::vector<float>& buffer, std::vector<float>& entries,
                  std::vector<int32_t>& first, std::vector<int32_t>& count);
// The same list of strips alone; gives the number of entries of all strips.
size_t ToStripList(const std::vector<float>& buffer, std::vector<int32_t>& first,
                   std::vector<int32_t>& count);
// The entries of the first `entries` (as ToStripList gave), six floats each, written to `out`.
void CopyEntries(const std::vector<float>& buffer, size_t entries, float* out);

} // namespace ZelStripWalk
