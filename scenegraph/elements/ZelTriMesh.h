// The triangle-mesh element: shared vertices, the triangle faces and, per vertex, the triangles
// that use it. Callers hand it triangle soup between BeginTriMesh and EndTriMesh; EndTriMesh
// welds equal points into shared vertices, links neighbouring triangles and gives each
// connected patch one orientation. The part's following SetThresholdAngle gives it smoothed
// normals and feature edges.
#pragma once

#include "scenegraph/elements/WeldGrid.h"
#include "scenegraph/elements/ZelTriangle.h"
#include "scenegraph/elements/ZelTriangleList.h"
#include "scenegraph/elements/ZelVertexTriangles.h"
#include "scenegraph/elements/ZelBasicElement.h"
#include "scenegraph/elements/ZelGlBuffers.h"
#include "scenegraph/elements/ZelPickTree.h"
#include "scenegraph/elements/ZelSectionAndSilhouette.h"
#include "scenegraph/geometry/ZelVertex.h"

#include <cstdint>
#include <algorithm>
#include <memory>
#include <vector>

struct ZelStripJob;
template <class T> class ZelSpare;
struct ZelLightForm;
class ZelLightFormJob;

class ZelPolyLine;
class ZelTriMeshPickIndex;

class ZelTriMesh : public ZelBasicElement {
    DECLARE_SERIAL(ZelTriMesh)
public:
    ZelTriMesh();
    ~ZelTriMesh() override;

    // The archive record: simple shade mode, counts, the triangle list (one archived object per
    // triangle), the surface-visible, normals-valid and building flags and the cached area.
    void Serialize(CArchive& ar) override;

    // Element interface (the slots the mesh overrides so far).
    void SetSimpleShadeMode(ZelShadeMode mode) override;
    void Transform(const ZelTransform& t) override;
    void SetThresholdAngle(float degrees) override;
    void SetPointTolerance(float tolerance) override;
    ZelBoundBox GetBoundBox(const ZelTransform& t) override;
    void SwitchTriMeshVisibility(int flag) override;
    void Clear() override;
    double GetSurfaceArea() override;
    int64_t GeometrySize() override;
    void WriteGeometry(ZelGeometryBuffer& buffer, size_t& offset) override;
    void ReadGeometry(ZelGeometryBuffer& buffer, size_t& offset) override;
    // Draws in the OpenGL context current on the calling thread, in element coordinates: the
    // caller has put the node matrix (t, element to world) on the model-view stack.
    void Draw(const ZelTransform& t, int drawType, int pass) override;
    void DrawSimple(const ZelTransform& t) override;

    // Picks: what the shade mode shows under the cursor, nearest to the eye, the first
    // candidate winning ties (vertex order, triangle list order, edge order).
    int PickPoint(const ZelPickRequest& req, ZelPickResult& out, const ZelTransform& t) override;
    int PickEdge(const ZelPickRequest& req, ZelPickResult& out, const ZelTransform& t) override;
    int PickPartInstance(const ZelPickRequest& req, ZelPickResult& out,
                         const ZelTransform& t) override;
    // The straight run of feature edges through the shown edge under the cursor (or of the
    // section outline when that is hit nearer): the hit point and the run's two ends.
    int PickSegment(const ZelPickRequest& req, ZelPickResult& out, const ZelTransform& t) override;
    // Grows the straight run through edge `edge` of t both ways: true with the vertex indexes
    // of its behind end (first) and ahead end (second) when both ends are accepted.
    bool GrowStraightChain(const ZelTriangle* t, int edge, int32_t& first, int32_t& second) const;
    // The arc of feature edges through the shown edge under the cursor (or of the section
    // outline when that is hit nearer): the hit point, the centre and the ArcPointList.
    int PickArc(const ZelPickRequest& req, ZelPickResult& out, const ZelTransform& t) override;
    // Grows the ring of feature edges that follow one circle through edge `edge` of t: 1 with
    // its vertices in `list` (element coordinates, from its backward end to its forward end)
    // and its centre; 0 with the list empty (the centre may have been written).
    int GrowArcChain(const ZelTriangle* t, int edge, ZelArcRun& list, ZelPoint& centre) const;
    // The section outline's crossings and segments, with the plane as stored whatever the
    // section switches say (the callers decide when to ask).
    int PickCrossSectionPoint(const ZelPickRequest& req, ZelPickResult& out,
                              const ZelTransform& t) override;
    int PickCrossSectionEdge(const ZelPickRequest& req, ZelPickResult& out,
                             const ZelTransform& t) override;
    // The section outline through the outline segment under the cursor, joined both ways into
    // `chain` (fresh and empty, element coordinates, from its backward end to its forward end);
    // the picked segment runs from chain point frontCount to frontCount + 1. 1 with the hit
    // point (world) when a segment is under the cursor; 0 leaves chain and outputs untouched.
    int CollectSectionChain(ZelPolyLine& chain, const ZelPickRequest& req, const ZelTransform& t,
                            ZelPoint& hit, int32_t& frontCount) const;

