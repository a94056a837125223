// A SAT (ACIS text) model as the parser hands it on: the header and, by kind, the topology and
// geometry records the tessellator needs. Records refer to one another by index into the
// vector of their kind (-1: none); attributes, history and every other record are not kept.
//
// Topology, top down: a body has lumps (and wire edges), a lump shells, a shell faces, a face
// its surface and loops, a loop a ring of coedges, each coedge one use of an edge (the edge's
// direction, or the opposite when the coedge is reversed), an edge a curve between two
// vertices, a vertex a point. A loop runs with its face on the left, seen from the side the
// face's normal points to: the surface normal, or its opposite when the face is reversed.
#pragma once

#include "cadkit/db/Geometry.h"

#include <string>
#include <vector>

namespace cadkit {

struct SatHeader {
    int version = 0;     // 106, 400, 700, ..., 20800: the first number of the text
    int recordCount = 0; // 0 when the writer left it open
    int bodyCount = 0;
    int flags = 0;
    std::string product; // the second header line as written (empty when the text has none)
    // Millimetres per model unit as the header's units line gives it; 0 when the text has no
    // such line (version 106), and writers put -1 for units they do not know.
    double unitsInMm = 0;
};

// A B-spline with its knots as distinct values and multiplicities, the end multiplicities
// raised to degree + 1 (the clamped form), so poles = sum(mults) - degree - 1.
struct SatBspline {
    int degree = 0;
    bool rational = false;
    bool periodic = false;
    std::vector<double> knots;
    std::vector<int> mults;
};

struct SatNurbsCurve {
    SatBspline basis;
    std::vector<Point3> poles;
    std::vector<double> weights; // one per pole when rational, else empty
};

// Poles in the file's order. Which of u and v runs fastest there is not in the public
// descriptions of the format: the tessellator takes the order that puts the face's vertices
// on the surface (u fastest when they fit both alike).
struct SatNurbsSurface {
    SatBspline u, v;
    int countU = 0;
    int countV = 0;
    std::vector<Point3> poles;
    std::vector<double> weights;
};

enum class SatCurveKind : unsigned char { Straight, Ellipse, Nurbs, Other };

struct SatCurve {
    SatCurveKind kind = SatCurveKind::Other;
    Point3 origin;         // straight: root point; ellipse: centre
    Point3 direction;      // straight: direction; ellipse: normal of its plane
    Point3 major;          // ellipse: the major axis, its length the major radius
    double ratio = 1.0;    // ellipse: minor over major radius
    bool reversed = false; // nurbs: the curve runs against its spline
    SatNurbsCurve nurbs;
    std::string type; // the record's type name, for messages
};

enum class SatSurfaceKind : unsigned char { Plane, Cone, Sphere, Torus, Spline, Other };

// Natural normals: plane its normal; cone outward from the axis (toward it when its cosine is
// negative); sphere outward (inward for a negative radius); torus outward from the tube's
// centre circle (inward for a negative minor radius); spline the cross product of its u and v
// derivatives, opposite when reversed.
struct SatSurface {
    SatSurfaceKind kind = SatSurfaceKind::Other;
    Point3 origin; // plane root; cone, sphere, torus centre
    Point3 normal; // plane normal; cone, torus axis; sphere pole direction
    Point3 major;  // plane u direction; cone major axis (length: radius); sphere, torus: u origin
    double ratio = 1.0;                    // cone: minor over major axis
    double sinAngle = 0.0, cosAngle = 1.0; // cone half angle
    double radius = 0.0;                   // sphere radius; torus major radius
    double minorRadius = 0.0;              // torus
    bool reversed = false;                 // spline: normal against du x dv
    SatNurbsSurface nurbs;
    std::string type;
};

struct SatTransform {
    // p' = scale * (p.x * axis[0] + p.y * axis[1] + p.z * axis[2]) + translation
    Point3 axis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Point3 translation;
    double scale = 1.0;
    Point3 apply(const Point3& p) const;
    Point3 applyToDirection(const Point3& d) const;
};

struct SatVertex {
    int point = -1;
};

struct SatEdge {
    int start = -1, end = -1; // vertices
    int curve = -1;
    bool reversed = false; // runs against its curve
    bool hasParams = false;
    double startParam = 0.0, endParam = 0.0; // along the edge, when the version writes them
};

struct SatCoedge {
    int next = -1, previous = -1, partner = -1;
    int edge = -1;
    int loop = -1; // -1 for the coedges of a wire
    bool reversed = false;
};

struct SatLoop {
    int next = -1;
    int coedge = -1; // first coedge of the ring
};

struct SatFace {
    int next = -1;
    int loop = -1; // first loop; none: the whole surface
    int surface = -1;
    bool reversed = false;
    bool doubleSided = false;
};

struct SatShell {
    int next = -1;
    int face = -1; // first face, the faces of its subshells appended by the parser
    std::vector<int> subshellFaces;
    int wire = -1;
};

struct SatLump {
    int next = -1;
    int shell = -1;
};

struct SatWire {
    int next = -1;
    int coedge = -1;
};

struct SatBody {
    int lump = -1;
    int wire = -1;
    int transform = -1;
};

struct SatModel {
    SatHeader header;
    std::vector<SatBody> bodies;
    std::vector<SatLump> lumps;
    std::vector<SatShell> shells;
    std::vector<SatWire> wires;
    std::vector<SatFace> faces;
    std::vector<SatLoop> loops;
    std::vector<SatCoedge> coedges;
    std::vector<SatEdge> edges;
    std::vector<SatVertex> vertices;
    std::vector<Point3> points;
    std::vector<SatCurve> curves;
    std::vector<SatSurface> surfaces;
    std::vector<SatTransform> transforms;
};

} // namespace cadkit
