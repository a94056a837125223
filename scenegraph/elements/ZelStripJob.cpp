// The background strip build: the triangles numbered in list order, the edges' smoothness by
// the strip angle taken into an array of its own, and the strip walk run over the triangles'
// links and that array, so the build marks no triangle and may run while the mesh is drawn and
// picked.
#include "scenegraph/elements/ZelStripJob.h"

#include "scenegraph/elements/ZelStripWalk.h"
#include "scenegraph/elements/ZelTriMesh.h"

#include <algorithm>
#include <exception>

#include <sys/resource.h>

namespace {

constexpr int kBuildNice = 10;

// The mesh as the strip walk reads it, by triangle number: the neighbours from the triangles'
// own links, which lie in the same array; the smooth bit of each edge by the strip angle and the
// walk's two marks in one byte a triangle of its own, so that the walk marks no triangle.
class NumberedGraph {
public:
    using Node = uint32_t;
    static constexpr Node kNone = UINT32_MAX;

    // False when the triangles' links cannot be followed: a link not answered by a link back,
    // a neighbour met twice, a neighbour outside the list.
    bool Make(ZelTriangleSpan triangles, const std::atomic<bool>& stop) {
        m_triangles = triangles;
        const size_t n = triangles.size();
        if (n >= kNone) {
            return false;
        }
        m_bits.assign(n, 0);
        for (size_t i = 0; i < n; ++i) {
            if ((i % 4096 == 0 && stop.load(std::memory_order_relaxed)) || !Take(i)) {
                return false;
            }
        }
        return true;
    }

    Node At(size_t i) const { return static_cast<Node>(i); }
    const ZelTriangle* Triangle(Node t) const { return m_triangles[t]; }
    Node Neighbour(Node t, int m) const {
        const int32_t d = m_triangles[t]->NeighbourDistance(m);
        return d == 0 ? kNone : static_cast<Node>(static_cast<int64_t>(t) + d);
    }
    bool Smooth(Node t, int m) const { return (m_bits[t] >> m & 1) != 0; }
    int32_t Corner(Node t, int c) const { return m_triangles[t]->v[c]; }
    int IndexOf(Node c, Node p) const {
        for (int j = 0; j < 3; ++j) {
            if (Neighbour(c, j) == p) {
                return j;
            }
        }
        return -1;
    }
    bool Visited(Node t) const { return (m_bits[t] & kVisited) != 0; }
    void Visit(Node t) { m_bits[t] |= kVisited; }
    bool Linked(Node t) const { return (m_bits[t] & kLinked) != 0; }
    void Link(Node t) { m_bits[t] |= kLinked; }
    void Unlink(Node t) { m_bits[t] &= static_cast<uint8_t>(~kLinked); }

private:
    // Triangle i's smooth bits; false when its links cannot be followed.
    bool Take(size_t i) {
        const ZelTriangle* t = m_triangles[i];
        for (int e = 0; e < 3; ++e) {
            const ZelTriangle* nb = t->Neighbour(e);
            if (nb == nullptr) {
                continue;
            }
            const int smooth = t->SmoothAcross(e, nb, ZelStripWalk::kStripAngle);
            const bool inList = nb >= m_triangles[0] && nb < m_triangles[0] + m_triangles.size();
            if (!inList || smooth < 0 || t->NeighbourIndexOf(nb) != e) {
                return false;
            }
            if (smooth == 1) {
                m_bits[i] = static_cast<uint8_t>(m_bits[i] | (1 << e));
            }
        }
        return true;
    }

    static constexpr uint8_t kVisited = 8;
    static constexpr uint8_t kLinked = 16;
    ZelTriangleSpan m_triangles;
    // Per triangle: the smooth bit of edge e (1 << e), then the two marks.
    std::vector<uint8_t> m_bits;
};

} // namespace

ZelStripJob::ZelStripJob(const ZelTriMesh& mesh) {
    thread = std::thread([this, &mesh] {
        // Behind the threads that draw: the frames meanwhile matter more than when the strips
        // arrive. (On Linux the nice value is the calling thread's own.)
        setpriority(PRIO_PROCESS, 0, kBuildNice);
        try {
            Run(mesh);
        } catch (const std::exception&) {
            // Out of memory, most likely: the mesh builds its strips itself when it takes them.
            built = false;
        }
        done.store(true, std::memory_order_release);
    });
}

ZelStripJob::~ZelStripJob() {
    stop.store(true, std::memory_order_relaxed);
    Wait();
}

void ZelStripJob::Wait() {
    if (thread.joinable()) {
        thread.join();
    }
}

void ZelStripJob::Run(const ZelTriMesh& mesh) {
    auto stopped = [this] { return stop.load(std::memory_order_relaxed); };
    // The mesh's own array: every change of the mesh stops this build before it is made.
    ZelTriangleSpan triangles = mesh.triangleList.All();
    NumberedGraph graph;
    if (!graph.Make(triangles, stop)) {
        return;
    }
    ZelStripWalk::Writer out(buffer, triangles.size(), mesh.vertexArray);
    failed = ZelStripWalk::WalkStrips(out, graph, triangles.size(), stopped);
    if (stopped()) {
        return;
    }
    if (failed) {
        // Strips built over links that disagree cannot be trusted to keep every winding.
        ZelStripWalk::Writer lone(buffer, triangles.size(), mesh.vertexArray);
        ZelStripWalk::WriteLoneStrips(lone, graph, triangles.size());
    }
    built = true;
}