    // Drawing while the view moves (ZelTriMeshLight.cpp). Off: nothing beyond the mesh itself.
    // At rest: a large mesh builds its lighter form beside drawing after its first draw, and is
    // drawn whole. Moving: a large mesh whose form is built draws the form instead, in its shade
    // mode, section and colours. Set by the scene graph around its Draw.
    enum MotionDrawing : int32_t { kMotionOff = 0, kMotionAtRest = 1, kMotionMoving = 2 };
    static int32_t motionDrawing;
    // The share of its triangles the form of a mesh built from now on keeps.
    static double lightShare;
    // Meshes of fewer triangles are drawn whole while moving: their form would not pay.
    static constexpr int32_t kLightFrom = 20000;
    // Triangles the meshes' surfaces sent since it was last set to 0 (forms count theirs).
    static int64_t drawnTriangles;
    // The form, null until built; whether a build is still to come.
    const ZelLightForm* LightForm() const { return m_light.get(); }
    bool LightFormPending() const;

    // Meshes of this many triangles or more draw their surface from buffer objects of the
    // current share group, uploaded at their first draw there, and keep no client copy of what
    // those hold; smaller ones draw from client memory, where a buffer each would not pay.
    static int32_t buffersFrom;
    // Bytes of client memory the drawing keeps beside the mesh (its vertex and index arrays).
    int64_t DrawingBytes() const;

    // Picks look triangles and vertices up in an index built at the first pick after a change
    // (on by default); off, they scan every one, which is what the index must always agree with.
    void UsePickIndex(bool on) { m_pickIndexOn = on; }

    // Triangle strips: the strip buffer built from the triangles, their corner normals and the
    // edges whose normals agree within 2 degrees; and sent to OpenGL. A build that the first
    // draw of a large mesh started beside the drawing is waited for and taken instead.
    void BuildStrips();
    // Draws the strip buffer; while a large mesh's strips are still being built beside the
    // drawing, the same surface from its triangles.
    void DrawStrips();
    // Edge `edge` of t lies on the silhouette seen from the element's camera.
    bool IsSilhouetteEdge(const ZelTriangle* t, int16_t edge, const ZelTransform& transform) const;
    // The vertex markers of the shade mode drawn, then the section points.
    void DrawVertices(const ZelTransform& t, int drawType);
    // The scene files' bodies: POV-Ray mesh blocks in element coordinates (an empty block while
    // the section is on), and a VRML face set through the transform, wound clockwise when the
    // path to the mesh is mirrored.
    void WritePoVRay(const ZelTransform& t, std::FILE* out) override;
    void WriteVRML(std::FILE* out, const ZelTransform& t, int mirrored) override;

