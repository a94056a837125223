// Reading a mesh's share of the geometry block: its vertices, then its triangles' corner normals
// and indices, each triangle linked with its neighbours and its edges decided as it arrives. In a
// scene read with worker threads the mesh reads on a worker while the tree walk goes on, and a
// large mesh hands runs of its triangles to the other workers: the per-triangle arithmetic of a
// run is the same wherever it is done, and the linking stays in list order on one thread.
#include "scenegraph/elements/ZelTriMesh.h"

#include "scenegraph/elements/ZelGeometryWorkers.h"
#include "scenegraph/elements/ZelTriMeshDetail.h"
#include "scenegraph/geometry/ZelLargePages.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace ZelTriMeshDetail;

namespace {

constexpr size_t kReadVertexSpare = 10; // vertex array beyond the vertex count when reading
constexpr uint64_t kArrivingRun = 4096; // vertices or triangles read at a time while arriving

// A mesh's triangle records, a run at a time, and what the threads reading them share. The
// triangles are made already, or (given their stored bytes) made run by run where each run is
// computed, so that a large mesh's memory is first touched on several threads.
class TriangleRuns {
public:
    TriangleRuns(ZelTriMesh& mesh, ZelTriangleSpan list, std::vector<uint16_t> unmade,
                 size_t records, uint64_t run)
        : m_mesh(mesh), m_records(records), m_run(run), m_list(list), m_unmade(std::move(unmade)),
          m_storedFlags(m_list.size()), m_runs((m_list.size() + run - 1) / run), m_states(m_runs),
          m_failures(m_runs) {}

    uint64_t Runs() const { return m_runs; }
    uint64_t First(uint64_t r) const { return r * m_run; }
    uint64_t Count(uint64_t r) const {
        return std::min<uint64_t>(m_run, m_list.size() - r * m_run);
    }
    ZelTriangleSpan List() const { return m_list; }
    const std::vector<uint8_t>& StoredFlags() const { return m_storedFlags; }

    // The records of run r once they have arrived, every corner index checked.
    const uint8_t* Take(ZelGeometryBuffer& buffer, uint64_t r) const {
        size_t at = m_records + 48 * First(r);
        const uint64_t n = Count(r);
        const uint8_t* records = buffer.Take(at, 48 * n);
        const int32_t vertices = m_mesh.vertexCount;
        for (uint64_t i = 0; i < n; ++i) {
            int32_t index[3];
            std::memcpy(index, records + 48 * i + 36, sizeof index);
            for (const int32_t k : index) {
                if (k < 0 || k >= vertices) {
                    throw CArchiveException(CArchiveException::generic,
                                            "triangle corner index " + std::to_string(k) +
                                                " outside the " + std::to_string(vertices) +
                                                " vertices");
                }
            }
        }
        return records;
    }

    // Normals, indices and face normal of run r's triangles; nothing that links them.
    void Compute(uint64_t r, const uint8_t* records) {
        const std::vector<ZelVertex>& vertices = m_mesh.vertexArray;
        const uint64_t first = First(r);
        const uint64_t n = Count(r);
        for (uint64_t i = 0; i < n; ++i) {
            ZelTriangle* t = m_list[first + i];
            const uint8_t* record = records + 48 * i;
            float normals[9];
            std::memcpy(normals, record, sizeof normals);
            std::memcpy(t->v, record + 36, sizeof t->v);
            for (int c = 0; c < 3; ++c) {
                t->cn[c].SetUnit(normals[3 * c], normals[3 * c + 1], normals[3 * c + 2]);
            }
            t->ClearNeighbours();
            const ZelPoint p0 = vertices[static_cast<size_t>(t->v[0])];
            const ZelPoint p1 = vertices[static_cast<size_t>(t->v[1])];
            const ZelPoint p2 = vertices[static_cast<size_t>(t->v[2])];
            t->faceNormal = UnitCross(ZelUnitVector(Minus(p1, p0)), ZelUnitVector(Minus(p2, p0)));
            t->ClearFlag(ZelTriangle::kVisited | ZelTriangle::kLinkMark);
            m_storedFlags[first + i] = t->flags;
        }
    }

