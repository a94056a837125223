// Building a mesh's pick index from its triangle list and vertices.
#include "scenegraph/elements/ZelTriMeshPickIndex.h"
#include "scenegraph/elements/ZelTriMesh.h"
#include "scenegraph/elements/ZelTriangle.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// A box that no test rules out, for items with a coordinate that is not a number: the plain
// scan looks at them too.
ZelItemBox Everywhere() {
    // Infinite bounds pass every overlap test, so the tree never prunes such an item.
    constexpr float inf = std::numeric_limits<float>::infinity();
    return {{-inf, -inf, -inf}, {inf, inf, inf}};
}

// The box starts from the first point. Because the loop includes i = 0, a non-finite first point
// is caught before any comparison.
ZelItemBox BoxOf(const ZelVertex* const* p, int n) {
    ZelItemBox b{{p[0]->x, p[0]->y, p[0]->z}, {p[0]->x, p[0]->y, p[0]->z}};
    for (int i = 0; i < n; ++i) {
        const float c[3] = {p[i]->x, p[i]->y, p[i]->z};
        for (int k = 0; k < 3; ++k) {
            if (!std::isfinite(c[k])) {
                return Everywhere();
            }
            b.lo[k] = std::min(b.lo[k], c[k]);
            b.hi[k] = std::max(b.hi[k], c[k]);
        }
    }
    return b;
}

} // namespace

ZelTriMeshPickIndex::ZelTriMeshPickIndex(const ZelTriMesh& mesh) {
    // The position of a triangle in this list is the one recorded in neighbour links and hits.
    mesh.ForEachTriangle([this](ZelTriangle* t) { m_triangles.push_back(t); });
    const size_t count = m_triangles.size();
    const std::vector<ZelVertex>& vertices = mesh.vertexArray;

    std::vector<ZelItemBox> boxes(count);
    for (size_t i = 0; i < count; ++i) {
        const ZelTriangle* t = m_triangles[i];
        const ZelVertex* p[3];
        for (int k = 0; k < 3; ++k) {
            p[k] = &vertices[static_cast<size_t>(t->v[k])];
        }
        boxes[i] = BoxOf(p, 3);
    }
    // The tree reorders items. ItemAt(slot) gives the list position of the triangle stored at that
    // slot.
    m_triangleTree.Build(boxes);

    // Neighbours by position, through the triangles sorted by address.
    std::vector<std::pair<const ZelTriangle*, uint32_t>> byAddress(count);
    for (size_t i = 0; i < count; ++i) {
        byAddress[i] = {m_triangles[i], static_cast<uint32_t>(i)};
    }
    std::sort(byAddress.begin(), byAddress.end());
    // A missing neighbour gives kNone, and a neighbour that is not in the list gives kOutside.
    auto positionOf = [&](const ZelTriangle* n) {
        if (n == nullptr) {
            return kNone;
        }
        const auto it = std::lower_bound(byAddress.begin(), byAddress.end(), n,
                                         [](const std::pair<const ZelTriangle*, uint32_t>& a,
                                            const ZelTriangle* b) { return a.first < b; });
        // A neighbour outside the list is never marked by the walk: its edge is met, as from a
        // later one.
        return it != byAddress.end() && it->first == n ? it->second : kOutside;
    };
    // Slot data is kept in tree order, so slot s describes the triangle at ItemAt(s). Its
    // neighbour entries, however, are list positions, not slots.
    m_triangleSlots.resize(count);
    for (size_t slot = 0; slot < count; ++slot) {
        const ZelTriangle* t = m_triangles[m_triangleTree.ItemAt(static_cast<uint32_t>(slot))];
        TriangleSlot& d = m_triangleSlots[slot];
        for (int k = 0; k < 3; ++k) {
            const ZelVertex& p = vertices[static_cast<size_t>(t->v[k])];
            d.corner[k][0] = p.x;
            d.corner[k][1] = p.y;
            d.corner[k][2] = p.z;
            d.neighbour[k] = positionOf(t->Neighbour(k));
        }
    }

    // Each tree range records the span of the face normals on both sides of its smooth edges.
    // fixed is set by any non-smooth edge or non-finite normal, and the second lambda merges two
    // ranges by union.
    m_edgeRanges = m_triangleTree.Summarise<EdgeRange>(
        [this](uint32_t first, uint32_t end) {
            constexpr float inf = std::numeric_limits<float>::infinity();
            // A range with no smooth edges keeps lo at +inf and hi at -inf, an empty span.
            EdgeRange r{{inf, inf, inf}, {-inf, -inf, -inf}, false};
            auto widen = [&r](const ZelUnitNormal& n) {
                const float c[3] = {n.x, n.y, n.z};
                for (int k = 0; k < 3; ++k) {
                    r.fixed = r.fixed || !std::isfinite(c[k]);
                    r.lo[k] = std::min(r.lo[k], c[k]);
                    r.hi[k] = std::max(r.hi[k], c[k]);
                }
            };
            for (uint32_t slot = first; slot < end; ++slot) {
                const ZelTriangle* t = m_triangles[m_triangleTree.ItemAt(slot)];
                for (int j = 0; j < 3; ++j) {
                    if (t->IsSmoothEdge(j) == 0) {
                        r.fixed = true;
                        continue;
                    }
                    widen(t->faceNormal);
                    widen(t->Neighbour(j)->faceNormal);
                }
            }
            return r;
        },
        [](const EdgeRange& a, const EdgeRange& b) {
            EdgeRange r{};
            r.fixed = a.fixed || b.fixed;
            for (int k = 0; k < 3; ++k) {
                r.lo[k] = std::min(a.lo[k], b.lo[k]);
                r.hi[k] = std::max(a.hi[k], b.hi[k]);
            }
            return r;
        });

    // Only the used vertices are indexed. The triangle boxes' vector is reused for them.
    const size_t used = mesh.UsedVertexCount();
    boxes.resize(used);
    for (size_t i = 0; i < used; ++i) {
        const ZelVertex* p = &vertices[i];
        boxes[i] = BoxOf(&p, 1);
    }
    m_vertexTree.Build(boxes);
    m_vertexSlots.resize(used);
    for (size_t slot = 0; slot < used; ++slot) {
        // As with the triangles, vertex slots follow the tree order given by ItemAt.
        const ZelVertex& p = vertices[m_vertexTree.ItemAt(static_cast<uint32_t>(slot))];
        m_vertexSlots[slot] = {{p.x, p.y, p.z}};
    }
}