    // Building.
    void BeginTriMesh();
    void AddTriangle3P(const float p[9]);
    void AddTriangle3P3N(const float points[9], const float normals[9]);
    void AddTriangle3P4N(const float points[9], const float normals[9], const float triNorm[3]);
    // `count` AddTriangle3P3N calls in a row, the triangles made on several threads: nine
    // floats a triangle each of corners and of corner normals, at any alignment; no normals
    // for each triangle's face normal (FaceNormalAtCorners).
    void AddTriangles(size_t count, const void* points, const void* normals);
    void EndTriMesh();
    // Unlinks a triangle from its neighbours and vertices and deletes it; the triangles after
    // it in the list move up by one.
    void RemoveTriangle(ZelTriangle* t);

    // Normals and edges.
    void ComputeSmoothNormals();
    void ComputeEdgeFlags();
    void ComputeBoundBox();

    // Clears the bits on every triangle of the list.
    void ClearTriangleFlags(uint8_t bits);
    // The smoothed normals and edge flags are those SetThresholdAngle(degrees) would give now.
    bool NormalsValidFor(float degrees) const { return m_anglesValid && m_validAngle == degrees; }
    // Vertices in use that the vertex array actually holds.
    size_t UsedVertexCount() const;
    // Corner c of t, one of this mesh's triangles: its vertex's position, (0, 0, 0) when the
    // vertex array does not hold it.
    ZelPoint CornerOf(const ZelTriangle* t, int c) const {
        return ZelTriangle::GetVertex(vertexArray, t->v[c]);
    }
    template <class F> void ForEachTriangle(F&& f) const {
        for (ZelTriangle* t : triangleList) {
            f(t);
        }
    }

    // The vertices' positions, three floats each; may be longer than the vertex count.
    std::vector<ZelVertex> vertexArray;
    int32_t triangleCount = 0;
    // Its triangles, side by side in insertion order.
    ZelTriangleList triangleList;
    int32_t vertexCount = 0;
    // Per vertex, the triangles that use it: compact once a batch build has finished, lists
    // while triangles are added or removed one at a time.
    ZelVertexTriangleTable vertexTriangles{triangleList};
    // The strip buffer: per strip its entry count n as n - 0.2, then n entries of six floats
    // (corner normal x, y, z, vertex x, y, z); a count of -1.2 ends it. Empty: none built.
    std::vector<float> stripBuffer;
    // 1 while the strip buffer (and what drawing keeps beside it) matches the mesh.
    int32_t stripsValid = 0;
    float cachedArea = 0.0f;
    ZelShadeMode simpleShadeMode = ZelPointsOnly;
    // Process-wide: the edges of shade mode 6 contrast with the part (1) or are its colour
    // brightened (0).
    static inline int contrastingEdges = 1;

    // Whether every vertex lies in one plane: a fill.
    bool IsPlanar();
    // The front and back colours of the lit surface: the external and internal colours, moved
    // for a flat fill, as a line's colour is, until what the lights make of them stands out from
    // the background (the picture's: the paper when printing).
    void LitSurfaceColors(float front[3], float back[3]);
    int32_t surfaceVisible = 1;
    int32_t normalsValid = 0;
    int32_t building = 0;

private:
    // A corner as added, without the vtable of a ZelPoint: the soup of a large mesh is most of
    // its building memory.
    struct RawPoint {
        float x, y, z;
    };
    // The corners added since BeginTriMesh, three per triangle in list order, kept in blocks
    // that never move: a large soup is written once instead of again at every growth of one
    // array.
    class RawPoints {
    public:
        void Clear() {
            m_blocks.clear();
            m_size = 0;
        }
        // Empty again, keeping the first block for the next mesh's corners.
        void ClearKeepingFirst() {
            if (m_blocks.size() > 1) {
                m_blocks.resize(1);
            }
            m_size = 0;
        }
        void PushBack(const RawPoint& p) {
            if ((m_size & kMask) == 0 && (m_size >> kShift) == m_blocks.size()) {
                m_blocks.push_back(std::make_unique_for_overwrite<RawPoint[]>(kBlock));
            }
            m_blocks[m_size >> kShift][m_size & kMask] = p;
            ++m_size;
        }
        // Drops the points from the n-th on; their blocks stay for points added later.
        void Truncate(size_t n) { m_size = std::min(n, m_size); }
        size_t Size() const { return m_size; }
        bool Empty() const { return m_size == 0; }
        const RawPoint& operator[](size_t i) const { return m_blocks[i >> kShift][i & kMask]; }