    // Takes the next run nobody has taken, makes its triangles, computes them unless the read
    // has failed, and says so; false when none is left. A taken run's triangles are made
    // whatever else happens, so the mesh owns every one once every run is done.
    bool ComputeNext(ZelGeometryBuffer& buffer) {
        const uint64_t r = m_taken.fetch_add(1, std::memory_order_relaxed);
        if (r >= m_runs) {
            return false;
        }
        if (!m_unmade.empty()) {
            for (uint64_t i = First(r); i < First(r) + Count(r); ++i) {
                ZelTriangle::MakeStored(m_list[i], m_unmade[i]);
            }
        }
        uint32_t state = kMadeOnly;
        if (!m_abandoned.load(std::memory_order_relaxed)) {
            try {
                Compute(r, Take(buffer, r));
                state = kComputed;
            } catch (...) {
                m_failures[r] = std::current_exception();
                state = kFailed;
            }
        }
        m_states[r].store(state, std::memory_order_release);
        m_states[r].notify_all();
        return true;
    }

    // Waits until run r is done, computing runs itself while any are left to take. True when
    // it was computed; otherwise the read has failed: the first failure met is kept in
    // `failure`, and the runs not yet taken are only made.
    bool AwaitComputed(ZelGeometryBuffer& buffer, uint64_t r, std::exception_ptr& failure) {
        uint32_t state = m_states[r].load(std::memory_order_acquire);
        while (state == kPending) {
            if (m_taken.load(std::memory_order_relaxed) > r || !ComputeNext(buffer)) {
                m_states[r].wait(kPending, std::memory_order_acquire);
            }
            state = m_states[r].load(std::memory_order_acquire);
        }
        if (state == kFailed && !failure) {
            failure = m_failures[r];
        }
        if (state != kComputed) {
            Abandon();
        }
        return state == kComputed;
    }

    void Abandon() { m_abandoned.store(true, std::memory_order_relaxed); }

private:
    static constexpr uint32_t kPending = 0;
    static constexpr uint32_t kComputed = 1;
    static constexpr uint32_t kFailed = 2;
    static constexpr uint32_t kMadeOnly = 3;

    ZelTriMesh& m_mesh;
    const size_t m_records; // where the first triangle record starts
    const uint64_t m_run;
    const ZelTriangleSpan m_list;
    const std::vector<uint16_t> m_unmade; // stored bytes of triangles yet to make, or empty
    // The flags as stored, for linking again from the start when linking on arrival gives up.
    std::vector<uint8_t> m_storedFlags;
    const uint64_t m_runs;
    std::atomic<uint64_t> m_taken{0};
    std::atomic<bool> m_abandoned{false};
    std::vector<std::atomic<uint32_t>> m_states;
    std::vector<std::exception_ptr> m_failures;
};

} // namespace

void ZelTriMesh::ReadGeometry(ZelGeometryBuffer& buffer, size_t& offset) {
    StopStripBuild();
    ZelBasicElement::ReadGeometry(buffer, offset);
    if (vertexCount < 0 || triangleCount < 0 ||
        static_cast<size_t>(triangleCount) != triangleList.Size() + m_unmade.stored.size()) {
        throw CArchiveException(CArchiveException::generic,
                                "triangle mesh counts do not match its triangle list");
    }
    const uint64_t size =
        12 * static_cast<uint64_t>(vertexCount) + 48 * static_cast<uint64_t>(triangleCount);
    if (buffer.Remaining(offset) < size) {
        throw CArchiveException(CArchiveException::endOfFile, "triangle mesh geometry cut short");
    }
    if (buffer.workers == nullptr) {
        ReadVerticesAndTriangles(buffer, offset);
        return;
    }
    // The walk goes on to the next element at once; this mesh reads its bytes as they arrive.
    const size_t start = offset;
    offset += static_cast<size_t>(size);
    buffer.workers->Submit(start, [this, buffer, start]() mutable {
        size_t at = start;
        ReadVerticesAndTriangles(buffer, at);
    });
}

