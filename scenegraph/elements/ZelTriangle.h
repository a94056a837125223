// One face of a triangle mesh: three indices into the mesh's vertex array, a normal at each
// corner, the face normal, the neighbours across the three edges and two bytes of flags.
// Edge e joins corner e and corner (e + 1) mod 3; neighbour e lies across edge e. A triangle
// does not know its mesh: whoever reads its corners' positions passes the mesh's vertex array.
#pragma once

#include "scenegraph/geometry/ZelCartesianTriplette.h"
#include "scenegraph/geometry/ZelVertex.h"

#include <cmath>
#include <cstdint>
#include <vector>

// A triangle's normal as three plain floats: a triangle holds four normals, and a class table
// each would make them half of what a triangle costs. Reads and writes as a ZelUnitVector does:
// copying or assigning a triplette normalises, Set and SetUnit take the values as a unit vector
// takes them, and it stands in for a vector wherever a triplette is read.
class ZelUnitNormal {
public:
    // Not normalised: (0, 0, 0).
    ZelUnitNormal() = default;
    ZelUnitNormal(const ZelUnitNormal& o) : x(o.x), y(o.y), z(o.z) { Normalize(); }
    ZelUnitNormal& operator=(const ZelUnitNormal& o) {
        Set(o.x, o.y, o.z);
        Normalize();
        return *this;
    }
    ZelUnitNormal& operator=(const ZelCartesianTriplette& o) {
        Set(o.x, o.y, o.z);
        Normalize();
        return *this;
    }
    ZelUnitNormal& Set(float nx, float ny, float nz) {
        x = nx;
        y = ny;
        z = nz;
        return *this;
    }
    // As ZelUnitVector::SetUnit: kept when already a unit vector to within float rounding.
    void SetUnit(float nx, float ny, float nz);
    // As ZelUnitVector::Transform: the direction transformed, then normalised.
    ZelUnitNormal& Transform(const ZelTransform& t);
    void Normalize() {
        const float len = std::sqrt(x * x + y * y + z * z);
        x /= len;
        y /= len;
        z /= len;
    }
    // The values as they are, not normalised again.
    operator ZelVector() const { return ZelVector(x, y, z); }

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// A plain record: a mesh holds its triangles side by side in one array (ZelTriangleList), so a
// triangle has no class table, and its bytes may move with the array.
class ZelTriangle final {
public:
    // The class an archive names a triangle's record by. The mesh writes and reads the records
    // itself, so nothing makes a triangle from an archive as an object of its own.
    static const CRuntimeClass classZelTriangle;
    static const CRuntimeClass* GetThisClass() { return &classZelTriangle; }

    // Flag byte.
    static constexpr uint8_t kVisited = 1;          // walk mark, clear whenever no walk runs
    static constexpr uint8_t kSmoothEdge0 = 2;      // edge e: kSmoothEdge0 << e
    static constexpr uint8_t kLinkMark = 16;        // centre of a link scan; strip walk mark
    static constexpr uint8_t kSmoothedCorner0 = 32; // corner i: kSmoothedCorner0 << i
    static constexpr uint8_t kSmoothedCorners = 32 | 64 | 128;
    // Normal-source byte: the caller gave the corner normals. The other bits are kept as read.
    static constexpr uint8_t kExplicitNormals = 1;

    // Indices 0, 1, 2; corner normals (0, 0, 1); face normal (0, 0, 0).
    ZelTriangle();
    // Corner normals copied as given.
    ZelTriangle(int32_t i0, int32_t i1, int32_t i2, const ZelUnitVector& n0,
                const ZelUnitVector& n1, const ZelUnitVector& n2);
    // Corner normals from nine raw floats, each divided by its length; a zero-length one stays
    // (0, 0, 0).
    ZelTriangle(int32_t i0, int32_t i1, int32_t i2, const float normals[9]);
    ZelTriangle(const ZelTriangle&) = delete;
    ZelTriangle& operator=(const ZelTriangle&) = delete;

    // Makes in `slot` the triangle whose stored record gave these bytes: the flag byte (low)
    // and the normal-source byte.
    static ZelTriangle* MakeStored(void* slot, uint16_t stored);

    // Flag byte, normal-source byte, then the process-wide threshold angle; reading makes the
    // stored angle the process-wide one.
    void Serialize(CArchive& ar);
    // What that record takes in an archive.
    static constexpr size_t kStoredRecordBytes = 6;
    // The record's bytes, as Serialize writes them.
    void StoreRecord(uint8_t record[kStoredRecordBytes]) const;