    private:
        static constexpr size_t kShift = 13; // 8192 points a block
        static constexpr size_t kBlock = size_t{1} << kShift;
        static constexpr size_t kMask = kBlock - 1;
        std::vector<std::unique_ptr<RawPoint[]>> m_blocks;
        size_t m_size = 0;
    };
    // What building needs between BeginTriMesh and the weld of EndTriMesh, made at the first
    // add and dropped by the weld: a finished mesh keeps none of it.
    struct Soup {
        RawPoints rawPoints;
        WeldGrid weldGrid;
    };
    std::unique_ptr<Soup> m_soup;
    // The soup a mesh finished welding with, emptied, for the next mesh to take: a scene of
    // many small meshes then builds them all in one soup's memory instead of taking and
    // freeing a fresh block per mesh, whose holes the heap fills with smaller things, so that
    // each next block came from fresh pages.
    static ZelSpare<Soup>& SpareSoup();
    void TakeSoup();
    void ReturnSoup();
    // An edge as the drawing walk meets it: triangles in list order, edges 0, 1, 2, each edge
    // shared by two triangles once (from the earlier one).
    enum class EdgeKind : uint8_t { Border, Feature, Smooth };
    struct WalkedEdge {
        const ZelTriangle* triangle;
        uint8_t edge;
        EdgeKind kind;
    };
    // Edge j of t as the walk calls it: a border without a neighbour, else smooth or feature.
    static EdgeKind KindOf(const ZelTriangle& t, int j);
    // What drawing keeps from one strip build to the next; the geometry it is made from does
    // not change in between (every change clears the strips-valid flag).
    //
    // Each array below is drawn from client memory or from buffer objects made from it: once
    // the current share group has its buffers the client copy is freed, and made again only
    // for a context that has none (its counts and first entries stay).
    struct DrawCache {
        std::vector<float> strips;       // the strip entries without their count fields
        std::vector<int32_t> stripFirst; // first entry of each strip
        std::vector<int32_t> stripCount; // entries of each strip
        size_t stripEntries = 0;         // entries of all strips
        bool stripsReady = false;        // the three above are made
        ZelGlBuffers stripBuffers;       // the strip entries
        std::vector<float> flat;         // per triangle three times face normal, vertex
        size_t flatEntries = 0;
        ZelGlBuffers flatBuffers;
        // Until the strips built beside the drawing are taken: entries of corner normal and
        // vertex, six floats each, and per triangle (list order) the entries of its corners.
        std::unique_ptr<float[]> corners;
        size_t cornerEntries = 0;
        std::unique_ptr<uint32_t[]> cornerIndex;
        size_t cornerCount = 0;
        // Drawn with flat shading, each triangle lit by its last corner.
        bool cornersFaceted = false;
        bool cornersReady = false; // the two arrays are in client memory
        ZelGlBuffers cornerBuffers;
        std::vector<WalkedEdge> edges;
        bool edgesReady = false;
        std::vector<float> lines;      // scratch of one draw: line ends, x, y, z
        std::vector<float> lineColors; // and their colours
        // Whether every triangle has a neighbour across each edge (a closed solid, whose
        // section cut gets a cap), and the box of its vertices; worked out at the first cap.
        bool closedKnown = false;
        bool closed = false;
        float boxLow[3] = {0, 0, 0};
        float boxHigh[3] = {0, 0, 0};
        // Whether every vertex lies in one plane (a fill: a solid, a hatch, a letter), and that
        // plane's unit normal, the first triangle's; worked out at the first lit drawing.
        bool planarKnown = false;
        bool planar = false;
        float planeNormal[3] = {0, 0, 0};
    };
    // The walked edges, from the cache while the strips are valid, else walked afresh with the
    // triangles' visited bits.
    template <class F> void ForEachWalkedEdge(F&& f);
    // The index, built when missing; null while the mesh is being built, for meshes too small
    // to gain from one, and while it is switched off.
    const ZelTriMeshPickIndex* PickIndex() const;
    // The triangles (list order) that `near` cannot rule out: every one without the index.
    template <class Test, class F> void ForEachTriangleNear(const Test& near, F&& f) const;
    // The same triangles, f(triangle, list position), nearest to the eye first as the vertices
    // below; `distance` is asked for boxes widened by `margin`.
    template <class Test, class Bound, class F>
    void ForEachTriangleNearestFirst(const Test& near, const ZelEyeDistance& distance, float margin,
                                     const Bound& bound, F&& f) const;
    // The vertices that `near` cannot rule out, f(vertex, index), nearest to the eye first, as
    // far as bound() (the best distance so far, negative while none) leaves any to take; every
    // one in index order without the index.
    template <class Test, class Bound, class F>
    void ForEachVertexNearestFirst(const Test& near, const ZelEyeDistance& distance,
                                   const Bound& bound, F&& f) const;
    // The walked edges (walk order) the wire frame shows, border, feature and silhouette
    // edges, of those `near` cannot rule out.
    template <class Test, class F>
    void ForEachWireEdgeNear(const ZelSilhouetteJudge& judge, const Test& near, F&& f);
    // The edges an edge pick looks at in the current shade mode, of those `near` cannot rule
    // out; f(triangle, edge).
    template <class Test, class F>
    void ForEachShownEdge(const ZelTransform& t, const Test& near, F&& f);
    // The shown edge under the cursor nearest to the eye (the first winning ties): its triangle
    // and edge number (null when none), the hit point, its distance to the eye, and the edge's
    // ends as tested (world coordinates, cut back to the kept side of the section).
    struct ShownEdgeHit {
        const ZelTriangle* triangle = nullptr;
        int edge = -1;
        ZelPoint point;
        float distance = 0.0f;
        ZelPoint a, b;
    };
    ShownEdgeHit NearestShownEdge(const ZelPickRequest& req, const ZelTransform& t);
    // With the section shown (its switch on, and its plane switch or transparent display on):
    // true when an outline segment is under the cursor and nearer to the eye than the edge hit;
    // `chain` then holds the outline through it (CollectSectionChain).
    bool OutlineWins(const ZelPickRequest& req, const ZelTransform& t, const ShownEdgeHit& edge,
                     ZelPolyLine& chain, ZelPoint& hit, int32_t& front) const;
    // The cut of triangle tri by the plane (element coordinates); false when there is none.
    bool CutOf(const ZelTriangle& tri, const ZelSectionPlane& plane, ZelPoint& x1,
               ZelPoint& x2) const;
    // The cuts (x1, x2, element coordinates) of the triangles the plane crosses, among those
    // `near` cannot rule out, in list order.
    template <class Test, class F>
    void ForEachSectionCut(const ZelSectionPlane& plane, const Test& near, F&& f) const;
    // Edge j of tri in world coordinates (a, b), cut back to the kept side of the section where
    // it applies, and the point on it under the cursor; false when it is hidden or missed.
    bool EdgeUnderCursor(const ZelTriangle& tri, int j, const ZelPickRequest& req,
                         const ZelTransform& t, ZelPoint& hit, ZelPoint& a, ZelPoint& b) const;
    void DrawFlat();
    void DrawEdgeLines(const ZelTransform& t, ZelShadeMode mode);
    // The section cut of every triangle, as pairs of vertices inside the caller's glBegin.
    void SendSectionCuts(const ZelSectionPlane& plane);
    // A closed mesh cut by the plane: the plane's area inside the solid filled and hatched in
    // the look of shade mode `look`, found with the stencil buffer; nothing for an open mesh,
    // without stencil bits, or when the far plane cuts the mesh's box (or the near plane does
    // and there is a single stencil bit), where the area cannot be told.
    void DrawSectionCap(const ZelSectionPlane& plane, ZelShadeMode look, bool blended);
    bool IsClosedSolid();

