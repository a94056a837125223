// Building Open CASCADE edges and faces from the SAT model, meshing them, and reading the
// triangles and edge polylines back out.
#include "cadkit/solid/SolidTessellator.h"
#include "cadkit/db/Geometry.h"

#include "cadkit/sat/SatReader.h"
#include "cadkit/solid/SolidGeometry.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <ElCLib.hxx>
#include <GCPnts_TangentialDeflection.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomLProp_SLProps.hxx>
#include <IMeshTools_Parameters.hxx>
#include <Message_ProgressIndicator.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Line.hxx>
#include <Poly_HArray1OfTriangle.hxx>
#include <Poly_Triangulation.hxx>
#include <ShapeAnalysis_Surface.hxx>
#include <ShapeBuild_ReShape.hxx>
#include <ShapeFix_Face.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_HArray1OfPnt.hxx>
#include <TColgp_HArray1OfPnt2d.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax2.hxx>
#include <gp_Ax3.hxx>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <stdexcept>
#include <unordered_set>

namespace cadkit {

namespace {

using namespace solid;

constexpr double kTolerance = 1e-6; // the resolution SAT writers use
// The largest body the mesher is given: its values are at most 1e100 (SatParser.h), which a
// sphere of that radius away from the origin stays within; it meshes in a fraction of a second.
constexpr double kLargestExtent = 1e101;
// The time one body's faces may take in the mesher: a face it cannot finish must not hold up
// the drawing it belongs to.
constexpr double kMeshSeconds = 10.0;

// Asks the mesher to stop once its time is up; the faces it did not finish are drawn as edges.
class MeshDeadline : public Message_ProgressIndicator {
public:
    explicit MeshDeadline(double seconds)
        : m_end(std::chrono::steady_clock::now() +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(seconds))) {}
    Standard_Boolean UserBreak() override {
        m_ranOut = m_ranOut || std::chrono::steady_clock::now() > m_end;
        return m_ranOut;
    }
    void Show(const Message_ProgressScope&, const Standard_Boolean) override {}
    bool ranOut() const { return m_ranOut; }

private:
    std::chrono::steady_clock::time_point m_end;
    bool m_ranOut = false;
};

class Builder {
public:
    Builder(const SatModel& model, const SolidRequest& request, SolidMesh& mesh)
        : model_(model), request_(request), mesh_(mesh) {}

    bool run() {
        if (request_.body >= static_cast<int>(model_.bodies.size())) {
            mesh_.note = "no body " + std::to_string(request_.body) + " in the model";
            return false;
        }
        collect();
        vertices_.resize(model_.vertices.size());
        edges_.resize(model_.edges.size());
        edgeBuilt_.assign(model_.edges.size(), 0);

        if (request_.body >= 0) {
            const int t = model_.bodies[static_cast<std::size_t>(request_.body)].transform;
            xf_ = t >= 0 ? &model_.transforms[static_cast<std::size_t>(t)] : nullptr;
        }
        if (!sizeModel()) {
            return false;
        }

        std::vector<int> edgesToDraw;
        if (request_.edges) {
            edgesToDraw = bodyEdges_;
        }
        if (request_.triangles) {
            meshFaces(edgesToDraw);
        } else {
            for (int f : faces_) {
                addFaceEdges(f, edgesToDraw, true);
            }
        }
        drawEdges(edgesToDraw);
        return true;
    }

private:
    // ---- Which faces and edges the request covers ----

    template <class Next>
    void walk(int first, std::size_t limit, Next next, std::vector<int>& out) {
        std::unordered_set<int> seen;
        for (int i = first; i >= 0 && seen.size() <= limit && seen.insert(i).second; i = next(i)) {
            out.push_back(i);
        }
    }

    void addWireEdges(int wire) {
        std::vector<int> wires;
        walk(
            wire, model_.wires.size(), [&](int w) { return model_.wires[w].next; }, wires);
        for (int w : wires) {
            std::vector<int> ring;
            walk(
                model_.wires[w].coedge, model_.coedges.size(),
                [&](int c) { return model_.coedges[c].next; }, ring);
            for (int c : ring) {
                if (model_.coedges[c].edge >= 0) {
                    bodyEdges_.push_back(model_.coedges[c].edge);
                }
            }
        }
    }