void ZelTriMesh::ReadVerticesAndTriangles(ZelGeometryBuffer& buffer, size_t& offset) {
    const size_t start = offset;
    const uint64_t vertices = static_cast<uint64_t>(vertexCount);
    const uint64_t triangles = static_cast<uint64_t>(triangleCount);
    // Bytes still arriving are taken a run at a time, so the reading keeps pace with them; bytes
    // at hand in one run, so that every index is checked before the mesh changes.
    const bool inRuns = buffer.arrival != nullptr || buffer.workers != nullptr;
    const uint64_t vertexRun = inRuns ? kArrivingRun : UINT64_MAX;
    std::vector<ZelVertex> positions;
    ZelLargePages::Reserve(positions, vertices + kReadVertexSpare);
    for (uint64_t first = 0; first < vertices; first += vertexRun) {
        const uint64_t n = std::min(vertexRun, vertices - first);
        const uint8_t* bytes = buffer.Take(offset, 12 * n);
        for (uint64_t i = 0; i < n; ++i) {
            float xyz[3];
            std::memcpy(xyz, bytes + 12 * i, sizeof xyz);
            positions.emplace_back(xyz[0], xyz[1], xyz[2]);
        }
    }
    positions.resize(vertices + kReadVertexSpare);

    const uint64_t run = inRuns ? kArrivingRun : std::max<uint64_t>(triangles, 1);
    const uint64_t runCount = (triangles + run - 1) / run;
    const uint64_t helpers = buffer.workers == nullptr || runCount < 2
                                 ? 0
                                 : std::min<uint64_t>(buffer.workers->Count(), runCount) - 1;
    // With helpers, triangles not made yet are made in the runs that compute them.
    const bool makeInRuns = helpers > 0 && triangleList.IsEmpty() && !m_unmade.stored.empty();
    std::shared_ptr<TriangleRuns> runs;
    if (makeInRuns) {
        const size_t made = m_unmade.stored.size();
        runs = std::make_shared<TriangleRuns>(*this, triangleList.Slots(made),
                                              std::move(m_unmade.stored), offset, run);
        m_unmade = {};
    } else {
        MakeUnmadeTriangles();
        runs = std::make_shared<TriangleRuns>(*this, TrianglesInOrder(), std::vector<uint16_t>(),
                                              offset, run);
    }
    offset += static_cast<size_t>(48 * triangles);
    // The mesh changes once the first run of triangles has been checked; with helpers at once,
    // since a failure then drops the whole scene read.
    bool changed = false;
    auto change = [&] {
        vertexArray.swap(positions);
        vertexTriangles.clear();
        ZelLargePages::Reserve(vertexTriangles.Lists(), vertices + kReadVertexSpare);
        vertexTriangles.resize(vertices + kReadVertexSpare);
        changed = true;
    };
    ZelTriangleSpan list = runs->List();
    bool simple = true;
    // The per-vertex lists in list order, each triangle added at the head of its corners'.
    auto link = [&](uint64_t r) {
        const uint64_t first = runs->First(r);
        for (uint64_t i = 0; i < runs->Count(r); ++i) {
            ZelTriangle* t = list[first + i];
            for (int c = 0; c < 3; ++c) {
                vertexTriangles.List(static_cast<size_t>(t->v[c])).AddHead(t);
            }
            simple = simple && LinkArrived(t);
        }
    };
    if (helpers == 0) {
        for (uint64_t r = 0; r < runs->Runs(); ++r) {
            const uint8_t* records = runs->Take(buffer, r);
            if (!changed) {
                change();
            }
            runs->Compute(r, records);
            link(r);
        }
        if (!changed) {
            change();
        }
    } else {
        change();
        for (uint64_t h = 0; h < helpers; ++h) {
            buffer.workers->Submit(UINT64_MAX, [runs, buffer]() mutable {
                while (runs->ComputeNext(buffer)) {
                }
            });
        }
        // Every run is awaited, even after a failure, so that no helper is still making
        // triangles when this returns and the list then holds made triangles only.
        std::exception_ptr failure;
        for (uint64_t r = 0; r < runs->Runs(); ++r) {
            if (runs->AwaitComputed(buffer, r, failure) && !failure) {
                try {
                    link(r);
                } catch (...) {
                    failure = std::current_exception();
                    runs->Abandon();
                }
            }
        }
        if (makeInRuns) {
            // Every run has made its triangles, whether it computed them or not.
            triangleList.Made(list.size());
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    GeometryChanged();
    if (simple) {
        // The lists were made in list order, corner by corner, as the compact table is: the
        // finished mesh keeps the table, under half their size.
        if (triangleList.Size() == list.size()) {
            vertexTriangles.Build(vertexTriangles.size(), 3 * list.size());
        }
        return;
    }
    // Linking again may report a badly linked mesh, which only the walking thread may show.
    if (buffer.workers != nullptr) {
        buffer.workers->Afterwards(start,
                                   [this, runs] { LinkAgain(runs->List(), runs->StoredFlags()); });
        return;
    }
    LinkAgain(list, runs->StoredFlags());
}

// Some edge is shared by more than two triangles (or a triangle repeats a vertex): which pairs
// link then depends on the order of the full per-vertex lists, so linking starts again from the
// stored flags and no links.
void ZelTriMesh::LinkAgain(ZelTriangleSpan list, const std::vector<uint8_t>& storedFlags) {
    for (size_t i = 0; i < list.size(); ++i) {
        list[i]->flags = storedFlags[i];
        list[i]->ClearNeighbours();
    }
    LinkNeighbours(list);
    // Linking leaves the link mark on every triangle; deciding an edge reads neither bit.
    for (ZelTriangle* t : list) {
        t->ClearFlag(ZelTriangle::kVisited | ZelTriangle::kLinkMark);
        t->ComputeEdgeFlagsOnce();
    }
}

// Links t with the one earlier triangle across each of its edges and decides those edges. While
// every edge has at most two triangles, no triangle repeats a vertex and no two share all
// three, each edge's two triangles link whatever the order, exactly as the full linking pass
// links them, and a decision reads both sides alike, so deciding an edge when its second
// triangle arrives gives the flags of the full pass. False, with nothing more done, once the
// mesh turns out otherwise.
bool ZelTriMesh::LinkArrived(ZelTriangle* t) {
    const int32_t* v = t->v;
    if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) {
        return false;
    }
    for (int e = 0; e < 3; ++e) {
        const int32_t p = v[e], q = v[(e + 1) % 3], r = v[(e + 2) % 3];
        ZelTriangle* other = nullptr;
        int otherEdge = -1;
        bool simple = true;
        // The shorter of the edge's two lists: the centre of a large fan is read once per edge
        // from its rim, not once per triangle of the fan.
        const ZelVertexTrianglesView atP = vertexTriangles[static_cast<size_t>(p)];
        const ZelVertexTrianglesView atQ = vertexTriangles[static_cast<size_t>(q)];
        (atP.GetCount() <= atQ.GetCount() ? atP : atQ).ForEach([&](ZelTriangle* u) {
            if (u == t || !simple) {
                return;
            }
            int at[3] = {-1, -1, -1}; // u's corners at p, q and r
            for (int c = 0; c < 3; ++c) {
                at[0] = u->v[c] == p ? c : at[0];
                at[1] = u->v[c] == q ? c : at[1];
                at[2] = u->v[c] == r ? c : at[2];
            }
            if (at[0] < 0 || at[1] < 0) {
                return;
            }
            if (other != nullptr || at[2] >= 0) {
                simple = false;
                return;
            }
            other = u;
            otherEdge = (at[0] + 1) % 3 == at[1] ? at[0] : at[1];
        });
        if (!simple) {
            return false;
        }
        if (other == nullptr) {
            continue;
        }
        if (other->Neighbour(otherEdge) != nullptr) {
            return false;
        }
        t->SetNeighbour(e, other);
        other->SetNeighbour(otherEdge, t);
        t->DecideEdge(e, other);
    }
    return true;
}