    // The equal-corner and no-plane test shared by the three add forms; gives the face normal
    // it computed, so the add need not compute it again.
    bool IsDegenerate(const ZelPoint& p0, const ZelPoint& p1, const ZelPoint& p2,
                      ZelUnitVector& faceNormal) const;
    // The memory for one more triangle at the tail of the list.
    void* TailSlot();
    // Counts the triangle made in TailSlot() in, with its corners.
    void AppendTriangle(const ZelPoint& p0, const ZelPoint& p1, const ZelPoint& p2);
    void AddWithNormals(const float points[9], const float normals[9], const float* triNorm);
    // The triangle an add with normals makes, in the memory `slot()` gives (asked only for a
    // triangle that is made), or null when its corners make no face; `reversed` says whether
    // its last two corners were swapped to follow the normals. Changes nothing of the mesh, so
    // several threads can make triangles at once.
    template <class Slot>
    ZelTriangle* MakeWithNormals(const float points[9], const float normals[9],
                                 const float* triNorm, Slot&& slot, bool& reversed) const;
    // The list's own array, for the steps that walk it without changing it.
    ZelTriangleSpan TrianglesInOrder() const { return triangleList.All(); }
    void Weld(ZelTriangleSpan triangles);
    // True when some linked pair runs its shared edge the same way.
    bool LinkNeighbours(ZelTriangleSpan triangles);
    // Reading: links a triangle just read with the earlier ones and decides the edges it closes;
    // false when the mesh needs the full linking pass instead.
    bool LinkArrived(ZelTriangle* t);
    // Reading: the vertices and the triangle records after the element's header.
    void ReadVerticesAndTriangles(ZelGeometryBuffer& buffer, size_t& offset);
    // Reading: links the mesh again from the start, from its triangles' flags as stored.
    void LinkAgain(ZelTriangleSpan list, const std::vector<uint8_t>& storedFlags);
    // Right after linking: every triangle carries the link mark and none is visited.
    void Orient(ZelTriangleSpan triangles);
    bool OrientByWinding(ZelTriangleSpan triangles);
    void SmoothNormals(ZelTriangleSpan triangles);
    // Smoothing that also decides the edge flags as it goes; false when the flags still need
    // their own pass (the per-vertex lists did not match the corners).
    bool SmoothNormals(ZelTriangleSpan triangles, bool decideEdges);
    void EdgeFlags(ZelTriangleSpan triangles);
    // Everything that changes triangles, vertices, normals or flags says so here: the normals
    // no longer count as smoothed, the pick index is dropped and a strip build under way stops.
    void GeometryChanged();
    void ResetVertexTriangles(size_t count);
    void DeleteTriangles();
    void MakeUnmadeTriangles();
    // Refuses, before anything is written, a mesh whose counts or size the format's 32-bit
    // fields cannot carry.
    void CheckStorable();
    // Unlinks t from its neighbours and vertices; the caller takes it out of the list.
    void Unlink(ZelTriangle* t);
    // Takes the unlinked triangles at these positions (ascending) out of the list.
    void RemoveUnlinked(const std::vector<size_t>& positions);