    void collectBody(const SatBody& b) {
        std::vector<int> lumps, shells;
        walk(
            b.lump, model_.lumps.size(), [&](int l) { return model_.lumps[l].next; }, lumps);
        for (int l : lumps) {
            walk(
                model_.lumps[l].shell, model_.shells.size(),
                [&](int s) { return model_.shells[s].next; }, shells);
        }
        for (int s : shells) {
            const SatShell& shell = model_.shells[s];
            std::vector<int> starts{shell.face};
            starts.insert(starts.end(), shell.subshellFaces.begin(), shell.subshellFaces.end());
            for (int start : starts) {
                walk(
                    start, model_.faces.size(), [&](int f) { return model_.faces[f].next; },
                    faces_);
            }
            addWireEdges(shell.wire);
        }
        addWireEdges(b.wire);
    }

    void collect() {
        if (request_.body >= 0) {
            collectBody(model_.bodies[static_cast<std::size_t>(request_.body)]);
        } else {
            // Loose topology without a body: every face and edge there is.
            for (std::size_t f = 0; f < model_.faces.size(); ++f) {
                faces_.push_back(static_cast<int>(f));
            }
            for (std::size_t e = 0; e < model_.edges.size(); ++e) {
                bodyEdges_.push_back(static_cast<int>(e));
            }
        }
        std::sort(faces_.begin(), faces_.end());
        faces_.erase(std::unique(faces_.begin(), faces_.end()), faces_.end());
        for (int f : faces_) {
            forEachCoedge(f, [&](int c) {
                if (model_.coedges[c].edge >= 0) {
                    bodyEdges_.push_back(model_.coedges[c].edge);
                }
            });
        }
        std::sort(bodyEdges_.begin(), bodyEdges_.end());
        bodyEdges_.erase(std::unique(bodyEdges_.begin(), bodyEdges_.end()), bodyEdges_.end());
    }

    template <class Fn> void forEachLoop(int face, Fn fn) const {
        std::unordered_set<int> seen;
        for (int l = model_.faces[face].loop; l >= 0 && seen.insert(l).second;
             l = model_.loops[l].next) {
            fn(l);
        }
    }

    template <class Fn> void forEachCoedgeOfLoop(int loop, Fn fn) const {
        std::unordered_set<int> seen;
        for (int c = model_.loops[loop].coedge; c >= 0 && seen.insert(c).second;
             c = model_.coedges[c].next) {
            fn(c);
        }
    }

    template <class Fn> void forEachCoedge(int face, Fn fn) const {
        forEachLoop(face, [&](int l) { forEachCoedgeOfLoop(l, fn); });
    }