    // Makes this triangle and the other neighbours across their common edge: 1 linked, 0 not
    // (fewer than two shared vertices, that edge already linked on either side, the triangle
    // itself, or either triangle with two corners at one vertex).
    int LinkTriangles(ZelTriangle* other);
    // 1 when neighbour e exists and its smooth bit is set.
    int IsSmoothEdge(int e) const;
    // Decides smooth or feature for each edge shared with an unvisited neighbour, on both sides,
    // against the process-wide threshold angle.
    void ComputeEdgeFlags();
    // The same for each edge whose neighbour lies at a higher address. The decision reads both
    // sides alike, so calling this on every triangle of a mesh decides each shared edge once,
    // as the visited walk does, without marking every triangle and clearing the marks again.
    void ComputeEdgeFlagsOnce();
    // Gives every triangle connected to this one that is not yet visited this triangle's
    // orientation, flipping the neighbours that run a shared edge the same way, depth first in
    // edge order. Leaves the visited bit set on every triangle it reached; returns 1. Each
    // triangle is entered once and flips each of its neighbours at most once, so a pass makes
    // at most three flips per triangle whatever the links.
    int PropagateOrientation();
    // The same with a stack the caller keeps, so that a mesh orienting many patches, or one
    // large one, grows it once instead of once per patch and per doubling.
    struct OrientFrame {
        ZelTriangle* triangle;
        int next; // the neighbour to enter next
    };
    // What a pass did: the triangles it entered and the flips it made.
    struct OrientWork {
        size_t visits = 0;
        size_t flips = 0;
    };
    int PropagateOrientation(std::vector<OrientFrame>& stack, OrientWork* work = nullptr);
    // The vector points strictly to the positive side of the face, whose corner 0 lies in
    // `vertices`, the mesh's vertex array.
    bool IsOnPositiveSide(const std::vector<ZelVertex>& vertices,
                          const ZelCartesianTriplette& w) const;
    // Reverses the orientation: corners 1 and 2, neighbours 0 and 2 and the smooth bits of
    // edges 0 and 2 exchanged, all normals negated.
    ZelTriangle& Flip();
    // The position of the vertex with the given index in `vertices`, the mesh's vertex array;
    // (0, 0, 0) for an index outside it.
    static ZelPoint GetVertex(const std::vector<ZelVertex>& vertices, int32_t index) {
        return index >= 0 && static_cast<size_t>(index) < vertices.size()
                   ? vertices[static_cast<size_t>(index)].Point()
                   : ZelPoint();
    }

    // Neighbour n, across edge e, links back and runs the shared edge the same way as this
    // triangle: the two are wound against each other and the orientation flood flips n.
    bool RunsSameWay(int e, const ZelTriangle* n) const;
    // Decides edge e, shared with neighbour n, on both sides; false (with a warning) when n has
    // no link back.
    bool DecideEdge(int e, ZelTriangle* n);
    // What DecideEdge decides for edge e and neighbour n, from either side alike: 1 smooth,
    // 0 not, -1 when n has no link back. Only reads, so threads may ask at once.
    int SmoothAcross(int e, const ZelTriangle* n) const;
    // The same against the given threshold angle in degrees instead of the process-wide one.
    int SmoothAcross(int e, const ZelTriangle* n, float degrees) const;
    // Which neighbour of this triangle refers to `t`, or -1.
    int NeighbourIndexOf(const ZelTriangle* t) const;
    bool IsVisited() const { return (flags & kVisited) != 0; }
    void SetFlag(uint8_t bit) { flags = static_cast<uint8_t>(flags | bit); }
    void ClearFlag(uint8_t bit) { flags = static_cast<uint8_t>(flags & ~bit); }
    bool HasAllNeighbours() const { return m_nb[0] != 0 && m_nb[1] != 0 && m_nb[2] != 0; }

    // Neighbour e, across edge e, or null. A neighbour is one of the same mesh's triangles,
    // which lie side by side in one array: the link is kept as the distance in triangles, which
    // holds wherever the array moves, in four bytes instead of eight (0: none, as a triangle is
    // never its own neighbour).
    ZelTriangle* Neighbour(int e) const {
        return m_nb[e] == 0 ? nullptr : const_cast<ZelTriangle*>(this) + m_nb[e];
    }
    void SetNeighbour(int e, const ZelTriangle* n) {
        m_nb[e] = n == nullptr ? 0 : static_cast<int32_t>(n - this);
    }
    void ClearNeighbours() { m_nb[0] = m_nb[1] = m_nb[2] = 0; }
    // The raw distances, for the array that moves triangles within itself.
    int32_t NeighbourDistance(int e) const { return m_nb[e]; }
    void SetNeighbourDistance(int e, int32_t d) { m_nb[e] = d; }

    // The angle between two unit vectors in degrees, acos of the dot product, not clamped: a dot
    // that rounding pushed past 1 gives an undefined angle, which the callers count as within.
    static double AngleBetween(const ZelCartesianTriplette& a, const ZelCartesianTriplette& b);
    static constexpr double kDegreesPerRadian = 57.29577951308232;

    // What the walks over a mesh read (indices, flags, neighbours) comes first and together,
    // so that a step of a walk reads one cache line of a triangle rather than two; the normals
    // follow.
    int32_t v[3] = {0, 1, 2};
    uint8_t flags = 0;
    uint8_t normalSource = 0;

private:
    int32_t m_nb[3] = {0, 0, 0};

public:
    ZelUnitNormal cn[3];
    ZelUnitNormal faceNormal;
};
// The walk fields above and the four normals of twelve bytes each: a large mesh holds
// millions, so a field more is megabytes more.
static_assert(sizeof(ZelTriangle) <= 76, "a triangle's links are four bytes each");