    // Triangles an archive listed, made when the mesh's geometry is read, on the threads that
    // read it, in the room the triangle list reserved for them: each one's stored flag byte
    // (low) and normal-source byte.
    struct UnmadeTriangles {
        std::vector<uint16_t> stored;
    } m_unmade;
    // The per-vertex lists follow the triangles after the list's array moved from `old`.
    void FollowMovedTriangles(const ZelTriangle* old);
    // Made at the first draw and dropped by a strip build: a scene that is built or converted
    // without being drawn keeps none, which matters for scenes of many small meshes.
    std::unique_ptr<DrawCache> m_drawCache;
    DrawCache& Drawing() {
        if (!m_drawCache) {
            m_drawCache = std::make_unique<DrawCache>();
        }
        return *m_drawCache;
    }
    // The strip build on the triangles themselves, their flags serving as its marks.
    void BuildStripsOnTriangles();
    // The first draw of a large mesh builds its strips on a thread of their own (the first
    // frames then draw the triangles, and cost no more than a later frame); a later draw takes
    // them once built; every change of the mesh stops the build first.
    void StartStripBuild();
    void TakeStripsWhenBuilt();
    // Waits for the build and takes its strips (or builds them here when it could not).
    void TakeStrips();
    void StopStripBuild();
    // The surface of the strips drawn from the triangles, with their corner normals.
    void DrawCorners();
    // Where the corners' entries go: the vertices' shared entries first (their normals here),
    // then per triangle, in list order, the entries of its own (how many for each), the first
    // of those of each block of triangles, the total, and whether the mesh is faceted.
    struct CornerLayout {
        size_t vertices = 0;
        std::vector<float> normals;
        std::vector<uint8_t> own;
        std::vector<size_t> blockFirst;
        size_t entries = 0;
        bool flat = false;
    };
    // The order a triangle's corners are sent in, and which of them use their vertex's entry.
    struct CornerOrder {
        int corner[3] = {0, 1, 2};
        bool shared[3] = {false, false, false};
    };
    void PlanCorners(CornerLayout& layout) const;
    CornerOrder OrderCorners(const ZelTriangle& t, const CornerLayout& layout) const;
    // The entries (layout.entries) and the index (three a triangle) written to the memory given;
    // their counts and the faceted flag to `draw`.
    void MakeCorners(DrawCache& draw, const CornerLayout& layout, float* entries,
                     uint32_t* cornerIndex) const;
    // The share group whose buffers the surface is drawn from now: 0 for client memory.
    uint32_t BufferGroup() const;
    void ReportStripError();
    // A strip build that met links disagreeing between the two sides of an edge says so once.
    bool m_stripErrorReported = false;
    // Set by SetThresholdAngle after it computed the normals and edge flags for m_validAngle;
    // cleared by everything that changes triangles, vertices, normals or flags.
    bool m_anglesValid = false;
    float m_validAngle = 0.0f;
    mutable std::unique_ptr<ZelTriMeshPickIndex> m_pickIndex;
    // The last box GetBoundBox gave and the transform it was for; made at the first ask and
    // dropped by every geometry change, so meshes nobody asks keep none.
    struct BoxCache {
        double matrix[16];
        ZelBoundBox box;
    };
    std::unique_ptr<BoxCache> m_boxCache;
    bool m_pickIndexOn = true;
    // The lighter form and its build; tried once per shape of the mesh.
    bool UsesLightForm(ZelShadeMode mode) const;
    void PrepareLightForm();
    void DrawLight(const ZelTransform& t, bool blended, bool clipping,
                   const ZelSectionPlane& plane);
    void DrawLightEdges(const ZelTransform& t);
    void DrawLightVertices(const ZelTransform& t, int drawType);
    void SendLightSectionCuts(const ZelSectionPlane& plane) const;
    std::unique_ptr<ZelLightForm> m_light;
    bool m_lightTried = false;
    std::unique_ptr<ZelLightFormJob> m_lightJob;
    // Last, so that it ends (and its thread, which reads the mesh) before anything else goes.
    std::unique_ptr<ZelStripJob> m_stripJob;
};
