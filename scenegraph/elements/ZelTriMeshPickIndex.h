// What a mesh's picks look up instead of scanning every triangle and vertex: box trees over the
// triangles (in list order) and over the vertices, with what a pick reads first of each kept in
// the trees' slot order (the corners, and each triangle's neighbours by list position, so that
// the drawing walk's rule, a shared edge met from the earlier triangle, can be applied to the
// triangles near the cursor alone).
#pragma once

#include "scenegraph/elements/ZelPickTree.h"

#include <cstdint>
#include <vector>

class ZelTriMesh;
class ZelTriangle;

class ZelTriMeshPickIndex {
public:
    explicit ZelTriMeshPickIndex(const ZelTriMesh& mesh);

    static constexpr uint32_t kNone = UINT32_MAX - 1; // no neighbour
    static constexpr uint32_t kOutside = UINT32_MAX;  // a neighbour that is not in the list
    struct TriangleSlot {
        float corner[3][3];
        uint32_t neighbour[3]; // list positions, or one of the two above
    };

    // The slots of the triangles that the test cannot rule out, in list order.
    template <class Test> void FindTriangles(const Test& test, std::vector<uint32_t>& slots) const {
        m_triangleTree.Find(test, slots);
    }
    // The same leaf by leaf, nearest first (ZelPickTree::FindNearestFirst).
    template <class Test, class Distance, class Bound, class F>
    void FindTrianglesNearestFirst(const Test& test, const Distance& distance, const Bound& bound,
                                   F&& f) const {
        m_triangleTree.FindNearestFirst(test, distance, bound, f);
    }
    uint32_t PositionOf(uint32_t slot) const { return m_triangleTree.ItemAt(slot); }
    const TriangleSlot& TriangleData(uint32_t slot) const { return m_triangleSlots[slot]; }
    ZelTriangle* Triangle(uint32_t position) const { return m_triangles[position]; }

    // What the edges of a node's triangles can show: `fixed` when one of them is a border or a
    // feature edge (always drawn) or meets a face normal that is not a number; else the range
    // of the face normals on both sides of its smooth edges, for the silhouette test.
    struct EdgeRange {
        float lo[3];
        float hi[3];
        bool fixed;
    };
    const EdgeRange& EdgesOf(uint32_t node) const { return m_edgeRanges[node]; }

    // The slots of the vertices that the test cannot rule out, leaf by leaf, nearest first
    // (ZelPickTree::FindNearestFirst).
    template <class Test, class Distance, class Bound, class F>
    void FindVerticesNearestFirst(const Test& test, const Distance& distance, const Bound& bound,
                                  F&& f) const {
        m_vertexTree.FindNearestFirst(test, distance, bound, f);
    }
    uint32_t VertexOf(uint32_t slot) const { return m_vertexTree.ItemAt(slot); }
    const float* VertexData(uint32_t slot) const { return m_vertexSlots[slot].p; }

private:
    struct VertexSlot {
        float p[3];
    };
    std::vector<ZelTriangle*> m_triangles;
    ZelPickTree m_triangleTree;
    std::vector<TriangleSlot> m_triangleSlots;
    std::vector<EdgeRange> m_edgeRanges; // by node of the triangle tree
    ZelPickTree m_vertexTree;
    std::vector<VertexSlot> m_vertexSlots;
};