    // The model's size sets the chord tolerance.
    // False, with the note saying why, when the body is larger than the mesher can handle.
    bool sizeModel() {
        double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
        auto add = [&](const Point3& p) {
            const double v[3] = {p.x, p.y, p.z};
            for (int i = 0; i < 3; ++i) {
                lo[i] = std::min(lo[i], v[i]);
                hi[i] = std::max(hi[i], v[i]);
            }
        };
        for (int e : bodyEdges_) {
            for (int v : {model_.edges[e].start, model_.edges[e].end}) {
                if (v >= 0 && model_.vertices[v].point >= 0) {
                    add(model_.points[model_.vertices[v].point]);
                }
            }
        }
        for (int f : faces_) {
            const int s = model_.faces[f].surface;
            if (s < 0) {
                continue;
            }
            const SatSurface& surf = model_.surfaces[s];
            const double r = std::fabs(surf.radius) + std::fabs(surf.minorRadius);
            if (surf.kind == SatSurfaceKind::Sphere || surf.kind == SatSurfaceKind::Torus) {
                add(surf.origin - Point3{r, r, r});
                add(surf.origin + Point3{r, r, r});
            }
        }
        double diagonal = 0.0;
        if (hi[0] >= lo[0]) {
            diagonal = length(Point3{hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
        }
        const int n = std::max(3, request_.segmentsPerCircle);
        // The mesher's angular deflection comes out at half a segment's turn per unit: twice
        // the turn gives n segments on a full circle.
        angle_ = 2.0 * kTwoPi / n;
        chord_ =
            std::max(1e-9, 0.5 * std::max(diagonal, 1e-6) * (1.0 - std::cos(std::numbers::pi / n)));
        if (!std::isfinite(diagonal) || diagonal > kLargestExtent) {
            char text[120];
            std::snprintf(text, sizeof text,
                          "the body's extent %g is larger than the mesher can handle (at most "
                          "%g)",
                          diagonal, kLargestExtent);
            mesh_.note = text;
            return false;
        }
        return true;
    }

    // ---- Building ----

    const TopoDS_Vertex* vertex(int v) {
        if (v < 0) {
            return nullptr;
        }
        if (vertices_[v].IsNull()) {
            const int p = model_.vertices[v].point;
            if (p < 0) {
                return nullptr;
            }
            builder_.MakeVertex(vertices_[v], toPnt(model_.points[p]), kTolerance);
        }
        return &vertices_[v];
    }

    static double parameterOn(const Handle(Geom_Curve) & curve, const gp_Pnt& p) {
        if (auto line = Handle(Geom_Line)::DownCast(curve)) {
            return ElCLib::Parameter(line->Lin(), p);
        }
        if (auto circle = Handle(Geom_Circle)::DownCast(curve)) {
            return ElCLib::Parameter(circle->Circ(), p);
        }
        if (auto ellipse = Handle(Geom_Ellipse)::DownCast(curve)) {
            return ElCLib::Parameter(ellipse->Elips(), p);
        }
        GeomAPI_ProjectPointOnCurve projection(p, curve);
        if (projection.NbPoints() == 0) {
            throw Standard_Failure("a vertex does not lie on its curve");
        }
        return projection.LowerDistanceParameter();
    }

    // The edge oriented along the SAT edge (start to end); null when it cannot be built. An
    // edge without exact curve becomes the straight line between its vertices, and its faces
    // cannot be meshed.
    TopoDS_Edge edge(int e) {
        if (edgeBuilt_[e] != 0) {
            return edges_[e];
        }
        edgeBuilt_[e] = 1;
        const SatEdge& se = model_.edges[e];
        const TopoDS_Vertex* vs = vertex(se.start);
        const TopoDS_Vertex* ve = vertex(se.end);
        if (!vs || !ve) {
            return edges_[e];
        }
        Handle(Geom_Curve) curve = se.curve >= 0 ? makeCurve(model_.curves[se.curve]) : nullptr;
        bool reversed = se.reversed;
        const gp_Pnt ps = BRep_Tool::Pnt(*vs), pe = BRep_Tool::Pnt(*ve);
        if (curve.IsNull()) {
            if (ps.Distance(pe) < kTolerance) {
                return edges_[e]; // a point, as at the apex of a cone
            }
            curve = new Geom_Line(ps, gp_Dir(gp_Vec(ps, pe)));
            reversed = false;
            approximate_.insert(e);
        }
        // Along the curve: from a to b.
        const TopoDS_Vertex& va = reversed ? *ve : *vs;
        const TopoDS_Vertex& vb = reversed ? *vs : *ve;
        const gp_Pnt pa = BRep_Tool::Pnt(va), pb = BRep_Tool::Pnt(vb);
        double ta = 0.0, tb = 0.0;
        const bool closedEdge = se.start == se.end;
        if (curve->IsPeriodic()) {
            ta = parameterOn(curve, pa);
            tb = closedEdge ? ta + curve->Period() : parameterOn(curve, pb);
            while (tb <= ta + 1e-12) {
                tb += curve->Period();
            }
        } else if (closedEdge && curve->IsClosed()) {
            ta = curve->FirstParameter();
            tb = curve->LastParameter();
        } else {
            ta = parameterOn(curve, pa);
            tb = parameterOn(curve, pb);
        }
        TopoDS_Vertex first = va, last = vb;
        if (tb < ta) { // the file's direction disagrees with its curve: trust the vertices
            std::swap(ta, tb);
            std::swap(first, last);
            reversed = !reversed;
        }
        TopoDS_Edge built;
        builder_.MakeEdge(built, curve, kTolerance);
        builder_.Add(built, first.Oriented(TopAbs_FORWARD));
        builder_.Add(built, last.Oriented(TopAbs_REVERSED));
        builder_.Range(built, ta, tb);
        // Vertices a little off their curve: widen their tolerance to cover the gap.
        builder_.UpdateVertex(
            first, std::max(kTolerance, 1.01 * curve->Value(ta).Distance(BRep_Tool::Pnt(first))));
        builder_.UpdateVertex(
            last, std::max(kTolerance, 1.01 * curve->Value(tb).Distance(BRep_Tool::Pnt(last))));
        edges_[e] = reversed ? TopoDS::Edge(built.Reversed()) : built;
        return edges_[e];
    }

    // The face, oriented so its normal is the SAT face's; null when it cannot be built.
    TopoDS_Face face(int f, std::string& why) {
        const SatFace& sf = model_.faces[f];
        if (sf.surface < 0) {
            why = "a face without surface";
            return {};
        }
        const SatSurface& ss = model_.surfaces[sf.surface];
        BuiltSurface built = makeSurface(ss);
        if (ss.kind == SatSurfaceKind::Spline) {
            built.surface = fittingSpline(f, ss.nurbs);
        }
        if (built.surface.IsNull()) {
            why = "a face on a " + ss.type + " without exact data";
            return {};
        }
        const bool flip = sf.reversed == built.sameNormal;
        TopoDS_Face result;
        if (sf.loop < 0) {
            BRepBuilderAPI_MakeFace whole(built.surface, kTolerance);
            if (!whole.IsDone()) {
                why = "a whole " + ss.type + " Open CASCADE does not bound";
                return {};
            }
            result = whole.Face();
        } else {
            builder_.MakeFace(result, built.surface, kTolerance);
            bool ok = true;
            bool pointLoop = false;
            forEachLoop(f, [&](int l) {
                TopoDS_Wire wire;
                builder_.MakeWire(wire);
                int count = 0;
                forEachCoedgeOfLoop(l, [&](int c) {
                    const SatCoedge& ce = model_.coedges[c];
                    if (ce.edge < 0) {
                        return;
                    }
                    TopoDS_Edge e = edge(ce.edge);
                    if (approximate_.count(ce.edge) != 0) {
                        ok = false;
                    }
                    if (e.IsNull()) {
                        return; // a point edge: the face's own fix-up adds what it needs
                    }
                    builder_.Add(wire, ce.reversed ? e.Reversed() : e);
                    ++count;
                });
                if (count > 0) {
                    builder_.Add(result, flip ? wire.Reversed() : wire);
                } else {
                    pointLoop = true;
                }
            });
            if (!ok) {
                why = "a face bounded by an edge without exact curve";
                return {};
            }
            if (pointLoop && built.surface->IsUPeriodic()) {
                // A cone up to its apex (a loop of one point edge): the face is the band of
                // the surface between its loops.
                result = band(f, built.surface);
                if (result.IsNull()) {
                    why = "a face up to an apex that is not a full turn of its surface";
                    return {};
                }
                return flip ? TopoDS::Face(result.Reversed()) : result;
            }
            ShapeFix_Face fix(result);
            fix.SetContext(context_);
            fix.SetPrecision(kTolerance);
            // Its fix of degenerate edges on periodic surfaces crashes on a cone whose apex
            // the file gives as a point edge; the mesher copes without it.
            fix.FixPeriodicDegeneratedMode() = 0;
            fix.SetMaxTolerance(std::max(1e-3, chord_));
            fix.Perform();
            result = fix.Face();
        }
        if (flip) {
            result.Reverse();
        }
        return result;
    }

    // The pole order that puts the face's vertices nearer the surface; u fastest on a tie.
    Handle(Geom_Surface) fittingSpline(int f, const SatNurbsSurface& n) {
        Handle(Geom_Surface) uFastest = splineSurface(n, true);
        if (n.countU == 1 || n.countV == 1) {
            return uFastest;
        }
        Handle(Geom_Surface) vFastest = splineSurface(n, false);
        double offU = 0.0, offV = 0.0;
        forEachCoedge(f, [&](int c) {
            const int e = model_.coedges[c].edge;
            const TopoDS_Vertex* v = e >= 0 ? vertex(model_.edges[e].start) : nullptr;
            if (!v) {
                return;
            }
            const gp_Pnt p = BRep_Tool::Pnt(*v);
            for (auto [surface, off] : {std::pair{&uFastest, &offU}, std::pair{&vFastest, &offV}}) {
                GeomAPI_ProjectPointOnSurf projection(p, *surface);
                *off += projection.NbPoints() > 0 ? projection.LowerDistance() : 1e300;
            }
        });
        return offV < offU ? vFastest : uFastest;
    }

    // The whole turn of a surface periodic in u between the lowest and highest v its loops
    // reach; null unless every loop is a full turn (a closed edge) or a point.
    TopoDS_Face band(int f, const Handle(Geom_Surface) & surface) {
        ShapeAnalysis_Surface analysis(surface);
        double vLow = 1e300, vHigh = -1e300;
        bool ok = true;
        forEachCoedge(f, [&](int c) {
            if (model_.coedges[c].edge < 0) {
                return;
            }
            const SatEdge& e = model_.edges[model_.coedges[c].edge];
            if (e.start != e.end) {
                ok = false;
            }
            const TopoDS_Edge built = edge(model_.coedges[c].edge);
            std::vector<gp_Pnt> samples;
            if (built.IsNull()) {
                if (const TopoDS_Vertex* v = vertex(e.start)) {
                    samples.push_back(BRep_Tool::Pnt(*v));
                }
            } else {
                BRepAdaptor_Curve curve(built);
                for (int k = 0; k <= 8; ++k) {
                    const double t = curve.FirstParameter() +
                                     (curve.LastParameter() - curve.FirstParameter()) * k / 8;
                    samples.push_back(curve.Value(t));
                }
            }
            for (const gp_Pnt& p : samples) {
                const double v = analysis.ValueOfUV(p, kTolerance).Y();
                vLow = std::min(vLow, v);
                vHigh = std::max(vHigh, v);
            }
        });
        if (!ok || !(vHigh > vLow)) {
            return {};
        }
        BRepBuilderAPI_MakeFace make(surface, 0.0, surface->UPeriod(), vLow, vHigh, kTolerance);
        return make.IsDone() ? make.Face() : TopoDS_Face();
    }

    void meshFaces(std::vector<int>& edgesToDraw) {
        TopoDS_Compound all;
        builder_.MakeCompound(all);
        std::vector<std::pair<int, TopoDS_Face>> built;
        for (int f : faces_) {
            std::string why;
            TopoDS_Face face;
            try {
                face = this->face(f, why);
            } catch (const Standard_Failure& e) {
                why = std::string("Open CASCADE: ") + e.GetMessageString();
                face.Nullify();
            }
            if (face.IsNull()) {
                drawnAsEdges(f, why, edgesToDraw);
                continue;
            }
            builder_.Add(all, face);
            built.emplace_back(f, face);
        }
        // Edges the fix-up replaced in one face are replaced in the others too, so
        // neighbours keep sharing them (and the mesh stays closed).
        for (auto& entry : built) {
            entry.second = TopoDS::Face(context_->Apply(entry.second));
        }
        builder_.MakeCompound(all);
        for (const auto& entry : built) {
            builder_.Add(all, entry.second);
        }
        try {
            IMeshTools_Parameters parameters;
            parameters.Deflection = chord_;
            parameters.Angle = angle_;
            parameters.Relative = false;
            parameters.InParallel = false;
            Handle(MeshDeadline) deadline = new MeshDeadline(kMeshSeconds);
            BRepMesh_IncrementalMesh mesher(all, parameters, deadline->Start());
            if (deadline->ranOut()) {
                mesh_.note = "the mesher ran out of its time";
            }
        } catch (const Standard_Failure& e) {
            mesh_.note = std::string("Open CASCADE: ") + e.GetMessageString();
        }
        for (const auto& [f, face] : built) {
            if (!readTriangles(face)) {
                drawnAsEdges(f, "a face the mesher left empty", edgesToDraw);
            } else {
                ++mesh_.facesMeshed;
            }
        }
    }

    void drawnAsEdges(int f, const std::string& why, std::vector<int>& edgesToDraw) {
        ++mesh_.facesAsEdges;
        mesh_.note = why;
        addFaceEdges(f, edgesToDraw, false);
    }

    void addFaceEdges(int f, std::vector<int>& edgesToDraw, bool onlyLoopless) {
        if (model_.faces[f].loop < 0) {
            looplessFaces_.push_back(f);
            return;
        }
        if (onlyLoopless) {
            return;
        }
        forEachCoedge(f, [&](int c) {
            if (model_.coedges[c].edge >= 0) {
                edgesToDraw.push_back(model_.coedges[c].edge);
            }
        });
    }

    Point3 place(const gp_XYZ& p) const {
        const Point3 q = toPoint(p);
        return xf_ ? xf_->apply(q) : q;
    }

    Point3 turn(const gp_XYZ& n) const {
        Point3 d = toPoint(n);
        if (xf_) {
            d = xf_->applyToDirection(d);
        }
        const double l = length(d);
        return l > 0 ? d * (1.0 / l) : d;
    }

    bool mirrored() const {
        if (!xf_) {
            return false;
        }
        const Point3& a = xf_->axis[0];
        const Point3& b = xf_->axis[1];
        const Point3& c = xf_->axis[2];
        const double det = a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) +
                           a.z * (b.x * c.y - b.y * c.x);
        return (det * xf_->scale) < 0.0;
    }

    // Triangulations are read through the library's exported copies of their arrays (see
    // solid/occt/NCollection_AliasedArray.hxx for why not through the inline accessors).
    bool readTriangles(const TopoDS_Face& face) {
        TopLoc_Location location;
        const Handle(Poly_Triangulation)& t = BRep_Tool::Triangulation(face, location);
        if (t.IsNull()) {
            return false;
        }
        Handle(TColgp_HArray1OfPnt) nodes = t->MapNodeArray();
        Handle(Poly_HArray1OfTriangle) triangles = t->MapTriangleArray();
        Handle(TColgp_HArray1OfPnt2d) uvNodes = t->MapUVNodeArray();
        if (nodes.IsNull() || triangles.IsNull() || triangles->Length() == 0) {
            return false;
        }
        const gp_Trsf& trsf = location.Transformation();
        const bool reversed = face.Orientation() == TopAbs_REVERSED;
        const bool swap = reversed != mirrored();
        Handle(Geom_Surface) surface = BRep_Tool::Surface(face);
        const bool uv = !uvNodes.IsNull() && !surface.IsNull();
        const int nodeCount = nodes->Length();
        for (int i = triangles->Lower(); i <= triangles->Upper(); ++i) {
            int n[3];
            triangles->Value(i).Get(n[0], n[1], n[2]);
            if (swap) {
                std::swap(n[1], n[2]);
            }
            gp_Pnt p[3];
            for (int k = 0; k < 3; ++k) {
                if (n[k] < 1 || n[k] > nodeCount) {
                    return false;
                }
                p[k] = nodes->Value(nodes->Lower() + n[k] - 1).Transformed(trsf);
            }
            gp_Vec flat = gp_Vec(p[0], p[1]).Crossed(gp_Vec(p[0], p[2]));
            if (p[0].Distance(p[1]) < kTolerance || p[1].Distance(p[2]) < kTolerance ||
                p[2].Distance(p[0]) < kTolerance) {
                continue; // corners that meet (at a pole) make no triangle
            }
            if (swap != reversed) {
                flat.Reverse(); // the mirror turned the winding, not the surface
            }
            for (int k = 0; k < 3; ++k) {
                gp_XYZ normal = flat.XYZ();
                if (uv) {
                    const gp_Pnt2d q = uvNodes->Value(uvNodes->Lower() + n[k] - 1);
                    GeomLProp_SLProps props(surface, q.X(), q.Y(), 1, kTolerance);
                    if (props.IsNormalDefined()) {
                        normal = props.Normal().XYZ();
                        if (reversed) {
                            normal.Reverse();
                        }
                    }
                }
                mesh_.corners.push_back(place(p[k].XYZ()));
                mesh_.normals.push_back(turn(normal));
            }
        }
        return true;
    }

    void polyline(const BRepAdaptor_Curve& curve, double from, double to) {
        GCPnts_TangentialDeflection points(curve, from, to, angle_, chord_, 2);
        std::vector<Point3> line;
        for (int i = 1; i <= points.NbPoints(); ++i) {
            line.push_back(place(points.Value(i).XYZ()));
        }
        if (line.size() >= 2) {
            mesh_.edges.push_back(std::move(line));
        }
    }

    void drawEdges(std::vector<int>& list) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        for (int e : list) {
            try {
                TopoDS_Edge built = edge(e);
                if (built.IsNull()) {
                    continue;
                }
                BRepAdaptor_Curve curve(built);
                polyline(curve, curve.FirstParameter(), curve.LastParameter());
            } catch (const Standard_Failure&) {
                continue; // an edge Open CASCADE cannot follow is left out of the drawing
            }
        }
        // A face without loops (a whole sphere or torus) shows the edges Open CASCADE bounds it
        // with: its seam and its closing circles.
        for (int f : looplessFaces_) {
            try {
                std::string why;
                TopoDS_Face face = this->face(f, why);
                if (face.IsNull()) {
                    continue;
                }
                TopTools_IndexedMapOfShape edges; // a seam appears twice in its wire
                TopExp::MapShapes(face, TopAbs_EDGE, edges);
                for (int i = 1; i <= edges.Extent(); ++i) {
                    const TopoDS_Edge& e = TopoDS::Edge(edges(i));
                    if (!BRep_Tool::Degenerated(e)) {
                        BRepAdaptor_Curve curve(e);
                        polyline(curve, curve.FirstParameter(), curve.LastParameter());
                    }
                }
            } catch (const Standard_Failure&) {
                continue;
            }
        }
    }

