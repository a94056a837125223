// Meshing one part and writing its record.
#include "translators/trelix/reader/TrelixPartMesher.h"
#include "translators/trelix/reader/TrelixMesherThreads.h"

#include <BRepBndLib.hxx>
#include <StdPrs_ToolTriangulatedShape.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <Poly_PolygonOnTriangulation.hxx>
#include <Poly_Triangulation.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>

#include <cmath>
#include <cstring>
#include <map>
#include <optional>

namespace trelix {
namespace {

// One colour's triangles: their count and, once laid out, where the corners start in the
// part record.
struct MeshBucket {
    Colour colour;
    uint32_t triangles = 0;
    // Byte offset of this bucket's space in the record: the corners of all its triangles (three
    // points of three floats each) come first, and the normals follow at once. With 2 triangles,
    // the corners take 72 bytes and the normals start 72 bytes in.
    size_t corners = 0; // offset of the corners in the record
    // Grows by each run's count, so the faces of one colour are written one after another in the
    // bucket's space.
    size_t filled = 0;  // triangles written so far
};

// A face with triangles to send: its first `count` triangles, up to the first that names a node
// it does not have.
struct FaceRun {
    TopoDS_Face face;
    Handle(Poly_Triangulation) tri;
    size_t bucket = 0;
    uint32_t count = 0;
};

// Returns 0 for a shape with no bounds; MeshWithinBudget then falls back to its own deflection.
double Diagonal(const TopoDS_Shape& shape) {
    Bnd_Box box;
    BRepBndLib::Add(shape, box, false);
    if (box.IsVoid())
        return 0;
    return std::sqrt(box.SquareExtent());
}

// Sums the triangles over every face; a face with no triangulation adds nothing.
long long CountTriangles(const TopoDS_Shape& shape) {
    long long n = 0;
    for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next()) {
        TopLoc_Location loc;
        const Handle(Poly_Triangulation) tri =
            BRep_Tool::Triangulation(TopoDS::Face(ex.Current()), loc);
        if (!tri.IsNull())
            n += tri->NbTriangles();
    }
    return n;
}

// Meshes with the budget; false when even the coarsest try is over it.
bool MeshWithinBudget(const TopoDS_Shape& shape, const MeshSettings& s) {
    const double diagonal = Diagonal(shape);
    // Relative to the part's size unless an absolute value is set: relative 0.002 on a 500 mm
    // diagonal gives 1 mm.
    double deflection = s.absolute > 0 ? s.absolute : s.relative * diagonal;
    // Also catches NaN and the 0 of an empty box with no absolute value.
    if (!(deflection > 0))
        deflection = 0.1;
    double angle = s.angle;
    // Each try is coarser than the last. Deflection goes 1 → 4 → 16 and angle 0.5 → 1.0 → 1.2,
    // capped at 1.2.
    for (int attempt = 0; attempt < 3; ++attempt) {
        IMeshTools_Parameters p;
        p.Deflection = deflection;
        p.Angle = angle;
        p.InParallel = s.parallel;
        // The deflection is already in millimetres, so it must not be scaled again per face.
        p.Relative = false;
        std::optional<SoleMesher> sole;
        if (!s.parallel)
            sole.emplace();
        BRepMesh_IncrementalMesh mesher(shape, p);
        // Within budget, the mesh stays on the shape's faces for RunOf and AddEdges to read.
        if (CountTriangles(shape) <= s.triangleBudget)
            return true;
        // Drops this try's triangulation so the next, coarser try meshes afresh instead of keeping
        // the finer one.
        BRepTools::Clean(shape);
        deflection *= 4;
        angle = std::min(angle * 2, 1.2);
    }
    return false;
}

Colour ColourOfFace(const TopoDS_Face& face, const PartInput& in) {
    // Keyed by the face's TShape, so every occurrence of the same face, whatever its location or
    // orientation, gets the same colour.
    const auto found = in.faceColours.find(face.TShape().get());
    return found != in.faceColours.end() ? found->second : in.colour;
}

// Linear search. All unset colours share one bucket whatever their rgb; set colours must match
// exactly. An unseen colour appends a new bucket with no triangles yet.
size_t BucketFor(std::vector<MeshBucket>& buckets, const Colour& c) {
    for (size_t i = 0; i < buckets.size(); ++i) {
        const Colour& b = buckets[i].colour;
        if (b.set == c.set &&
            (!c.set || (b.rgb[0] == c.rgb[0] && b.rgb[1] == c.rgb[1] && b.rgb[2] == c.rgb[2])))
            return i;
    }
    buckets.push_back({c, 0, 0, 0});
    return buckets.size() - 1;
}

void PutPoint(char* at, const gp_XYZ& p) {
    const float v[3] = {static_cast<float>(p.X()), static_cast<float>(p.Y()),
                        static_cast<float>(p.Z())};
    // Copied byte-wise because the record's byte offsets need not be aligned for floats.
    std::memcpy(at, v, sizeof v);
}

void PushPoint(std::vector<float>& out, const gp_XYZ& p) {
    out.push_back(static_cast<float>(p.X()));
    out.push_back(static_cast<float>(p.Y()));
    out.push_back(static_cast<float>(p.Z()));
}

// The face's run: its bucket and how many of its triangles can be sent; false when it has none.
bool RunOf(const TopoDS_Face& face, const PartInput& in, std::vector<MeshBucket>& buckets,
           FaceRun& run) {
    TopLoc_Location loc;
    run.tri = BRep_Tool::Triangulation(face, loc);
    if (run.tri.IsNull() || run.tri->NbTriangles() == 0)
        return false;
    // Only faces meshed from surfaces get computed normals; a triangle-only face without normals
    // gets flat ones in WriteRun.
    if (!run.tri->HasNormals() && in.hasSurfaces)
        StdPrs_ToolTriangulatedShape::ComputeNormals(face, run.tri);
    run.face = face;
    run.bucket = BucketFor(buckets, ColourOfFace(face, in));
    const int nodes = run.tri->NbNodes();
    int t = 1;
    // Stops at the first triangle naming a node outside 1..nodes. With 10 triangles and a bad 4th,
    // count is 3, and the valid ones after it are dropped too.
    for (; t <= run.tri->NbTriangles(); ++t) {
        int n[3];
        run.tri->Triangle(t).Get(n[0], n[1], n[2]);
        if (n[0] < 1 || n[0] > nodes || n[1] < 1 || n[1] > nodes || n[2] < 1 || n[2] > nodes)
            break;
    }
    run.count = static_cast<uint32_t>(t - 1);
    // The bucket's total must be complete before MeshSpace lays out its room.
    buckets[run.bucket].triangles += run.count;
    return true;
}

// Writes the run's corners and normals into its bucket's place in the record.
void WriteRun(const FaceRun& run, MeshBucket& bucket, char* record) {
    TopLoc_Location loc;
    // Called again only to fill `loc`; the triangulation itself comes from the run.
    BRep_Tool::Triangulation(run.face, loc);
    const Handle(Poly_Triangulation)& tri = run.tri;
    const gp_Trsf trsf = loc.Transformation();
    const bool reversed = run.face.Orientation() == TopAbs_REVERSED;
    constexpr size_t kPoint = 3 * sizeof(float);
    // Corners start after the `filled` triangles already written; normals start after all
    // `triangles` corners of the bucket plus the same `filled` offset.
    char* corners = record + bucket.corners + bucket.filled * 3 * kPoint;
    char* normals = record + bucket.corners + (bucket.triangles + bucket.filled) * 3 * kPoint;
    for (uint32_t t = 1; t <= run.count; ++t) {
        int n[3];
        tri->Triangle(static_cast<int>(t)).Get(n[0], n[1], n[2]);
        if (reversed)
            std::swap(n[1], n[2]);
        gp_XYZ p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = tri->Node(n[k]).Transformed(trsf).XYZ();
        gp_XYZ flat = (p[1] - p[0]).Crossed(p[2] - p[0]);
        const double length = flat.Modulus();
        // A degenerate triangle keeps a zero normal rather than dividing by zero.
        if (length > 0)
            flat /= length;
        for (int k = 0; k < 3; ++k) {
            PutPoint(corners, p[k]);
            corners += kPoint;
            gp_XYZ normal = flat;
            if (tri->HasNormals()) {
                // A file's zero normal gives way to the face's own instead of stopping the part.
                gp_Vec3f given;
                tri->Normal(n[k], given);
                const gp_XYZ raw(given.x(), given.y(), given.z());
                if (raw.Modulus() > gp::Resolution()) {
                    // Normals from the mesh are moved by the face's location and flipped for
                    // reversed faces, matching the swapped corners.
                    normal = gp_Dir(raw).Transformed(trsf).XYZ();
                    if (reversed)
                        normal.Reverse();
                }
            }
            PutPoint(normals, normal);
            normals += kPoint;
        }
    }
    bucket.filled += run.count;
}

// Every edge once, along the polygon its first face's mesh keeps for it.
void AddEdges(const TopoDS_Shape& shape, std::vector<std::vector<float>>& lines) {
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    // Each edge is one key of the map, so an edge shared by two faces is drawn once.
    TopExp::MapShapesAndAncestors(shape, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    for (int i = 1; i <= edgeFaces.Extent(); ++i) {
        const TopoDS_Edge& edge = TopoDS::Edge(edgeFaces.FindKey(i));
        // Degenerated edges have no extent to draw.
        if (BRep_Tool::Degenerated(edge))
            continue;
        for (const TopoDS_Shape& f : edgeFaces.FindFromIndex(i)) {
            TopLoc_Location loc;
            const Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(TopoDS::Face(f), loc);
            if (tri.IsNull())
                continue;
            const Handle(Poly_PolygonOnTriangulation) poly =
                BRep_Tool::PolygonOnTriangulation(edge, tri, loc);
            if (poly.IsNull())
                continue;
            const gp_Trsf trsf = loc.Transformation();
            std::vector<float> line;
            for (int k = 1; k <= poly->NbNodes(); ++k) {
                const int node = poly->Node(k);
                // A node outside the triangulation ends the line there, keeping the points read
                // before it.
                if (node < 1 || node > tri->NbNodes())
                    break;
                PushPoint(line, tri->Node(node).Transformed(trsf).XYZ());
            }
            // Six floats are two points, the fewest a polyline holds.
            if (line.size() >= 6)
                lines.push_back(std::move(line));
            // Only the first face whose mesh has a polygon for the edge is used.
            break;
        }
    }
}

} // namespace

size_t PartWeight(const PartInput& in) {
    size_t weight = 0;
    for (TopExp_Explorer ex(in.shape, TopAbs_FACE); ex.More(); ex.Next()) {
        // A part with surfaces is weighed by its face count; one with triangles only by the
        // triangles it carries.
        if (in.hasSurfaces) {
            ++weight;
            continue;
        }
        TopLoc_Location loc;
        const Handle(Poly_Triangulation) tri =
            BRep_Tool::Triangulation(TopoDS::Face(ex.Current()), loc);
        weight += tri.IsNull() ? 0 : static_cast<size_t>(tri->NbTriangles());
    }
    return weight;
}

void MeshPart(const PartInput& in, const MeshSettings& asked, PartOutput& out) {
    const PartInFlight flight;
    MeshSettings settings = asked;
    // Faces go to several threads only when asked and when CoresToSpare also allows it.
    settings.parallel = asked.parallel && flight.CoresToSpare();
    std::vector<MeshBucket> buckets;
    std::vector<FaceRun> runs;
    std::vector<std::vector<float>> lines;
    try {
        bool faces = true;
        // Only parts with surfaces are meshed; if even the coarsest try is over budget, no face
        // runs are gathered.
        if (in.hasSurfaces && !MeshWithinBudget(in.shape, settings)) {
            faces = false;
            out.messages.push_back("Part \"" + in.name + "\" needs more than " +
                                   std::to_string(settings.triangleBudget) +
                                   " triangles even meshed coarsely and is shown by its edges");
        }
        if (faces)
            for (TopExp_Explorer ex(in.shape, TopAbs_FACE); ex.More(); ex.Next()) {
                FaceRun run;
                if (RunOf(TopoDS::Face(ex.Current()), in, buckets, run))
                    runs.push_back(std::move(run));
            }
        if (in.hasSurfaces)
            AddEdges(in.shape, lines);
    } catch (const Standard_Failure& failure) {
        out.messages.push_back("Part \"" + in.name + "\" could not be meshed (" +
                               failure.GetMessageString() + ")");
        // On failure the meshes are dropped, but edges gathered before it stay; the part is still
        // written, with no triangles.
        buckets.clear();
        runs.clear();
    }
    // The record is laid out whole first and the triangles written straight into it: a large
    // mesh is neither grown nor copied on its way to the pipe.
    WireWriter writer;
    // Space per bucket is 32 bytes plus 18 floats per triangle (three corners and three normals of
    // three floats). For 1000 triangles that is 72,000 bytes.
    size_t room = 64 + in.name.size();
    for (const MeshBucket& b : buckets)
        room += 32 + size_t{b.triangles} * 18 * sizeof(float);
    for (const std::vector<float>& line : lines)
        room += 4 + line.size() * sizeof(float);
    writer.Reserve(room);
    writer.BeginPart(in.name, static_cast<uint32_t>(buckets.size()));
    // All spaces are laid out before any run is written, so the record's bytes no longer move when
    // WriteRun takes their address.
    for (MeshBucket& b : buckets) {
        b.corners = writer.MeshSpace(b.colour, b.triangles);
        out.triangles += b.triangles;
    }
    for (const FaceRun& run : runs)
        WriteRun(run, buckets[run.bucket], writer.Bytes().data());
    writer.Polylines(lines);
    writer.FinishPart();
    out.record = std::move(writer.Bytes());
}

} // namespace trelix