    const SatModel& model_;
    const SolidRequest& request_;
    SolidMesh& mesh_;
    const SatTransform* xf_ = nullptr;
    BRep_Builder builder_;
    Handle(ShapeBuild_ReShape) context_ = new ShapeBuild_ReShape;
    std::vector<int> faces_;
    std::vector<int> bodyEdges_;
    std::vector<int> looplessFaces_;
    std::vector<TopoDS_Vertex> vertices_;
    std::vector<TopoDS_Edge> edges_;
    std::vector<char> edgeBuilt_;
    std::unordered_set<int> approximate_;
    double angle_ = 0.1;
    double chord_ = 1e-3;
};

} // namespace

bool tessellateSolid(const SatModel& model, const SolidRequest& request, SolidMesh& mesh) {
    mesh = SolidMesh{};
    try {
        if (request.body >= 0 || model.bodies.empty()) {
            return Builder(model, request, mesh).run();
        }
        // Body by body, each with its own transform.
        for (std::size_t b = 0; b < model.bodies.size(); ++b) {
            SolidRequest one = request;
            one.body = static_cast<int>(b);
            SolidMesh part;
            Builder(model, one, part).run();
            mesh.corners.insert(mesh.corners.end(), part.corners.begin(), part.corners.end());
            mesh.normals.insert(mesh.normals.end(), part.normals.begin(), part.normals.end());
            for (auto& e : part.edges) {
                mesh.edges.push_back(std::move(e));
            }
            mesh.facesMeshed += part.facesMeshed;
            mesh.facesAsEdges += part.facesAsEdges;
            if (!part.note.empty()) {
                mesh.note = part.note;
            }
        }
        return true;
    } catch (const Standard_Failure& e) {
        mesh.note = std::string("Open CASCADE: ") + e.GetMessageString();
        return false;
    } catch (const std::exception& e) {
        mesh.note = e.what();
        return false;
    }
}

} // namespace cadkit

namespace cadkit {

bool tessellateEntitySolid(const Entity& entity, int segmentsPerCircle, bool wireframe,
                           SolidMesh& mesh) {
    mesh = SolidMesh{};
    if (!entity.extra || entity.extra->satText.empty()) {
        mesh.note = entity.extra && !entity.extra->satNote.empty() ? entity.extra->satNote
                    : entity.extra && entity.extra->satBinary
                        ? "the binary ACIS data (SAB) is not in the drawing"
                        : "no ACIS data";
        return false;
    }
    SatModel model;
    ReadResult read = SatReader::read(entity.extra->satText, model);
    if (!read) {
        mesh.note = read.error;
        return false;
    }
    SolidRequest request;
    request.body = entity.extra->satBody;
    request.segmentsPerCircle = segmentsPerCircle;
    request.triangles = !wireframe;
    request.edges = wireframe;
    return tessellateSolid(model, request, mesh);
}

} // namespace cadkit
